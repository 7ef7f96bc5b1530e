#pragma once
// TKelvoSystem: the program-wide state of one running system — the script machine, the
// grammar component, the resource tree, the compile driver and the snippet evaluator — wired
// together. `main` creates one; tests create a fresh one each.
//
// Members are declared in dependency order and destroyed in reverse: the tree goes before
// the machine. No script runs while the system is torn down.
#include <memory>
#include <string>

#include "frontend/CompileDriver.h"
#include "frontend/Yup.h"
#include "platform/BRegExp.h"
#include "platform/Reporter.h"
#include "resources/Modules.h"
#include "resources/ResourceGcRoots.h"
#include "resources/ResourceTree.h"
#include "resources/ScriptCaller.h"
#include "resources/TreeRelinkLookup.h"
#include "vm/Diagnostics.h"
#include "vm/Evaluator.h"
#include "vm/ProcessRunner.h"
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

  // A root holding only the empty global list "usrglobal": enough to compile and run classes
  // that need no kernel.
  void UseEmptyRoot();

  // The tree's script caller.
  int Eval(const std::string& text) override { return Evaluator.Eval(text); }
  bool CompileClass(TRTTI& cls, const std::string& source, bool report) override {
    return Driver.CompileClass(cls, source, report);
  }

  Reporter Messages;
  TVirtualMachine Vm;
  TDiagnostics Diagnostics;
  TBRegExp RegExp;
  std::unique_ptr<TYup> Grammar;
  TProcessRunner Runner;
  // The module table outlives the tree, so natives bound through it stay callable.
  TModuleHost Modules;
  TResourceTree Tree;
  TTreeRelinkLookup Lookup;
  TCompileDriver Driver;
  TEvaluator Evaluator;
  TResourceGcRoots GcRoots;

 private:
  std::string programDir_;
};

}  // namespace kelvo
