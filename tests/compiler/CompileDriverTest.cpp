// The compile driver: error reports with file, line and column, comment removal, and the
// class-file shortcut (saved after a compilation, loaded instead of compiling, ignored when
// broken).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "code/CompiledInfo.h"
#include "compiler/CompileDriver.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/ScratchDir.h"
#include "support/SystemFixture.h"
#include "vm/ClassFile.h"
#include "vm/CodeCheck.h"

namespace kelvo::testing {
namespace {

class CompileDriverTest : public SystemFixture {};

TEST_F(CompileDriverTest, ErrorsAreReportedWithFileLineAndColumn) {
  struct Case {
    const char* source;
    std::string report;
  };
  const Case cases[] = {
      // A syntax error points at the last token the parser accepted.
      {"a = 1;\nb = (2;\n", "F.kelvo:2:6: " + SJ("文法エラー:") + "F.kelvo"},
      // Nothing accepted at all: the start of the text.
      {")", "F.kelvo:1:1: " + SJ("文法エラー:") + "F.kelvo"},
      // A compile error points at the ';' of the statement being compiled.
      {"a = 1;\n  b = new Nowhere();\n", "F.kelvo:2:20: Err:Nowhere" + SJ("は定義されていません")},
  };
  for (const Case& c : cases) {
    boxes.clear();
    TRTTI* cls = system->Vm.NewClass("Err");
    EXPECT_TRUE(system->Driver.CompileClass(*cls, c.source, true, "F.kelvo")) << c.source;
    EXPECT_TRUE(cls->CompileFailed);
    EXPECT_FALSE(cls->Compiled);
    EXPECT_EQ(boxes, std::vector<std::string>{c.report}) << c.source;
  }
}

TEST_F(CompileDriverTest, SilentCompilationReportsNothing) {
  TRTTI* cls = system->Vm.NewClass("Quiet");
  EXPECT_TRUE(system->Driver.CompileClass(*cls, "x = ;", false));
  EXPECT_TRUE(cls->CompileFailed);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CompileDriverTest, CommentsAreDroppedBeforeParsing) {
  bool failed = true;
  TRTTI* cls = Compile("C", "// only a comment\n/* and\nanother */\n", {}, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(cls->Compiled);
  // Push float 0.0, Halt.
  EXPECT_EQ(cls->MainCode->Code.size(), 16u);
  Compile("D", "$v = 1; // set\n/* between */ $v = $v + 1;\n", {}, &failed);
  EXPECT_FALSE(failed);
}

class ClassFileShortcutTest : protected WithScratchDir, public SystemFixture {
 protected:
  ClassFileShortcutTest() : SystemFixture(scratch.system) {}
  std::string ProgramDir() const { return system->ProgramDir(); }
  std::string ClassFileOf(const std::string& src) const {
    return CacheFileName(src, "class_", ProgramDir());
  }
  std::string WriteSource(const std::string& name, const std::string& text) const {
    std::string src = ProgramDir() + "\\" + name;
    WriteFileBytes(src, text);
    return src;
  }
};

TEST_F(ClassFileShortcutTest, ACompiledClassIsSavedAndLoadedInsteadOfCompiling) {
  const std::string text = "function twice(n) { return n * 2; }\n$r = twice(21);\n";
  std::string src = WriteSource("Doubler.kelvo", text);
  TRTTI* first = Compile("Doubler", text, src);
  ASSERT_TRUE(first->Compiled);
  EXPECT_EQ(logs, std::vector<std::string>{"Compiling Doubler.kelvo"});
  ASSERT_TRUE(FileExists(ClassFileOf(src)));
  const std::vector<uint8_t> saved = ClassFileBytes(*first);

  // A valid class file wins even over a source that would not compile.
  logs.clear();
  bool failed = true;
  TRTTI* second = Compile("Doubler2", "this does not parse", src, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(second->Compiled);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(logs, std::vector<std::string>{"Compiling Doubler.kelvo"});
  EXPECT_EQ(ClassFileBytes(*second), saved);
  // The loaded code knows the source positions of its statements, for error traces.
  const auto* main = dynamic_cast<const TCompiledInfo*>(second->MainCode.get());
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Info.PositionOf(1 << 20),
            second->FullName + "," + std::to_string(text.rfind(';')));
}

TEST_F(ClassFileShortcutTest, TheSourceIsReadOnlyWhenNoClassFileFits) {
  const std::string text = "$w = 7;\n";
  const std::string src = WriteSource("W.kelvo", text);
  int reads = 0;
  auto reader = [&reads, &text] {
    ++reads;
    return text;
  };
  auto compile = [&](const std::string& name, const std::function<std::string()>& read) {
    TRTTI* cls = system->Vm.NewClass(name, name, src);
    EXPECT_FALSE(system->Driver.CompileClassReading(*cls, read, true));
    return cls;
  };
  // No class file yet: the source is read and compiled, and its class file written.
  EXPECT_TRUE(compile("W1", reader)->Compiled);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(logs, std::vector<std::string>{"Compiling W.kelvo"});
  // The class file fits: the source is not read again.
  logs.clear();
  EXPECT_TRUE(compile("W2", reader)->Compiled);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(logs, std::vector<std::string>{"Compiling W.kelvo"});
  // Without its class file the source is read again; one that cannot be read raises before
  // anything is told about compiling it.
  DeleteFile(ClassFileOf(src));
  logs.clear();
  auto unreadable = []() -> std::string { throw EKelvoError("W.kelvo: cannot be read"); };
  EXPECT_THROW(compile("W3", unreadable), EKelvoError);
  EXPECT_TRUE(logs.empty());
}

TEST_F(ClassFileShortcutTest, ABrokenClassFileFallsBackToTheSource) {
  const std::string text = "$z = 5;\n";
  std::string src = WriteSource("Z.kelvo", text);
  std::string classFile = ClassFileOf(src);
  std::string sound;
  {
    TRTTI* cls = Compile("Z", text, src);
    ASSERT_TRUE(cls->Compiled);
    const std::vector<uint8_t> bytes = ClassFileBytes(*cls);
    sound.assign(bytes.begin(), bytes.end());
  }
  // The main code ends where the source positions begin, with the opcode of its Halt.
  const size_t mainEnd = sound.rfind("KPOS");
  ASSERT_NE(mainEnd, std::string::npos);
  std::string invalidLast = sound;
  invalidLast[mainEnd - 4] = 99;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut off in the middle of the main code", sound.substr(0, mainEnd - 6)},
      {"an invalid instruction in the main code", invalidLast},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(classFile, c.bytes);
    logs.clear();
    TRTTI* again = Compile("Z" + std::to_string(++n), text, src);
    ASSERT_TRUE(again->Compiled);
    EXPECT_TRUE(CodeIsSound(*again->MainCode));
    EXPECT_EQ(logs, (std::vector<std::string>{"Compiling Z.kelvo", "not a valid Class File"}));
    // And the class file is whole again.
    EXPECT_EQ(ReadFileBytes(classFile), sound);
  }
}

TEST_F(ClassFileShortcutTest, FailedOrPendingClassesWriteNoClassFile) {
  std::string bad = WriteSource("Bad.kelvo", "x = ;");
  Compile("Bad", "x = ;", bad);
  EXPECT_FALSE(FileExists(ClassFileOf(bad)));

  // A parent that is not compiled yet: success, neither compiled nor failed, no file.
  system->Tree.Root()->addChild(system->Tree.parseResource("<class name=\"Later\" src=\"\"/>"));
  std::string child = WriteSource("Child.kelvo", "extends Later;");
  bool failed = true;
  TRTTI* cls = Compile("Child", "extends Later;", child, &failed);
  EXPECT_FALSE(failed);
  EXPECT_FALSE(cls->Compiled);
  EXPECT_FALSE(cls->CompileFailed);
  EXPECT_FALSE(FileExists(ClassFileOf(child)));
}

}  // namespace
}  // namespace kelvo::testing
