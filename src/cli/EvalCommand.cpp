#include <cstdio>
#include <string>

#include "cli/CommandOutput.h"
#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "cli/SourceFile.h"
#include "platform/ShiftJis.h"

namespace kelvo::cli {

int RunEval(const TOptions& options, const char* path) {
  std::string source;
  if (!ReadSourceFile("eval", path, source)) return 1;
  TCommandOutput output("eval");  // outlives the system: its teardown may still print
  std::unique_ptr<TKelvoSystem> system = CreateCommandSystem(options);
  if (!BootForCommand(*system, "eval")) return 1;
  UseSourceFolderAsPageFolder(*system, path);
  system->Diagnostics.SetPrintSink(
      [&output](const std::string& text) { output.WriteUtf8Line(text); });
  const int result = system->Evaluator.EvalWith(source, true, Utf8ToSjis(path));
  system.reset();
  // Output that was lost is a failed run, whatever the snippet did.
  if (!output.Finish()) return 2;
  switch (result) {
    case TEvaluator::kOk: return 0;
    case TEvaluator::kRunTimeError: return 2;
    default: return 1;
  }
}

}  // namespace kelvo::cli
