/*
 * Compiles one class. Compile announces the work and tries the class file when one is allowed and
 * exists. When that file does not load, it reads the source and hands it to CompileSource.
 * CompileSource lexes, tells the observer, drops comment tokens, parses, and compiles the tree
 * with a fresh TContext. It reports a failure with a file, line and column worked out from a
 * source offset. A successful compile that leaves the class Compiled is saved back as a class
 * file.
 */
#include "compiler/CompileDriver.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "compiler/CompileLookup.h"
#include "compiler/CompileObserver.h"
#include "compiler/Context.h"
#include "grammar/LexList.h"
#include "grammar/LexRule.h"
#include "grammar/ResList.h"
#include "grammar/SourcePosition.h"
#include "grammar/Yup.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "platform/TimeAnalyzer.h"
#include "vm/ClassFile.h"
#include "vm/Diagnostics.h"
#include "vm/Rtti.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// Comments are the tokens of the lexer rule named "COMM".
bool IsComment(const TLexElem& token) { return token.Rule && token.Rule->Name == "COMM"; }

}  // namespace

TCompileDriver::TCompileDriver(TVirtualMachine& vm, TYup& grammar, TCompileLookup& lookup,
                               TDiagnostics& diagnostics)
    : vm_(vm), grammar_(grammar), lookup_(lookup), diagnostics_(diagnostics) {}

std::string TCompileDriver::LocatedMessage(std::string_view sourceName, std::string_view source,
                                           int64_t offset, std::string_view message) {
  // Without a source name no position is worked out.
  if (sourceName.empty()) return std::string(message);
  return LocatedPosition(sourceName, source, offset) + ": " + std::string(message);
}

std::string TCompileDriver::LocatedPosition(std::string_view sourceName, std::string_view source,
                                            int64_t offset) {
  TSourcePosition at = SourcePositionOf(source, offset);
  return std::string(sourceName) + ":" + std::to_string(at.Line) + ":" + std::to_string(at.Column);
}

std::string TCompileDriver::DisplayPath(const std::string& path) const {
  // With no base directory the path is shown as given.
  return baseDir_.empty() ? path : RelativePath(path, baseDir_);
}

bool TCompileDriver::CompileClass(TRTTI& cls, std::string_view source, bool report,
                                  std::string_view sourceName, std::string_view defaultParent) {
  // The lambda holds only the view, so `source` must stay alive through this call. Compile calls
  // the lambda before it returns.
  return Compile(
      cls, [source] { return std::string(source); }, report, sourceName, defaultParent);
}

bool TCompileDriver::CompileClassReading(TRTTI& cls, const std::function<std::string()>& readSource,
                                         bool report) {
  // Without a source name, errors for a class with no Src come out as the bare message.
  return Compile(cls, readSource, report, {}, {});
}

bool TCompileDriver::Compile(TRTTI& cls, const std::function<std::string()>& readSource,
                             bool report, std::string_view sourceName,
                             std::string_view defaultParent) {
  // "Compiling" is told once, before the class file is tried, or else after the source was
  // read: a source that cannot be read is reported alone.
  bool told = false;
  auto tell = [&] {
    // A class without a source path is never announced.
    if (told || cls.Src.empty()) return;
    told = true;
    std::string shown = DisplayPath(cls.Src);
    diagnostics_.DetailLine("Compiling " + shown);
    if (statusText_) statusText_(Say(TText::CompilingFile, shown));
  };
  std::string classFile;
  if (!cls.Src.empty() && UseClassFiles && !programDir_.empty()) {
    classFile = ClassFileOf(cls.Src);
    if (FileExists(classFile)) {
      tell();
      // A true result means the class was loaded, so the call reports no failure and the source is
      // never read.
      if (LoadFromClassFile(cls, classFile)) return false;
    }
  }
  const std::string source = readSource();
  tell();
  bool failed =
      CompileSource(cls, source, report, cls.Src.empty() ? sourceName : cls.Src, defaultParent);
  // A class left uncompiled because its parent was not compiled yet is not saved.
  if (!failed && !classFile.empty() && cls.Compiled) SaveClassFile(cls, classFile);
  return failed;
}

std::string TCompileDriver::ClassFileOf(const std::string& src) const {
  return CacheFileName(src, "class_", programDir_);
}

void TCompileDriver::ForgetClassFile(const std::string& src) const {
  // Without a program directory there is no class file to remove.
  if (!programDir_.empty()) DeleteFile(ClassFileOf(src));
}

bool TCompileDriver::LoadFromClassFile(TRTTI& cls, const std::string& classFile) {
  try {
    return LoadClassFile(cls, classFile, lookup_);
  } catch (...) {
    // Not reported as an error: the class is compiled from its source instead, and why its
    // class file was refused does not matter then.
    diagnostics_.LogLine("not a valid Class File");
    return false;
  }
}

bool TCompileDriver::CompileSource(TRTTI& cls, std::string_view source, bool report,
                                   std::string_view sourceName, std::string_view defaultParent) {
  // The lexer and the token views need a zero-terminated text that outlives the tree.
  const std::string text(source);
  std::unique_ptr<TLexList> tokens;
  TSyntaxTree tree;
  try {
    TTimeSection lexAndParse(vm_.Analyzer, 10);
    tokens = grammar_.Lex(text.c_str());
    // The observer sees the token list before the comments are removed.
    if (Observer) Observer->Lexed(cls, sourceName, text, *tokens);
    tokens->RemoveIf(IsComment);
    tree = grammar_.Parse(*tokens);
  } catch (const std::bad_alloc&) {
    throw;  // no fault of the source: the run cannot go on
  } catch (...) {
    cls.CompileFailed = true;
    if (Observer) Observer->Failed(0, CaughtErrorText());
    if (report) diagnostics_.ReportError(LocatedMessage(sourceName, text, 0, CaughtErrorText()));
    // Lex and parse errors are placed at offset 0, the start of the text.
    return true;
  }
  if (Observer) Observer->Parsed(*tokens, tree.Root());
  // A failed parse gives an empty tree rather than an exception.
  if (!tree) {
    cls.CompileFailed = true;
    // The offset of the last token the parser accepted (which may lie before the error
    // after backtracking); the start of the text when it accepted none.
    const char* last = tokens->LastAccepted();
    const int64_t offset = last ? last - text.data() : 0;
    const std::string message = Say(TText::SyntaxError, sourceName);
    if (Observer) Observer->Failed(offset, message);
    if (report) diagnostics_.ReportError(LocatedMessage(sourceName, text, offset, message));
    return true;
  }

  auto context = std::make_unique<TContext>();
  context->Vm = &vm_;
  context->Root = &lookup_;
  context->CurClass = &cls;
  context->Source = text;
  context->DefaultParent = defaultParent;
  context->Observer = Observer;
  context->Breaks = nullptr;
  context->Position = 0;
  // Cleared before compiling, so a class compiled again once its parent is ready does not keep an
  // earlier failure.
  cls.CompileFailed = false;
  bool failed = false;
  try {
    // The compile can return without marking the class Compiled when its parent is not compiled
    // yet. That case counts as no failure.
    tree->Compile(*context);
  } catch (const std::bad_alloc&) {
    throw;  // as above
  } catch (...) {
    cls.CompileFailed = true;
    failed = true;
    // Position holds the offset of the statement that was being compiled when the error was
    // thrown.
    if (Observer) Observer->Failed(context->Position, CaughtErrorText());
    if (report)
      diagnostics_.ReportError(
          LocatedMessage(sourceName, text, context->Position, CaughtErrorText()));
  }
  tree = {};
  tokens.reset();
  context.reset();
  return failed;
}

}  // namespace kelvo
