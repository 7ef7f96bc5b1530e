// Snippet evaluation: throw-away classes run to completion, results through globals, and the
// batch text of the multi-evaluator.
#include <gtest/gtest.h>

#include "resources/Evaluator.h"
#include "support/SystemFixture.h"
#include "vm/Process.h"
#include "vm/Rtti.h"

namespace kelvo::testing {
namespace {

class EvaluatorTest : public SystemFixture {
 protected:
  int Eval(const std::string& text) { return system->Evaluator.Eval(text); }
};

TEST_F(EvaluatorTest, ASnippetSetsGlobalsAndLeavesNothingBehind) {
  const size_t classes = system->Vm.Classes().size();
  EXPECT_EQ(Eval("$x=1+2;"), TEvaluator::kOk);
  EXPECT_EQ(Global("$x"), "3");
  EXPECT_EQ(system->Vm.Classes().size(), classes);
  EXPECT_EQ(system->Vm.LiveInstanceCount, 0);
  EXPECT_EQ(system->Vm.RunState().LiveProcesses, 0);
}

TEST_F(EvaluatorTest, SnippetClassesAreNumberedAndNeverReused) {
  EXPECT_EQ(Eval("$a = 1;"), TEvaluator::kOk);
  EXPECT_EQ(Eval("$b = 2;"), TEvaluator::kOk);
  // The third class's name shows in its own compile error.
  EXPECT_EQ(Eval("new Nothing();"), TEvaluator::kDoesNotCompile);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("eval2:", 0), 0u) << boxes[0];
  EXPECT_EQ(system->Evaluator.EvalCounter, 3);
}

TEST_F(EvaluatorTest, ResultsTellCompileAndRunTimeErrorsApart) {
  EXPECT_EQ(system->Evaluator.EvalWith("x = ;", false), TEvaluator::kDoesNotCompile);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Eval("$before = 1; $q = 1 / 0; $after = 1;"), TEvaluator::kRunTimeError);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Global("$before"), "1");
  EXPECT_EQ(Global("$after"), "null");  // created by the compiler, never assigned
}

TEST_F(EvaluatorTest, ALongSnippetRunsToItsEndAcrossPreemption) {
  TRunState& rs = system->Vm.RunState();
  rs.Preempted = false;
  EXPECT_EQ(Eval("$n = 0; while ($n < 100000) $n += 1;"), TEvaluator::kOk);
  EXPECT_EQ(Global("$n"), "100000");
  EXPECT_FALSE(rs.Preempted);
  rs.Preempted = true;
  EXPECT_EQ(Eval("$m = 1;"), TEvaluator::kOk);
  EXPECT_TRUE(rs.Preempted);
  EXPECT_EQ(rs.CurrentProcess, nullptr);
}

TEST_F(EvaluatorTest, ASnippetThatReachesUnrunnableCodeEndsWithAnError) {
  // A method whose code was damaged after it was compiled: its first word is no instruction.
  TRTTI* holder = Compile("Holder", "function f() { return 1; }");
  ASSERT_TRUE(holder->Compiled);
  TCodeBlock& code = *AsBytecode(holder->FirstMethodNamed("f"))->Code;
  code.Code[0] = 99;
  code.CheckState = TCodeBlock::TCheckState::Unchecked;
  SetGlobal(system->Tree, "$h", UncountedObjectValue(holder->NewInstance()));
  EXPECT_EQ(Eval("$before = 1; $r = $h.f(); $after = 1;"), TEvaluator::kRunTimeError);
  EXPECT_EQ(Global("$before"), "1");
  EXPECT_EQ(Global("$after"), "null");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(SjisToUtf8(boxes[0]).rfind("異常な命令が入っています", 0), 0u) << SjisToUtf8(boxes[0]);
  SetGlobal(system->Tree, "$h", NullValue());
}

TEST(MultiEvaluatorTest, ItemsCarryCheckpointsNumberedFromOne) {
  TMultiEvaluator batch;
  batch.Add("a=1;");
  batch.Add("b=2;");
  EXPECT_EQ(batch.Items(), (std::vector<std::string>{"extends Object; $_exec_checkPoint=-1;",
                                                     "a=1;\r\n$_exec_checkPoint=1;",
                                                     "b=2;\r\n$_exec_checkPoint=2;"}));
  EXPECT_EQ(batch.Text(),
            "extends Object; $_exec_checkPoint=-1;\r\na=1;\r\n$_exec_checkPoint=1;\r\n"
            "b=2;\r\n$_exec_checkPoint=2;\r\n");
}

}  // namespace
}  // namespace kelvo::testing

namespace kelvo::testing {
namespace {

// Process stacks are reused: a new process on a block an old one left behind starts with its
// own cells cleared, and the old cells are never released twice.
TEST_F(EvaluatorTest, AReusedStackStartsClean) {
  // fill leaves objects in operand cells it popped, where look's locals will lie.
  TRTTI* cls = Compile("Stacky",
                       "function fill() { $mid = this; $mid = this; $mid = this; return 0; }\n"
                       "function look() { var a, b, c, d, e; $a = c; $b = e; return 0; }\n");
  ASSERT_TRUE(cls->Compiled);
  TInstance* inst = cls->NewInstance();
  TScriptValue holder;
  SetObject(holder, inst);
  for (const char* method : {"fill", "look", "fill", "look"}) {
    TProcess* p = CreateProcess(system->Vm, inst, method);
    kelvo::Run(p, TRunState::kStandardBudget);
    EXPECT_TRUE(p->Halted);
    FreeProcess(p);
  }
  EXPECT_EQ(Global("$a"), "null");
  EXPECT_EQ(Global("$b"), "null");
  // Held by the holder and $mid only.
  EXPECT_EQ(inst->RefCount, 2);
  SetGlobal(system->Tree, "$mid", TScriptValue{});
  Release(holder);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace kelvo::testing

namespace kelvo::testing {
namespace {

// A run-time error deep in a recursion shows the innermost and the outermost calls only.
TEST_F(EvaluatorTest, DeepTracesLeaveOutTheMiddle) {
  EXPECT_EQ(system->Evaluator.EvalWith("function f(n) { return f(n + 1); }\nf(0);\n", true, "deep"),
            TEvaluator::kRunTimeError);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& report = boxes[0];
  EXPECT_EQ(report.rfind(SJ("スタックがあふれました") + "\n", 0), 0u);
  size_t lines = 0;
  for (size_t at = report.find("\n  at "); at != std::string::npos;
       at = report.find("\n  at ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 20u);
  EXPECT_NE(report.find(" more calls\n"), std::string::npos);
  // The outermost call is the main code, at the statement that started the recursion.
  EXPECT_EQ(report.substr(report.rfind('\n') + 1), "  at eval0.main (deep:2:5)");
}

}  // namespace
}  // namespace kelvo::testing
