#pragma once
// resources/ holds the markup, the resource tree, global variables, snippet evaluation,
// resource files, modules, the boot and binding table, and this system object. It may include
// every folder up to compiler/.
//
// TKelvoSystem: the program-wide state of one running system — the script machine, the
// grammar component, the resource tree, the compile driver, the snippet evaluator, the
// script random generator, the keyboard state, the native library and the start state —
// wired together. `main` creates one; tests create a fresh one each.
//
// Members are declared in dependency order and destroyed in reverse: the tree goes before
// the machine. No snippet runs while the system is torn down, the natives are dropped right
// after the tree, and classes and their records are freed only with the machine, after
// everything that could still release a value into them.
#include <functional>
#include <memory>
#include <string>

#include "compiler/CompileDriver.h"
#include "grammar/Yup.h"
#include "platform/BRegExp.h"
#include "platform/KeyState.h"
#include "platform/Reporter.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAnalyzer.h"
#include "resources/BindingTable.h"
#include "resources/Boot.h"
#include "resources/Evaluator.h"
#include "resources/GraphicsHost.h"
#include "resources/Modules.h"
#include "resources/ProjectManager.h"
#include "resources/ResourceGcRoots.h"
#include "resources/ResourceTree.h"
#include "resources/ScriptCaller.h"
#include "resources/TreeRelinkLookup.h"
#include "vm/Diagnostics.h"
#include "vm/ProcessRunner.h"
#include "vm/ScriptRandom.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

class TKelvoSystem : public TScriptCaller {
 public:
  // `programDir` is the system path of the program directory (where Temp lives); empty
  // means no class files are read or written.
  explicit TKelvoSystem(std::string programDir = {});
  ~TKelvoSystem() override;
  TKelvoSystem(const TKelvoSystem&) = delete;
  TKelvoSystem& operator=(const TKelvoSystem&) = delete;

  const std::string& ProgramDir() const { return programDir_; }

  // Ends the system for a process that exits right after: everything the destructor does that
  // is seen outside the process happens (the tree disposed, the natives and the graphics
  // closed, files being written flushed and closed), but the memory of the classes, their
  // records and code, the grammar and the rest is left for the exit to give back. Nothing runs
  // on the system afterwards; destroying it later is still sound.
  void CloseForExit();

  // A root holding only the empty global list "usrglobal": enough to compile and run classes
  // that need no kernel.
  void UseEmptyRoot();

  // The status hook: receives the texts the start and the compile driver pass to it (the
  // player shows nothing for them).
  void SetStatusTextHook(std::function<void(const std::string&)> hook);
  void StatusText(const std::string& text) {
    if (statusText_) statusText_(text);
  }

  // Reports leave with the paths in their texts shown for people, relative to the game's
  // folder (TBootState::GameFolder) inside it: the command line asks for it; tests that
  // collect reports see the system's own paths.
  void ShowPathsForPeople();

  // An error trace's code position ("Class,offset") as the source file, line and column, when
  // the class's source is known: a snippet being evaluated, or a class with a source file.
  std::string DescribePosition(const std::string& position) const;

  // The tree's script caller.
  int Eval(const std::string& text) override { return Evaluator.Eval(text); }
  int NewObject(std::string_view className, std::span<const TScriptValue> args,
                TScriptValue& into) override;
  bool CompileClass(TRTTI& cls, const std::string& source, bool report) override {
    return Driver.CompileClass(cls, source, report);
  }
  bool CompileClassReading(TRTTI& cls, const std::function<std::string()>& readSource,
                           bool report) override {
    return Driver.CompileClassReading(cls, readSource, report);
  }

  // The performance analyzer every phase bracket of the system uses; it outlives them all.
  TTimeAnalyzer Tm1;
  // Where reports leave the system: the sink the command line, the window or a test sets.
  Reporter Messages;
  TVirtualMachine Vm;
  // The generator behind rnd(); the kernel checksum draws from it too.
  TScriptRandom Random;
  // The keyboard as the natives read it, by virtual-key code; the window (or the scripted
  // input of headless runs) presses and releases the keys.
  TSettableKeys Keys;
  // The machine's report path.
  TDiagnostics& Diagnostics;
  TBRegExp RegExp;
  // The settings store, read from Kernel\Cookies.ini when the kernel boots.
  TSettingsStore Settings;
  std::unique_ptr<TYup> Grammar;
  TProcessRunner Runner;
  // The module table outlives the tree, so natives bound through it stay callable.
  TModuleHost Modules;
  // The host callbacks of the kernel's natives, installed before the boot binds them.
  std::unique_ptr<TNativeSource> Natives;
  // The screen's state (pattern sheets, sprites, window logic), installed by the graphics
  // layer before the boot; the natives use it, so it goes after them.
  std::unique_ptr<TGraphicsHost> Graphics;
  TResourceTree Tree;
  TTreeRelinkLookup Lookup;
  TCompileDriver Driver;
  TEvaluator Evaluator;
  TResourceGcRoots GcRoots;
  TBootState Boot;
  // The open project and the page loading.
  TPrjManager Projects{*this};

 private:
  // The destructor's steps before the members go; a second call does nothing more.
  void CloseDown();

  std::string programDir_;
  std::function<void(const std::string&)> statusText_;
};

}  // namespace kelvo
