#pragma once
// The start of the system: the start state, booting the kernel class library (reading
// kernel\resource.kelvores, compiling every kernel class, binding the natives, loading the
// modules), and the file checksums that identify the kernel and the project.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "resources/Resource.h"

namespace kelvo {

// The system's version, as the boot's banner, the About window and --version write it.
inline constexpr const char* kVersionText = "1.11";

class TKelvoSystem;
class TScriptRandom;

// The program-wide start state.
struct TBootState {
  std::string pendingPage;   // the page file to open when the start ends; empty when none
  bool Stopped = true;       // no page is ready: drawing and mouse handling wait
  bool Booting = false;      // the start sequence is running
  bool SystemReady = false;  // the start sequence has finished
  int32_t kernelPatternCount = 0;
  int32_t kernelHash = 0;
  // The checksum of the open project's files; 0 while no project is open.
  int32_t appHash = 0;
  // The kernel's source files as the checksum walk collected them (the debugger lists them).
  std::vector<std::string> kernelFiles;
  // The page state: the page file loaded last (system path; empty before the first page),
  // whether the project's classes initialised without error at that load, and whether the
  // next page load must reopen the project (set while a project is switched).
  std::string currentPageFile;
  bool compiledOK = false;
  bool forceProjectReload = false;
  // A page's initialiser did not compile or could not run: its objects were not placed.
  bool placementsFailed = false;
  // The class source that plays alone, as the one object of an empty page (or that kelvo
  // eval or check runs); empty while a page plays.
  std::string classPageFile;

  // The game's folder: the class source's when one plays alone, else the folder of the page
  // loaded last; "" before either. Paths are shown to people relative to it and captures are
  // saved in it.
  std::string GameFolder() const;
};

// The checksum of a file: 0 for a missing file or one whose extension is exactly ".dll";
// otherwise a sum of draws from the script random generator seeded by each byte (so the
// generator is left in a state the bytes decide). Logs "hashCode .." + the file name.
// A file larger than kMaxHashedFileBytes (no data file of any kind may be larger) counts as
// missing, with a log line that says so.
inline constexpr size_t kMaxHashedFileBytes = size_t{256} << 20;
int32_t hashCode(TKelvoSystem& system, const std::string& file);
// The sum hashCode makes of a file's bytes, leaving `random` as the draws for the last byte do.
uint32_t HashBytes(std::string_view bytes, TScriptRandom& random);
// The fifth draw after seeding the generator with h: the short id the About window shows.
int32_t hashId(TScriptRandom& random, int32_t h);

// Collects the distinct source files (compared ignoring case) of the resources it visits.
class TPageFileEnum : public TResourceIterator {
 public:
  void visit(TResource& r) override;
  // The sum of hashCode over the collected files, in order, wrapping at 32 bits.
  int32_t sum(TKelvoSystem& system) const;
  std::vector<std::string> Files;

 private:
  std::unordered_set<std::string> listed_;  // the lower-case forms of Files
};

// The first stage: the start state, and the page named by the first argument, if any.
void startSystem(TKelvoSystem& system, const std::vector<std::string>& args);
// Boots the kernel class library from the program directory. Raises when the kernel cannot
// be read, does not initialise, or lacks a class the player needs.
void bootKernel(TKelvoSystem& system);
// The last stage: boots the kernel, opens the default project "Usr\default.kelvoprj" when it
// exists, takes its "mainPage" (or its first page) as the page to open unless one was named,
// and marks the system ready. Opening that page is the caller's (TPrjManager::OpenPage).
void startProject(TKelvoSystem& system);

}  // namespace kelvo
