#include "app/Reloader.h"

#include "app/Player.h"

#include "compiler/CompileDriver.h"
#include "compiler/CompileObserver.h"
#include "platform/Files.h"
#include "resources/ClassResource.h"
#include "resources/KelvoSystem.h"
#include "resources/PatternResource.h"
#include "resources/TextFile.h"
#include "resources/TrialCompile.h"
#include "vm/Rtti.h"

namespace kelvo {

namespace {

// Keeps where and why a compilation failed.
struct TFailure : TCompileObserver {
  void Failed(int64_t at, const std::string& text) override {
    if (failed) return;
    failed = true;
    offset = at;
    message = text;
  }
  bool failed = false;
  int64_t offset = 0;
  std::string message;
};

void AddChildren(TResource* r, std::vector<TResource*>& out) {
  if (auto* list = dynamic_cast<TResourceList*>(r))
    for (const TResourcePtr& child : list->children()) out.push_back(child.get());
}

}  // namespace

TReloader::TReloader(TKelvoSystem& system, std::function<void()> reload,
                     std::function<double()> nowMs, double intervalMs)
    : system_(system),
      reload_(std::move(reload)),
      nowMs_(std::move(nowMs)),
      intervalMs_(intervalMs) {}

void TReloader::ReloadPage(TKelvoSystem& system) {
  system.Boot.forceProjectReload = true;
  system.Projects.requestOpen(system.Boot.currentPageFile, system.Projects.DesignMode);
  system.Projects.processRequest();
}

void TReloader::ReloadClassPage(TKelvoSystem& system, TPlayer& player, const std::string& file,
                                bool design) {
  // Every object goes first: the class they are of goes with the page's resources.
  system.Projects.unloadPage();
  player.OpenClassPage(file, design);
}

std::vector<TReloader::TGameFile> TReloader::GameFiles() const {
  std::vector<TGameFile> files;
  const TBootState& boot = system_.Boot;
  if (boot.classPageFile.empty() && !boot.currentPageFile.empty())
    files.push_back({boot.currentPageFile, {}, {}});
  std::vector<TResource*> resources;
  // The project's classes hold the page's; a class page has only its own list.
  TResource* classes = system_.Tree.Lookup("project.classes");
  AddChildren(classes ? classes : system_.Tree.Lookup("usr.classes"), resources);
  AddChildren(system_.Tree.Lookup("usr.patterns"), resources);
  for (TResource* r : resources) {
    if (r->src().empty()) continue;
    if (auto* c = dynamic_cast<TClassResource*>(r))
      files.push_back({r->src(), c->Class().Name, c->Class().FullName});
    else if (dynamic_cast<TCPat*>(r))
      files.push_back({r->src(), {}, {}});
  }
  return files;
}

bool TReloader::ChangedSourcesCompile(const std::vector<TGameFile>& files) {
  for (const TGameFile& f : files) {
    if (f.ClassName.empty() || !changedSources_.count(f.Path)) continue;
    const std::string source = LoadJoinedLines(system_.Diagnostics, f.Path);
    TFailure failure;
    if (TrialCompile(system_, {f.ClassName, f.FullName, f.Path, false, {}}, source, &failure) ||
        !failure.failed)
      continue;
    system_.Diagnostics.LogLine(
        TCompileDriver::LocatedMessage(f.Path, source, failure.offset, failure.message));
    system_.Diagnostics.LogLine(f.Path +
                                " does not compile: the game goes on with the code it had");
    return false;
  }
  return true;
}

bool TReloader::Poll() {
  const double now = nowMs_();
  if (now - lastLook_ < intervalMs_) return false;
  lastLook_ = now;
  const std::vector<TGameFile> files = GameFiles();
  std::string saved;  // the files saved since they were last seen, for the log
  for (const TGameFile& f : files) {
    const int64_t stamp = FileWriteStamp(f.Path);
    // A file that is not there (an editor between removing and writing it) is looked at again
    // next time.
    if (stamp < 0) continue;
    auto [known, added] = stamps_.emplace(f.Path, stamp);
    if (added || known->second == stamp) continue;
    known->second = stamp;
    saved += (saved.empty() ? "" : ", ") + f.Path;
    if (!f.ClassName.empty()) changedSources_.insert(f.Path);
  }
  if (saved.empty() || !ChangedSourcesCompile(files)) return false;
  // The class files of the changed sources may look as new as the sources themselves.
  for (const std::string& src : changedSources_) system_.Driver.ForgetClassFile(src);
  changedSources_.clear();
  system_.Diagnostics.LogLine(saved + " saved: the page starts again");
  reload_();
  return true;
}

}  // namespace kelvo
