#pragma once
// compiler/ turns syntax trees into code: the node classes and their compilers, name chains,
// the code writer, the peephole pass and this driver. It may include every folder up to
// grammar/.
//
// The compile driver: turns one class source into a compiled class. A class with a source
// file first tries its class file in Temp; otherwise the source is lexed, its comments
// dropped, parsed and compiled, and the result is saved as a class file for the next run.
//
// Errors are reported (when asked) as "FILE:LINE:COLUMN: message", the position computed
// from the source offset of the last accepted token (syntax errors) or of the statement
// being compiled (compile errors), so an author can find the spot.
#include <functional>
#include <string>
#include <string_view>

namespace kelvo {

class TCompileLookup;
class TCompileObserver;
class TDiagnostics;
class TRTTI;
class TVirtualMachine;
class TYup;

class TCompileDriver {
 public:
  // `programDir` holds Temp, where class files live; `baseDir` is what logged source paths
  // are made relative to. Without a program directory no class file is read or written.
  TCompileDriver(TVirtualMachine& vm, TYup& grammar, TCompileLookup& lookup,
                 TDiagnostics& diagnostics);

  void SetProgramDir(std::string dir) { programDir_ = std::move(dir); }
  void SetBaseDir(std::string dir) { baseDir_ = std::move(dir); }
  // Receives the status texts ("コンパイル中:" + path); the program shows nothing for them.
  void SetStatusText(std::function<void(const std::string&)> hook) {
    statusText_ = std::move(hook);
  }
  // Class files on (the default) or off.
  bool UseClassFiles = true;
  // Told what each compilation of a source sees and resolves (the checker); null: nobody.
  TCompileObserver* Observer = nullptr;

  // Compiles `source` into `cls` (its Src, when set, names the file it came from). Sets
  // Compiled or CompileFailed; a class whose parent is not compiled yet comes out neither.
  // With `report`, errors are reported with a position in `sourceName`, or in the class's
  // source path when it has one. A source without an extends clause extends
  // `defaultParent` when one is named. Answers whether it failed. An allocation that cannot be
  // satisfied (std::bad_alloc) is no compile error: it passes through to the caller.
  bool CompileClass(TRTTI& cls, std::string_view source, bool report,
                    std::string_view sourceName = {}, std::string_view defaultParent = {});
  // The same for a class whose source file (its Src) `readSource` reads: the source is read
  // only when no class file fits it. What `readSource` raises passes through.
  bool CompileClassReading(TRTTI& cls, const std::function<std::string()>& readSource, bool report);
  // Removes the class file kept for the source file `src`, for a file about to be rewritten
  // within the time resolution of file ages.
  void ForgetClassFile(const std::string& src) const;

  // The text a compile error is reported with: "NAME:LINE:COLUMN: message" ("message" alone
  // without a name).
  static std::string LocatedMessage(std::string_view sourceName, std::string_view source,
                                    int64_t offset, std::string_view message);
  // "NAME:LINE:COLUMN" of the offset in the source.
  static std::string LocatedPosition(std::string_view sourceName, std::string_view source,
                                     int64_t offset);

 private:
  bool Compile(TRTTI& cls, const std::function<std::string()>& readSource, bool report,
               std::string_view sourceName, std::string_view defaultParent);
  bool LoadFromClassFile(TRTTI& cls, const std::string& classFile);
  std::string ClassFileOf(const std::string& src) const;
  bool CompileSource(TRTTI& cls, std::string_view source, bool report, std::string_view sourceName,
                     std::string_view defaultParent);
  std::string DisplayPath(const std::string& path) const;

  TVirtualMachine& vm_;
  TYup& grammar_;
  TCompileLookup& lookup_;
  TDiagnostics& diagnostics_;
  std::string programDir_;
  std::string baseDir_;
  std::function<void(const std::string&)> statusText_;
};

}  // namespace kelvo
