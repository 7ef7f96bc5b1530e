#include "resources/ProjectManager.h"

#include <charconv>
#include <exception>
#include <memory>
#include <optional>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "platform/TimeAnalyzer.h"
#include "resources/ClassResource.h"
#include "resources/Generator.h"
#include "resources/GlobalValue.h"
#include "resources/Globals.h"
#include "resources/KelvoSystem.h"
#include "resources/Param.h"
#include "resources/ResourceFiles.h"
#include "resources/SGML.h"
#include "resources/TextFile.h"
#include "vm/Rtti.h"
#include "platform/Texts.h"

namespace kelvo {

const char* const kEmptyPageTemplate =
    "<resourcelist name=\"usr\">\r\n"
    " <resourcelist name=\"patterns\">\r\n"
    " </resourcelist>\r\n"
    " <resourcelist name=\"classes\">\r\n"
    " </resourcelist>\r\n"
    " <resourcelist name=\"gen\">\r\n"
    " </resourcelist>\r\n"
    "</resourcelist>\r\n";

const char* const kEmptyProjectTemplate =
    "<resourcelist name=\"project\">\r\n"
    " <resourcelist name=\"pages\">\r\n"
    " </resourcelist>\r\n"
    "</resourcelist>\r\n";

namespace {

constexpr const char* kProjectFileName = "default.kelvoprj";

// Writes `text` into `file` when the file does not exist; false (after telling the user, with
// `consequence` after the message) when it could not be created.
bool CreateFromTemplate(TDiagnostics& diagnostics, const std::string& file, const char* text,
                        std::string_view consequence = {}) {
  if (FileExists(file) || WriteFileBytes(file, text)) return true;
  diagnostics.ReportError(Say(TText::CannotCreate, file, consequence));
  return false;
}

// What keeps a project file from being a project: "" when its text's top element is a list.
std::string ProjectFileProblem(const std::string& file) {
  TReadProblem problem = TReadProblem::None;
  const std::optional<std::string> bytes = ReadFileBytes(file, kMaxSourceBytes, &problem);
  if (!bytes) return ReadProblemText(problem, kMaxSourceBytes);
  const char* cursor = bytes->c_str();
  const std::unique_ptr<TSGML> element = TSGML::readElement(cursor);
  if (!element) return "it holds no markup element";
  if (element->getTagName().empty()) return "its top element has no tag name";
  if (element->getTagName() != "resourcelist" && element->getTagName() != "classlist")
    return "its top element <" + element->getTagName() + "> is not a resource list";
  return {};
}

// Alias registration is switched off for the scope and back on after it, also when the
// scope ends with an exception.
struct TAliasesOff {
  explicit TAliasesOff(TResourceTree& tree) : tree(tree) { tree.AliasRegistration = false; }
  ~TAliasesOff() { tree.AliasRegistration = true; }
  TResourceTree& tree;
};

// The tree's base directory for the scope.
struct TBaseDirScope {
  TBaseDirScope(TResourceTree& tree, std::string dir) : tree(tree), saved(tree.BaseDir()) {
    tree.SetBaseDir(std::move(dir));
  }
  ~TBaseDirScope() { tree.SetBaseDir(saved); }
  TResourceTree& tree;
  std::string saved;
};

TResourceList* AsList(TResource* r) { return dynamic_cast<TResourceList*>(r); }

// A child of the root by its exact name (no short class names, no globals).
TResource* RootChild(TResourceTree& tree, std::string_view name) {
  TResource* root = tree.Root();
  return root ? root->findChild(name) : nullptr;
}

int64_t DecimalOr(std::string_view text, int64_t otherwise) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end ? value : otherwise;
}

}  // namespace

// ---- The project ----

bool TPrjManager::isOtherProject(const std::string& page) const {
  return !SamePath(projectFile, ExtractFileDir(page) + "\\" + kProjectFileName);
}

void TPrjManager::openProject(const std::string& path) {
  const std::string file = ResolvePath(path, CurrentDir());
  if (!FileExists(file)) return;
  OpenProjectOf(file, false);
}

void TPrjManager::OpenProjectOf(const std::string& file, bool inMemory) {
  TResourceTree& tree = system_.Tree;
  if (RootChild(tree, "project")) {
    unloadPage();
    tree.deleteResource("project");
  }
  projectFile = file;
  {
    TBaseDirScope base(tree, ExtractFileDir(file));
    if (!inMemory) {
      try {
        createResource(tree, file, "project", TCreateKind::Link);
      } catch (const EInOutError&) {
        // The reader has told the user; the problem below says it for the project.
      }
      if (!AsList(RootChild(tree, "project"))) {
        // A file that is no project: the game still plays, on an empty project that is not
        // written over the file.
        tree.deleteResource("project");
        const std::string problem = ProjectFileProblem(file);
        system_.Diagnostics.ReportError(
            Say(TText::NotAProjectFile, file) + " (" +
            (problem.empty() ? std::string("it builds no resource list") : problem) +
            "): an empty project is used in memory");
        inMemory = true;
      }
    }
    if (inMemory) {
      TResourcePtr project = tree.parseResource(kEmptyProjectTemplate);
      if (project) project->SetSrc(file);
      tree.attachResource("project", std::move(project));
    }
  }
  if (!RootChild(tree, "project")) return;
  computeAppHash();
  if (!tree.Lookup("project.params")) createResource(tree, {}, "project.params", TCreateKind::List);
  if (getParam("commentID").empty()) {
    setParam("commentID", std::to_string(static_cast<int64_t>(TRealClock().NowMs())));
  }
  if (DecimalOr(getParam("savedVersion"), 0) > kSavedVersion) {
    system_.Diagnostics.MessageBox(Say(TText::ProjectFromNewerVersion));
  }
  setParam("savedVersion", std::to_string(kSavedVersion));
}

void TPrjManager::openPageProject(const std::string& page) {
  if (!projectFile.empty() && ExtractFileName(projectFile) != kProjectFileName) return;
  projectFile = ExtractFileDir(page) + "\\" + kProjectFileName;
  system_.Boot.forceProjectReload = true;
  system_.Boot.compiledOK = false;
  // A game folder that cannot be written (read-only media, a folder in the file's place)
  // plays on the project kept in memory; the user is told once, here.
  if (CreateFromTemplate(system_.Diagnostics, projectFile, kEmptyProjectTemplate,
                         ": the project is kept in memory and not saved"))
    openProject(projectFile);
  else
    OpenProjectOf(projectFile, true);
  if (!system_.Tree.Lookup("project.pages")) system_.Diagnostics.LogLine("!?---");
  enumeratePages(page);
}

void TPrjManager::enumeratePages(const std::string& page) {
  if (projectFile.empty() || !RootChild(system_.Tree, "project")) return;
  const std::string dir = ExtractFileDir(projectFile);
  clearPages();
  const std::string current = ResolvePath(page, dir);
  for (const DirEntry& entry : ListDirectory(dir, "*.cmml")) {
    if (entry.isDirectory) continue;
    const std::string name = "$page_" + ExtractBaseName(entry.name);
    addPage(name, entry.name);
    if (SamePath(ResolvePath(entry.name, dir), current)) currentPageName = name;
  }
}

void TPrjManager::addPage(const std::string& name, const std::string& file) {
  TResourceList* list = pageList();
  if (!list) return;
  TResourceTree& tree = system_.Tree;
  const std::string unique = tree.uniqueChildName(*list, name);
  const std::string text =
      "<page name=\"" + TSGML::escapeAttr(unique) + "\" src=\"" + TSGML::escapeAttr(file) + "\"/>";
  if (TResourcePtr entry = tree.parseResource(text, ExtractFileDir(projectFile))) {
    list->addChild(std::move(entry));
  }
}

void TPrjManager::clearPages() {
  TResourceList* list = pageList();
  if (!list) return;
  std::unique_ptr<TIterator> it = list->iterator();
  while (it->hasNext()) {
    it->next();
    it->remove();
  }
}

void TPrjManager::findCurrentPageName() {
  TResourceList* list = pageList();
  if (!list) return;
  for (const TResourcePtr& entry : list->children()) {
    if (!entry->src().empty() && SamePath(entry->src(), system_.Boot.currentPageFile))
      currentPageName = entry->name();
  }
}

TResourceList* TPrjManager::pageList() const {
  TResource* project = RootChild(system_.Tree, "project");
  if (!project) return nullptr;
  if (TResourceList* pages = AsList(project->findChild("pages"))) return pages;
  return AsList(project);
}

std::string TPrjManager::getParam(std::string_view name) const {
  TResource* r = system_.Tree.Lookup("project.params." + std::string(name));
  if (auto* param = dynamic_cast<TfParam*>(r)) return param->valueText;
  if (auto* global = dynamic_cast<TGlobalValue*>(r)) return global->valueText;
  return {};
}

void TPrjManager::setParam(const std::string& name, const std::string& value) {
  TResourceTree& tree = system_.Tree;
  const std::string dotted = "project.params." + name;
  if (TResource* r = tree.Lookup(dotted)) {
    if (auto* param = dynamic_cast<TfParam*>(r)) param->valueText = value;
    return;
  }
  if (!tree.Lookup("project.params")) return;
  tree.attachResource(
      dotted, tree.parseResource("<param name=\"" + TSGML::escapeAttr(name) + "\" value=\"" +
                                 TSGML::escapeAttr(value) + "\"/>"));
}

TResourceList* TPrjManager::getClassList() {
  TResourceTree& tree = system_.Tree;
  if (TResourceList* list = AsList(tree.Lookup("project.classes"))) return list;
  if (!tree.Lookup("project.classes")) {
    TResource* made = tree.attachResource(
        "project.classes", tree.parseResource("<resourcelist name=\"classes\"></resourcelist>"));
    if (TResourceList* list = AsList(made)) return list;
  }
  system_.Diagnostics.ReportError("TPrjManager.getClassList :: !?");
  return nullptr;
}

void TPrjManager::computeAppHash() {
  TResource* project = RootChild(system_.Tree, "project");
  TPageFileEnum files;
  if (project) project->accept(files);
  system_.Boot.appHash = files.sum(system_);
  projectFiles = std::move(files.Files);
}

// ---- Pages ----

int32_t TPrjManager::loadPage(const std::string& path) {
  TResourceTree& tree = system_.Tree;
  TBootState& state = system_.Boot;
  TTimeSection whole(system_.Tm1, 65);
  if (host_) host_->ShowBusy();
  // Relative to the page that asks (the base directory is its folder).
  const std::string file = ResolvePath(WithBackslashes(path), tree.BaseDir());
  if (!FileExists(file)) {
    system_.Diagnostics.ReportError(Say(TText::NotThere, file));
    state.Stopped = true;
    return 0;
  }
  system_.StatusText(Say(TText::StatusLoadingPage));
  state.currentPageFile = file;
  state.classPageFile.clear();
  const std::string dir = ExtractFileDir(file);
  tree.SetBaseDir(dir);
  SetCurrentDir(dir);
  system_.Diagnostics.LogLine("Loading Page " + file);
  if (state.forceProjectReload || isOtherProject(file)) {
    openPageProject(file);
  } else if (host_) {
    host_->StopGame();
  }
  findCurrentPageName();

  {
    TAliasesOff off(tree);
    TTimeSection section(system_.Tm1, 60);
    tree.deleteResource("usr");
    section.Next(61);
    createResource(tree, file, "usr", TCreateKind::Link);
  }
  // The objects of the page before are let go: Boot starts the new page with no objects.
  if (TScriptValue* chars = GlobalCell(tree, globals::kChars)) SetNull(*chars);
  if (!RootChild(tree, "usr")) {
    // Nothing could be read from the file: the page cannot run.
    system_.Diagnostics.ReportError(Say(TText::NotAPageFile, file));
    state.compiledOK = false;
    state.Stopped = true;
    return 0;
  }

  TResourceList* classes = MergePageClasses();

  system_.StatusText(Say(TText::StatusCompiling));
  TTimeSection section(system_.Tm1, 62);
  state.compiledOK = false;
  state.compiledOK = classes && classes->init();
  section.Next(63);

  // Page patterns are numbered after the kernel's; when the kernel has a pattern list of its
  // own, both are loaded again so that the kernel's keep the lowest numbers. The page's list is
  // initialised once either way, so a sheet that fails to load is reported once.
  int32_t result = 0;
  TResource* pagePatterns = tree.Lookup("usr.patterns");
  if (TGraphicsHost* graphics = system_.Graphics.get()) {
    TResource* kernelPatterns = RootChild(tree, "patterns");
    if (AsList(pagePatterns) && AsList(kernelPatterns)) {
      graphics->TruncatePatternsAt(0);
      kernelPatterns->init();
    } else {
      graphics->TruncatePatternsAt(state.kernelPatternCount);
    }
    result = pagePatterns && pagePatterns->init() ? 1 : 0;
  }

  section.End();
  DeclarePageGlobal(tree, globals::kScreenWidth, true);
  DeclarePageGlobal(tree, globals::kScreenHeight, true);
  if (state.compiledOK) state.Stopped = false;
  state.forceProjectReload = false;
  return result;
}

TResourceList* TPrjManager::MergePageClasses() {
  // The clones are made with alias registration on, so they carry their short names.
  TResourceList* classes = getClassList();
  if (auto* pageClasses = AsList(system_.Tree.Lookup("usr.classes")); pageClasses && classes) {
    for (const TResourcePtr& c : pageClasses->children()) {
      if (!dynamic_cast<TClassResource*>(c.get()) || classes->findChild(c->name())) continue;
      classes->addChild(c->clone());
    }
  }
  return classes;
}

void TPrjManager::runPage(const std::string& file) {
  if (host_) host_->PageStarting();
  started_ = false;
  bool ended = false;
  try {
    system_.Diagnostics.LogLine("---LoadPage--");
    loadPage(file);
    system_.Diagnostics.LogLine("--/LoadPage--");
    if (TRTTI* boot = system_.Boot.compiledOK ? ClassOf(system_.Tree.Lookup("Boot")) : nullptr;
        boot && host_) {
      host_->StartBoot(*boot, false);
      started_ = true;
      DesignMode = false;
      ended = true;
    }
  } catch (...) {
    system_.Diagnostics.ReportError(CaughtErrorText());
    ended = true;
  }
  if (ended && host_) host_->EndBusy();
}

void TPrjManager::designPage() {
  started_ = false;
  try {
    if (host_) {
      host_->EndBusy();
      host_->StopGame();
    }
    if (TRTTI* boot = system_.Boot.compiledOK ? ClassOf(system_.Tree.Lookup("Boot")) : nullptr;
        boot && host_) {
      host_->StartBoot(*boot, true);
      started_ = true;
    }
    DesignMode = true;
  } catch (...) {
    system_.Diagnostics.ReportError(CaughtErrorText());
  }
}

void TPrjManager::unloadPage() {
  if (host_) host_->StopGame();
  TTimeSection forgetting(system_.Tm1, 1);
  if (TResource* root = system_.Tree.Root()) root->forgetValues();
}

bool TPrjManager::SavePage() {
  TResourceTree& tree = system_.Tree;
  TResource* usr = RootChild(tree, "usr");
  if (!usr || system_.Boot.currentPageFile.empty()) return false;
  TBaseDirScope base(tree, ExtractFileDir(system_.Boot.currentPageFile));
  // Writing a generator first asks its placed object to write its state back into it.
  if (!saveResource(tree, "usr")) return false;
  // The page's initialiser was made from the generators as they were: made again next time.
  if (!system_.ProgramDir().empty()) DeleteFile(PageInitialiserFile(system_));
  return true;
}

bool TPrjManager::OpenPage(const std::string& file, bool design) {
  if (!CreateFromTemplate(system_.Diagnostics, file, kEmptyPageTemplate)) return false;
  if (!design) {
    runPage(file);
  } else {
    try {
      loadPage(file);
    } catch (...) {
      system_.Diagnostics.ReportError(CaughtErrorText());
      return false;
    }
    designPage();
  }
  return system_.Boot.compiledOK && !system_.Boot.Stopped && started_;
}

// ---- Page changes asked for by scripts ----

void TPrjManager::requestOpen(const std::string& file, bool design) {
  requestedPage = file;
  requestedDesign = design;
}

void TPrjManager::processRequest() {
  if (requestedPage.empty()) return;
  // Taken before the page loads: a page that fails to load is not tried again every frame.
  const std::string file = std::move(requestedPage);
  requestedPage.clear();
  if (requestedDesign) {
    try {
      loadPage(file);
      designPage();
      if (host_) host_->RunImmediateFrame();
    } catch (...) {
      system_.Diagnostics.ReportError(CaughtErrorText());
    }
  } else {
    if (host_) host_->StopGame();
    runPage(file);
  }
}

}  // namespace kelvo
