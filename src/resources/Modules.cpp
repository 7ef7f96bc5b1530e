/*
 * Loads the shared libraries that "module" tags name and lets each library bind natives to script
 * classes through a host table. RegisterTag installs the tag builder, which opens a library only
 * when both the resource file being read and the library lie below kernel\modules. loadModules
 * links each module directory's resource file into "modules" and initialises it. initModules then
 * walks "modules" and hands the table to each loaded library's initModule. Cells crossing the
 * interface are TScriptValues reinterpreted as KelvoCell, and the table's callbacks find their
 * host through the record that holds the table.
 */
#include "resources/Modules.h"

#include <dlfcn.h>

#include <algorithm>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "resources/ClassResource.h"
#include "resources/ResourceFiles.h"
#include "resources/ResourceTree.h"
#include "resources/SGML.h"
#include "values/ScriptValue.h"
#include "vm/VirtualMachine.h"
#include "vm/Rtti.h"

namespace kelvo {

namespace {

TScriptValue* CellOf(KelvoCell* cell) { return reinterpret_cast<TScriptValue*>(cell); }
KelvoCell* AsCell(TScriptValue* cell) { return reinterpret_cast<KelvoCell*>(cell); }

// The result is written into the same cell the arguments are reached through, since BindNative
// passes the result value as the args cell.
KelvoCell* ResultCell(KelvoCell* args) { return args; }

KelvoCell* ArgCell(KelvoCell* args, int32_t i) { return AsCell(&ArgAt(*CellOf(args), i)); }

// A null source makes the destination null instead of copying; dst is answered either way.
KelvoCell* CopyValue(KelvoCell* dst, const KelvoCell* src) {
  if (src)
    CopyVal(*CellOf(dst), *reinterpret_cast<const TScriptValue*>(src));
  else
    SetNull(*CellOf(dst));
  return dst;
}

int32_t SetIntValue(KelvoCell* cell, int32_t value) {
  SetInt(*CellOf(cell), value);
  return value;
}

// Visits the tree and collects the module resources in visiting order.
class TModuleInitializer : public TResourceIterator {
 public:
  // Only TModuleRes resources are kept, and their visiting order becomes the order initModule is
  // called in.
  void visit(TResource& r) override {
    if (auto* module = dynamic_cast<TModuleRes*>(&r)) modules.push_back(module);
  }
  std::vector<TModuleRes*> modules;
};

}  // namespace

TModuleRes::TModuleRes(TResourceTree& tree, std::string name, std::string src, bool load)
    : TResource(tree, std::move(name), std::move(src)) {
  if (!load) {
    loadError_ = "not an installed module";
    return;
  }
  // An empty src leaves no handle and an empty LoadError.
  if (this->src().empty()) return;
  const std::string file = ToPosixPath(this->src());
#ifdef __EMSCRIPTEN__
  // A browser loads no native libraries: the module's natives stay unbound.
  loadError_ = "module libraries cannot be loaded in a browser: " + file;
  return;
#endif
  // RTLD_NOW resolves every symbol at load, so a library with a missing symbol fails here rather
  // than at its first call; RTLD_LOCAL keeps its symbols from later libraries.
  libraryHandle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!libraryHandle_) {
    const char* error = dlerror();
    // dlerror can answer null, hence the fallback text.
    loadError_ = error ? error : "cannot load " + file;
  }
}

TModuleHost::TModuleHost(TResourceTree& tree) : tree_(tree) {
  table_.table = {&TModuleHost::BindNative, ResultCell, ArgCell, CopyValue, SetIntValue};
  table_.host = this;
}

void TModuleHost::BindNative(const KelvoHostTable* table, const char* className,
                             const char* nativeName, KelvoNative callback) {
  // The table is the first member of its host record, so the record begins where it does.
  const auto* record = reinterpret_cast<const THostRecord*>(table);
  if (!className || !nativeName || !callback) return;
  // Names that are no class in the tree bind nothing, silently.
  TRTTI* cls = ClassOf(record->host->tree_.Lookup(className));
  if (!cls) return;
  // The lambda keeps only the callback pointer; the result value doubles as the argument cell, and
  // the third argument is always 0.
  cls->BindNative(nativeName, [callback](TScriptValue& result, int32_t argCount) {
    callback(AsCell(&result), argCount, 0);
  });
}

void TModuleHost::RegisterTag(const std::string& programDir) {
  // With an empty program directory modulesDir_ stays empty, so no tag ever counts as installed.
  modulesDir_ = programDir.empty() ? std::string() : ResolvePath("kernel\\modules", programDir);
  tree_.SetTagBuilder("module", [this](const TSGML& e, const std::string& baseDir) {
    const std::string library = ResolvePath(e.getAttr("src"), baseDir);
    const std::string& file = tree_.FileBeingRead();
    // A text that comes from no file has an empty FileBeingRead and never loads a library.
    const bool installed = !modulesDir_.empty() && !file.empty() &&
                           IsWithinDir(file, modulesDir_) && IsWithinDir(library, modulesDir_);
    if (!installed) {
      tree_.Diagnostics().ReportError((file.empty() ? std::string("a resource text") : file) +
                                      ": the module library " + library +
                                      " is not loaded: install the module under kernel/modules");
    }
    // The resource is built even when not installed, with load false, so the tree still holds it
    // and its LoadError.
    return TResourcePtr(new TModuleRes(tree_, e.getAttr("name"), library, installed));
  });
}

void TModuleHost::loadModules(const std::string& programDir) {
  const std::string dir = ResolvePath("kernel\\modules", programDir);
  for (const DirEntry& entry : ListDirectory(dir)) {
    if (!entry.isDirectory) continue;
    // For example, directory foo gives kernel\modules\foo\foo.kelvores, linked as modules.foo.
    const std::string file = ResolvePath(entry.name + "\\" + entry.name + ".kelvores", dir);
    if (FileExists(file)) createResource(tree_, file, "modules." + entry.name, TCreateKind::Link);
  }
  if (TResource* modules = tree_.Lookup("modules")) modules->init();
}

int TModuleHost::initModules() {
  TResource* modules = tree_.Lookup("modules");
  if (!modules) return 0;
  TModuleInitializer initializer;
  modules->accept(initializer);
  int called = 0;
  for (TModuleRes* module : initializer.modules) {
    // Libraries that did not load, or that export no initModule, are skipped and not counted.
    if (!module->libraryHandle()) continue;
    auto init = reinterpret_cast<KelvoInitModule>(dlsym(module->libraryHandle(), "initModule"));
    if (!init) continue;
    init(&table_.table);
    ++called;
  }
  return called;
}

}  // namespace kelvo
