// The node compilers: code shapes of statements and expressions, name resolution, compile
// errors, inheritance, and whole programs run on the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "code/SymInfoList.h"
#include "compiler/GrammarNodes.h"
#include "compiler/NodeCompileFixture.h"
#include "platform/ShiftJis.h"

namespace kelvo {
namespace {

using Lines = std::vector<std::string>;

// Fixture helpers that turn compiled classes into text the cases can compare. Listings come from
// the fixture's listing calls. Id and Sym render the operands that listings print for class and
// symbol references. WordAt reads raw words where a listing hides the operand.
class NodeCompile : public testing::NodeCompileFixture {
 protected:
  // Identity text of a compiled class, the form the Constructor and Is instructions print as their
  // operand.
  std::string Id(const std::string& className) { return Class(className)->IdentityText(); }
  // The machine's symbol number for a name, as decimal text, which is how a fused
  // DMemberValPtr_Deref lists its operand.
  std::string Sym(const char* name) { return std::to_string(vm.Symbols().SymbolOf(name)); }
  // The 32-bit word at a byte offset of a block.
  static uint32_t WordAt(const TCodeBlock& code, size_t offset) {
    // memcpy reads the four bytes in host order without assuming the offset is aligned for a
    // uint32_t.
    uint32_t w;
    std::memcpy(&w, code.Code.data() + offset, 4);
    return w;
  }
  // Compiles the source into Main and lists its main code.
  Lines Main(const std::string& source, bool addresses = false) {
    // Each call compiles Main again from the given source, so one test can list several sources
    // one after the other.
    Compiled("Main", source);
    return MainListing("Main", addresses);
  }
  // Gives a global's value as text of any kind, not only integers: the programs below expect
  // "abc1" and "null" through it.
  std::string Int(const char* global) { return Text(Global(global)); }
};

// ---- Code shapes ----

TEST_F(NodeCompile, EmptySourceAndEmptyFunction) {
  // Even empty source ends its main code with Push 0 and then Halt, which listings leave out. 16
  // bytes = Push (opcode word plus an 8-byte cell) 12 + Halt 4, so Halt sits at offset 12 and the
  // cell's tag at byte 4.
  EXPECT_EQ(Main(""), Lines{"Push 0"});
  const TCodeBlock& main = *Class("Main")->MainCode;
  ASSERT_EQ(main.CodeSize(), 16);
  EXPECT_EQ(main.Code[4], vkFloat);  // Push float 0.0, not integer 0
  EXPECT_EQ(WordAt(main, 12), static_cast<uint32_t>(Op_Halt));
  EXPECT_TRUE(Class("Main")->Methods.empty());
  EXPECT_TRUE(Class("Main")->Compiled);

  // An empty function still answers this: PushThis 4 + Ret 4 = 8, then Halt at 8, 12 bytes in all.
  Compiled("Main", "function f() {}");
  EXPECT_EQ(FunctionListing("Main", "f"), (Lines{"PushThis", "Ret"}));
  const TCodeBlock& f = *Function("Main", "f")->Code;
  ASSERT_EQ(f.CodeSize(), 12);
  EXPECT_EQ(WordAt(f, 8), static_cast<uint32_t>(Op_Halt));
}

// Jump operands count from the jump instruction's own address. In the first case, JumpZero36 at
// 0x10 lands on 0x34, the else branch's PushThis. Jump28 at 0x2C lands on 0x48, the final Push 0.
TEST_F(NodeCompile, ControlFlowShapes) {
  struct Case {
    const char* source;
    Lines listing;  // main code, with addresses
  };
  // A global is pushed as a pointer to its cell. Before anything runs, that cell is null, hence
  // the bracketed null.
  const std::string Rnull = "Push [null]";
  // In the while case, JumpZero24 at 0x10 and the break's Jump16 at 0x18 both reach 0x28, and
  // Jump-32 at 0x20 goes back to 0x00. In the for case, JumpZero124 at 0x40 and the break's Jump76
  // at 0x70 reach 0xBC. Jump8 at 0x78 is the if's else jump, landing on the step at 0x80. Jump-148
  // at 0xB4 returns to the condition at 0x20.
  const Case cases[] = {
      {"function b() {} function c() {} if (a) b(); else c();",
       {"00000000:PushThis_SMemberValPtr_Deref 0", "00000010:JumpZero36", "00000018:PushThis",
        "0000001C:SCall 0,0", "00000028:Pop", "0000002C:Jump28", "00000034:PushThis",
        "00000038:SCall 0,1", "00000044:Pop", "00000048:Push 0"}},
      // Without else the Jump still exists and lands on the next instruction.
      {"if (a) $x = 1;",
       {"00000000:PushThis_SMemberValPtr_Deref 0", "00000010:JumpZero48", "00000018:" + Rnull,
        "00000024:Push 1", "00000030:Subst", "00000034:Pop", "00000038:Jump8", "00000040:Push 0"}},
      {"while (a) { break; }",
       {"00000000:PushThis_SMemberValPtr_Deref 0", "00000010:JumpZero24", "00000018:Jump16",
        "00000020:Jump-32", "00000028:Push 0"}},
      {"for (i = 0; i < 3; i = i + 1) if (i == 2) break;",
       {"00000000:PushThis_SMemberValPtr 0",
        "0000000C:Push 0",
        "00000018:Subst",
        "0000001C:Pop",
        "00000020:PushThis_SMemberValPtr_Deref 0",
        "00000030:Push 3",
        "0000003C:LT",
        "00000040:JumpZero124",
        "00000048:PushThis_SMemberValPtr_Deref 0",
        "00000058:Push 2",
        "00000064:EQ",
        "00000068:JumpZero24",
        "00000070:Jump76",
        "00000078:Jump8",
        "00000080:PushThis_SMemberValPtr 0",
        "0000008C:PushThis_SMemberValPtr_Deref 0",
        "0000009C:Push 1",
        "000000A8:Add",
        "000000AC:Subst",
        "000000B0:Pop",
        "000000B4:Jump-148",
        "000000BC:Push 0"}},
      // The exit and the break land on ClearForin.
      {"for (x in $list) break;",
       {"00000000:PushThis_SMemberValPtr 0", "0000000C:Push_Deref [null]", "0000001C:InitForin",
        "00000020:DoForin24", "00000028:Jump16", "00000030:Jump-16", "00000038:ClearForin",
        "0000003C:Push 0"}},
      {"$r = a || b || c;",
       {"00000000:" + Rnull, "0000000C:PushThis_SMemberValPtr_Deref 0", "0000001C:Jump_Or48",
        "00000024:PushThis_SMemberValPtr_Deref 1", "00000034:Jump_Or24",
        "0000003C:PushThis_SMemberValPtr_Deref 2", "0000004C:Subst", "00000050:Pop",
        "00000054:Push 0"}},
      {"$r = a && b;",
       {"00000000:" + Rnull, "0000000C:PushThis_SMemberValPtr_Deref 0", "0000001C:Jump_And24",
        "00000024:PushThis_SMemberValPtr_Deref 1", "00000034:Subst", "00000038:Pop",
        "0000003C:Push 0"}},
      // A break outside any loop writes nothing.
      {"break; a;", {"00000000:PushThis_SMemberValPtr_Deref 0", "00000010:Pop", "00000014:Push 0"}},
  };
  // The source is streamed into the failure message so a broken case can be told apart in the
  // table.
  for (const Case& c : cases) EXPECT_EQ(Main(c.source, true), c.listing) << c.source;
}

// Foo is compiled first so that new Foo and is Foo resolve to a class and list its identity text.
TEST_F(NodeCompile, ExpressionShapes) {
  Compiled("Foo", "");
  struct Case {
    std::string source;
    Lines listing;  // main code without addresses, the final Push 0 left out
  };
  // Computed once, after Foo exists, because the identity text depends on the compiled class.
  const std::string foo = Id("Foo");
  const Case cases[] = {
      {"x++;", {"PushThis_SMemberValPtr 0", "Push 1", "AddSubst", "Pop"}},
      {"x += 1;", {"PushThis_SMemberValPtr 0", "Push 1", "AddSubst", "Pop"}},
      {"x--;", {"PushThis_SMemberValPtr 0", "Push 1", "SubSubst", "Pop"}},
      {"x -= 1;", {"PushThis_SMemberValPtr 0", "Push 1", "SubSubst", "Pop"}},
      {"function f(a) {} f(1);", {"PushThis", "Push 1", "SCall 1,0", "Pop"}},
      {"function f(a) {} this.f(1);", {"PushThis", "Push 1", "SCall 1,0", "Pop"}},
      {"native n; n(1, 2);", {"PushThis", "Push 1", "Push 2", "NativeCall 2,n", "Pop"}},
      {"new Foo();", {"Push 0", "Constructor 0," + foo, "Pop"}},
      {"new usr.classes.Foo(1, 2);", {"Push 0", "Push 1", "Push 2", "Constructor 2," + foo, "Pop"}},
      {"x = -y;",
       {"PushThis_SMemberValPtr 0", "PushThis_SMemberValPtr_Deref 1", "Neg", "Subst", "Pop"}},
      {"x = !y;",
       {"PushThis_SMemberValPtr 0", "PushThis_SMemberValPtr_Deref 1", "Not", "Subst", "Pop"}},
      {"x = a - b - c;",
       {"PushThis_SMemberValPtr 0", "PushThis_SMemberValPtr_Deref 1",
        "PushThis_SMemberValPtr_Deref 2", "Sub", "PushThis_SMemberValPtr_Deref 3", "Sub", "Subst",
        "Pop"}},
      {"x = 1 + 2 * 3 < 4;",
       {"PushThis_SMemberValPtr 0", "Push 1", "Push 2", "Push 3", "Mul", "Add", "Push 4", "LT",
        "Subst", "Pop"}},
      {"x = (1 + 2) * 3;",
       {"PushThis_SMemberValPtr 0", "Push 1", "Push 2", "Add", "Push 3", "Mul", "Subst", "Pop"}},
      {"x = a is Foo;",
       {"PushThis_SMemberValPtr 0", "PushThis_SMemberValPtr_Deref 1", "Is " + foo, "Subst", "Pop"}},
      {"x.f(1);", {"PushThis_SMemberValPtr_Deref 0", "Push 1", "DCall 1,f", "Pop"}},
      {"a.b.c = 1;",
       {"PushThis_SMemberValPtr_Deref 0", "DMemberValPtr_Deref " + Sym("b"), "DMemberValPtr c",
        "Push 1", "Subst", "Pop"}},
      {"x = y.this;",
       {"PushThis_SMemberValPtr 0", "PushThis_SMemberValPtr_Deref 1", "Subst", "Pop"}},
      {"this.a = this.b;",
       {"PushThis_SMemberValPtr 0", "PushThis_SMemberValPtr_Deref 1", "Subst", "Pop"}},
      {"x = 1.5; x = 1; x = null;",
       {"PushThis_SMemberValPtr 0", "Push 1.5", "Subst", "Pop", "PushThis_SMemberValPtr 0",
        "Push 1", "Subst", "Pop", "PushThis_SMemberValPtr 0", "Push null", "Subst", "Pop"}},
      {"x = \"a\\tb\"; x = \"\\q\\\\\\\"\"; x = \"\";",
       {"PushThis_SMemberValPtr 0", "PushString a\tb", "Subst", "Pop", "PushThis_SMemberValPtr 0",
        "PushString q\\\"", "Subst", "Pop", "PushThis_SMemberValPtr 0", "PushString ", "Subst",
        "Pop"}},
      // The trail byte of 表 is a backslash; it is copied, not taken for an escape.
      {SJ("x = \"表n\";"), {"PushThis_SMemberValPtr 0", SJ("PushString 表n"), "Subst", "Pop"}},
      {"x = 2147483647;", {"PushThis_SMemberValPtr 0", "Push 2147483647", "Subst", "Pop"}},
  };
  // Every main code ends in Push 0, so it is appended here rather than repeated in each case.
  for (const Case& c : cases) {
    Lines expected = c.listing;
    expected.push_back("Push 0");
    EXPECT_EQ(Main(c.source), expected) << c.source;
  }
  // The float literal is a float cell, the integer literal an integer cell.
  Main("x = 1.0;");
  EXPECT_EQ(Class("Main")->MainCode->Code[16], vkFloat);
  Main("x = 1;");
  EXPECT_EQ(Class("Main")->MainCode->Code[16], vkInt);
}

// Pointer-then-dereference pairs appear fused in the listing. The function's own return is
// followed by the PushThis, Ret that closes every function.
TEST_F(NodeCompile, FusedInstructionsInFunctions) {
  Compiled("Main", "function f(p) { var l; l = p; return l.m; }");
  EXPECT_EQ(FunctionListing("Main", "f"),
            (Lines{"LocalValPtr 0", "ArgValPtr_Deref 0", "Subst", "Pop", "LocalValPtr_Deref 0",
                   "DMemberValPtr_Deref " + Sym("m"), "Ret", "PushThis", "Ret"}));
  // return; answers this.
  Compiled("Main", "function f() { return; }");
  // The explicit return and the closing pair both read PushThis, Ret.
  EXPECT_EQ(FunctionListing("Main", "f"), (Lines{"PushThis", "Ret", "PushThis", "Ret"}));
}

// Positions are recorded by source offset of the statement's semicolon or the condition's closing
// parenthesis. Code offsets follow from sizes: PushThis at 0 and SCall (12 bytes) at 4, Pop at 16;
// the condition's PushThis at 20 and SCall at 24, JumpZero at 36; the then-branch PushThis at 44
// and SCall at 48.
TEST_F(NodeCompile, StatementPositions) {
  const std::string source = "function a() {} function b() {}\r\na();\r\nif (b()) a();";
  Compiled("Main", source);
  // The first "a();" match is the call statement, since the declaration reads "a() {}". Its
  // semicolon is the statement's position.
  const size_t s1 = source.find(';', source.find("a();"));
  const size_t c = source.find(") a();");
  const size_t s2 = source.rfind(';');
  // Builds the text PositionText gives: the class's full name, a comma, and the source offset.
  auto at = [](size_t offset) { return "usr.classes.Main," + std::to_string(offset); };
  std::vector<std::pair<std::string, int32_t>> positions;
  // Position entries live only on the compiled-info form of a block, so the main code is cast down
  // and checked.
  auto* main = dynamic_cast<TCompiledInfo*>(Class("Main")->MainCode.get());
  ASSERT_NE(main, nullptr);
  for (const TPositionEntry& p : main->Info.Positions())
    positions.emplace_back(main->Info.PositionText(p), p.Offset);
  // Each statement, each condition and each call; the call in the condition carries the
  // position of the condition (its closing parenthesis), not that of the statement before.
  EXPECT_EQ(positions,
            (std::vector<std::pair<std::string, int32_t>>{
                {at(s1), 0}, {at(s1), 4}, {at(c), 20}, {at(c), 24}, {at(s2), 44}, {at(s2), 48}}));
}

// ---- Name resolution ----

TEST_F(NodeCompile, NameResolution) {
  struct Case {
    const char* what;
    const char* source;
    const char* function;  // the listed function, or "" for the main code
    Lines listing;
  };
  // A var wins over a parameter of the same name, and locals and arguments keep separate
  // numbering. Names, members and methods match without regard to case. A member's listed spelling
  // is its first use, so count, Count and COUNT share slot 0 while z gets 1. This written with a
  // capital T is an ordinary member.
  const Case cases[] = {
      {"local",
       "function f() { var v; v = 1; }",
       "f",
       {"LocalValPtr 0", "Push 1", "Subst", "Pop", "PushThis", "Ret"}},
      {"argument",
       "function f(a, b) { b = 1; }",
       "f",
       {"ArgValPtr 1", "Push 1", "Subst", "Pop", "PushThis", "Ret"}},
      {"local before argument",
       "function f(a) { var a; a = 1; }",
       "f",
       {"LocalValPtr 0", "Push 1", "Subst", "Pop", "PushThis", "Ret"}},
      {"names ignore case",
       "function f(Arg) { var Loc; loc = ARG; }",
       "f",
       {"LocalValPtr 0", "ArgValPtr_Deref 0", "Subst", "Pop", "PushThis", "Ret"}},
      {"global", "$g = 1;", "", {"Push [null]", "Push 1", "Subst", "Pop", "Push 0"}},
      {"this", "$g = this;", "", {"Push [null]", "PushThis", "Subst", "Pop", "Push 0"}},
      {"member on first use",
       "count = count + 1;",
       "",
       {"PushThis_SMemberValPtr 0", "PushThis_SMemberValPtr_Deref 0", "Push 1", "Add", "Subst",
        "Pop", "Push 0"}},
      {"members ignore case",
       "count = 1; Count = 2; z = COUNT;",
       "",
       {"PushThis_SMemberValPtr 0", "Push 1", "Subst", "Pop", "PushThis_SMemberValPtr 0", "Push 2",
        "Subst", "Pop", "PushThis_SMemberValPtr 1", "PushThis_SMemberValPtr_Deref 0", "Subst",
        "Pop", "Push 0"}},
      {"methods ignore case",
       "function Go() {} go(); GO();",
       "",
       {"PushThis", "SCall 0,0", "Pop", "PushThis", "SCall 0,0", "Pop", "Push 0"}},
      {"local shadows member",
       "function f() { var i; i = this.i; }",
       "f",
       {"LocalValPtr 0", "PushThis_SMemberValPtr_Deref 0", "Subst", "Pop", "PushThis", "Ret"}},
      {"This is no keyword",
       "This = 1;",
       "",
       {"PushThis_SMemberValPtr 0", "Push 1", "Subst", "Pop", "Push 0"}},
  };
  for (const Case& c : cases) {
    Compiled("Main", c.source);
    // An empty function name selects the main code listing instead of a function's.
    const Lines listing = *c.function ? FunctionListing("Main", c.function) : MainListing("Main");
    EXPECT_EQ(listing, c.listing) << c.what;
  }
}

// A global used in source is created as a TGlobalValue resource during compilation. Members are
// added to the class's name list as they are met.
TEST_F(NodeCompile, MembersAndGlobalsAreCreatedOnFirstUse) {
  // Precondition: the global must not exist yet, so its presence afterwards is due to the compile.
  EXPECT_EQ(tree.UserGlobals()->findChild("$score"), nullptr);
  Compiled("Main", "function f() { other = 1; } $score = 10; Count = count + 1;");
  TResource* score = tree.UserGlobals()->findChild("$score");
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->HostClassName(), "TGlobalValue");
  // Pass 2 (function bodies) comes before the main code.
  const TRapidStringList& members = Class("Main")->MemberNames;
  ASSERT_EQ(members.Count(), 2);
  EXPECT_EQ(members.NameAt(0), "other");
  EXPECT_EQ(members.NameAt(1), "Count");
  // The pushed pointer designates the global's own cell.
  RunMain("Main");
  EXPECT_EQ(Int("$score"), "10");
}

// ---- Compile errors ----

TEST_F(NodeCompile, CompileErrors) {
  // Shared setup for the error table: Base offers a native, a plain method and a constructor to
  // test super against. Foo has no constructor. $g is a global that is not a class.
  Compiled("Base", "native n; function m() {} constructor create(a) {}");
  Compiled("Foo", "");
  Global("$g");
  struct Case {
    const char* className;
    std::string source;
    std::string message;  // the whole message, class prefix included
  };
  const Case cases[] = {
      {"Main", "x.f() = 1;", SJ("Main:代入式の左辺がメソッド呼び出しです")},
      {"Main", "f()++;", SJ("Main:代入式の左辺がメソッド呼び出しです")},
      {"Main", "for (a.f() in $g) x;", SJ("Main:代入式の左辺がメソッド呼び出しです")},
      {"Main", "x = g(1);", SJ("Main:メソッドgは未定義です")},
      {"Main", "super.m();", SJ("Main:メソッドsuper.mは未定義です")},
      {"Derived", "extends Base; super.zz();", SJ("Derived:メソッドsuper.zzは未定義です")},
      {"Derived", "extends Base; super.n();",
       SJ("Derived:メソッドsuper.nはNativeのため、呼び出せません")},
      {"Derived", "extends Base; super.m;",
       SJ("Derived:super.m : super.の後ろにはメソッド呼び出ししか記述できません")},
      {"Main", "x = new Nothing();", SJ("Main:Nothingは定義されていません")},
      {"Main", "x = new $g();", SJ("Main:$g(TGlobalValue)はクラスではありません")},
      {"Main", "x = new usr.data();", SJ("Main:usr.data(TResourceList)はクラスではありません")},
      {"Main", "x = 1 is usr.data;", SJ("Main:isの後ろがクラスでありません")},
      {"Main", "x = 1 is Nothing;", SJ("Main:isの後ろがクラスでありません")},
      {"Main", "extends Nothing;", SJ("Main:Nothingは未定義です")},
      {"Main", "extends usr.data;", SJ("Main:usr.data(TResourceList)はクラスではありません")},
      {"Main", "this = 1;", SJ("Main:代入式の左辺がthisです")},
      {"Main", "x.this = 1;", SJ("Main:代入式の左辺がthisです")},
      {"Main", "this++;", SJ("Main:代入式の左辺がthisです")},
      {"Main", "for (this in $g) x;", SJ("Main:代入式の左辺がthisです")},
      {"Main", "super;",
       SJ("Main:super : "
          "superだけでは値になりません。super(…)かsuper.メソッド名(…)と記述してください")},
      {"Derived", "extends Base; x = super;",
       SJ("Derived:super : "
          "superだけでは値になりません。super(…)かsuper.メソッド名(…)と記述してください")},
      {"Main", "super(1);",
       SJ("Main:super(…) : 親クラスがないため、親のコンストラクタを呼び出せません")},
      {"Derived", "extends Foo; constructor create() { super(); }",
       SJ("Derived:super(…) : 親クラスFooにはコンストラクタがありません")},
      // Not a compile error of the node compilers but the number's conversion error.
      {"Main", "x = 2147483648;", SJ("'2147483648'は有効な整数値ではありません")},
      {"Main", "x = " + std::string(40, '9') + ".0;",
       "'" + std::string(40, '9') + SJ(".0'は有効な浮動小数点値ではありません")},
  };
  // Compile returns the error text, or an empty string on success. After any failure the class
  // must not be marked compiled.
  for (const Case& c : cases) {
    EXPECT_EQ(Compile(c.className, c.source), c.message) << c.source;
    EXPECT_FALSE(Class(c.className)->Compiled) << c.source;
  }
  // The arguments of new compile before the class name is resolved.
  EXPECT_EQ(Compile("Main", "x = new Nothing(g());"), SJ("Main:メソッドgは未定義です"));
}

// An error node compiled on its own produces no code (0) and reports through the fixture's
// message-box capture instead of throwing.
TEST_F(NodeCompile, ErrorNodeShowsItsMessage) {
  G_Err group;
  TContext ctx;
  ctx.Vm = &vm;
  EXPECT_EQ(group.Compile(ctx), 0);
  EXPECT_EQ(boxes, Lines{"Error!? Usrsub"});
}

// ---- Inheritance ----

TEST_F(NodeCompile, OverrideKeepsTheParentsIndex) {
  Compiled("Base", "function a() {} function m() { return 1; } function callM() { return m(); }");
  Compiled("Derived", "extends Base; function z() {} function m() { return 2; } x = m();");
  TRTTI* base = Class("Base");
  TRTTI* derived = Class("Derived");
  // Four slots: a, m and callM keep Base's indices 0 to 2, with m replaced in place by Derived's
  // version, and Derived's new z is appended at 3.
  ASSERT_EQ(derived->Methods.size(), 4u);
  EXPECT_EQ(derived->Methods[0], base->Methods[0]);     // a, inherited
  EXPECT_EQ(derived->Methods[1]->OwnerClass, derived);  // m, overridden in place
  EXPECT_EQ(derived->Methods[1]->GetName(), "m");
  EXPECT_EQ(derived->Methods[2], base->Methods[2]);  // callM, inherited
  EXPECT_EQ(derived->Methods[3]->GetName(), "z");    // the class's own, appended
  // m() in Derived's main code is a static call to slot 1, the same index Base's code uses.
  EXPECT_EQ(MainListing("Derived"),
            (Lines{"PushThis_SMemberValPtr 0", "PushThis", "SCall 0,1", "Subst", "Pop", "Push 0"}));
  // Code compiled against the parent's index reaches the override.
  const TScriptValue obj = NewObject(derived);
  EXPECT_EQ(Call(obj, "callM"), "2");
}

// Unlike a function override, a native declared again under the same name gets a new slot rather
// than replacing the parent's.
TEST_F(NodeCompile, NativeRedeclaredInASubclassIsAppended) {
  Compiled("Base", "native n;");
  Compiled("Derived", "extends Base; native n; n();");
  TRTTI* derived = Class("Derived");
  ASSERT_EQ(derived->Methods.size(), 2u);
  EXPECT_EQ(derived->Methods[0], Class("Base")->Methods[0]);
  EXPECT_EQ(derived->Methods[1]->GetName(), "n");
  EXPECT_NE(derived->Methods[1], derived->Methods[0]);
  // The call is bound to the first n: the inherited one. Main code: PushThis, NativeCall.
  const TCodeBlock& main = *derived->MainCode;
  EXPECT_EQ(WordAt(main, 4), static_cast<uint32_t>(Op_NativeCall));
  EXPECT_EQ(WordAt(main, 12), derived->Methods[0]->HostHandle());
}

// With the parent reset to uncompiled, compiling the child reports no error and shows no box. It
// only records the parent, leaving methods, main code and both compile flags untouched until the
// parent is compiled.
TEST_F(NodeCompile, ClassWithUncompiledParentWaits) {
  Class("Base")->ResetClass();
  EXPECT_EQ(Compile("Derived", "extends Base; function f() {} x = 1;"), "");
  TRTTI* derived = Class("Derived");
  EXPECT_FALSE(derived->Compiled);
  EXPECT_FALSE(derived->CompileFailed);
  EXPECT_EQ(derived->Parent, Class("Base"));
  EXPECT_TRUE(derived->Methods.empty());
  EXPECT_EQ(derived->MainCode, nullptr);
  EXPECT_TRUE(boxes.empty());
}

// super(...) inside a constructor pushes this and the arguments, then a SuperCall. r lands at
// member index 2 because p and q come first from Base.
TEST_F(NodeCompile, SuperCallsAndInheritedMembers) {
  Compiled("Base", "constructor create(a, b) { p = a; q = b; } function m() { return p; }");
  Compiled("Derived", "extends Base; constructor create(a, b) { super(a, b); r = super.m(); }");
  EXPECT_EQ(FunctionListing("Derived", "create"),
            (Lines{"PushThis", "ArgValPtr_Deref 0", "ArgValPtr_Deref 1", "SuperCall 2,create",
                   "Pop", "PushThis_SMemberValPtr 2", "PushThis", "SuperCall 0,m", "Subst", "Pop",
                   "PushThis", "Ret"}));
  // The super call targets the parent's own constructor, not the override.
  ASSERT_NE(Function("Derived", "create"), nullptr);
  const TCodeBlock& ctor = *Function("Derived", "create")->Code;
  // Offsets: PushThis 4 bytes, then two fused ArgValPtr_Deref of 12 bytes each, so SuperCall
  // starts at 4+12+12 = 28. Its argument count is at 32 and its target word at 36.
  EXPECT_EQ(WordAt(ctor, 36), Class("Base")->ConstructorOf()->HostHandle());
  // Relinking finds the parent's constructor by the name "constructor", whatever it is called.
  auto* info = dynamic_cast<const TCompiledInfo*>(&ctor);
  ASSERT_NE(info, nullptr);
  Lines dump;
  info->Dump(dump);
  EXPECT_NE(std::find(dump.begin(), dump.end(), "op=Op_SuperCall ,addr=28 ,info=constructor"),
            dump.end());
  // Derived's member list starts with the two inherited from Base, so its own r is third.
  const TRapidStringList& members = Class("Derived")->MemberNames;
  ASSERT_EQ(members.Count(), 3);
  EXPECT_EQ(members.NameAt(0), "p");
  EXPECT_EQ(members.NameAt(1), "q");
  EXPECT_EQ(members.NameAt(2), "r");
  // this.super(...) uses the this already pushed.
  Compiled("Leaf", "extends Base; constructor create() { this.super(1, 2); }");
  EXPECT_EQ(
      FunctionListing("Leaf", "create"),
      (Lines{"PushThis", "Push 1", "Push 2", "SuperCall 2,create", "Pop", "PushThis", "Ret"}));
}

// ---- Whole programs ----

TEST_F(NodeCompile, ProgramsRun) {
  Compiled("Main",
           "function fact(n) { if (n <= 1) return 1; return n * fact(n - 1); }\r\n"
           "function called() { $called = 1; return 1; }\r\n"
           "function twice(a) { return a; } function twice(b, c) { return c; }\r\n"
           "$arith = (1 + 2) * 3 - 4 / 2 + 7 % 4;\r\n"
           "$float = 1.5 * 2;\r\n"
           "$sum = 0; for (i = 1; i <= 10; i++) $sum += i;\r\n"
           "n = 0; while (1) { n++; if (n == 5) break; } $count = n;\r\n"
           "$fact = fact(10);\r\n"
           "$text = \"ab\" + \"c\" + 1;\r\n"
           "$or = 0 || 5; $and = 0 && called();\r\n"
           "$neg = -(3 - 5); $not = !0;\r\n"
           "if ($sum > 50) $branch = 1; else $branch = 2;\r\n"
           "$twice = twice(1, 2);\r\n");
  RunMain("Main");
  struct Expect {
    const char* global;
    const char* text;
  };
  const Expect expected[] = {{"$arith", "10"}, {"$float", "3"},      {"$sum", "55"},
                             {"$count", "5"},  {"$fact", "3628800"}, {"$text", "abc1"},
                             {"$or", "5"},     {"$and", "0"},        {"$called", "null"},
                             {"$neg", "2"},    {"$not", "1"},        {"$branch", "1"},
                             {"$twice", "2"}};
  // Values are compared as text, which covers the numbers, the string and the null alike.
  for (const Expect& e : expected) EXPECT_EQ(Int(e.global), e.text) << e.global;
  EXPECT_TRUE(boxes.empty());
  // A function declared twice is the later declaration, with that declaration's parameters.
  EXPECT_EQ(Function("Main", "twice")->ArgNames.Names(), (Lines{"b", "c"}));
}

// all builds 1, 12, 123, 1234 over the four elements. part adds 1 and 2, then breaks when x
// reaches 3, so part is 3 and x still holds 3 after the loop.
TEST_F(NodeCompile, ForInOverAnArray) {
  SetGlobal(tree, "$arr", NewArray({IntValue(1), IntValue(2), IntValue(3), IntValue(4)}));
  Compiled("Main",
           "all = 0; for (x in $arr) all = all * 10 + x; $all = all;\r\n"
           "part = 0; for (x in $arr) { if (x == 3) break; part = part + x; } $part = part;\r\n"
           "$after = x;");
  RunMain("Main");
  EXPECT_EQ(Int("$all"), "1234");
  EXPECT_EQ(Int("$part"), "3");
  EXPECT_EQ(Int("$after"), "3");  // the loop variable keeps the element the break left at
  EXPECT_TRUE(boxes.empty());
}

// Derived(5) passes 5*2 = 10 to Base's constructor and sets own to 5. who() joins its text with
// the parent's by super.who(). is answers 1 for the parent class and 0 for the unrelated Foo.
TEST_F(NodeCompile, ObjectsWithConstructorsAndInheritance) {
  Compiled("Foo", "constructor create(a, b) { x = a; y = b; } function total() { return x + y; }");
  Compiled("Base", "constructor create(a) { base = a; } function who() { return \"base\"; }");
  Compiled("Derived",
           "extends Base; constructor create(a) { super(a * 2); own = a; }\r\n"
           "function who() { return \"derived+\" + super.who(); }");
  Compiled("Main",
           "p = new Foo(3, 4); $total = p.total(); $px = p.x;\r\n"
           "d = new Derived(5); $base = d.base; $own = d.own; $who = d.who();\r\n"
           "$isBase = d is Base; $isFoo = d is Foo;");
  RunMain("Main");
  struct Expect {
    const char* global;
    const char* text;
  };
  const Expect expected[] = {
      {"$total", "7"},          {"$px", "3"},     {"$base", "10"}, {"$own", "5"},
      {"$who", "derived+base"}, {"$isBase", "1"}, {"$isFoo", "0"}};
  for (const Expect& e : expected) EXPECT_EQ(Int(e.global), e.text) << e.global;
  EXPECT_TRUE(boxes.empty());
}

// The direct parser leaves out the expression levels that hold only their operand; the code,
// and the compile errors, are those of the rule matcher's whole tree.
TEST_F(NodeCompile, DirectAndRuleMatcherTreesGiveTheSameCode) {
  Compiled("Foo", "");
  Global("$g");
  const std::string sources[] = {
      "x = 1; y = -x; z = !x; a = (x + y) * z / 2 % 3 - 1;",
      "x = a < b || c > d && e <= f || g >= h && i == j || k != l;",
      "x = a is Foo; y = new Foo(1, \"s\", null, 2.5); z = (a);",
      "x++; y--; a.b++; a.b += 1; a.b -= c.d(1).e;",
      "function f(p, q) { var l; l = p; return l.m(q, -q, !q) + f(1, 2); }",
      "function g() { return; } function h(a) { if (a) return a; else return -a; }",
      "for (i = 0; i < 10; i++) { $g += i; if (i > 5) break; } while (x) x = x - 1;",
      "for (e in $g) { y = e * 2; }",
      "x = f(1) = 2;",  // an error: a call as an assignment target
      "x = g(1);",      // an error: an undefined method
      "this++;",
  };
  for (const std::string& source : sources) {
    std::vector<std::string> outcome[2];
    const TParseMode modes[2] = {TParseMode::Memoised, TParseMode::Direct};
    for (int m = 0; m < 2; ++m) {
      // yup's parse mode decides which tree the same compile call is built from.
      yup->SetParseMode(modes[m]);
      outcome[m].push_back(Compile("Main", source));
      for (const std::string& line : MainListing("Main")) outcome[m].push_back(line);
      for (TFunction* f : Class("Main")->Methods)
        if (TNormalFunction* code = AsBytecode(f))
          for (const std::string& line : Listing(code->Code.get())) outcome[m].push_back(line);
    }
    EXPECT_EQ(outcome[0], outcome[1]) << source;
    EXPECT_GT(outcome[0].size(), 1u) << source;
  }
}

}  // namespace
}  // namespace kelvo
