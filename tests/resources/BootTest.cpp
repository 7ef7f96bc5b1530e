// Booting the shipped kernel class library: the log, the classes the player fixes, the
// native bindings, the kernel checksum, modules, and the ways a broken kernel stops the boot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "natives/NativeLibrary.h"
#include "platform/Paths.h"
#include "resources/BindingTable.h"
#include "resources/ClassResource.h"
#include "support/ErrorText.h"
#include "support/KernelFixture.h"
#include "vm/Rtti.h"
#include "vm/ScriptRandom.h"

namespace kelvo::testing {
namespace {

class BootTest : public KernelFixture {
 protected:
  // Replaces text in a kernel file of the program directory.
  void EditKernel(const std::string& relative, const std::string& from, const std::string& to) {
    const std::string path = dir.host + "/kernel/" + relative;
    std::string text = ReadWholeFile(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << relative << ": " << from;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The message the boot raises, or "(booted)".
  std::string BootError() {
    NewSystem();
    return SjisToUtf8(ErrorText<std::exception>([&] { bootKernel(*system); }, "(booted)"));
  }
};

TEST_F(BootTest, TheShippedKernelBootsCleanly) {
  Boot();
  EXPECT_TRUE(boxes.empty()) << Boxes();
  // The log: banner, then the stages in order, "Ready" last.
  auto at = [this](const std::string& line) {
    return std::find(logs.begin(), logs.end(), line) - logs.begin();
  };
  EXPECT_EQ(logs.front(), "Welcome to Kelvo System Ver 1.11");
  EXPECT_EQ(logs[3], "");
  EXPECT_EQ(logs[4], "Starting System..");
  const char* stages[] = {"Loading Enviroment Values",   "Loading Modules..",
                          "Loading Kernel Resources..",  "Compiling Kernel Resources..",
                          "Setting Native Interfaces..", "Ready"};
  for (size_t i = 1; i < std::size(stages); ++i)
    EXPECT_LT(at(stages[i - 1]), at(stages[i])) << stages[i];
  EXPECT_EQ(logs.back(), "Ready");

  // Every kernel class compiled; the player's fixed classes are the kernel's.
  for (const TRTTI* cls : system->Vm.Classes()) EXPECT_TRUE(cls->Compiled) << cls->FullName;
  EXPECT_EQ(system->Vm.StringClass(), ClassOf(system->Tree.Lookup("classes.lang.String")));
  const TRunState& rs = system->Vm.RunState();
  EXPECT_EQ(rs.ArrayClass, ClassOf(system->Tree.Lookup("classes.lang.Array")));
  ASSERT_GE(rs.ArrayListSlot, 0);
  EXPECT_EQ(rs.ArrayClass->MemberNames.Find(system->Vm.Symbols().SymbolOf("_x")), rs.ArrayListSlot);
  EXPECT_EQ(system->Tree.UserGlobals(), system->Tree.Lookup("usrglobal"));
  // Required by short name.
  for (const char* name :
       {"Page", "ProjectManager", "Window", "Boot", "SoundEffect", "BGM", "MediaPlayer",
        "MemoryCard", "JoyStick", "Panel", "AbstractHashTable", "LightHashTable", "HashTable",
        "InputBox", "Ranking", "System", "FileReader", "FileWriter", "MouseManager"})
    EXPECT_NE(ClassOf(system->Tree.Lookup(name)), nullptr) << name;
  // "Page" is the page class, not the custom resource class "page" that comes later.
  EXPECT_EQ(ClassOf(system->Tree.Lookup("Page")),
            ClassOf(system->Tree.Lookup("classes.game.Page")));
  EXPECT_NE(ClassOf(system->Tree.Lookup("classes.customres.page")), nullptr);
}

// No native is left to the placeholder that raises "native関数が実装されていません": every name
// of the binding table's rows has a callback in the library, and every native the kernel's
// sources declare is bound.
TEST_F(BootTest, EveryNativeOfTheTableAndOfTheKernelHasACallback) {
  Boot();
  std::vector<const TBindingRow*> rows;
  for (const TBindingRow& row : NativeBindingTable()) rows.push_back(&row);
  for (const TBindingRow& row : PlayerNativeRows()) rows.push_back(&row);
  rows.push_back(&BootGenerateRow());
  for (const TBindingRow* row : rows)
    for (std::string_view name : row->Natives)
      EXPECT_NE(system->Natives->Find(row->ClassName, name), nullptr)
          << row->ClassName << "." << name;

  // The declarations "native NAME;" of each kernel source, and the natives its class owns.
  const std::regex declaration(R"(^\s*native\s+(\w+)\s*;)");
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::filesystem::path(dir.host) / "kernel" / "classes")) {
    if (entry.path().extension() != ".kelvo") continue;
    ++files;
    const std::string file = entry.path().string();
    std::set<std::string> declared;
    std::ifstream in(entry.path());
    std::smatch m;
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, m, declaration)) declared.insert(m[1]);
    const std::string src = LowerCaseSjis(FromPosixPath(file));
    const TRTTI* cls = nullptr;
    for (const TRTTI* c : system->Vm.Classes())
      if (LowerCaseSjis(c->Src) == src) cls = c;
    ASSERT_NE(cls, nullptr) << file;
    std::set<std::string> owned;
    for (TFunction* f : cls->Methods) {
      TNativeFunction* native = AsNative(f);
      if (!native || f->OwnerClass != cls) continue;
      owned.insert(f->GetName());
      EXPECT_TRUE(native->Bound()) << cls->FullName << "." << f->GetName();
    }
    EXPECT_EQ(owned, declared) << file;
  }
  EXPECT_GT(files, 0);
}

// A native source that has no callback for System's _n_version.
class TWithoutVersion : public TNativeSource {
 public:
  explicit TWithoutVersion(std::unique_ptr<TNativeSource> inner) : inner_(std::move(inner)) {}
  const TNativeBinding* Find(std::string_view className, std::string_view name) const override {
    if (className == "System" && name == "_n_version") return nullptr;
    return inner_->Find(className, name);
  }

 private:
  std::unique_ptr<TNativeSource> inner_;
};

TEST_F(BootTest, NativesWithoutACallbackRaiseWhenCalled) {
  NewSystem();
  system->Natives = std::make_unique<TWithoutVersion>(std::move(system->Natives));
  bootKernel(*system);
  EXPECT_EQ(system->Evaluator.Eval("extends System; _n_version();"), 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind(SJ("native関数が実装されていません"), 0), 0u) << Boxes();
}

TEST_F(BootTest, TheKernelChecksumFollowsItsSourceFiles) {
  Boot();
  const int32_t first = system->Boot.kernelHash;
  const std::vector<std::string> files = system->Boot.kernelFiles;
  EXPECT_NE(first, 0);
  // The resource file itself and each class source, once.
  EXPECT_EQ(files.front(), dir.system + "\\kernel\\resource.kelvores");
  EXPECT_NE(
      std::find(files.begin(), files.end(), dir.system + "\\kernel\\classes\\lang\\Object.kelvo"),
      files.end());
  EXPECT_EQ(std::count(logs.begin(), logs.end(),
                       "hashCode .." + dir.system + "\\kernel\\classes\\lang\\Object.kelvo"),
            1);

  Boot();
  EXPECT_EQ(system->Boot.kernelHash, first);
  // One byte of one source changed (a comment, so the kernel still boots).
  EditKernel("classes/sys/System.kelvo", "// System:", "// system:");
  Boot();
  EXPECT_NE(system->Boot.kernelHash, first);
}

TEST_F(BootTest, HashCodesOfFiles) {
  NewSystem();
  auto hash = [this](const std::string& name, const std::string& bytes) {
    return hashCode(*system, dir.Write(name, bytes));
  };
  EXPECT_EQ(hashCode(*system, dir.system + "\\missing.kelvo"), 0);
  EXPECT_EQ(hash("lib.dll", "some bytes"), 0);
  EXPECT_NE(hash("lib.DLL", "some bytes"), 0);  // the extension test is exact
  // The first byte seeds with byte * 0: a one-byte file hashes the same whatever its byte.
  EXPECT_EQ(hash("a.txt", "a"), hash("b.txt", "z"));
  EXPECT_NE(hash("ab.txt", "ab"), hash("az.txt", "az"));
  // Hashing leaves the script generator where the bytes put it.
  hash("c.txt", "abc");
  const uint32_t after = system->Random.State();
  hash("d.txt", "abc");
  EXPECT_EQ(system->Random.State(), after);
}

// The checksum's rule stepped through the generator one draw at a time: for each byte b at
// offset i, seed with b * i, draw once, draw d, then add 1 + d div (2^30 div 3) more draws.
uint32_t HashByDraws(const std::string& bytes, TScriptRandom& random) {
  uint32_t h = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    random.Seed(static_cast<uint8_t>(bytes[i]) * static_cast<uint32_t>(i));
    random.Draw();
    const uint32_t draws = 1 + random.Draw() / 357913941u;
    for (uint32_t k = 0; k < draws; ++k) h += random.Draw();
  }
  return h;
}

TEST(HashBytesTest, SumsAndLeavesTheGeneratorAsDrawingByteByByteDoes) {
  std::string everyByte;
  for (int i = 0; i < 256 * 3; ++i) everyByte += static_cast<char>((i * 7 + i / 256) & 0xFF);
  std::string highBytes(5000, '\xFF');
  for (size_t i = 0; i < highBytes.size(); i += 3) highBytes[i] = static_cast<char>(0x80 + i % 97);
  for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"),
                                   std::string("class X { }\r\n"), everyByte, highBytes}) {
    TScriptRandom fast;
    TScriptRandom stepped;
    fast.Seed(99);
    stepped.Seed(99);
    EXPECT_EQ(HashBytes(bytes, fast), HashByDraws(bytes, stepped)) << bytes.size() << " bytes";
    EXPECT_EQ(fast.State(), stepped.State()) << bytes.size() << " bytes";
  }
}

TEST(HashIdTest, TheFifthDrawAfterSeeding) {
  TScriptRandom random;
  // Worked out by hand from the generator's rule (state XOR 123459876, then five draws).
  EXPECT_EQ(hashId(random, 0), 80973908);
  EXPECT_EQ(hashId(random, 12345), 519943257);
  EXPECT_EQ(hashId(random, -1), 65708095);
  EXPECT_EQ(random.State(), 65708095u);  // the generator is left after the fifth draw
}

TEST_F(BootTest, ABrokenKernelStopsTheBootWithAClearMessage) {
  // A class the player binds natives on is missing.
  EditKernel("resource.kelvores", R"(   <class name="Panel" src="classes\scr\Panel.kelvo"/>)", "");
  EXPECT_EQ(BootError(), "カーネルのクラスPanelが見つかりません");
}

TEST_F(BootTest, AMissingSoundClassStopsTheBootWithAQuestionMark) {
  EditKernel("resource.kelvores", R"(   <class name="BGM" src="classes\sound\BGM.kelvo"/>)", "");
  EXPECT_EQ(BootError(), "?");
}

TEST_F(BootTest, OptionalClassesMayBeMissing) {
  EditKernel("resource.kelvores", R"(   <class name="CMML" src="classes\lang\CMML.kelvo"/>)", "");
  EXPECT_EQ(BootError(), "(booted)");
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(BootTest, AKernelClassThatDoesNotCompileStopsTheBoot) {
  EditKernel("classes/game/Page.kelvo", "function open(file) {", "function open(file {");
  EXPECT_EQ(BootError(), "初期化に失敗しました");
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(SjisToUtf8(boxes[0]).find("文法エラー:"), std::string::npos) << Boxes();
}

TEST_F(BootTest, ANativeTheKernelDoesNotDeclareIsShownAndTheBootGoesOn) {
  EditKernel("classes/game/Page.kelvo", "native _n_open;", "");
  EditKernel("classes/game/Page.kelvo", "  _n_open(file);\n", "");
  EXPECT_EQ(BootError(), "(booted)");
  EXPECT_EQ(boxes, std::vector<std::string>{SJ("クラスPageのnative関数_n_openは未定義です")});
}

TEST_F(BootTest, StartingTheProjectMarksTheSystemReady) {
  NewSystem();
  startSystem(*system, {"first.cmml", "ignored"});
  EXPECT_EQ(system->Boot.pendingPage, "first.cmml");
  EXPECT_TRUE(system->Boot.Stopped);
  startProject(*system);
  EXPECT_TRUE(system->Boot.SystemReady);
  EXPECT_FALSE(system->Boot.Booting);
  EXPECT_EQ(Global("$_emChar"), "1");
  EXPECT_EQ(Global("$_editMode"), "1");
}

TEST_F(BootTest, ModulesBindTheirNativesAtBoot) {
  std::filesystem::copy_file(KELVO_EXAMPLE_MODULE, dir.host + "/kernel/modules/example/example.so");
  Boot();
  EXPECT_TRUE(boxes.empty()) << Boxes();
  EXPECT_EQ(Run("extends Object; e = new Example(); print(e.answer()); print(e.first(\"hi\"));"),
            (std::vector<std::string>{"42", "hi"}));
}

}  // namespace
}  // namespace kelvo::testing
