#pragma once
// Modules: directories below kernel\modules whose resource file (X\X.kelvores) adds classes
// to the list "modules" and may name shared libraries with "module" tags. A library is loaded
// when its resource is built and stays loaded; after the kernel and the modules are
// initialised, each library's initModule receives the host table and binds its natives.
//
// Native code comes only from the installation: a "module" tag is obeyed only in a resource
// file below the program directory's kernel\modules, and only for a library there too. Any
// other (a page, a project, a file they link, a text the program builds) loads nothing: the
// message names the file and the library, and asks to install the module.
#include <string>

#include "modules/KelvoModule.h"
#include "resources/Resource.h"

namespace kelvo {

class TResourceTree;

// A "module" tag: the library its src names, loaded when the resource is built (unless
// `load` is false: a tag outside the installed modules, whose library is never touched).
class TModuleRes : public TResource {
 public:
  TModuleRes(TResourceTree& tree, std::string name, std::string src, bool load = true);
  std::string HostClassName() const override { return "TModuleRes"; }
  // The loaded library, or null when it could not be loaded.
  void* libraryHandle() const { return libraryHandle_; }
  // What the library failed to load with (empty after a successful load).
  const std::string& LoadError() const { return loadError_; }

 private:
  void* libraryHandle_ = nullptr;
  std::string loadError_;
};

// The host side of the module interface for one resource tree. It must live as long as
// natives bound through it can be called.
class TModuleHost {
 public:
  explicit TModuleHost(TResourceTree& tree);
  TModuleHost(const TModuleHost&) = delete;
  TModuleHost& operator=(const TModuleHost&) = delete;

  // Registers the "module" tag with the tree; libraries load only from below
  // `programDir`\kernel\modules (none when it is empty).
  void RegisterTag(const std::string& programDir);
  // For each subdirectory X of kernel\modules below the program directory that holds
  // X\X.kelvores, attaches that file as the linked list "modules.X"; then initialises
  // "modules". Raises what the initialisation raises.
  void loadModules(const std::string& programDir);
  // Calls initModule of every loaded module library found below "modules", with the table.
  // Answers how many were called.
  int initModules();

  const KelvoHostTable& Table() const { return table_.table; }

 private:
  // The table the libraries see, with the way back to this host right behind it.
  struct THostRecord {
    KelvoHostTable table;
    TModuleHost* host;
  };
  static void BindNative(const KelvoHostTable* table, const char* className, const char* nativeName,
                         KelvoNative callback);

  TResourceTree& tree_;
  THostRecord table_;
  std::string modulesDir_;  // kernel\modules below the program directory
};

}  // namespace kelvo
