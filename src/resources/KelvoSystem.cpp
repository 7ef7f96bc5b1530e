#include "resources/KelvoSystem.h"

#include "resources/ResourceFiles.h"

namespace kelvo {

TKelvoSystem::TKelvoSystem(std::string programDir)
    : Vm(Messages),
      Diagnostics(Messages),
      Grammar(TYup::CreateShipped(Messages)),
      Runner(Vm),
      Modules(Tree),
      Tree(Vm, RegExp, Diagnostics),
      Lookup(Tree),
      Driver(Vm, *Grammar, Lookup, Diagnostics),
      Evaluator(Vm, Driver),
      GcRoots(Tree),
      programDir_(std::move(programDir)) {
  Vm.RunState().Diagnostics = &Diagnostics;
  Vm.Collector().SetRoots(&GcRoots);
  Tree.SetCaller(this);
  RegisterLinkTag(Tree);
  Modules.RegisterTag();
  Driver.SetProgramDir(programDir_);
  Driver.SetBaseDir(programDir_);
  Tree.SetBaseDir(programDir_);
}

TKelvoSystem::~TKelvoSystem() {
  Tree.SetCaller(nullptr);
  Tree.SetRoot(nullptr);
  Vm.Collector().SetRoots(nullptr);
  Vm.RunState().Diagnostics = nullptr;
}

void TKelvoSystem::UseEmptyRoot() {
  Tree.SetRoot(Tree.parseResource("<resourcelist name=\"root\"><resourcelist name=\"usrglobal\">"
                                  "</resourcelist></resourcelist>"));
}

}  // namespace kelvo
