#include <cstdio>
#include <string>

#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "cli/SourceFile.h"
#include "platform/ShiftJis.h"

namespace kelvo::cli {

int RunEval(const TOptions& options, const char* path) {
  std::string source;
  if (!ReadSourceFile(path, source)) {
    ReportUnreadable("eval", path);
    return 1;
  }
  std::unique_ptr<TKelvoSystem> system = CreateCommandSystem(options);
  if (!BootForCommand(*system, "eval")) return 1;
  UseSourceFolderAsPageFolder(*system, path);
  system->Diagnostics.SetPrintSink([](const std::string& text) { WriteUtf8Line(stdout, text); });
  const int result = system->Evaluator.EvalWith(source, true, Utf8ToSjis(path));
  std::fflush(stdout);
  switch (result) {
    case TEvaluator::kOk: return 0;
    case TEvaluator::kRunTimeError: return 2;
    default: return 1;
  }
}

}  // namespace kelvo::cli
