#pragma once
// What the resource tree needs of the script machine: evaluating a source snippet, making an
// object, and compiling a class. The snippet evaluator and the compile driver provide it; the tree
// calls nothing while none is installed (snippets do not run, classes stay uncompiled).
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "values/ScriptValue.h"

namespace kelvo {

class TRTTI;

class TScriptCaller {
 public:
  virtual ~TScriptCaller() = default;
  // Compiles `text` as a throw-away class and runs its main code to the end, reporting
  // compile and run-time errors. 0 after a run without error; any other value is a failure.
  virtual int Eval(const std::string& text) = 0;
  // Makes a new object of the class the name finds in `into` and runs its constructor, when
  // it has one, with the arguments, to its end: `new NAME(ARGS)` without compiling a snippet.
  // 0 when that went without error; any other value is a failure (`into` may then hold the
  // object).
  virtual int NewObject(std::string_view className, std::span<const TScriptValue> args,
                        TScriptValue& into) = 0;
  // The compile driver: compiles `source` into the class (or loads its class file), setting
  // Compiled or CompileFailed; with `report` errors are reported. Answers whether it failed.
  virtual bool CompileClass(TRTTI& cls, const std::string& source, bool report) = 0;
  // The same for a class with a source file, read (by `readSource`, which raises when it
  // cannot) only when the class is not loaded from a class file that fits the source.
  virtual bool CompileClassReading(TRTTI& cls, const std::function<std::string()>& readSource,
                                   bool report) {
    return CompileClass(cls, readSource(), report);
  }
};

}  // namespace kelvo
