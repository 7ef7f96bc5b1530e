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
  bool hasLegalName() const;
  // The class className names, or nullptr.
  TRTTI* findClass() const;

  uint8_t genState = kNotCreated;
  std::string className;
  std::vector<std::string> constAttrs;  // PARAM=VALUE
  std::vector<std::string> instAttrs;   // MEMBER=VALUE

 private:
  // The snippets of setupObject, without the header: assignments of the members the class
  // has, then the generator and the onGenerate call.
  std::vector<std::string> instAssignments(TRTTI& cls) const;
};

// Collects the page initialiser: pass 0 creates every object (and assigns the page's global
// values), pass 1 sets every object up and shows it (or, in design mode, lists it in $chars).
class TGenIterator : public TResourceIterator {
 public:
  explicit TGenIterator(TResourceTree& tree) : tree_(tree) {}
  void visit(TResource& r) override;

  TMultiEvaluator Evaluator;
  int pass = 0;

 private:
  TResourceTree& tree_;
};

// The page initialiser cache of the current page: Temp\init_….kelvo.
std::string PageInitialiserFile(TKelvoSystem& system);
// The native generate of classes.lang.Boot: writes the page initialiser when the cache is
// missing or older than the page file, then compiles and runs it once.
void generatePage(TKelvoSystem& system);

// Registers the "generator" tag.
void RegisterGeneratorTag(TResourceTree& tree);

// A generator's message when its name is not a "$" name.
std::string IllegalGeneratorNameMessage(const std::string& name);

}  // namespace kelvo
