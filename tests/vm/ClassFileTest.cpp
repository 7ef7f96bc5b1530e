/*
 * Tests for saving and loading class files. The fixture builds Base and Child by hand in an
 * unshifted run and keeps each class's bytes and a text description of it. Most tests then load
 * those bytes into a shifted Program, whose symbol numbers and handles differ, and compare
 * descriptions or check that the load was refused. Listing, Positions and Describe turn a loaded
 * class into strings that two runs can compare. ExpectUntouched checks that a refused or failed
 * load left no members, methods or main code behind. A stale or mismatched file makes the load
 * return false, and broken contents make it throw.
 */
#include "vm/ClassFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>

#include "code/CodeListing.h"
#include "code/CompiledInfo.h"
#include "code/RelinkLookup.h"
#include "compiler/PeepholeOptimizer.h"
#include "compiler/ProgWriter.h"
#include "platform/BRegExp.h"
#include "platform/ByteStream.h"
#include "platform/Files.h"
#include "platform/ShiftJis.h"
#include "resources/ClassResource.h"
#include "resources/ResourceTree.h"
#include "resources/TreeRelinkLookup.h"
#include "support/ErrorText.h"
#include "support/ScratchDir.h"
#include "vm/ClassFileProgram.h"
#include "vm/Conversions.h"
#include "vm/Diagnostics.h"
#include "vm/MachineListingNames.h"
#include "vm/ValueEncoding.h"
#include "vm/VirtualMachine.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

using Program = testing::ClassFileProgram;
using testing::WithVersion;

// The listing of a block with class handles blanked out (they differ between runs).
std::vector<std::string> Listing(const TVirtualMachine& vm, const TCodeBlock* block) {
  std::vector<std::string> lines;
  // A missing block yields no lines, so a class without main code adds nothing to its description.
  if (!block) return lines;
  ListCode(block->Code.data(), block->Code.size(), TMachineListingNames(vm), lines);
  // Class handles differ from run to run, so every "@digits" becomes "@#" before two listings are
  // compared.
  static const std::regex handle("@[0-9]+");
  // The symbol operand of a DMemberValPtr is a run-specific number, so it is replaced by "#" and
  // the symbol's text. For example "DMemberValPtr 17" becomes "DMemberValPtr #speed" when 17 is
  // that run's number for speed. Only the first match on each line is rewritten.
  static const std::regex symbol("(DMemberValPtr(_Deref)? )([0-9]+)");
  for (std::string& line : lines) {
    line = std::regex_replace(line, handle, "@#");
    std::smatch m;
    if (std::regex_search(line, m, symbol))
      line = m.prefix().str() + m[1].str() + "#" + vm.Symbols().SymbolText(std::stoi(m[3].str())) +
             m.suffix().str();
  }
  return lines;
}

// The source positions of a block, "at OFFSET: TEXT" each.
std::vector<std::string> Positions(const TCodeBlock* block) {
  std::vector<std::string> lines;
  // Only TCompiledInfo blocks carry source positions; any other block gives an empty list.
  if (const auto* info = dynamic_cast<const TCompiledInfo*>(block))
    for (const TPositionEntry& p : info->Info.Positions())
      lines.push_back("at " + std::to_string(p.Offset) + ": " + info->Info.PositionText(p));
  return lines;
}

// Everything a load must reproduce, in a form two runs can compare.
std::vector<std::string> Describe(const TRTTI& cls) {
  const TVirtualMachine& vm = cls.Vm();
  std::vector<std::string> out;
  // The parent is written as "-" when there is none, so a lost parent link changes the
  // description.
  out.push_back(std::string("compiled=") + (cls.Compiled ? "1" : "0") +
                " parent=" + (cls.Parent ? cls.Parent->Name : "-"));
  for (int32_t slot = 0; slot < cls.MemberNames.Count(); ++slot)
    out.push_back("member " + std::to_string(slot) + " " + cls.MemberNames.NameAt(slot));
  // The method table is listed in slot order, inherited entries included, and each one names its
  // owner class. A method that lands at another index, or is owned by the wrong class, therefore
  // changes the description.
  for (size_t i = 0; i < cls.Methods.size(); ++i) {
    const TFunction* f = cls.Methods[i];
    std::string line = "method " + std::to_string(i) + " " + f->HostClassName() + " " +
                       f->GetName() + " of " + f->OwnerClass->Name;
    // AsBytecode takes a non-const pointer, hence the cast. Bytecode methods add their argument
    // and local names, their listing and their positions, while natives add only the header line.
    if (const TNormalFunction* body = AsBytecode(const_cast<TFunction*>(f))) {
      for (const std::string& a : body->ArgNames.Names()) line += " arg:" + a;
      for (const std::string& l : body->LocalNames.Names()) line += " local:" + l;
      out.push_back(line);
      for (const std::string& code : Listing(vm, body->Code.get())) out.push_back("  " + code);
      for (const std::string& at : Positions(body->Code.get())) out.push_back("  " + at);
    } else {
      out.push_back(line);
    }
  }
  for (const std::string& code : Listing(vm, cls.MainCode.get())) out.push_back("main " + code);
  for (const std::string& at : Positions(cls.MainCode.get())) out.push_back("main " + at);
  return out;
}

// Whether the class is exactly as it was created: nothing half-loaded left behind.
void ExpectUntouched(const TRTTI& cls) {
  // These four checks describe a class straight from NewClass: not compiled, no member slots, an
  // empty method table and no main code.
  EXPECT_FALSE(cls.Compiled);
  EXPECT_EQ(cls.MemberNames.Count(), 0);
  EXPECT_TRUE(cls.Methods.empty());
  EXPECT_EQ(cls.MainCode, nullptr);
}

class ClassFileTest : public ::testing::Test {
 protected:
  // The saving Program is built unshifted, so the loading Programs, which are shifted by default,
  // get other symbol numbers and handles. The sources are real files, which gives FileAge a stamp
  // for the saved bytes to record.
  ClassFileTest() {
    baseSrc = scratch.Write("Base.kelvo", "// src\n");
    childSrc = scratch.Write("Child.kelvo", "// src\n");
    Program saving(baseSrc, childSrc, false);
    saving.Build();
    baseBytes = ClassFileBytes(*saving.base);
    childBytes = ClassFileBytes(*saving.child);
    baseDescription = Describe(*saving.base);
    childDescription = Describe(*saving.child);
  }

  static bool Load(TRTTI& cls, const std::vector<uint8_t>& bytes, TRelinkLookup& lookup) {
    TByteReader in(bytes);
    // LoadClassFile returns false when the file is not to be used; broken contents surface as
    // exceptions instead.
    return LoadClassFile(cls, in, lookup);
  }
  static std::string ErrorOf(TRTTI& cls, const std::vector<uint8_t>& bytes, TRelinkLookup& lookup) {
    // The message of whatever std::exception the load throws; the tests compare it with the exact
    // expected text.
    return testing::ErrorText<std::exception>([&] { Load(cls, bytes, lookup); });
  }

  testing::ScratchDir scratch;
  const fs::path dir = scratch.host;
  std::string baseSrc, childSrc;
  std::vector<uint8_t> baseBytes, childBytes;
  std::vector<std::string> baseDescription, childDescription;
};

TEST_F(ClassFileTest, LoadingInAnotherRunRebuildsTheSameClasses) {
  Program loading(baseSrc, childSrc);
  // Base goes through a real file via SaveClassFile and the path overload of LoadClassFile, while
  // Child is loaded from the in-memory bytes.
  const std::string baseFile = (dir / "class_Base").string();
  {
    Program saving(baseSrc, childSrc, false);
    saving.Build();
    ASSERT_TRUE(SaveClassFile(*saving.base, FromPosixPath(baseFile)));
  }
  // Base must be loaded first: a child whose parent is not compiled is refused, as
  // ParentMustExistAndBeCompiled shows.
  ASSERT_TRUE(LoadClassFile(*loading.base, FromPosixPath(baseFile), loading.lookup));
  ASSERT_TRUE(Load(*loading.child, childBytes, loading.lookup));

  EXPECT_EQ(Describe(*loading.base), baseDescription);
  EXPECT_EQ(Describe(*loading.child), childDescription);
  // The listings name the operands; the relinked words must also be this run's own.
  EXPECT_EQ(loading.child->Parent, loading.base);
  // Slot 1 holds draw, which the override replaces in place: the constructor fills slot 0, draw
  // slot 1, and _n_len is appended after them.
  const auto* override = AsBytecode(loading.child->Methods[1]);
  ASSERT_NE(override, nullptr);
  EXPECT_EQ(override->OwnerClass, loading.child);
  // The SuperCall starts at offset 4, after the one-word PushThis. Its function handle is the
  // instruction's third word, at 4 + 8, and must be this run's handle for Base.draw.
  EXPECT_EQ(ReadCodeWord(override->Code->Code.data(), 4 + 8),
            loading.base->FirstMethodNamed("draw")->HostHandle());
}

TEST_F(ClassFileTest, OnlyOwnMembersAndMethodsAreStored) {
  TByteReader in(childBytes);
  // The header holds the format version, the source's stamp and the parent's dotted name. Only the
  // child's own member c follows, not the inherited a and b.
  EXPECT_EQ(in.ReadInt(), kClassFileVersion);
  EXPECT_EQ(in.ReadInt(), FileAge(childSrc));
  EXPECT_EQ(in.ReadString(), "classes.Base");
  EXPECT_EQ(in.ReadStringList(), std::vector<std::string>{"c"});
  EXPECT_EQ(in.ReadInt(), 3);  // draw (the override), jump, _n_len
  std::vector<std::string> records;
  for (int i = 0; i < 3; ++i) {
    const std::string kind = in.ReadString();
    records.push_back(kind + " " + in.ReadString());
    // A native record is only its kind and name. A bytecode record adds argument names, local
    // names and a compiled block.
    if (kind == "TNativeFunction") continue;
    in.ReadStringList();
    in.ReadStringList();
    TCompiledInfo::Load(in);
  }
  EXPECT_EQ(records, (std::vector<std::string>{"TNormalFunction draw", "TNormalFunction jump",
                                               "TNativeFunction _n_len"}));
  // The main code's compiled block follows the method records.
  TCompiledInfo::Load(in);
  // The source positions: the tag, four blocks (the three methods and the main code), the
  // count of each (natives have none), and for the main code two pairs of offsets.
  EXPECT_EQ(in.ReadInt(), 0x534F504B);
  EXPECT_EQ(in.ReadInt(), 4);
  // Neither the override nor jump calls WritePoint, and natives have no positions, so the first
  // three counts are zero.
  for (int block = 0; block < 3; ++block) EXPECT_EQ(in.ReadInt(), 0) << block;
  EXPECT_EQ(in.ReadInt(), 2);
  for (int word = 0; word < 4; ++word) in.ReadInt();
  // Last, the source the file belongs to.
  EXPECT_EQ(in.ReadInt(), 0x4352534B);
  EXPECT_EQ(in.ReadString(), childSrc);
  EXPECT_TRUE(in.AtEnd());
}

TEST_F(ClassFileTest, LoadedNativeStartsWithThePlaceholder) {
  Program loading(baseSrc, childSrc);
  ASSERT_TRUE(Load(*loading.base, baseBytes, loading.lookup));
  TNativeFunction* len = AsNative(loading.base->FirstMethodNamed("_n_len"));
  ASSERT_NE(len, nullptr);
  TScriptValue result;
  try {
    // A loaded native is a placeholder until it is bound, and calling it raises the
    // not-implemented error.
    len->Call(result, 0);
    ADD_FAILURE() << "the placeholder did not raise";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), SJ("native関数が実装されていません"));
  }
  int called = 0;
  // BindNative fills the same function object that the method table already holds, so the earlier
  // len pointer now reaches the lambda.
  EXPECT_TRUE(loading.base->BindNative("_n_len", [&](TScriptValue&, int32_t) { ++called; }));
  len->Call(result, 0);
  EXPECT_EQ(called, 1);
}

TEST_F(ClassFileTest, VersionRangeIsChecked) {
  // The edge versions on both sides of the accepted range, 11100 to 50000, are tried, and also -1.
  // WithVersion rewrites the first four bytes least significant first.
  const std::pair<int32_t, bool> cases[] = {
      {11099, false}, {11100, true}, {50000, true}, {50001, false}, {-1, false}};
  for (const auto& [version, accepted] : cases) {
    SCOPED_TRACE(version);
    Program loading(baseSrc, childSrc);
    EXPECT_EQ(Load(*loading.base, WithVersion(baseBytes, version), loading.lookup), accepted);
    if (accepted)
      EXPECT_EQ(Describe(*loading.base), baseDescription);
    else
      ExpectUntouched(*loading.base);
  }
}

TEST_F(ClassFileTest, TouchedSourceInvalidatesTheFile) {
  const fs::path source = dir / "Base.kelvo";
  // Moving the source back three hours gives it a stamp other than the one stored, so the file is
  // refused: the load returns false rather than throwing.
  fs::last_write_time(source, fs::last_write_time(source) - std::chrono::hours(3));
  Program loading(baseSrc, childSrc);
  EXPECT_FALSE(Load(*loading.base, baseBytes, loading.lookup));
  ExpectUntouched(*loading.base);

  fs::remove(source);  // a missing source has the stamp -1, which the file does not hold
  EXPECT_FALSE(Load(*loading.base, baseBytes, loading.lookup));
  ExpectUntouched(*loading.base);
}

TEST_F(ClassFileTest, ParentMustExistAndBeCompiled) {
  Program loading(baseSrc, childSrc);
  // Not compiled yet: not loaded, but the class knows its parent.
  EXPECT_FALSE(Load(*loading.child, childBytes, loading.lookup));
  EXPECT_EQ(loading.child->Parent, loading.base);
  EXPECT_FALSE(loading.child->Compiled);
  EXPECT_EQ(loading.child->MemberNames.Count(), 0);

  loading.lookup.classes.erase("classes.Base");
  // With the parent's name absent from the lookup the load throws, and the message names the
  // dotted parent name.
  EXPECT_EQ(ErrorOf(*loading.child, childBytes, loading.lookup),
            SJ("親クラス") + "classes.Base" + SJ("はありません。"));
  EXPECT_FALSE(loading.child->Compiled);
  EXPECT_TRUE(loading.child->Methods.empty());
}

// Replaces the first occurrence of `from` in the bytes by `to` (same length).
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, const std::string& from,
                             const std::string& to) {
  auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  // When `from` is absent the failure is recorded, and the bytes come back unchanged, so that case
  // fails on its own expectation too.
  EXPECT_NE(it, bytes.end());
  if (it != bytes.end()) std::copy(to.begin(), to.end(), it);
  return bytes;
}

TEST_F(ClassFileTest, BrokenContentsRaiseAndLeaveTheClassClean) {
  const std::string broken = SJ("クラスファイル") + "Base" + SJ("は壊れています。");
  // Base saved with its code changed after compiling: code no process could run.
  auto withCode = [&](const std::function<void(Program&)>& damage) {
    Program saving(baseSrc, childSrc, false);
    saving.Build();
    damage(saving);
    return ClassFileBytes(*saving.base);
  };
  auto methodCode = [](Program& p) -> std::vector<uint8_t>& {
    return AsBytecode(p.base->FirstMethodNamed("draw"))->Code->Code;
  };
  // Overwrites the opcode byte of the last four-byte word, which in these blocks is the closing
  // one-word Ret or Halt.
  auto lastWord = [](std::vector<uint8_t>& code, uint8_t op) { code[code.size() - 4] = op; };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool dropScore;
    std::string message;
  } cases[] = {
      {"unknown function kind", Patched(baseBytes, "TNormalFunction", "TNormalFunctioX"), false,
       broken},
      {"unknown native kind", Patched(baseBytes, "TNativeFunction", "TNativeFunctioN"), false,
       broken},
      {"global that does not exist", baseBytes, true, SJ("値") + "$score" + SJ("が見つかりません")},
      {"method that does not exist",
       Patched(baseBytes, std::string("draw\0", 5), std::string("dra\0\0", 5)), false,
       SJ("メソッド") + "draw" + SJ("が見つかりません")},
      {"invalid instruction ending a method",
       withCode([&](Program& p) { lastWord(methodCode(p), 99); }), false, broken},
      {"invalid instruction after the main code's halt", withCode([&](Program& p) {
         std::vector<uint8_t>& code = p.base->MainCode->Code;
         // The halt stays last, but a word that is no valid instruction now stands before it.
         code.insert(code.end(), {200, 0, 0, 0, Op_Halt, 0, 0, 0});
       }),
       false, broken},
      {"main code running off its end",
       withCode([&](Program& p) { lastWord(p.base->MainCode->Code, Op_Pop); }), false, broken},
      {"jump out of a method", withCode([&](Program& p) {
         std::vector<uint8_t>& code = methodCode(p);
         // A jump is appended whose target word lies beyond the method's code.
         code.insert(code.end(), {Op_Jump, 0, 0, 0, 0, 1, 0, 0});
       }),
       false, broken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Program loading(baseSrc, childSrc);
    // With the cell map cleared, $score, which draw reads, cannot be resolved.
    if (c.dropScore) loading.lookup.cells.clear();
    // Every function created during a failed load must be released again, so the live host count
    // has to come back to this value.
    const size_t hostsBefore = loading.vm.Hosts().Live();
    EXPECT_EQ(ErrorOf(*loading.base, c.bytes, loading.lookup), c.message);
    ExpectUntouched(*loading.base);
    EXPECT_EQ(loading.vm.Hosts().Live(), hostsBefore);  // no function left over
  }
}

TEST_F(ClassFileTest, TruncationAtEveryLengthFallsBackCleanly) {
  Program loading(baseSrc, childSrc);
  ASSERT_TRUE(Load(*loading.base, baseBytes, loading.lookup));
  const size_t hostsBefore = loading.vm.Hosts().Live();
  // The source positions and then the source record follow the main code; a file that ends
  // just before either is one written before they were kept: it is not used, and nothing of
  // it stays behind.
  auto offsetOf = [&](const std::string& tag) {
    return static_cast<size_t>(
        std::search(childBytes.begin(), childBytes.end(), tag.begin(), tag.end()) -
        childBytes.begin());
  };
  // The two tags mark where the positions and the source record begin in the child's bytes.
  const size_t positionsAt = offsetOf("KPOS"), sourceAt = offsetOf("KSRC");
  ASSERT_LT(positionsAt, sourceAt);
  ASSERT_LT(sourceAt, childBytes.size());
  for (size_t length = 0; length < childBytes.size(); ++length) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> prefix(childBytes.begin(), childBytes.begin() + length);
    // A file that ends exactly before either tag is refused quietly with false. A cut at any other
    // length throws EReadError.
    if (length == positionsAt || length == sourceAt)
      EXPECT_FALSE(Load(*loading.child, prefix, loading.lookup));
    else
      EXPECT_THROW(Load(*loading.child, prefix, loading.lookup), EReadError);
    ExpectUntouched(*loading.child);
    // Checked after every length, so repeated failed loads into the same class must not pile up
    // hosts.
    ASSERT_EQ(loading.vm.Hosts().Live(), hostsBefore);
  }
  // After all the failed attempts the same class still loads in full, which shows that each
  // failure left it reusable.
  ASSERT_TRUE(Load(*loading.child, childBytes, loading.lookup));
  EXPECT_EQ(Describe(*loading.child), childDescription);
}

TEST_F(ClassFileTest, AFileIsUsedOnlyForTheSourceItWasMadeFrom) {
  // Two sources unpacked from one archive with one time stamp: the child's file offered to
  // another class whose source has the same stamp is not used.
  const fs::path other = dir / "Other.kelvo";
  std::ofstream(other) << "// another source\n";
  // Copying Child's modification time onto Other.kelvo makes the two stamps equal. Only the source
  // path stored at the file's end still tells the two apart.
  fs::last_write_time(other, fs::last_write_time(dir / "Child.kelvo"));
  const std::string otherSrc = FromPosixPath(other.string());
  ASSERT_EQ(FileAge(otherSrc), FileAge(childSrc));
  Program loading(baseSrc, otherSrc);
  ASSERT_TRUE(Load(*loading.base, baseBytes, loading.lookup));
  // Refused because the stored path is Child.kelvo while this class's source is Other.kelvo, even
  // though the stamps match.
  EXPECT_FALSE(Load(*loading.child, childBytes, loading.lookup));
  ExpectUntouched(*loading.child);
  // The same file for its own source loads.
  Program own(baseSrc, childSrc);
  ASSERT_TRUE(Load(*own.base, baseBytes, own.lookup));
  EXPECT_TRUE(Load(*own.child, childBytes, own.lookup));
}

TEST_F(ClassFileTest, SourcePositionsAreKept) {
  Program loading(baseSrc, childSrc);
  ASSERT_TRUE(Load(*loading.base, baseBytes, loading.lookup));
  ASSERT_TRUE(Load(*loading.child, childBytes, loading.lookup));
  const auto* draw =
      dynamic_cast<const TCompiledInfo*>(AsBytecode(loading.base->Methods[1])->Code.get());
  ASSERT_NE(draw, nullptr);
  // draw begins with WritePoint(*base, 40), so offset 4 maps to that point.
  EXPECT_EQ(draw->Info.PositionOf(4), "classes.Base,40");
  const auto* main = dynamic_cast<const TCompiledInfo*>(loading.child->MainCode.get());
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->Info.Positions().size(), 2u);
  EXPECT_EQ(main->Info.PositionOf(4), "classes.Child,7");
  EXPECT_EQ(main->Info.PositionOf(1000), "classes.Child,93");
  // Positions that do not follow the blocks make the file broken.
  std::vector<uint8_t> wrongCount = childBytes;
  const std::string tag = "KPOS";
  const auto at = std::search(wrongCount.begin(), wrongCount.end(), tag.begin(), tag.end());
  ASSERT_NE(at, wrongCount.end());
  // at[4] is the first byte of the block count after the tag. Flipping its low bit turns 4 into 5,
  // which no longer matches the four blocks.
  at[4] ^= 1;
  Program broken(baseSrc, childSrc);
  ASSERT_TRUE(Load(*broken.base, baseBytes, broken.lookup));
  EXPECT_THROW(Load(*broken.child, wrongCount, broken.lookup), EKelvoError);
  ExpectUntouched(*broken.child);
}

// A name that several instructions use is one entry with several addresses: every one of
// them must get this run's value, not only the first.
TEST_F(ClassFileTest, EveryUseOfANameIsRelinked) {
  Program saving(baseSrc, childSrc, false);
  saving.Build();
  {
    // The main code is replaced by three copies of a global push, a dynamic member reference, a
    // call by index and a construction. Each of these names therefore appears at three addresses.
    TProgWriter w(saving.vm);
    for (int use = 0; use < 3; ++use) {
      w.WritePush(RefValue(&saving.score), "$score");
      w.WritePop();
      w.WritePushThis();
      w.WriteDMemberPtr("speed");
      w.WritePop();
      w.WritePushThis();
      w.WriteSCall(saving.base->MethodIndexByName("draw"), 0, "draw");
      w.WritePop();
      w.WriteConstruct(*saving.other, 0);
      w.WritePop();
    }
    w.WriteHalt();
    saving.base->MainCode = saving.Finish(w);
  }
  const std::vector<uint8_t> bytes = ClassFileBytes(*saving.base);

  Program loading(baseSrc, childSrc);  // other symbol numbers and handles than the saving run
  ASSERT_TRUE(Load(*loading.base, bytes, loading.lookup));
  const auto* main = dynamic_cast<const TCompiledInfo*>(loading.base->MainCode.get());
  ASSERT_NE(main, nullptr);
  const std::vector<uint8_t>& code = main->Code;
  TVirtualMachine& vm = loading.vm;
  // This run's encoding of a reference to its own score. The Push operand starts one word past the
  // opcode, at `at + 4`.
  const TEncodedValue score = EncodeValue(vm, RefValue(&loading.score));
  std::map<int32_t, int> uses;
  // Each element pairs one name with all the addresses that use it. Every address is checked, not
  // just the first.
  for (const TCInfoElem& elem : main->Info.Elems()) {
    for (int32_t at : elem.Addresses) {
      SCOPED_TRACE(std::string(OpcodeName(elem.Op)) + " at " + std::to_string(at));
      switch (elem.Op) {
        case Op_Push:
          EXPECT_TRUE(std::equal(score.begin(), score.end(), code.begin() + at + 4));
          break;
        case Op_DMemberValPtr:
          EXPECT_EQ(static_cast<int32_t>(ReadCodeWord(code.data(), at + 4)),
                    vm.Symbols().Lookup("speed"));
          break;
        case Op_SCall:
          EXPECT_EQ(static_cast<int32_t>(ReadCodeWord(code.data(), at + 8)),
                    loading.base->MethodIndexByName("draw"));
          break;
        case Op_Constructor:
          EXPECT_EQ(ReadCodeWord(code.data(), at + 8), loading.other->HostHandle());
          break;
        default:
          // Other instructions in the block, such as PushThis, Pop and Halt, are not counted.
          continue;
      }
      ++uses[elem.Op];
    }
  }
  const std::map<int32_t, int> expected = {
      {Op_Push, 3}, {Op_DMemberValPtr, 3}, {Op_SCall, 3}, {Op_Constructor, 3}};
  EXPECT_EQ(uses, expected);
}

TEST_F(ClassFileTest, ClassThatWouldExtendItselfIsBroken) {
  Program loading(baseSrc, childSrc);
  // The lookup hands back the child itself as the file's parent.
  loading.lookup.classes["classes.Base"] = loading.child;  // the file's parent is the class
  loading.child->Compiled = false;
  EXPECT_EQ(ErrorOf(*loading.child, childBytes, loading.lookup),
            SJ("クラスファイル") + "Child" + SJ("は壊れています。"));
  // The refused load leaves no parent link, not even the self-reference.
  EXPECT_EQ(loading.child->Parent, nullptr);
}

// Loading through the resource tree: parent and classes by dotted name, globals in usrglobal.
TEST(ClassFileTree, NamesResolveThroughTheResourceTree) {
  // Empty source paths are used because the tree-based load here is checked only against the
  // description.
  Program saving("", "", false);
  saving.Build();
  const std::vector<uint8_t> base = ClassFileBytes(*saving.base);
  const std::vector<uint8_t> child = ClassFileBytes(*saving.child);
  const std::vector<std::string> childDescription = Describe(*saving.child);

  Reporter reporter;
  TVirtualMachine vm(reporter);
  TBRegExp regExp;
  TDiagnostics diagnostics(reporter);
  TResourceTree tree(vm, regExp, diagnostics);
  // The tree holds an empty usrglobal list and the three classes under "classes", which the lookup
  // resolves by dotted name.
  tree.SetRoot(
      tree.parseResource("<resourcelist name=\"root\"><resourcelist name=\"usrglobal\"/>"
                         "<classlist name=\"classes\"><class name=\"Other\"/><class name=\"Base\"/>"
                         "<class name=\"Child\"/></classlist></resourcelist>"));
  TRTTI* treeBase = ClassOf(tree.Lookup("classes.Base"));
  TRTTI* treeChild = ClassOf(tree.Lookup("classes.Child"));
  ASSERT_TRUE(treeBase && treeChild);
  // Other has to be compiled, as in Program's constructor, before code that constructs it can be
  // relinked.
  ClassOf(tree.Lookup("classes.Other"))->Compiled = true;
  TTreeRelinkLookup lookup(tree);

  TByteReader baseIn(base), childIn(child);
  ASSERT_TRUE(LoadClassFile(*treeBase, baseIn, lookup));
  ASSERT_TRUE(LoadClassFile(*treeChild, childIn, lookup));
  EXPECT_EQ(treeChild->Parent, treeBase);
  EXPECT_EQ(Describe(*treeChild), childDescription);
  // The global the parent's code reads now exists, and the code points at its cell.
  TResource* score = tree.UserGlobals()->findChild("$score");
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(lookup.ValueCellOf("$score"), score->valueCell());
  // The lookup gives null for a resource that exists but is not a class.
  EXPECT_EQ(lookup.ClassOf("usrglobal"), nullptr);  // a resource that is no class
}

}  // namespace
}  // namespace kelvo
