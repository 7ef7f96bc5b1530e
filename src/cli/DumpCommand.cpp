/*
 * Prints a compiled class as text for the dump command. It compiles one class source, on the
 * kernel when the program directory has one. It then lists its main code and each bytecode
 * function the class itself owns, each under a header line. TListingWriter buffers the UTF-8 lines
 * and hands them to TCommandOutput in pieces of about 64 KiB.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CommandOutput.h"
#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "cli/SourceFile.h"
#include "code/CodeListing.h"
#include "platform/ShiftJis.h"
#include "platform/TerminalText.h"
#include "vm/MachineListingNames.h"

namespace kelvo::cli {

namespace {

// 64 KiB. A piece is written once it reaches this size, so it may exceed it by up to one line.
constexpr size_t kOutputPiece = size_t{64} << 10;

// "function f(a, b):" — the header line of a function's listing.
std::string FunctionHeader(const TNormalFunction& f) {
  std::string header = std::string(f.Kind() == TFunctionKind::Constructor  ? "constructor "
                                   : f.Kind() == TFunctionKind::Destructor ? "destructor "
                                                                           : "function ") +
                       f.GetName() + "(";
  // The comma goes before every argument but the first: a constructor with args a and b gives
  // "constructor NAME(a, b):", and one with no args gives "constructor NAME():".
  for (int32_t i = 0; i < f.ArgNames.Count(); ++i) header += (i ? ", " : "") + f.ArgNames[i];
  return header + "):";
}

// Writes the lines of a listing as UTF-8 text, in pieces: a large class lists to megabytes.
class TListingWriter {
 public:
  explicit TListingWriter(TCommandOutput& output) : output_(output) {}
  void Line(const std::string& sjis) {
    AppendTerminalText(piece_, sjis);
    piece_ += '\n';
    if (piece_.size() >= kOutputPiece) {
      output_.Write(piece_);
      piece_.clear();
    }
  }
  void Code(const TCodeBlock* code, const TListingNames& names) {
    if (!code) return;
    ListCode(code->Code.data(), code->Code.size(), names,
             [this](const std::string& line) { Line(line); });
  }
  // Writes whatever is left below the piece size. RunDump must call this before Finish, or the
  // tail of the listing is lost.
  void Flush() {
    output_.Write(piece_);
    piece_.clear();
  }

 private:
  TCommandOutput& output_;
  std::string piece_;
};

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
  // The class is named after the file's stem: "dir/Foo.kelvo" compiles as class "Foo".
  const std::string className = Utf8ToSjis(std::filesystem::path(path).stem().string());
  TRTTI* cls = system->Vm.NewClass(className);
  const bool failed = system->Driver.CompileClass(*cls, source, true, Utf8ToSjis(path));
  // Both the returned flag and the class's own Compiled mark must show success.
  if (failed || !cls->Compiled) return 1;

  TMachineListingNames names(system->Vm);
  TCommandOutput output("dump");
  TListingWriter listing(output);
  listing.Line("main:");
  listing.Code(cls->MainCode.get(), names);
  for (TFunction* f : cls->Methods) {
    TNormalFunction* code = AsBytecode(f);
    // Inherited methods and functions without bytecode are skipped, so only the class's own code
    // is listed.
    if (!code || f->OwnerClass != cls) continue;
    listing.Line("");
    listing.Line(FunctionHeader(*code));
    listing.Code(code->Code.get(), names);
  }
  listing.Flush();
  return output.Finish() ? 0 : 1;
}

}  // namespace kelvo::cli
