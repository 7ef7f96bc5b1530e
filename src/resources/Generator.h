#pragma once
// Placed objects. A page places its initial objects with generators, one <generator> element
// each in the list "usr.gen":
//
//   <generator className="Ball" name="$b" const_speed="3" inst_x="10"/>
//
// names the object's class, the global variable that holds it, constructor arguments
// (const_PARAM) and member values (inst_MEMBER), all values being script source. A generator
// list can be brought up with init() (two passes: create, then set up); the page's Boot code
// brings all of them up at once through generatePage, which writes every generator into one
// class source (the page initialiser), caches it in Temp and runs it once.
//
// When a page is saved, each placed object is asked (onSaveToGen) to write its state back
// into its generator with setInstAttr.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resources/Evaluator.h"
#include "resources/Resource.h"

namespace kelvo {

class TKelvoSystem;
class TRTTI;
class TSGML;

class TGenerator : public TResource {
 public:
  // genState values.
  static constexpr uint8_t kNotCreated = 0;  // also: created and set up
  static constexpr uint8_t kCreated = 1;     // waiting for setup
  static constexpr uint8_t kNoClass = 2;
  static constexpr uint8_t kError = 3;

  // Reads "className" and the const_ and inst_ attributes of the element.
  TGenerator(TResourceTree& tree, const TSGML& element, std::string src);
  std::string HostClassName() const override { return "TGenerator"; }

  // Evaluates NAME=new CLASS(ARGS); with the constructor's parameters taken from constAttrs.
  void createObject();
  // Evaluates the inst_ assignments of the members the class has, setGenerator and
  // onGenerate on the object.
  void setupObject();
  // genState 0 creates, 1 sets up; reports 0 done, 1 pending, 2 and 3 failed.
  void initStep(TInitContext& context) override;
  // Asks the object to write its state back (onSaveToGen), then writes generatorText().
  void save(std::vector<std::string>& writer, const std::string& indent, int flag) override;
  // <generator className="CLASS" name="NAME" [src="PATH"] inst_…="…" const_…="…"/>.
  std::string generatorText() const;
  // Replaces (moving it to the end) or, with an empty value, removes the inst_ attribute.
  // Names that could not be written back as an attribute name are refused (answer false).
  bool setInstAttr(std::string_view name, std::string_view value);
  // Clears the placed object's "_generator" when it still holds a host pointer.
  void Dispose() override;

  // Whether the generator's name is a "$" name; a generator with another name places nothing.
  bool HasLegalName() const;
  // The class className names, or nullptr.
  TRTTI* FindClass() const;
  // NAME.MEMBER=VALUE; for each inst_ attribute whose member the class has, in order.
  std::vector<std::string> InstAssignments(TRTTI& cls) const;

  uint8_t genState = kNotCreated;
  std::string className;
  std::vector<std::string> constAttrs;  // PARAM=VALUE
  std::vector<std::string> instAttrs;   // MEMBER=VALUE
};

// One placement of the page initialiser: the statements that create its object (or assign a
// page global value), and those that set the object up afterwards.
struct TPlacement {
  std::vector<std::string> create;
  std::vector<std::string> setup;
};

// Collects the placements of the page initialiser in tree order: pass 0 creates every object
// (and assigns the page's global values), pass 1 sets every object up and shows it (or, in
// design mode, lists it in $chars).
class TGenIterator : public TResourceIterator {
 public:
  explicit TGenIterator(TResourceTree& tree) : tree_(tree) {}
  void visit(TResource& r) override;

  std::vector<TPlacement> Placements;
  int pass = 0;

 private:
  TResourceTree& tree_;
  std::unordered_map<const TGenerator*, size_t> created_;  // a generator's placement
};

// The page initialiser's class source. Its main code sets _units to the number of
// placements; _create() and _setup() carry out the placement numbered by the member _unit
// (from 0), each placement a block of its own (larger ones blocks of blocks), found through
// a tree of comparisons: any number of placements stays within the grammar's limits. Each
// placement ends by setting "$_exec_checkPoint" to its number (creations 1 to N, setups N + 1
// to 2N). `mark` is the last line. The placements' statements are released as they are
// written, so that a page of huge names or values is not held twice.
std::string PageInitialiserText(std::vector<TPlacement> placements, std::string_view mark);

// The page initialiser cache of the current page: Temp\init_….kelvo.
std::string PageInitialiserFile(TKelvoSystem& system);
// The native generate of classes.lang.Boot: writes the page initialiser when the cache is
// missing, older than the page file or written for another page, compiles it and runs every
// creation, then the setup of every object whose creation went without error, each as a
// process of its own to its end: an error ends its placement only. False (and noted in the
// system's page state) when the initialiser did not compile or could not run.
bool generatePage(TKelvoSystem& system);

// Registers the "generator" tag.
void RegisterGeneratorTag(TResourceTree& tree);

// A generator's message when its name is not a "$" name.
std::string IllegalGeneratorNameMessage(const std::string& name);

}  // namespace kelvo
