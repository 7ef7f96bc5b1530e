/*
 * Tests of compiled blocks and their symbolic info. TSymInfoList records an opcode, offset and
 * text for operands: records with the same opcode and text share one entry holding all their
 * addresses, while Op_Point records are kept apart as source positions and are answered by
 * PositionOf. TCompiledInfo saves the entries and the code in a fixed byte layout, and Load reads
 * it back and raises EReadError on short or inconsistent data. Relink uses the recorded texts to
 * rewrite a loaded block's operands so they name the objects of another machine, and raises a
 * message for each name it cannot resolve.
 */
#include "code/CompiledInfo.h"

#include <gtest/gtest.h>

#include "code/MapRelinkLookup.h"

#include <map>
#include <stdexcept>

#include "code/RelinkLookup.h"
#include "compiler/PeepholeOptimizer.h"
#include "compiler/ProgWriter.h"
#include "platform/ByteStream.h"
#include "platform/ShiftJis.h"
#include "vm/Relink.h"
#include "vm/VmFixture.h"
#include "vm/VmListingNames.h"

namespace kelvo {
namespace {

using Elems = std::vector<std::pair<int32_t, std::string>>;  // (op, text) of each entry

using testing::MapLookup;

// VmListingNames answers from the given machine, so operands print as that run's names and values.
std::vector<std::string> Listing(const TVirtualMachine& vm, const TCompiledInfo& block) {
  std::vector<std::string> lines;
  ListCode(block.Code.data(), block.Code.size(), testing::VmListingNames(vm), lines);
  return lines;
}

// Serializes the block into a byte writer and returns the bytes it took.
std::vector<uint8_t> Saved(const TCompiledInfo& block) {
  TByteWriter out;
  block.Save(out);
  return out.Take();
}

TEST(SymInfoList, EntriesGroupByOpcodeAndExactText) {
  TSymInfoList info;
  const std::tuple<int32_t, int32_t, const char*> records[] = {
      {Op_Push, 0, "$g"},  {Op_Push, 12, ""},    {Op_Push, 24, "$g"}, {Op_DCall, 36, "$g"},
      {Op_Push, 52, "$G"}, {Op_Push, 64, ""},    {Op_Push, 76, "$g"}, {Op_Point, 76, "A,3"},
      {Op_Push, 88, "$g"}, {Op_Push, 100, "$g"},
  };
  for (const auto& [op, offset, text] : records) info.Record(op, offset, text);

  // Four entries, in order of first appearance: Push "$g", Push "", DCall "$g" and Push "$G". The
  // Point record at 76 makes no entry, even though a Push shares its offset.
  ASSERT_EQ(info.Elems().size(), 4u);
  const TCInfoElem& g = info.Elems()[0];
  EXPECT_EQ(g.Op, Op_Push);
  EXPECT_EQ(g.Text, "$g");
  // Addresses are kept in the order they were recorded.
  EXPECT_EQ(g.Addresses, (std::vector<int32_t>{0, 24, 76, 88, 100}));  // five reads, one entry
  EXPECT_EQ(info.Elems()[1].Text, "");                                 // the shared constants
  EXPECT_EQ(info.Elems()[1].Addresses, (std::vector<int32_t>{12, 64}));
  EXPECT_EQ(info.Elems()[2].Op, Op_DCall);  // same text, other opcode
  EXPECT_EQ(info.Elems()[3].Text, "$G");    // letter case counts
  // The Op_Point record goes only to the positions.
  ASSERT_EQ(info.Positions().size(), 1u);   // positions are not entries
  EXPECT_EQ(info.PositionText(info.Positions()[0]), "A,3");
  EXPECT_EQ(info.Positions()[0].Offset, 76);
}

// Dump writes one line per address and groups them by entry. So "draw" at 28 follows "draw" at 4,
// ahead of the Push at 16. The Point record produces no line.
TEST(SymInfoList, DumpListsEveryAddressInEntryOrder) {
  TSymInfoList single;
  single.Record(Op_DMemberValPtr, 8, "x");
  std::vector<std::string> lines;
  single.Dump(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"op=Op_DMemberValPtr ,addr=8 ,info=x"});

  TSymInfoList info;
  info.Record(Op_SCall, 4, "draw");
  info.Record(Op_Point, 4, "A,1");
  info.Record(Op_Push, 16, "");
  info.Record(Op_SCall, 28, "draw");
  // Opcode 77 is outside the table, so its line is named "Invalid Code".
  info.Record(77, 40, "odd");  // an opcode without a name still dumps
  // Dump appends to the vector, leaving "kept" in front.
  lines.assign({"kept"});
  info.Dump(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "kept", "op=Op_SCall ,addr=4 ,info=draw", "op=Op_SCall ,addr=28 ,info=draw",
                       "op=Op_Push ,addr=16 ,info=", "op=Invalid Code ,addr=40 ,info=odd"}));
}

// PositionOf answers the text of the last position whose offset is strictly below the one asked,
// or "none". At 0, the position at 0 is not below it, so the answer is "none". At 12, the two
// positions at 12 do not count, so it is "A,0". At 13, the later of the two at 12, "A,9", wins.
TEST(SymInfoList, PositionOfIsTheLastEntryStrictlyBelow) {
  TSymInfoList info;
  EXPECT_EQ(info.PositionOf(100), "none");
  for (auto [text, offset] : {std::pair{"A,0", 0}, {"A,5", 12}, {"A,9", 12}, {"A,20", 30}})
    info.Record(Op_Point, offset, text);
  const std::pair<int32_t, const char*> table[] = {
      {-5, "none"}, {0, "none"}, {1, "A,0"},   {12, "A,0"},
      {13, "A,9"},  {30, "A,9"}, {31, "A,20"}, {100000, "A,20"},
  };
  for (const auto& [offset, expected] : table)
    EXPECT_EQ(info.PositionOf(offset), expected) << offset;
}

// Positions are kept as a class name and a number; any text comes back as it was recorded.
TEST(SymInfoList, PositionTextsComeBackAsRecorded) {
  TSymInfoList info;
  const char* texts[] = {"usr.classes.A,12", "usr.classes.A,0", "B,007", "C", "D,-1", "E,", "a,b,3",
                         "F,99999999999",    "usr.classes.A,5"};
  int32_t offset = 0;
  for (const char* text : texts) info.Record(Op_Point, offset += 4, text);
  // Every text counts as a position, even one with no comma, leading zeros, or a number too large
  // for 32 bits.
  ASSERT_EQ(info.Positions().size(), std::size(texts));
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(info.PositionText(info.Positions()[i]), texts[i]);
}

// The layout is 32-bit little-endian words: the entry count, then for each entry its opcode, its
// text length including the zero, the text bytes, its address count and the addresses, and finally
// the code size and the code bytes. Positions are not saved.
TEST(CompiledInfoFormat, SavesTheBlockLayoutAndLoadsItBackWithoutPositions) {
  TSymInfoList info;
  info.Record(Op_DMemberValPtr, 8, "x");
  info.Record(Op_Point, 0, "A,0");
  TCompiledInfo block({Op_Halt, 0, 0, 0}, std::move(info));
  const std::vector<uint8_t> expected = {
      1,
      0,
      0,
      0,  // one entry
      Op_DMemberValPtr,
      0,
      0,
      0,  // its opcode
      2,
      0,
      0,
      0,
      'x',
      0,  // its text, length + 1, with the zero
      1,
      0,
      0,
      0,
      8,
      0,
      0,
      0,  // one address
      4,
      0,
      0,
      0,
      Op_Halt,
      0,
      0,
      0,  // the code
  };
  EXPECT_EQ(Saved(block), expected);

  TByteReader in(expected);
  auto loaded = TCompiledInfo::Load(in);
  // Load consumes exactly the saved bytes.
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(loaded->Code, block.Code);
  ASSERT_EQ(loaded->Info.Elems().size(), 1u);
  EXPECT_EQ(loaded->Info.Elems()[0].Op, Op_DMemberValPtr);
  EXPECT_EQ(loaded->Info.Elems()[0].Text, "x");
  EXPECT_EQ(loaded->Info.Elems()[0].Addresses, std::vector<int32_t>{8});
  EXPECT_TRUE(loaded->Info.Positions().empty());
  // The original block still has "A,0" at offset 0, below 4. The loaded block has no positions, so
  // it answers "none".
  EXPECT_EQ(block.PositionAt(4), "A,0");
  EXPECT_EQ(loaded->PositionAt(4), "none");
  // What is recorded after the load joins the loaded entry of the same opcode and text.
  loaded->Info.Record(Op_DMemberValPtr, 20, "x");
  loaded->Info.Record(Op_DMemberValPtr, 32, "y");
  // "y" is a new text, so it becomes a second entry after the loaded one.
  ASSERT_EQ(loaded->Info.Elems().size(), 2u);
  EXPECT_EQ(loaded->Info.Elems()[0].Addresses, (std::vector<int32_t>{8, 20}));
  EXPECT_EQ(loaded->Info.Elems()[1].Text, "y");
}

TEST(CompiledInfoFormat, ShortOrHostileDataRaisesTheReadError) {
  TSymInfoList info;
  info.Record(Op_Push, 0, "$score");
  info.Record(Op_Push, 12, "");
  info.Record(Op_SCall, 24, "jump");
  TCompiledInfo block(std::vector<uint8_t>(40, 0), std::move(info));
  const std::vector<uint8_t> bytes = Saved(block);
  // Every prefix of valid data, from 0 bytes up to one byte short, must raise EReadError; at cut 0
  // not even the entry count can be read.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TByteReader in(bytes.data(), cut);
    EXPECT_THROW(TCompiledInfo::Load(in), EReadError) << "cut at " << cut;
  }
  // Encodes a signed value as four little-endian bytes, the same as the saved words.
  auto word = [](int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    return std::vector<uint8_t>{uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  };
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // Each input gives a count, length or size that is negative, is 0 where the text needs room for
  // its zero, or is larger than the bytes that follow. Every one must raise EReadError.
  const std::vector<std::vector<uint8_t>> hostile = {
      join({word(0x7FFFFFFF)}),                                  // entry count
      join({word(-1)}),                                          // negative count
      join({word(1), word(1), word(0)}),                         // text length 0
      join({word(1), word(1), word(-7)}),                        // negative text length
      join({word(1), word(1), word(0x7FFFFFF0), {'a', 0}}),      // text beyond the data
      join({word(1), word(1), word(1), {0}, word(0x40000000)}),  // address count
      join({word(0), word(-4)}),                                 // negative code size
      join({word(0), word(1000), {1, 2, 3}}),                    // code beyond the data
  };
  for (const auto& data : hostile) {
    TByteReader in(data);
    EXPECT_THROW(TCompiledInfo::Load(in), EReadError);
  }
}

// A block compiled in one run, saved, and loaded into another run whose classes, symbols,
// member layout, method tables and global cells all differ: relinking must make every
// operand name the new run's objects.
TEST(CompiledInfoRelink, OperandsFollowTheNamesIntoAnotherRun) {
  std::vector<uint8_t> saved;
  {
    Reporter reporter;
    TVirtualMachine vm(reporter);
    // In the first run, Base has member a and the methods constructor and draw. Derived adds x,
    // jump and _n_len, so jump is method 2 here.
    TRTTI* base = vm.NewClass("Base", "classes.Base");
    base->MemberSlot("a");
    auto* ctor = vm.NewFunction<TConstructor>(base, "constructor");
    base->EnterMethod(ctor);
    base->EnterMethod(vm.NewFunction<TNormalFunction>(base, "draw"));
    base->Compiled = true;
    TRTTI* other = vm.NewClass("Other", "classes.Other");
    TRTTI* derived = vm.NewClass("Derived", "classes.Derived");
    derived->Parent = base;
    derived->InheritMembers();
    derived->InheritMethods();
    const int32_t x = derived->MemberSlot("x");
    derived->EnterMethod(vm.NewFunction<TNormalFunction>(derived, "jump"));
    auto* native = vm.NewFunction<TNativeFunction>(derived, "_n_len");
    derived->EnterMethod(native);
    TScriptValue score = IntValue(1);

    TProgWriter w(vm);
    // Each write records its name as info. Relink later rebuilds the operands from those names.
    w.WritePush(RefValue(&score), "$score");
    w.WriteDeref();
    w.WritePushThis();
    w.WriteMemberPtr(x, "x");
    w.WriteDeref();
    w.WritePushThis();
    w.WriteDMemberPtr("speed");
    w.WriteDeref();
    w.WritePushThis();
    w.WriteSCall(derived->MethodIndexByName("jump"), 0, "jump");
    w.WritePushThis();
    w.WriteSuperCall(*ctor, 0, "constructor");
    w.WritePushThis();
    w.WriteNativeCall(*native, 0, "_n_len");
    w.WritePushThis();
    w.WriteDCall("move", 0);
    w.WritePushInt(0);
    w.WriteConstruct(*other, 0);
    w.WriteIs(*other);
    w.WriteHalt();
    auto block = w.Finish();
    // The optimizer merges Push+Deref and PushThis+MemberPtr+Deref into single instructions, as
    // the expected listing shows. Relinking therefore has to handle the merged forms.
    OptimizeCode(block->Code.data(), block->Code.size());
    saved = Saved(*block);
  }

  Reporter reporter;
  TVirtualMachine vm(reporter);
  // In the second run every index shifts. Three symbols are interned first, Unrelated and Other
  // are created before Base, Base gains b before a and extra before constructor, and Derived gains
  // y and hop before jump.
  for (const char* name : {"zzz1", "zzz2", "zzz3"}) vm.Symbols().SymbolOf(name);
  vm.NewClass("Unrelated");
  TRTTI* other = vm.NewClass("Other", "classes.Other");
  TRTTI* base = vm.NewClass("Base", "classes.Base");
  base->MemberSlot("b");
  base->MemberSlot("a");
  base->EnterMethod(vm.NewFunction<TNormalFunction>(base, "extra"));
  auto* ctor = vm.NewFunction<TConstructor>(base, "constructor");
  base->EnterMethod(ctor);
  base->EnterMethod(vm.NewFunction<TNormalFunction>(base, "draw"));
  base->Compiled = true;
  TRTTI* derived = vm.NewClass("Derived", "classes.Derived");
  derived->Parent = base;
  derived->InheritMembers();
  derived->InheritMethods();
  derived->MemberSlot("y");
  derived->EnterMethod(vm.NewFunction<TNormalFunction>(derived, "hop"));
  derived->EnterMethod(vm.NewFunction<TNormalFunction>(derived, "jump"));
  auto* native = vm.NewFunction<TNativeFunction>(derived, "_n_len");
  derived->EnterMethod(native);
  // The value 99 differs from the first run's 1, so "[99]" in the listing shows that the new cell
  // was linked.
  TScriptValue score = IntValue(99);
  // Only $score and classes.Other are in the maps; Base and the methods are reached through
  // derived.
  MapLookup lookup;
  lookup.cells["$score"] = &score;
  lookup.classes["classes.Other"] = other;

  TByteReader in(saved);
  auto block = TCompiledInfo::Load(in);
  Relink(*block, *derived, lookup);

  // With the inherited b and a and the new y before it, x lands at slot 3.
  EXPECT_EQ(derived->MemberSlot("x"), 3);  // absent before: appended by relinking
  const int32_t speed = vm.Symbols().Lookup("speed");
  ASSERT_GE(speed, 0);
  const std::string otherId = other->IdentityText();
  // Base's methods extra, constructor and draw take 0 to 2, and Derived's hop is 3, so jump
  // becomes 4 (it was 2 in the first run).
  EXPECT_EQ(Listing(vm, *block), (std::vector<std::string>{
                                     "00000000:Push_Deref [99]",
                                     "00000010:PushThis_SMemberValPtr_Deref 3",
                                     "00000020:PushThis",
                                     "00000024:DMemberValPtr_Deref " + std::to_string(speed),
                                     "00000034:PushThis",
                                     "00000038:SCall 0,4",
                                     "00000044:PushThis",
                                     "00000048:SuperCall 0,constructor",
                                     "00000054:PushThis",
                                     "00000058:NativeCall 0,_n_len",
                                     "00000064:PushThis",
                                     "00000068:DCall 0,move",
                                     "00000078:Push 0",
                                     "00000084:Constructor 0," + otherId,
                                     "00000090:Is " + otherId,
                                 }));
  // The third word of each call (opcode, argument count, target) now holds the new run's
  // constructor and native handles, and the new symbol number of "move".
  EXPECT_EQ(ReadCodeWord(block->Code.data(), 0x48 + 8), ctor->HostHandle());
  EXPECT_EQ(ReadCodeWord(block->Code.data(), 0x58 + 8), native->HostHandle());
  EXPECT_EQ(ReadCodeWord(block->Code.data(), 0x68 + 8),
            static_cast<uint32_t>(vm.Symbols().Lookup("move")));
}

// Base has no parent and Derived sits under Base. Ghost exists in the machine, but the lookup's
// maps stay empty, so every cell and class lookup fails.
class RelinkFailure : public testing::VmFixture {
 protected:
  RelinkFailure() {
    base = MakeClass("Base");
    ctor = vm.NewFunction<TConstructor>(base, "constructor");
    base->EnterMethod(ctor);
    derived = MakeClass("Derived", {}, base);
    draw = vm.NewFunction<TNormalFunction>(derived, "draw");
    derived->EnterMethod(draw);
    ghost = vm.NewClass("Ghost", "classes.Ghost");
  }
  // Returns the message of the runtime_error that Relink raises, or "(no error)" when it raises
  // none.
  std::string ErrorOf(TCompiledInfo& block, TRTTI& cls) {
    return testing::ErrorText<std::runtime_error>([&] { Relink(block, cls, lookup); });
  }
  TRTTI* base;
  TRTTI* derived;
  TRTTI* ghost;
  TConstructor* ctor;
  TNormalFunction* draw;
  MapLookup lookup;
};

TEST_F(RelinkFailure, NamesThatCannotBeResolvedRaiseTheirMessages) {
  struct Case {
    std::function<void(TProgWriter&)> emit;
    bool inDerived;  // relink for Derived, else for Base (which has no parent)
    std::string message;
  };
  // super.constructor is relinked for Base, whose missing parent leaves no super method to find.
  // For Derived, Base has no destructor.
  const std::vector<Case> cases = {
      {[](TProgWriter& w) { w.WritePush(IntValue(0), "$missing"); }, true,
       SJ("値$missingが見つかりません")},
      {[](TProgWriter& w) { w.WriteSCall(0, 0, "fly"); }, true, SJ("メソッドflyが見つかりません")},
      {[&](TProgWriter& w) { w.WriteSuperCall(*ctor, 0, "fly"); }, true,
       SJ("メソッドsuper.flyが見つかりません")},
      {[&](TProgWriter& w) { w.WriteSuperCall(*ctor, 0, "constructor"); }, false,
       SJ("メソッドsuper.constructorが見つかりません")},
      {[&](TProgWriter& w) { w.WriteSuperCall(*ctor, 0, "destructor"); }, true,
       SJ("メソッドsuper.destructorが見つかりません")},
      {[&](TProgWriter& w) { w.WriteNativeCall(*draw, 0, "fly"); }, true,
       SJ("nativeメソッドflyが見つかりません")},
      // A bytecode method of that name is no native; the machine would call it without a frame.
      {[&](TProgWriter& w) { w.WriteNativeCall(*draw, 0, "draw"); }, true,
       SJ("nativeメソッドdrawが見つかりません")},
      {[&](TProgWriter& w) { w.WriteConstruct(*ghost, 0); }, true,
       SJ("クラスclasses.Ghostが見つかりません")},
      {[&](TProgWriter& w) { w.WriteIs(*ghost); }, true, SJ("クラスclasses.Ghostが見つかりません")},
  };
  // Each block is PushThis, then the case's instruction, then Halt.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TProgWriter w(vm);
    w.WritePushThis();
    c.emit(w);
    w.WriteHalt();
    auto block = w.Finish();
    EXPECT_EQ(ErrorOf(*block, c.inDerived ? *derived : *base), c.message);
  }
}

// The constant Push carries no name, so its 12 bytes must come through unchanged. The SuperCall
// holds draw's handle but the text "CONSTRUCTOR", which resolves case-insensitively to Base's
// constructor. The SCall's stale index 99 becomes draw's index.
TEST_F(RelinkFailure, ResolvedNamesSucceedAndConstantsAreLeftAlone) {
  TProgWriter w(vm);
  w.WritePushInt(7);
  w.WriteSuperCall(*draw, 0, "CONSTRUCTOR");  // a stale operand; names ignore case
  w.WriteSCall(99, 0, "draw");
  w.WriteHalt();
  auto block = w.Finish();
  const std::vector<uint8_t> before = block->Code;
  EXPECT_EQ(ErrorOf(*block, *derived), "(no error)");
  EXPECT_EQ(std::vector<uint8_t>(block->Code.begin(), block->Code.begin() + 12),
            std::vector<uint8_t>(before.begin(), before.begin() + 12));
  // The SuperCall starts at 12, after the 12-byte Push, and the SCall starts at 24.
  EXPECT_EQ(ReadCodeWord(block->Code.data(), 12 + 8), ctor->HostHandle());
  EXPECT_EQ(ReadCodeWord(block->Code.data(), 24 + 8),
            static_cast<uint32_t>(derived->MethodIndexOf(draw)));
}

TEST_F(RelinkFailure, EntriesThatDoNotFitTheCodeMeanABrokenFile) {
  const std::string broken = SJ("クラスファイルDerivedは壊れています。");
  // A Pop at 0, an SCall at 4 spanning 12 bytes, and a Halt at 16.
  const std::vector<uint8_t> code = {Op_Pop, 0, 0, 0, Op_SCall, 0, 0,       0, 0, 0,
                                     0,      0, 0, 0, 0,        0, Op_Halt, 0, 0, 0};
  const std::pair<int32_t, int32_t> entries[] = {
      {Op_SCall, 0},    // a Pop is there
      {Op_SCall, 16},   // the Halt is too short for it
      {Op_SCall, 100},  // beyond the code
      {Op_SCall, -4},   // before the code
      {Op_SCall, 6},    // not an instruction start
      {Op_DCall, 4},    // another instruction
  };
  for (const auto& [op, address] : entries) {
    TSymInfoList info;
    info.Record(op, address, "draw");
    TCompiledInfo block(code, std::move(info));
    EXPECT_EQ(ErrorOf(block, *derived), broken) << OpcodeName(op) << " at " << address;
    // On the error, the code bytes are left as they were.
    EXPECT_EQ(block.Code, code);
  }
}

}  // namespace
}  // namespace kelvo
