#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CommandSystem.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/SourceFile.h"
#include "cli/TerminalText.h"
#include "code/CodeListing.h"
#include "platform/ShiftJis.h"
#include "vm/MachineListingNames.h"

namespace kelvo::cli {

namespace {

constexpr size_t kOutputPiece = size_t{64} << 10;

// "function f(a, b):" — the header line of a function's listing.
std::string FunctionHeader(const TNormalFunction& f) {
  std::string header = std::string(f.Kind() == TFunctionKind::Constructor  ? "constructor "
                                   : f.Kind() == TFunctionKind::Destructor ? "destructor "
                                                                           : "function ") +
                       f.GetName() + "(";
  for (int32_t i = 0; i < f.ArgNames.Count(); ++i) header += (i ? ", " : "") + f.ArgNames[i];
  return header + "):";
}

void AppendListing(const TCodeBlock* code, const TListingNames& names,
                   std::vector<std::string>& lines) {
  if (code) ListCode(code->Code.data(), code->Code.size(), names, lines);
}

}  // namespace

int RunDump(const TOptions& options, const char* path) {
  std::string source;
  if (!ReadSourceFile("dump", path, source)) return 1;
  std::unique_ptr<TKelvoSystem> system = CreateCommandSystem(options);
  if (HasKernel(*system)) {
    if (!BootForCommand(*system, "dump")) return 1;
  } else {
    system->UseEmptyRoot();  // classes without extends still compile
  }
  system->Driver.UseClassFiles = false;
  const std::string className = Utf8ToSjis(std::filesystem::path(path).stem().string());
  TRTTI* cls = system->Vm.NewClass(className);
  const bool failed = system->Driver.CompileClass(*cls, source, true, Utf8ToSjis(path));
  if (failed || !cls->Compiled) return 1;

  TMachineListingNames names(system->Vm);
  std::vector<std::string> lines{"main:"};
  AppendListing(cls->MainCode.get(), names, lines);
  for (TFunction* f : cls->Methods) {
    TNormalFunction* code = AsBytecode(f);
    if (!code || f->OwnerClass != cls) continue;
    lines.push_back("");
    lines.push_back(FunctionHeader(*code));
    AppendListing(code->Code.get(), names, lines);
  }
  // Written in pieces: a large class lists to megabytes.
  TCommandOutput output("dump");
  std::string piece;
  for (const std::string& line : lines) {
    piece += TerminalText(line);
    piece += '\n';
    if (piece.size() >= kOutputPiece) {
      output.Write(piece);
      piece.clear();
    }
  }
  output.Write(piece);
  return output.Finish() ? 0 : 1;
}

}  // namespace kelvo::cli
