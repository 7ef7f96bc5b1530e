#include <cstdio>
#include <string>

#include "cli/CommandOutput.h"
#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "cli/SourceFile.h"
#include "platform/ShiftJis.h"
#include "vm/Process.h"

namespace kelvo::cli {

int RunEval(const TOptions& options, const char* path) {
  std::string source;
  if (!ReadSourceFile("eval", path, source)) return 1;
  TCommandOutput output("eval");  // outlives the system: its teardown may still print
  std::unique_ptr<TKelvoSystem> system = CreateCommandSystem(options);
  if (!BootForCommand(*system, "eval")) return 1;
  UseSourceFolderAsPageFolder(*system, path);
  // Once the reader has closed the output, nothing the program does can be seen any more:
  // it stops at this print, as a program killed there would, and the run counts as done.
  TVirtualMachine& vm = system->Vm;
  system->Diagnostics.SetPrintSink([&output, &vm](const std::string& text) {
    output.WriteUtf8Line(text);
    if (output.Closed()) HaltRunChain(vm);
  });
  // A file without an extends clause runs on the kernel's root class, so that it can print.
  const int result =
      system->Evaluator.EvalWith(source, true, Utf8ToSjis(path), false, "classes.lang.Object");
  EndForExit(std::move(system));
  // Output that was lost is a failed run, whatever the snippet did.
  if (!output.Finish()) return 2;
  switch (result) {
    case TEvaluator::kOk:
      return 0;
    case TEvaluator::kRunTimeError:
      return 2;
    default:
      return 1;
  }
}

}  // namespace kelvo::cli
