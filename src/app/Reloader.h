#pragma once
// Reload on save (--watch): between two frame passes the player looks at the files of the
// running game (its page, its class sources, the pictures of its patterns). When one was
// saved since it was last seen, the class sources changed since the last reload are compiled
// on trial; when they compile, the page starts again with them (its state starts over, the
// music goes on); when one does not, its error goes to the log and the game goes on with the
// code it had, until the next save.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelvo {

class TKelvoSystem;
class TPlayer;

class TReloader {
 public:
  // `reload` opens the running page again; `nowMs` is the run's clock. The files are looked
  // at no more often than every `intervalMs` milliseconds (0: at every Poll).
  TReloader(TKelvoSystem& system, std::function<void()> reload, std::function<double()> nowMs,
            double intervalMs);

  // Called between two passes. Answers whether the page was started again.
  bool Poll();

  // What a page start again runs: the page file opened once more, its project read again so
  // that every class is compiled anew (from its class file when its source did not change).
  static void ReloadPage(TKelvoSystem& system);
  // The same for a class source played alone (TPlayer::OpenClassPage).
  static void ReloadClassPage(TKelvoSystem& system, TPlayer& player, const std::string& file,
                              bool design);

 private:
  struct TGameFile {
    std::string Path;
    std::string ClassName;  // a class source's class; "" for pages and pictures
    std::string FullName;
  };
  std::vector<TGameFile> GameFiles() const;
  // Compiles the changed class sources on trial; logs the first error and answers false.
  bool ChangedSourcesCompile(const std::vector<TGameFile>& files);

  TKelvoSystem& system_;
  std::function<void()> reload_;
  std::function<double()> nowMs_;
  double intervalMs_;
  double lastLook_ = -1e300;
  std::map<std::string, int64_t> stamps_;  // by path as the game names it
  std::set<std::string> changedSources_;   // class sources saved since the last reload
};

}  // namespace kelvo
