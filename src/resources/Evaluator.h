#pragma once
// Evaluation of source snippets: a snippet is compiled as the main code of a throw-away class
// (eval0, eval1, …), one instance of it runs as a process to the end of its main code (across
// suspensions and preemption), and the process, the instance and the class go again.
// Results come back through global variables.
//
// The snippet's object is released rather than destroyed: when the snippet stored `this`
// somewhere (a global, an array, a hash table, a process), the object lives on as long as it
// is held, and so does its class. Such a class is retired, and destroyed (its objects
// finalized) by the first later evaluation outside any process run that finds none of its
// objects held.
//
// TMultiEvaluator collects many snippets into one class source with progress markers: when
// that source runs, "$_exec_checkPoint" holds the number of the last snippet completed.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "values/ScriptValue.h"
#include "vm/Collector.h"

namespace kelvo {

class TCompileDriver;
class TRTTI;
class TVirtualMachine;

// While a snippet runs, the evaluator holds its object: a root of the collector.
class TEvaluator : public TGcRootSource {
 public:
  // Results of EvalWith.
  static constexpr int kOk = 0;
  static constexpr int kDoesNotCompile = 1;  // also: compiled into a class that is not ready
  static constexpr int kRunTimeError = 2;

  TEvaluator(TVirtualMachine& vm, TCompileDriver& driver);
  ~TEvaluator() override;
  TEvaluator(const TEvaluator&) = delete;
  TEvaluator& operator=(const TEvaluator&) = delete;

  int Eval(std::string_view text) { return EvalWith(text, true); }
  // Compiles and runs the snippet; with `report` compile errors are reported, positioned in
  // `sourceName` when one is given. Run-time errors are always reported by the process.
  // With `cacheCode`, the text is the whole of the file `sourceName`, and its compiled code is
  // kept in a class file as a class source's is (read back while the file keeps its age).
  // A text without an extends clause extends `defaultParent` when one is named. `then`, when
  // given, runs after the main code ended without error, while the snippet's object still
  // exists (its result is the evaluation's).
  int EvalWith(std::string_view text, bool report, std::string_view sourceName = {},
               bool cacheCode = false, std::string_view defaultParent = {},
               const std::function<int(TInstance&)>& then = nullptr);
  // Runs the method of the instance (an empty name: its class's main code) as a process of
  // its own to its end, across suspensions and preemption, leaving `Preempted` as it was.
  // kOk, or kRunTimeError when it ended with an error (reported by the process) or could not
  // be started (reported here).
  int RunToEnd(TInstance& inst, std::string_view method = {},
               std::span<const TScriptValue> args = {});
  // `new CLASS(ARGS)` from the host: a new object of the class in `into` (counted), whose
  // constructor, when the class has one, runs to its end with the arguments. kOk, or
  // kRunTimeError (reported) when the object could not be made or its constructor failed.
  int NewObject(TRTTI& cls, std::span<const TScriptValue> args, TScriptValue& into);

  int32_t EvalCounter = 0;

  // The source of a snippet class that is being evaluated right now (error traces show its
  // positions in it); nullptr for any other class name.
  struct TSnippet {
    std::string ClassName;
    std::string SourceName;
    std::string_view Text;               // the caller's text, alive while the evaluation runs
    const TScriptValue* Self = nullptr;  // the cell holding its object while it runs
  };
  const TSnippet* LiveSnippet(std::string_view className) const;

  // The objects of the snippets being evaluated.
  void MarkRoots(TCollector& collector) override;

 private:
  // Destroys the class, or retires it while objects of it are held.
  void DisposeClass(TRTTI* cls);
  // Destroys the retired classes whose objects are no longer held.
  void RetryRetired();

  TVirtualMachine& vm_;
  TCompileDriver& driver_;
  std::vector<TSnippet> live_;  // innermost last: evaluations nest
  // The machine owns them still: those left at the end go with it.
  std::vector<TRTTI*> retired_;
  bool retrying_ = false;
};

class TMultiEvaluator {
 public:
  TMultiEvaluator();
  // Appends text, CR LF, "$_exec_checkPoint=" + the number of snippets before it + ";".
  void Add(std::string_view text);
  const std::vector<std::string>& Items() const { return items_; }
  // Every item followed by CR LF.
  std::string Text() const;
  // Writes Text() to a file (a system path); false when it cannot be written.
  bool SaveToFile(std::string_view path) const;

 private:
  std::vector<std::string> items_;
};

}  // namespace kelvo
