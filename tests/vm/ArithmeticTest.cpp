/*
 * Checks the machine's arithmetic on script values. The table tests cover the binary operators
 * over every pair of operand kinds, the error messages for zero divisors and overflow, the
 * reference counts left on object operands, the difference ValCompare returns, the negation, not
 * and is-a tests, and, apart from the fixture, the single rounding of FloatArith. Operands are
 * built from short notation strings by Make and results are turned back into notation by Describe,
 * so each table row reads as operator, A, B and the expected value. The binary operators write
 * their result into A and leave B null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/ShiftJis.h"
#include "vm/Arithmetic.h"
#include "vm/VmFixture.h"

namespace kelvo {
namespace {

using testing::ErrorOf;
using testing::VmFixture;

// Operand notation: "n" null, "i5" int, "f2.5" float, "s:text" string, "o" an Enemy object,
// "h" a host reference. Results: "i:5", "f:3.5", "s:text", "n", "o:A" / "o:B" (the object
// that was A or B).
class ArithmeticTest : public VmFixture {
 protected:
  // Each call builds a fresh value, so two "o" operands are two different Enemy objects. An "i"
  // operand goes through stoll before the cast, so "i-2147483648" parses. An "s" operand drops the
  // two characters "s:". A first letter not listed adds a test failure and gives null.
  TScriptValue Make(const std::string& notation) {
    switch (notation[0]) {
      case 'n':
        return NullValue();
      case 'i':
        return IntValue(static_cast<int32_t>(std::stoll(notation.substr(1))));
      case 'f':
        return FloatValue(std::stof(notation.substr(1)));
      case 's':
        return Str(notation.substr(2));
      case 'o':
        return NewObject(enemy);
      case 'h':
        return enemy->SelfCell;
    }
    ADD_FAILURE() << notation;
    return NullValue();
  }
  // A and B are the operands as they were before the operation. Comparing the result's object with
  // theirs tells whether A kept its own object ("o:A") or took B's ("o:B"). A string object is
  // shown by its text rather than by identity.
  std::string Describe(const TScriptValue& v, const TScriptValue& a, const TScriptValue& b) {
    switch (v.Tag) {
      case vkNull:
        return "n";
      case vkInt:
        return "i:" + Text(v);
      case vkFloat:
        return "f:" + Text(v);
      case vkObject:
        if (IsStringObject(vm, v.Object)) return "s:" + Text(v);
        return v.Object == a.Object ? "o:A" : v.Object == b.Object ? "o:B" : "o:?";
      case vkHost:
        return "h";
    }
    return "?";
  }
  // Set by VmFixture's MakeClass when the fixture is constructed, after the base class exists;
  // every "o" operand and the "h" reference come from it.
  TRTTI* enemy = MakeClass("Enemy");
};

using BinaryOp = void (*)(TVirtualMachine&, TScriptValue&, TScriptValue&);

// Used only by the FloatArith test, whose operands are always ints or floats, to name a failing
// pair.
std::string Describe(const TScriptValue& v) {
  return v.Tag == vkInt ? "i" + std::to_string(v.Int) : "f" + std::to_string(v.Float);
}

TEST_F(ArithmeticTest, TypingTable) {
  struct Case {
    const char* op;
    const char* a;
    const char* b;
    const char* result;
  };
  const Case cases[] = {
      {"+", "i2", "i3", "i:5"},
      {"+", "i2147483647", "i1", "i:-2147483648"},
      {"+", "i1", "f0.5", "f:1.5"},
      {"+", "f0.1", "f0.2", "f:0.300000011920929"},
      {"+", "s:a", "i1", "s:a1"},
      {"+", "i1", "s:a", "s:1a"},
      {"+", "f1.5", "s:a", "s:1.5a"},
      {"+", "s:a", "n", "s:anull"},
      {"+", "s:a", "s:b", "s:ab"},
      {"+", "i5", "n", "i:5"},
      {"+", "i5", "h", "i:5"},
      {"+", "n", "i5", "i:5"},
      {"+", "n", "o", "o:B"},
      {"+", "h", "f2.5", "f:2.5"},
      {"-", "i5", "i7", "i:-2"},
      {"-", "i-2147483648", "i1", "i:2147483647"},
      {"-", "i7", "f0.5", "f:6.5"},
      {"-", "n", "i5", "i:-5"},
      {"-", "n", "f2.5", "f:-2.5"},
      {"-", "n", "s:x", "s:x"},
      {"-", "o", "i1", "o:A"},
      {"-", "i5", "o", "i:5"},
      {"-", "s:a", "i1", "s:a"},
      {"*", "i65536", "i65536", "i:0"},
      {"*", "i-3", "i4", "i:-12"},
      {"*", "f1.5", "i2", "f:3"},
      {"*", "n", "i5", "i:5"},
      {"*", "i5", "n", "i:5"},
      {"*", "o", "o", "o:A"},
      {"/", "i6", "i3", "i:2"},
      {"/", "i-6", "i3", "i:-2"},
      {"/", "i7", "i2", "f:3.5"},
      {"/", "i1", "i3", "f:0.333333343267441"},
      {"/", "f7", "i2", "f:3.5"},
      {"/", "i5", "n", "i:5"},
      {"/", "i4", "s:x", "i:4"},
      {"/", "n", "i5", "i:5"},
      {"/", "n", "i0", "i:0"},
      {"/", "o", "i2", "o:A"},
      {"%", "i-7", "i2", "i:-1"},
      {"%", "i7", "i-3", "i:1"},
      {"%", "f7.5", "i2", "i:1"},
      {"%", "f-7.9", "f2.5", "i:-1"},
      {"%", "i7", "f2.9", "i:1"},
      {"%", "n", "i3", "i:3"},
      {"%", "i5", "n", "i:5"},
      {"%", "o", "i3", "o:A"},
  };
  // The copies are taken before the call because the operation overwrites A and empties B, and
  // Describe needs the original objects to tell A from B.
  for (const auto& c : cases) {
    TScriptValue a = Make(c.a), b = Make(c.b);
    const TScriptValue origA = a, origB = b;
    // Any operator character other than the first four selects ValMod.
    BinaryOp op = *c.op == '+'   ? ValAdd
                  : *c.op == '-' ? ValSub
                  : *c.op == '*' ? ValMul
                  : *c.op == '/' ? ValDiv
                                 : ValMod;
    op(vm, a, b);
    EXPECT_EQ(Describe(a, origA, origB), c.result) << c.a << " " << c.op << " " << c.b;
    // Whatever the result, B is left null after every operation.
    EXPECT_EQ(b.Tag, vkNull) << "B is consumed: " << c.a << " " << c.op << " " << c.b;
  }
}

TEST_F(ArithmeticTest, ZeroDivisorsAndOverflowAreErrors) {
  struct Case {
    BinaryOp op;
    const char* a;
    const char* b;
    const char* message;
  };
  const Case cases[] = {
      {ValDiv, "i1", "i0", "Division by zero"},
      {ValDiv, "f1", "i0", "Floating point division by zero"},
      {ValDiv, "i1", "f0", "Floating point division by zero"},
      {ValMod, "i1", "i0", "Division by zero"},
      {ValMod, "i5", "f0.5", "Division by zero"},  // the divisor truncates to 0
      {ValMod, "f5", "f-0.9", "Division by zero"},
      {ValDiv, "i-2147483648", "i-1", "Integer overflow"},
      {ValMod, "i-2147483648", "i-1", "Integer overflow"},
  };
  for (const auto& c : cases) {
    TScriptValue a = Make(c.a), b = Make(c.b);
    const TScriptValue origA = a;
    // When the operation raises, A must keep both its tag and its raw bits: no partial result is
    // written.
    EXPECT_EQ(ErrorOf([&] { c.op(vm, a, b); }), c.message) << c.a << " " << c.b;
    EXPECT_EQ(a.Tag, origA.Tag);
    EXPECT_EQ(a.Raw, origA.Raw);
  }
}

// Every object that leaves the two operand cells gives up its unit; an object that moves
// into A keeps it; a new string result has count 1.
TEST_F(ArithmeticTest, OperandCountsAfterTheOperation) {
  // A count of -99 marks rows whose A is not an object, where aObj is null and no count is checked
  // for A.
  struct Case {
    BinaryOp op;
    const char* a;
    int aCountAfter;
    int bCountAfter;
  };
  // For example, ValMul with a null A moves B's object into A, so that object keeps its single
  // unit and its count stays 1.
  const Case cases[] = {
      {ValAdd, "i1", -99, 0},  // concatenation: B released
      {ValAdd, "o", 0, 0},     // A's object replaced by the string, B released
      {ValSub, "o", 1, 0},     // A unchanged, B dropped
      {ValSub, "i1", -99, 0}, {ValMul, "n", -99, 1},  // B moves into A
      {ValDiv, "i4", -99, 0}, {ValMod, "o", 1, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    TScriptValue a = Make(c.a);
    TScriptValue b = NewObject(enemy);
    TInstance* aObj = GetObject(a);
    TInstance* bObj = b.Object;
    c.op(vm, a, b);
    if (aObj) {
      EXPECT_EQ(aObj->RefCount, c.aCountAfter) << i;
    }
    EXPECT_EQ(bObj->RefCount, c.bCountAfter) << i;
    // A string made by concatenation is new, so the result cell holds its only unit.
    if (a.Tag == vkObject && IsStringObject(vm, a.Object)) {
      EXPECT_EQ(a.Object->RefCount, 1) << i;
    }
  }
}

TEST_F(ArithmeticTest, ComparisonDifference) {
  struct Case {
    const char* a;
    const char* b;
    float d;
  };
  const Case cases[] = {
      {"n", "n", 0.0f},
      {"n", "i0", 1.0f},  // null > 0, null != 0
      {"i0", "n", 1.0f},
      {"i3", "i5", -2.0f},
      {"i2147483647", "i-1", -2147483648.0f},  // the difference wraps
      {"i1", "f1.5", -0.5f},
      {"f2.5", "i2", 0.5f},
      {"i1", "o", 1.0f},
      {"f1", "h", 1.0f},
      {"s:1", "i1", 0.0f},  // compared as text
      {"i1", "s:1", 1.0f},
      {"s:a", "s:b", 1.0f},  // a < b and b < a are both false, a > b is true
      {"s:b", "s:a", 1.0f},
      {"s:a", "s:a", 0.0f},
      {"s:null", "n", 0.0f},
      {"o", "o", 1.0f},  // two different objects
      {"o", "i1", 1.0f},
      {"h", "h", 1.0f},
  };
  for (const auto& c : cases) {
    TScriptValue a = Make(c.a), b = Make(c.b);
    // The difference is compared exactly as a float, so a wrapped integer difference such as
    // 2147483647 - (-1) must come out as -2147483648.
    EXPECT_EQ(ValCompare(vm, a, b), c.d) << c.a << " ? " << c.b;
  }
  TScriptValue o = NewObject(enemy);
  // The same object against itself gives 0, while two different objects give 1 in the table above.
  EXPECT_EQ(ValCompare(vm, o, o), 0.0f);
}

// A float result is the exact result rounded once to a single, whatever path computes it:
// compared bit for bit with the extended-precision computation over operands of every scale
// (tiny and huge floats, NaN and infinities, integers inside and outside 24 bits).
TEST(FloatArithTest, ResultsAreRoundedOnce) {
  // Fixed edge operands come first: signed zeros, a subnormal, the smallest normal, the largest
  // float, infinities, NaN, and integers on both sides of the 24-bit mantissa limit.
  std::vector<TScriptValue> operands;
  for (float f : {0.0f, -0.0f, 1.0f, -1.5f, 0.1f, 3.0e-45f, 1.17549435e-38f, 16777217.0f,
                  3.4028235e38f, -2.5e-20f, 7.0e15f, std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    operands.push_back(FloatValue(f));
  for (int32_t i :
       {0, 1, -7, 16777215, 16777216, -16777216, 16777217, 33554433, 2147483647, -2147483647 - 1})
    operands.push_back(IntValue(i));
  uint32_t seed = 7;
  // A fixed-seed sequence makes the same 4000 bit patterns on every run. Every fourth one becomes
  // an integer, shifted right by 0 to 30 bits so that magnitudes of every size occur.
  for (int k = 0; k < 4000; ++k) {
    seed = seed * 1664525 + 1013904223;
    const uint32_t bits = seed;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    operands.push_back(k % 4 == 3 ? IntValue(static_cast<int32_t>(bits) >> (bits % 31))
                                  : FloatValue(f));
  }
  // Any NaN matches any NaN, whatever its payload bits. Other values must match bit for bit, so -0
  // and +0 count as different.
  auto same = [](float x, float y) {
    return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
  };
  auto widened = [](const TScriptValue& v) {
    return v.Tag == vkInt ? static_cast<long double>(v.Int) : static_cast<long double>(v.Float);
  };
  int checked = 0;
  for (size_t i = 0; i < operands.size(); ++i) {
    const TScriptValue& a = operands[i];
    // Each operand is paired with a scattered partner through the index mapping. Pairs of two
    // integers are skipped because they do not take the float path.
    const TScriptValue& b = operands[(i * 7919 + 13) % operands.size()];
    if (a.Tag == vkInt && b.Tag == vkInt) continue;
    const long double x = widened(a), y = widened(b);
    // The reference result is computed in long double and rounded to float only once, by the cast.
    ASSERT_TRUE(same(FloatArith<TArithOp::kAdd>(a, b).Float, static_cast<float>(x + y)))
        << Describe(a) << " + " << Describe(b);
    ASSERT_TRUE(same(FloatArith<TArithOp::kSub>(a, b).Float, static_cast<float>(x - y)))
        << Describe(a) << " - " << Describe(b);
    ASSERT_TRUE(same(FloatArith<TArithOp::kMul>(a, b).Float, static_cast<float>(x * y)))
        << Describe(a) << " * " << Describe(b);
    ++checked;
  }
  // The test also fails when too few pairs were actually compared.
  EXPECT_GT(checked, 3000);
}

TEST_F(ArithmeticTest, UnaryOperationsAndIs) {
  struct Case {
    const char* v;
    const char* neg;
    const char* notResult;
  };
  const Case cases[] = {
      {"i5", "i:-5", "i:0"}, {"i-2147483648", "i:-2147483648", "i:0"},
      {"i0", "i:0", "i:1"},  {"f2.5", "f:-2.5", "i:0"},
      {"f0", "f:0", "i:1"},  {"n", "n", "i:1"},
      {"s:", "s:", "i:0"},  // the empty string is an object, so true
      {"h", "h", "i:0"},
  };
  for (const auto& c : cases) {
    // Two separate values are made because ValNeg and ValNot both work in place.
    TScriptValue v = Make(c.v), w = Make(c.v);
    ValNeg(v);
    // There is no second operand here, so the value is passed as both A and B.
    EXPECT_EQ(Describe(v, v, v), c.neg) << c.v;
    ValNot(w);
    EXPECT_EQ(Describe(w, w, w), c.notResult) << c.v;
  }
  // Not releases the object it replaces.
  TScriptValue o = NewObject(enemy);
  TInstance* inst = o.Object;
  ValNot(o);
  EXPECT_EQ(inst->RefCount, 0);

  TRTTI* boss = MakeClass("Boss", {}, enemy);
  TScriptValue b = NewObject(boss), e = NewObject(enemy);
  EXPECT_EQ(ValIsA(b, enemy), 1);
  EXPECT_EQ(ValIsA(b, boss), 1);
  EXPECT_EQ(ValIsA(e, boss), 0);
  EXPECT_EQ(ValIsA(e, stringClass), 0);
  EXPECT_EQ(ValIsA(IntValue(1), enemy), 0);
  // A host reference to the class's own cell is not an instance, so it is an Enemy in no sense
  // ValIsA accepts.
  EXPECT_EQ(ValIsA(enemy->SelfCell, enemy), 0);
}

}  // namespace
}  // namespace kelvo
