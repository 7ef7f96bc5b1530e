#pragma once
// The typing rules of the arithmetic, logic and comparison instructions, kept in one place.
//
// The Val* functions are the instructions' whole rules, for every kind of operand. The binary
// operations combine the right operand B into the left operand A's cell. B is consumed: an
// object in B is released (or its unit moves into A), and B's cell is left null, so the
// interpreter pops it without releasing.
//
// The inline pieces below are what those rules do with numbers. The Val* functions are built
// from them, and the interpreter's fast paths call them directly on the operands they
// handle, so a fast path computes exactly what the instruction would.
#include <cstdint>

#include "values/ScriptError.h"
#include "values/ScriptValue.h"

namespace kelvo {

class TVirtualMachine;
class TRTTI;

void ValAdd(TVirtualMachine& vm, TScriptValue& a, TScriptValue& b);
void ValSub(TVirtualMachine& vm, TScriptValue& a, TScriptValue& b);
void ValMul(TVirtualMachine& vm, TScriptValue& a, TScriptValue& b);
// Zero divisors and integer division overflow raise EArithmeticError; A and B are unchanged.
void ValDiv(TVirtualMachine& vm, TScriptValue& a, TScriptValue& b);
void ValMod(TVirtualMachine& vm, TScriptValue& a, TScriptValue& b);

// Negates an int (wrapping) or a float in place; other values stay.
void ValNeg(TScriptValue& v);
// Int 0 when the value is true, else int 1; the old value is released.
void ValNot(TScriptValue& v);

// The difference d that the comparison instructions test against 0. Pure: no counting.
float ValCompare(const TVirtualMachine& vm, const TScriptValue& a, const TScriptValue& b);
// 1 when v is an object whose class is cls or a descendant of it, else 0.
int32_t ValIsA(const TScriptValue& v, const TRTTI* cls);

// ---- The rules for numbers ----

inline bool IsNumber(const TScriptValue& v) { return v.Tag == vkInt || v.Tag == vkFloat; }

// A number as the mixed and float operations take it: they compute in extended precision and
// round the result to a float once.
inline long double Widened(const TScriptValue& v) {
  return v.Tag == vkInt ? static_cast<long double>(v.Int) : static_cast<long double>(v.Float);
}

enum class TArithOp : uint8_t { kAdd, kSub, kMul };

// Two integers: the result wraps around in 32 bits.
template <TArithOp kOp>
constexpr int32_t IntArith(int32_t a, int32_t b) {
  const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
  return static_cast<int32_t>(kOp == TArithOp::kAdd   ? x + y
                              : kOp == TArithOp::kSub ? x - y
                                                      : x * y);
}

// Whether the number is a single exactly: a float, or an integer of at most 24 bits.
inline bool SingleExactly(const TScriptValue& v) {
  return v.Tag == vkFloat || (v.Int >= -(1 << 24) && v.Int <= (1 << 24));
}

template <TArithOp kOp, class T>
constexpr T Apply(T x, T y) {
  return kOp == TArithOp::kAdd ? x + y : kOp == TArithOp::kSub ? x - y : x * y;
}

// Two numbers, at least one a float: a float, the exact result rounded once. For two singles
// a double holds the sum, difference or product closely enough (53 bits against the 2 x 24 + 1
// that rounding twice needs to be harmless) that rounding it to a float gives the same float;
// wider integers take the extended precision.
template <TArithOp kOp>
inline TScriptValue FloatArith(const TScriptValue& a, const TScriptValue& b) {
  if (a.Tag == vkFloat && b.Tag == vkFloat) [[likely]]
    return FloatValue(static_cast<float>(Apply<kOp>(double{a.Float}, double{b.Float})));
  if (SingleExactly(a) && SingleExactly(b)) {
    const double x = a.Tag == vkInt ? a.Int : a.Float, y = b.Tag == vkInt ? b.Int : b.Float;
    return FloatValue(static_cast<float>(Apply<kOp>(x, y)));
  }
  return FloatValue(static_cast<float>(Apply<kOp>(Widened(a), Widened(b))));
}

// Two numbers of either kind.
template <TArithOp kOp>
inline TScriptValue NumberArith(const TScriptValue& a, const TScriptValue& b) {
  return a.Tag == vkInt && b.Tag == vkInt ? IntValue(IntArith<kOp>(a.Int, b.Int))
                                          : FloatArith<kOp>(a, b);
}

// a op b into r when both are numbers, as NumberArith; false, and r untouched, otherwise. The
// two common pairs, two integers and two floats, are each settled by their first test.
template <TArithOp kOp>
[[gnu::always_inline]] inline bool TryNumberArith(const TScriptValue& a, const TScriptValue& b,
                                                  TScriptValue& r) {
  if (a.Tag == vkInt && b.Tag == vkInt) {
    r = IntValue(IntArith<kOp>(a.Int, b.Int));
  } else if ((a.Tag == vkFloat && b.Tag == vkFloat) || (IsNumber(a) && IsNumber(b))) {
    r = FloatArith<kOp>(a, b);
  } else {
    return false;
  }
  return true;
}

// Whether x / y and x % y of two integers have an integer result: the divisor is not 0 and
// the quotient does not overflow (INT32_MIN / -1). Otherwise they raise an error.
constexpr bool IntDivides(int32_t x, int32_t y) { return y != 0 && !(x == INT32_MIN && y == -1); }

// x / y of two integers that IntDivides: an integer when the division is exact, else the
// float quotient.
inline TScriptValue IntQuotient(int32_t x, int32_t y) {
  return x % y == 0 ? IntValue(x / y)
                    : FloatValue(static_cast<float>(static_cast<long double>(x) / y));
}

// Two integers compared: the wrapped 32-bit difference, whose sign the comparisons test.
constexpr int32_t IntDifference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The compound assignments t += B (kSubtract false) and t -= B (true), into the target t of
// the instruction's pointer. B's unit is taken: it moves into t or is released.
// - t an int or a float, B a number: t op B (an int only when both are ints).
// - t an int or a float, B anything else; t an object: t unchanged, B released.
// - t null, a pointer or a host reference: t takes B itself, for -= too (not negated). B a
//   pointer there is malformed code.
template <bool kSubtract>
void CombineInto(TScriptValue& t, const TScriptValue& b) {
  constexpr TArithOp kOp = kSubtract ? TArithOp::kSub : TArithOp::kAdd;
  switch (t.Tag) {
    case vkInt:
      if (b.Tag == vkInt)
        t.Int = IntArith<kOp>(t.Int, b.Int);
      else if (b.Tag == vkFloat)
        t = FloatArith<kOp>(t, b);
      else
        Release(b);
      return;
    case vkFloat:
      if (IsNumber(b))
        t.Float = FloatArith<kOp>(t, b).Float;
      else
        Release(b);
      return;
    case vkObject:
      Release(b);
      return;
    default:
      if (b.Tag == vkRef) ThrowMalformedCode();
      t = b;
      return;
  }
}

}  // namespace kelvo
