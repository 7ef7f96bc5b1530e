/*
 * Applies the operand rules of the arithmetic, negation, not, comparison and class-test
 * instructions to value cells. Every binary operation combines B into A and leaves B null. Numbers
 * go through the shared number rules. An object on either side turns + into string concatenation
 * and makes the other operations drop B. A null, pointer or host A simply takes B's value.
 */
#include "vm/Arithmetic.h"

#include <cmath>

#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/Rtti.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

// null, ref and host: the left operands that take B's value.
inline bool TakesB(const TScriptValue& v) {
  return v.Tag == vkNull || v.Tag == vkRef || v.Tag == vkHost;
}

// B's unit moves into A (A holds nothing counted).
inline void MoveBIntoA(TScriptValue& a, TScriptValue& b) {
  a = b;
  ClearCell(b);
}

// Releases an object in B and leaves B null.
inline void DropB(TScriptValue& b) {
  // B is nulled before the release, so it is already empty if Release throws on an empty
  // reference.
  TScriptValue old = b;
  ClearCell(b);
  Release(old);
}

void Concatenate(TVirtualMachine& vm, TScriptValue& a, TScriptValue& b) {
  // The joined string is built while B still holds its object; only then is B's unit released.
  SetObject(a, NewJoinedStringReplacing(vm, a, b));
  DropB(b);
}

[[noreturn]] void ThrowZeroDivide(bool floating) {
  throw EArithmeticError(floating ? "Floating point division by zero" : "Division by zero");
}
[[noreturn]] void ThrowOverflow() { throw EArithmeticError("Integer overflow"); }
// The error of an integer division that IntDivides refuses.
[[noreturn]] void ThrowIntDivisionError(int32_t divisor) {
  if (divisor == 0) ThrowZeroDivide(false);
  ThrowOverflow();
}

template <TArithOp kOp>
void AddSubMul(TVirtualMachine& vm, TScriptValue& a, TScriptValue& b) {
  if (IsNumber(a)) {
    if (IsNumber(b)) {
      a = NumberArith<kOp>(a, b);
      ClearCell(b);
    } else if (b.Tag == vkObject) {
      // For example, 3 + an object concatenates, while 3 * an object leaves 3 and releases the
      // object.
      if (kOp == TArithOp::kAdd)
        Concatenate(vm, a, b);
      else
        DropB(b);
    } else {
      ClearCell(b);  // num and null / ref / host: A unchanged
    }
  } else if (a.Tag == vkObject) {
    if (kOp == TArithOp::kAdd)
      Concatenate(vm, a, b);
    else
      DropB(b);
  } else {
    // For null - 7, A takes 7 and is negated to -7; with + or *, A takes B unchanged.
    MoveBIntoA(a, b);
    if (kOp == TArithOp::kSub) ValNeg(a);
  }
}

}  // namespace

void ValAdd(TVirtualMachine& vm, TScriptValue& a, TScriptValue& b) {
  AddSubMul<TArithOp::kAdd>(vm, a, b);
}
void ValSub(TVirtualMachine& vm, TScriptValue& a, TScriptValue& b) {
  AddSubMul<TArithOp::kSub>(vm, a, b);
}
void ValMul(TVirtualMachine& vm, TScriptValue& a, TScriptValue& b) {
  AddSubMul<TArithOp::kMul>(vm, a, b);
}

void ValDiv(TVirtualMachine&, TScriptValue& a, TScriptValue& b) {
  if (TakesB(a)) return MoveBIntoA(a, b);
  if (a.Tag == vkObject || !IsNumber(b)) return DropB(b);
  if (a.Tag == vkInt && b.Tag == vkInt) {
    if (!IntDivides(a.Int, b.Int)) ThrowIntDivisionError(b.Int);
    // 7 / 2 gives the float 3.5, while 6 / 3 stays the int 2.
    a = IntQuotient(a.Int, b.Int);
  } else {
    const long double y = Widened(b);
    // The zero test comes before A is written, so an error leaves both operands as they were.
    if (y == 0) ThrowZeroDivide(true);
    a = FloatValue(static_cast<float>(Widened(a) / y));
  }
  ClearCell(b);
}

void ValMod(TVirtualMachine&, TScriptValue& a, TScriptValue& b) {
  if (TakesB(a)) return MoveBIntoA(a, b);
  if (a.Tag == vkObject || !IsNumber(b)) return DropB(b);
  if (a.Tag == vkInt && b.Tag == vkInt) {
    if (!IntDivides(a.Int, b.Int)) ThrowIntDivisionError(b.Int);
    a.Int %= b.Int;
  } else {
    const int64_t x = TruncTo64(Widened(a)), y = TruncTo64(Widened(b));
    if (y == 0) ThrowZeroDivide(false);
    // INT64_MIN % -1 is undefined in C++, so it is refused as an overflow.
    if (x == INT64_MIN && y == -1) ThrowOverflow();
    // Going through unsigned keeps the low 32 bits of the remainder without converting an
    // out-of-range signed value.
    a = IntValue(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x % y))));
  }
  ClearCell(b);
}

void ValNeg(TScriptValue& v) {
  if (v.Tag == vkInt)
    v.Int = static_cast<int32_t>(0u - static_cast<uint32_t>(v.Int));
  else if (v.Tag == vkFloat)
    v.Float = -v.Float;
}

void ValNot(TScriptValue& v) { SetInt(v, ValIsTrue(v) ? 0 : 1); }

float ValCompare(const TVirtualMachine& vm, const TScriptValue& a, const TScriptValue& b) {
  switch (a.Tag) {
    case vkNull:
      return b.Tag == vkNull ? 0.0f : 1.0f;
    case vkInt:
    case vkFloat:
      if (!IsNumber(b)) return 1.0f;
      if (a.Tag == vkInt && b.Tag == vkInt) return static_cast<float>(IntDifference(a.Int, b.Int));
      return static_cast<float>(Widened(a) - Widened(b));
    case vkObject:
      if (IsStringObject(vm, a.Object)) return ValToText(vm, a) == ValToText(vm, b) ? 0.0f : 1.0f;
      return b.Tag == vkObject && b.Object == a.Object ? 0.0f : 1.0f;
    default:
      return 1.0f;
  }
}

int32_t ValIsA(const TScriptValue& v, const TRTTI* cls) {
  return v.Tag == vkObject && v.Object && v.Object->Class->IsSubclassOf(cls) ? 1 : 0;
}

}  // namespace kelvo
