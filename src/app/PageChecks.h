#pragma once
// The checker's warnings of the game that plays, listed in the log and so in the console (as
// warnings): once a page has loaded (a class played alone too) and played its first pass, the
// checks of `kelvo check` run, and each warning not yet listed becomes a log line,
// "FILE:LINE:COLUMN: warning: TEXT" with FILE relative to the game's folder. The pages of a
// game share their classes, so a page change lists only what is new; a reload on save lists
// everything again. Running after the first pass lets the page show without waiting for them.
#include <set>
#include <string>

namespace kelvo {

class TKelvoSystem;

class TPageChecks {
 public:
  explicit TPageChecks(TKelvoSystem& system) : system_(system) {}

  // After every pass.
  void AfterPass();
  // The page was loaded again after a save: its warnings are listed again after its first pass.
  void Reloaded();

 private:
  void Run();

  TKelvoSystem& system_;
  std::string seen_;  // the page (or the class played alone) seen after the last pass
  bool due_ = false;  // a page came: its checks run after its first pass
  std::set<std::string> listed_;
};

}  // namespace kelvo
