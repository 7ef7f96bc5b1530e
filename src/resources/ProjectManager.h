#pragma once
// Projects and pages. A project is a directory with the project file "default.kelvoprj"
// (attached as "project": its page list, parameters and class list) and page files (".cmml",
// each attached as "usr" while it is the current page). TPrjManager keeps the open project,
// loads pages into the tree (merging their classes into the project's class list, compiling
// them, reloading the patterns), starts the kernel's Boot on them, and carries out the page
// changes scripts ask for once the frame loop has finished its pass.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

class TKelvoSystem;
class TRTTI;
class TResourceList;

// What the page operations need of the player around them: its frame loop, its root process
// and its main window.
class TPageHost {
 public:
  virtual ~TPageHost() = default;
  // Ends the running page's root process (sprites cleared, effects stopped).
  virtual void StopGame() = 0;
  // A page is about to load for a run: clear the loop's failure mark and stop publishing the
  // screen size.
  virtual void PageStarting() = 0;
  // Makes the root process a new process running Boot's "execute" (or "design") on a new
  // instance of the class; publishes the screen size in design mode.
  virtual void StartBoot(TRTTI& bootClass, bool design) = 0;
  // One drawing step of the new root process at once (a page opened in design mode).
  virtual void RunImmediateFrame() = 0;
  virtual void ShowBusy() = 0;
  virtual void EndBusy() = 0;
};

// The page file written for a page that does not exist yet, and the project file written
// for a project that does not exist yet (lines end in CR LF).
extern const char* const kEmptyPageTemplate;
extern const char* const kEmptyProjectTemplate;
// The version the project records in "savedVersion"; a project saved by a newer one may not
// work and the user is told so when it opens.
inline constexpr int32_t kSavedVersion = 1110;

class TPrjManager {
 public:
  explicit TPrjManager(TKelvoSystem& system) : system_(system) {}
  TPrjManager(const TPrjManager&) = delete;
  TPrjManager& operator=(const TPrjManager&) = delete;

  void SetHost(TPageHost* host) { host_ = host; }

  std::string projectFile;      // the open project file; empty when none
  std::string currentPageName;  // the current page's entry in the page list
  std::string requestedPage;    // a pending page-open request; empty when none
  bool requestedDesign = false;
  // The page runs in design mode (true at start and while designing, false while running).
  bool DesignMode = true;

  // ---- The project ----
  bool isOtherProject(const std::string& page) const;
  void openProject(const std::string& file);
  void openPageProject(const std::string& page);
  void enumeratePages(const std::string& page);
  void addPage(const std::string& name, const std::string& file);
  void clearPages();
  void findCurrentPageName();
  // "project.pages", or "project" when there is no page list; nullptr without a project.
  TResourceList* pageList() const;
  std::string getParam(std::string_view name) const;
  void setParam(const std::string& name, const std::string& value);
  // "project.classes", created empty when missing; nullptr (after a message) when it cannot be.
  TResourceList* getClassList();
  void computeAppHash();
  // The page's classes join the project's class list as clones, unless the list has a class
  // of that name; answers the class list.
  TResourceList* MergePageClasses();
  // The project's files the last checksum collected.
  std::vector<std::string> projectFiles;
  // The project's help file (its "helpfile" parameter, resolved at start); may be a web address.
  std::string helpFile;

  // ---- Pages ----
  // Loads the page into the tree; the result is that of initialising its patterns (1 when
  // they were, 0 when the page has none or the file is missing). Compile and initialisation
  // errors propagate.
  int32_t loadPage(const std::string& file);
  // Loads the page and starts Boot's "execute"; errors are reported, never propagated.
  void runPage(const std::string& file);
  // Starts Boot's "design" on the loaded page.
  void designPage();
  void unloadPage();
  // Writes the current page back to its file (each generator asks its placed object to write
  // its state into it first) and removes the page's initialiser cache. False when nothing was
  // written (no page, or the file could not be written).
  bool SavePage();

  // Opens a page as the start does for the page it was given: a missing file is first written
  // from the empty page template; then the page is loaded and run (or designed). Answers
  // whether the page's classes compiled and its Boot process started.
  bool OpenPage(const std::string& file, bool design);

  // ---- Page changes asked for by scripts ----
  void requestOpen(const std::string& file, bool design);
  // Called once per frame-loop pass, after the pass.
  void processRequest();

 private:
  // Opens the project file `file`: read from disk, or, when `inMemory` (or when the file is
  // no project: the user is told what is wrong with it), the empty project template kept in
  // memory with `file` as its file.
  void OpenProjectOf(const std::string& file, bool inMemory);

  TKelvoSystem& system_;
  TPageHost* host_ = nullptr;
  bool started_ = false;  // the last runPage or designPage started a Boot process
};

}  // namespace kelvo
