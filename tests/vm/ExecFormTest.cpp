// The execution form against the instructions it stands for. Compiled programs run to their
// end in budget slices of several sizes. A slice of 1 never lets a fused form run (each
// stands for two instructions or more), so it is the reference: every other slicing must
// reach the same results, counts, errors and positions, must stop after exactly its slice,
// and must stop where the reference stood after the same number of instructions. The
// programs together use every form the translator has.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "code/Instructions.h"
#include "support/SystemFixture.h"
#include "values/ScriptError.h"
#include "vm/CellNative.h"
#include "vm/ElementList.h"
#include "vm/ExecForm.h"
#include "vm/Process.h"

namespace kelvo::testing {
namespace {

// Where a process stands: its frame depth and the offset of its IP in the frame's code.
struct TPlace {
  int depth = 0;
  const TCodeBlock* code = nullptr;
  int64_t offset = -1;
  bool operator==(const TPlace&) const = default;
};

TPlace PlaceOf(const TProcess* p) {
  TPlace place;
  for (const TFrame* f = p->Frame; f; f = f->Link) ++place.depth;
  if (p->Frame) {
    place.code = p->Frame->Code;
    place.offset = p->IP - p->Frame->Code->Code.data();
  }
  return place;
}

bool IsInstructionStart(const TCodeBlock& block, int64_t offset) {
  for (size_t at = 0; at < block.Code.size();) {
    if (static_cast<int64_t>(at) == offset) return true;
    const uint32_t length = InstructionLength(block.Code.data(), block.Code.size(), at);
    if (length == 0) return false;
    at += length;
  }
  return false;
}

struct TOutcome {
  std::vector<std::string> members;
  std::string result;
  int64_t used = 0;
  int errorCode = 0;
  std::vector<std::string> boxes;
  int32_t selfCount = 0;
  int32_t otherCount = 0;
  TPlace end;
  bool operator==(const TOutcome&) const = default;
};

void PrintTo(const TOutcome& o, std::ostream* os) {
  *os << "result " << o.result << ", used " << o.used << ", error " << o.errorCode << ", counts "
      << o.selfCount << "/" << o.otherCount << ", end depth " << o.end.depth << " offset "
      << o.end.offset << ", members";
  for (const std::string& m : o.members) *os << " " << m;
  for (const std::string& b : o.boxes) *os << "\n  box: " << SjisToUtf8(b);
}

// Inputs of a run: values of the members u, v, w (w is passed on as the argument).
struct TInputs {
  TScriptValue u, v, w;
};

constexpr int32_t kSlices[] = {1, 2, 3, 4, 5, 9, 0};

// Natives of the forwarding methods. pair(a, b): 100a + b, wrapping as the machine's integers
// do. same(x): 1 when x is the receiver. sum3(a, b, c): a + 10b + 100c (wrapped).
// check(x, k): k, or an error for a negative k.
uint32_t Word32(const TScriptValue& v) { return static_cast<uint32_t>(ValToInt(v)); }
void Pair(TVirtualMachine&, TScriptValue& r, const TScriptValue& a, const TScriptValue& b) {
  SetInt(r, static_cast<int32_t>(100u * Word32(a) + Word32(b)));
}
void Same(TVirtualMachine&, TScriptValue& r, const TScriptValue& x) {
  SetInt(r, x.Tag == vkObject && x.Object == r.Object);
}
void Sum3(TVirtualMachine&, TScriptValue& r, const TScriptValue& a, const TScriptValue& b,
          const TScriptValue& c) {
  SetInt(r, static_cast<int32_t>(Word32(a) + 10u * Word32(b) + 100u * Word32(c)));
}
void Check(TVirtualMachine&, TScriptValue& r, const TScriptValue&, const TScriptValue& k) {
  if (ValToInt(k) < 0) throw EScriptError("negative");
  SetInt(r, ValToInt(k));
}
// spendSlice(x): ends the slice, as breakExec does; stores nothing.
void SpendSlice(TVirtualMachine& vm, TScriptValue&, const TScriptValue&) {
  vm.RunState().CurrentProcess->Budget = 0;
}

class ExecFormTest : public SystemFixture {
 protected:
  ExecFormTest() {
    cls = Compile("Exec", Source());
    EXPECT_TRUE(boxes.empty()) << SjisToUtf8(boxes.empty() ? "" : boxes[0]);
    // twice(n): 2n (wrapped); without an argument the receiver stays the value. _n_unbound
    // keeps the placeholder, which raises.
    cls->BindNative("_n_twice", [](TScriptValue& r, int32_t n) {
      if (n >= 1)
        SetInt(r, static_cast<int32_t>(2u * static_cast<uint32_t>(ValToInt(ArgAt(r, 1)))));
    });
    // The natives of the forwarding methods: pair, same, sum3 and check (above), then where():
    // the name (symbol) of the calling method, which it reads from the frame (and says so).
    // depth(): the frames of the calling process, read without saying so, to see which way the
    // call went. spend(): ends the slice, as breakExec does.
    BindCellNatives(/*direct=*/false);
    TRunState& rs = system->Vm.RunState();
    cls->BindNative(
        "_n_where",
        [&rs](TScriptValue& r, int32_t) { SetInt(r, rs.CurrentProcess->Frame->Function->Name); }, 0,
        /*readsFrame=*/true);
    cls->BindNative("_n_depth", [&rs](TScriptValue& r, int32_t) {
      SetInt(r, PlaceOf(rs.CurrentProcess).depth);
    });
    auto spend = [&rs](TScriptValue&, int32_t) { rs.CurrentProcess->Budget = 0; };
    cls->BindNative("_n_spend", spend);
    cls->BindNative("_n_spendFramed", spend, 0, /*readsFrame=*/true);
    SetObject(other, cls->NewInstance());
  }
  ~ExecFormTest() override { SetNull(other); }

  // _n_pair, _n_same, _n_sum3, _n_check and _n_spendSlice, each written once as a body of
  // cells, with their direct entries (which calls of methods handing them one member of this
  // then take) or without.
  void BindCellNatives(bool direct) {
    for (const TNativeBinding& row :
         {CellNative<&Pair>("_n_pair", system->Vm), CellNative<&Same>("_n_same", system->Vm),
          CellNative<&Sum3>("_n_sum3", system->Vm), CellNative<&Check>("_n_check", system->Vm),
          CellNative<&SpendSlice>("_n_spendSlice", system->Vm)})
      cls->BindNative(row.Name, row.Callback, row.MinArgs, false, direct ? row.Direct : nullptr);
  }

  static std::string Source();

  std::string Describe(const TScriptValue& v, const TInstance* self) const {
    if (v.Tag == vkObject && v.Object == self) return "<self>";
    if (v.Tag == vkObject && v.Object == other.Object) return "<other>";
    return ValToText(system->Vm, v);
  }
  void SetMember(const TScriptValue& object, const char* name, const TScriptValue& value) {
    int32_t hint = -1;
    CopyVal(TRTTI::MemberCell(*object.Object, system->Vm.Symbols().SymbolOf(name), hint), value);
  }

  // Runs `method` of a new instance to its end in slices; `stops` gets the place after each
  // slice that did not end the process.
  TOutcome RunInSlices(const std::string& method, const TInputs& in, int32_t slice,
                       std::vector<TPlace>* stops = nullptr) {
    boxes.clear();
    TScriptValue self;
    SetObject(self, cls->NewInstance());
    SetMember(self, "u", in.u);
    SetMember(self, "v", in.v);
    SetMember(self, "w", in.w);
    SetMember(self, "other", other);
    SetMember(other, "u", IntValue(11));
    TProcess* p = CreateProcess(system->Vm, self.Object, method);
    TOutcome out;
    const int32_t budget = slice > 0 ? slice : TRunState::kStandardBudget;
    for (int64_t rounds = 0; !p->Halted; ++rounds) {
      if (rounds > 10000000) {
        ADD_FAILURE() << method << " does not end";
        break;
      }
      kelvo::Run(p, slice);
      out.used += p->Used;
      if (p->Halted) break;
      EXPECT_EQ(p->Used, budget) << method;
      const TCodeBlock* code = p->Frame->Code;
      const int64_t offset = p->IP - code->Code.data();
      EXPECT_TRUE(IsInstructionStart(*code, offset)) << method << " stopped at " << offset;
      if (stops) stops->push_back(PlaceOf(p));
    }
    out.end = PlaceOf(p);
    out.errorCode = p->ErrorCode;
    out.result = p->ResultCell ? Describe(*p->ResultCell, self.Object) : "(none)";
    FreeProcess(p);
    for (uint32_t slot = 0; slot < self.Object->MemberCount; ++slot)
      out.members.push_back(Describe(self.Object->Members()[slot], self.Object));
    out.boxes = boxes;
    out.selfCount = self.Object->RefCount;
    out.otherCount = other.Object->RefCount;
    for (uint32_t slot = 0; slot < self.Object->MemberCount; ++slot)
      SetNull(self.Object->Members()[slot]);  // cycles through self
    SetNull(self);
    return out;
  }

  // The reference run (slice 1) against every other slicing.
  void ExpectSameInEverySlicing(const std::string& method, const TInputs& in) {
    std::vector<TPlace> reference;
    const TOutcome expected = RunInSlices(method, in, 1, &reference);
    for (int32_t slice : kSlices) {
      if (slice == 1) continue;
      SCOPED_TRACE(method + " in slices of " + std::to_string(slice));
      std::vector<TPlace> stops;
      EXPECT_EQ(RunInSlices(method, in, slice, &stops), expected);
      for (size_t k = 0; k < stops.size(); ++k) {
        const size_t after = (k + 1) * static_cast<size_t>(slice) - 1;
        ASSERT_LT(after, reference.size());
        EXPECT_EQ(stops[k], reference[after]) << "stop " << k;
      }
    }
  }

  std::vector<TInputs> NumberInputs() const {
    const TScriptValue values[] = {IntValue(7),         IntValue(-3), IntValue(INT32_MAX),
                                   IntValue(INT32_MIN), IntValue(0),  FloatValue(2.5f),
                                   FloatValue(-0.75f),  NullValue()};
    const size_t n = std::size(values);
    std::vector<TInputs> inputs;
    for (size_t i = 0; i < n; ++i) {
      inputs.push_back({values[i], values[(i + 1) % n], values[(i + 2) % n]});
      inputs.push_back({values[i], values[i], values[i]});
    }
    return inputs;
  }

  TRTTI* cls = nullptr;
  TScriptValue other;
};

// Every form of two simple operands: v1 op v2 and the tests of v1 against v2.
std::string OperandStatements() {
  const char* first[] = {"x", "a", "u"};
  const char* second[] = {"12", "0.25", "x", "a", "u"};
  std::string text;
  int r = 0;
  for (const char* a : first) {
    for (const char* b : second) {
      for (const char* op : {"+", "-", "*"})
        text += "  r" + std::to_string(r++) + " = " + a + " " + op + " " + b + ";\n";
      for (const char* cmp : {"<", "<=", ">", ">=", "==", "!="}) {
        const std::string target = "r" + std::to_string(r++);
        text += "  if (" + std::string(a) + " " + cmp + " " + b + ") " + target + " = 1; else " +
                target + " = 0;\n";
      }
    }
    text += "  if (" + std::string(a) + " == null) n++;\n";
    // The value below combined with the variable: (...) op a, stored or combined further;
    // and a number first: k op a.
    for (const char* op : {"+", "-", "*"}) {
      text += "  r" + std::to_string(r++) + " = (x - 0.5) " + op + " " + a + ";\n";
      text += "  r" + std::to_string(r++) + " = (x - 0.5) " + op + " " + a + " + 1;\n";
      for (const char* k : {"3", "0.5"})
        text += "  r" + std::to_string(r++) + " = " + k + " " + op + " " + a + ";\n";
    }
  }
  return text;
}

std::string ExecFormTest::Source() {
  return R"(
native _n_twice;
native _n_unbound;

function operands(a) {
  var x, n, y;
  x = v;
  n = 0;
)" + OperandStatements() +
         R"(
  y = a;
  p1 = x * y + y * x; p2 = x * x - y * y; p3 = y * 3 + x * x; p4 = (x * y - n * x) * 2;
  return n;
}

function objects(a) {
  var x, t;
  x = v;
  t = 5;
  r19 = t * t - t * x; r20 = x * t + t * t;
  if (x == u) r1 = 1; else r1 = 0;
  if (a != x) r2 = 1; else r2 = 0;
  if (u == null) r3 = 1;
  if (other == a) r4 = 1;
  r5 = x; r6 = a; u = x; x = a; r7 = u; u = null;
  r8 = this; r9 = r8; r8 = 1; r10 = other; r10 = other;
  x = this; x = other; x = null;
  if (t < 3.5) r11 = 1; else r11 = 2;
  if (a) r12 = 1;
  if (x && a || u) r17 = 1;
  if (u && x < 3) r18 = 1;
  r13 = arg(other); r14 = mem(); r15 = viaArg(this); r16 = arg(a);
  return x;
}

function twice(a) { return a + a; }
function get() { return u; }

function statements(a) {
  var x, y, n;
  x = v; y = a; n = 0;
  x += 3; u -= 2; x++; u++; x -= 0.5; u += 0.25; y--;
  y += x; y += a; y += u; u += x; u += a; u += u; x += y; x += x;
  r1 = x; r2 = y; r3 = u;
  x = x * 2 + 1; u = u - a; y = y + x;
  r4 = twice(3) * twice(4); r5 = twice(1) + twice(2); r6 = twice(2) - twice(5);
  r7 = twice(1); r7 = twice(2) + 1; r7 = twice(7) - 1; r7 = twice(3) * 3;
  n += twice(5); u += twice(1);
  r8 = get() + 1; r9 = twice(7) / 2; r10 = twice(7) / 4; r11 = twice(9) % 4;
  r12 = twice(3) * 0.5; r13 = twice(3) - 0.25; r14 = twice(1) / 0.5;
  if (twice(2) < twice(3)) r15 = 1;
  if (twice(2) == 4) r16 = 1;
  if (twice(2) != 4.5) r17 = 1;
  r18 = x; r19 = y; r20 = u;
  r21 = x < a; r22 = x == y; y = x; r23 = y;
  r24 = x && a; r25 = a || x; r26 = x < a && y > 1; r27 = x < a || u > 0.5;
  if (x < 3 && y >= 2 || u == a) r28 = 1;
  if (twice(1) < 3 && twice(2) > a) r29 = 1;
  if (twice(1) > twice(a) || twice(2) != u) r30 = 1;
  while (n < 3 && y != 1) n++;
  $g = a; $g += 2; r31 = $g; r32 = $g * x;
  return n + 0;
}

function loops(a) {
  var i, k, n;
  k = 4; n = 0;
  for (i = 0; i < 6; i++) n += i;
  for (i = 0; i < k; i += 2) n += i;
  for (i = 10; i > a; i -= 3) n += i;
  for (i = 0; i <= u; i++) n++;
  for (i = 0.5; i < 3; i++) n += 1;
  for (i = 0; i < 2.5; i++) n += 1;
  for (j = 0; j < 3; j++) n += 2;
  for (i = 2147483645; i > 0; i++) n++;
  i = 0;
  while (i < 5) { i++; n++; }
  while (j < 6) j += 1;
  r1 = i; r2 = j; r3 = n;
  return n;
}

// Statements that store an expression of locals, arguments and numbers into a local: chains
// of operations, each on the last result and one operand (the result on either side), two
// results combined, a result as the divisor, members among the operands, and over a local
// that held an object.
function expressions(a) {
  var x, y, z, s, i;
  x = v; y = a; z = u; s = 0;
  s = s + x * y % 7; r1 = s;
  s = x - y * 3; r2 = s;
  s = 5 - x * y; r3 = s;
  s = 1 - (2 - (3 - x)); r4 = s;
  s = x / 4 + y; r5 = s;
  s = x / y; r6 = s;
  s = x % y + 1; r7 = s;
  s = 2.5 * x - y / 0.5; r8 = s;
  s = a * a * a + x; r9 = s;
  s = (x + y) * (z - 1); r10 = s;
  s = x / (y + 1); r11 = s;
  s = x * u + y; r12 = s;
  s = y % 4 * 3 - 1; r13 = s;
  z = other; z = x * 2 + 1; r14 = z;
  z = x; z = z - y - 3; r15 = z;
  s = 0;
  for (i = 0; i < 20; i++) s = s * 31 + i % 4 + x;
  r16 = s;
  return s;
}
// The instructions of the statement push 14 cells (the pointer and 13 operands), more than
// any entry makes room for: near the stack's limit the overflow comes at one of those pushes.
function deepExpression(n) {
  var x;
  x = n - (n - (n - (n - (n - (n - (n - (n - (n - (n - (n - (n - n)))))))))));
  return deepExpression(n + 1) + x;
}
function expressionByZero() { var x, y; x = 7; y = 0; r1 = x; x = x * 2 / y + 1; r2 = 1; }
function expressionModByZero() { var x, y; x = 7; y = 0; r1 = x; x = 3 - x % y; r2 = 1; }

function k() { return 5; }
function l() { var x; x = 6; return x; }
function arg(a) { return a; }
function mem() { return u; }
function sum3(a, b, c) { return a + b + c; }
function viaArg(a) { return arg(a); }
function shifted(a) { var x; x = a; return arg(a + 1) + arg(a - 2) + arg(x + 3) + arg(x - 0.5) + arg(u + 4) + arg(u - 5); }
function product(a) { return arg(a) * twice(a); }
function difference(a) { return arg(a) - twice(a); }
function fib(n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}

function calls(a) {
  var x;
  x = 2;
  r1 = fib(12);
  r2 = k() + l() + arg(7) + mem();
  r3 = arg(x); r4 = arg(0.5); r5 = arg(u); r6 = arg(null); r7 = viaArg(a);
  r8 = sum3(1, 2);
  r9 = other.mem();
  r10 = other.arg(3);
  r11 = other.fib(5) + this.fib(6);
  r12 = shifted(a); r13 = product(a); r14 = difference(a); r15 = shifted(x);
  // A simple first argument of a call on this that takes more: the receiver and it are
  // pushed without the call. Then calls by name on this (DCall), of a bytecode method and of
  // a native.
  r16 = sum3(x, a, u) + sum3(a, u, x) + sum3(u, 1, 2) + sum3(x + 1, a, 0) + sum3(a + 2, 0, 0) +
        sum3(u + 3, 0, 0) + sum3(x - 1, 0, 0) + sum3(a - 2, 0, 0) + sum3(u - 3, 0, 0);
  r17 = this.arg(x) + this.arg(a) + this.arg(u) + this.arg(x + 1) + this.arg(a + 2) +
        this.arg(u + 3) + this.arg(x - 1) + this.arg(a - 2) + this.arg(u - 3);
  r18 = this._n_twice(a); r19 = this._n_twice(x + 1);
  return r1;
}

function divideByZero(a) { var x; x = 3; r1 = x; x = x / 0; r2 = 1; }
function modByZero() { var x, y; x = 5; y = 0; r1 = x % y; r2 = 1; }
function memberOfNull() { r1 = 1; r2 = nothing.x; }
function callOnArgument(a) { r1 = 2; r2 = a.f(); }
function deep(n) { return deep(n + 1) + 1; }
function natives(a) { r1 = _n_twice(a); r2 = _n_twice(3) + 1; r3 = _n_twice(); _n_unbound(); r4 = 1; }

native _n_pair;
native _n_same;
native _n_where;
native _n_depth;
native _n_spend;
native _n_spendFramed;
native _n_check;
native _n_sum3;
native _n_spendSlice;

// Methods that only forward to a native.
function fwdGet(k) { return _n_pair(u, k); }
function fwdPut(k, c) {
  _n_pair(k, c);
  return this;
}
function fwdConst() { return _n_pair(3, 0.5); }
function fwdSame() { return _n_same(this, v); }
function fwdNothing() { return _n_twice(); }
function fwdWhere() { return _n_where(); }
function fwdCheck(k) { return _n_check(u, k); }
// One member and zero to two arguments: the shapes the call path unrolls.
function fwdMember() { return _n_same(u); }
function fwdMemberThis(k) {
  _n_pair(u, k);
  return this;
}
function fwdMember2(k, c) { return _n_sum3(u, k, c); }
function fwdDepth() { return _n_depth(); }
function fwdSpend() { return _n_spend(); }
function fwdSpendFramed() { return _n_spendFramed(); }
function fwdSpendSlice() { return _n_spendSlice(u); }
// Fewer arguments than the native needs: it does nothing, and the receiver is the value.
function fwdShort() { return _n_pair(u); }

function forwarding(a) {
  var i, s;
  r1 = fwdGet(a); r2 = fwdPut(a, 2); r3 = fwdConst(); r4 = fwdSame(); r5 = fwdNothing();
  r6 = fwdWhere(); r7 = fwdGet(); r8 = fwdGet(a, 1, 2); r9 = other.fwdGet(4);
  r10 = other.fwdPut(1, 2); r11 = fwdPut(1);
  r12 = fwdMember(); r13 = fwdMemberThis(a); r14 = fwdMember2(a, 2); r15 = other.fwdMember2(a);
  r16 = fwdMemberThis(other); r17 = fwdMember2(other, other); r18 = fwdShort();
  s = 0;
  for (i = 0; i < 30; i++) s = s + fwdGet(i);
  return s;
}
function forwardError(a) { r1 = fwdCheck(a); r2 = fwdCheck(-a); r3 = 1; }
function probeDepth() { r1 = fwdDepth(); r2 = fwdDepth(); }
function spendBoth() {
  r1 = fwdSpend(); r1 = fwdSpend(); r2 = fwdSpendFramed(); r2 = fwdSpendFramed(); r3 = 1;
}
function spendInMember() { r1 = fwdSpendSlice(); r1 = fwdSpendSlice(); r3 = 1; }
function getTwice() { r1 = fwdGet(w); r2 = fwdGet(w); }

native _n_list;

// Walks of element lists: this class stands for the array class in the test that runs it,
// with its member items as the list. Elements of each kind go into a local and a member,
// which held an object before; the body changes the list under the loop, and breaks.
function walks(a) {
  var x, n;
  x = other; r1 = this; n = 0;
  items = _n_list(1, a, u, 2.5, other);
  for (x in this) { if (x == 1) n = n + 1; r2 = x; }
  for (r1 in this) n = n + 1;
  for (x in this) { items = _n_list(7, 8); n = n + x; }
  for (x in this) { if (x == 8) break; n = n + 1; }
  for (x in other) n = n + 100;
  items = _n_list();
  for (x in this) n = n + 1000;
  r3 = x; r4 = n;
  return n;
}

function run() { return operands(w); }
function runObjects() { return objects(w); }
function runStatements() { return statements(w); }
function runLoops() { return loops(3); }
function runCalls() { return calls(w); }
function runErrors1() { return divideByZero(w); }
function runErrors2() { return callOnArgument(w); }
function runNatives() { return natives(w); }
function runForwarding() { return forwarding(w); }
function runForwardError() { return forwardError(w); }
function runExpressions() { return expressions(w); }
)";
}

TEST_F(ExecFormTest, OperandFormsAgreeWithTheInstructionsInEverySlicing) {
  for (const TInputs& in : NumberInputs()) {
    SCOPED_TRACE(Describe(in.u, nullptr) + " " + Describe(in.v, nullptr) + " " +
                 Describe(in.w, nullptr));
    ExpectSameInEverySlicing("run", in);
  }
}

TEST_F(ExecFormTest, ObjectsAndNullsAgreeInEverySlicing) {
  std::vector<TInputs> inputs = NumberInputs();
  inputs.push_back({other, other, other});
  inputs.push_back({other, NullValue(), IntValue(1)});
  inputs.push_back({IntValue(5), other, NullValue()});
  inputs.push_back({NullValue(), NullValue(), other});
  for (const TInputs& in : inputs) {
    SCOPED_TRACE(Describe(in.u, nullptr) + " " + Describe(in.v, nullptr) + " " +
                 Describe(in.w, nullptr));
    ExpectSameInEverySlicing("runObjects", in);
  }
  // The counts of the shared object came back after every run.
  EXPECT_EQ(other.Object->RefCount, 1);
}

TEST_F(ExecFormTest, StatementsLoopsAndCallsAgreeInEverySlicing) {
  for (const TInputs& in : NumberInputs()) {
    SCOPED_TRACE(Describe(in.u, nullptr) + " " + Describe(in.v, nullptr) + " " +
                 Describe(in.w, nullptr));
    ExpectSameInEverySlicing("runStatements", in);
    ExpectSameInEverySlicing("runCalls", in);
  }
  for (const TScriptValue& bound : {IntValue(0), IntValue(5), FloatValue(2.5f), NullValue()}) {
    SCOPED_TRACE(Describe(bound, nullptr));
    ExpectSameInEverySlicing("runLoops", {bound, NullValue(), NullValue()});
  }
  const TOutcome calls = RunInSlices("runCalls", {IntValue(1), IntValue(2), IntValue(3)}, 0);
  EXPECT_EQ(calls.result, "144");
  EXPECT_TRUE(calls.boxes.empty());
  const TOutcome loops = RunInSlices("runLoops", {IntValue(5), NullValue(), NullValue()}, 0);
  // 15 + 2 + (10 + 7 + 4) + 6 + 3 + 3 + 6 + 3 + 5 = 64
  EXPECT_EQ(loops.result, "64");
}

TEST_F(ExecFormTest, ExpressionStatementsAgreeInEverySlicing) {
  std::vector<TInputs> inputs = NumberInputs();
  inputs.push_back({IntValue(INT32_MIN), IntValue(INT32_MIN), IntValue(-1)});
  inputs.push_back({IntValue(2), IntValue(9), IntValue(-1)});
  inputs.push_back({other, IntValue(3), IntValue(4)});
  for (const TInputs& in : inputs) {
    SCOPED_TRACE(Describe(in.u, nullptr) + " " + Describe(in.v, nullptr) + " " +
                 Describe(in.w, nullptr));
    ExpectSameInEverySlicing("runExpressions", in);
  }
  // x 9, y 4, z 2: 36 % 7; 9 - 12; 5 - 36; 1 - (2 - (3 - 9)); 9 / 4 + 4; ...
  const TOutcome out = RunInSlices("runExpressions", {IntValue(2), IntValue(9), IntValue(4)}, 0);
  EXPECT_TRUE(out.boxes.empty());
  const std::vector<std::pair<const char*, const char*>> expected = {{"r1", "1"},
                                                                     {"r2", "-3"},
                                                                     {"r3", "-31"},
                                                                     {"r4", "-7"},
                                                                     {"r5", "6.25"},
                                                                     {"r6", "2.25"},
                                                                     {"r7", "2"},
                                                                     {"r8", "14.5"},
                                                                     {"r9", "73"},
                                                                     {"r10", "13"},
                                                                     {"r11", "1.79999995231628"},
                                                                     {"r12", "22"},
                                                                     {"r13", "-1"},
                                                                     {"r14", "19"},
                                                                     {"r15", "2"}};
  for (const auto& [name, value] : expected)
    EXPECT_EQ(out.members[cls->MemberSlot(name)], value) << name;
}

TEST_F(ExecFormTest, ForInStepsAgreeInEverySlicing) {
  // _n_list(...): a new element list holding the arguments; the receiver's list in items is
  // freed (its elements released), as an array's _setBody frees its old one.
  TVirtualMachine& machine = system->Vm;
  const int32_t items = cls->MemberSlot("items");
  cls->BindNative("_n_list", [&machine, items](TScriptValue& r, int32_t n) {
    const TScriptValue old = TRTTI::MemberAt(*r.Object, items);
    if (old.Tag == vkHost) machine.Hosts().Free(old.Host);
    auto* list = machine.Hosts().Adopt(
        std::make_unique<TElementList>(machine.Hosts(), machine.RunState().LiveListCells));
    for (int32_t i = 1; i <= n; ++i) list->Add(ArgAt(r, i));
    SetHost(r, list->HostHandle());
  });
  TRunState& rs = machine.RunState();
  rs.ArrayClass = cls;
  rs.ArrayListSlot = items;
  std::vector<TInputs> inputs = NumberInputs();
  inputs.push_back({other, other, other});
  inputs.push_back({NullValue(), NullValue(), other});
  for (const TInputs& in : inputs) {
    SCOPED_TRACE(Describe(in.u, nullptr) + " " + Describe(in.w, nullptr));
    ExpectSameInEverySlicing("walks", {in.u, NullValue(), in.w});
  }
  // 1 (one element is 1), 5 (every element into r1), 1 + 8 (the list replaced under the
  // loop, which goes on at index 1 of the new one), 1 (the break at 8), nothing for other
  // (no list) and nothing over an empty one.
  const TOutcome out = RunInSlices("walks", {IntValue(3), NullValue(), IntValue(4)}, 0);
  EXPECT_EQ(out.result, "16");
  EXPECT_TRUE(out.boxes.empty());
}

TEST_F(ExecFormTest, RunTimeErrorsAgreeInEverySlicing) {
  struct Case {
    const char* method;
    TScriptValue w;
    const char* message;  // UTF-8 start of the report
  } cases[] = {
      {"runErrors1", IntValue(1), "Division by zero"},
      {"modByZero", NullValue(), "Division by zero"},
      {"expressionByZero", NullValue(), "Division by zero"},
      {"expressionModByZero", NullValue(), "Division by zero"},
      {"memberOfNull", NullValue(), "nullはオブジェクトではないため、メンバ変数xを参照できません"},
      {"runErrors2", IntValue(4), "4はオブジェクトではないため、メソッドfを呼び出せません"},
      // Natives called through the form: results, the receiver when nothing is passed, and
      // the placeholder's error at the unbound one.
      {"runNatives", IntValue(21), "native関数が実装されていません"},
      // A forwarding method's native that raises, called without the method's frame.
      {"runForwardError", IntValue(4), "negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ExpectSameInEverySlicing(c.method, {NullValue(), NullValue(), c.w});
    const TOutcome out = RunInSlices(c.method, {NullValue(), NullValue(), c.w}, 0);
    EXPECT_EQ(out.errorCode, 2);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(SjisToUtf8(out.boxes[0]).rfind(c.message, 0), 0u) << SjisToUtf8(out.boxes[0]);
  }
}

TEST_F(ExecFormTest, NativeCallsGiveTheirResults) {
  const TOutcome out = RunInSlices("runNatives", {NullValue(), NullValue(), IntValue(21)}, 0);
  auto member = [&](const char* name) { return out.members.at(cls->MemberSlot(name)); };
  EXPECT_EQ(member("r1"), "42");
  EXPECT_EQ(member("r2"), "7");
  EXPECT_EQ(member("r3"), "<self>");  // no argument: the receiver is the value
  EXPECT_EQ(member("r4"), "null");    // not reached: the unbound native raised
  EXPECT_EQ(out.selfCount, 2);        // held by the test and by r3: every other cell let go
}

// Methods that only forward to a native run it from the call site when the budget covers
// them (ForwardCall.h); a slice of 1 never does, so the slicings compare that path with the
// method's own frame. The natives handed one member of this run once through their callbacks
// alone, once through their direct entries.
class ForwardingTest : public ExecFormTest, public ::testing::WithParamInterface<bool> {
 protected:
  ForwardingTest() { BindCellNatives(/*direct=*/GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Entries, ForwardingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Direct" : "Callback";
                         });

TEST_P(ForwardingTest, ForwardingMethodsAgreeWithTheirFramesInEverySlicing) {
  std::vector<TInputs> inputs = NumberInputs();
  // An object member goes the general way, even to a native with a direct entry.
  inputs.push_back({other, other, IntValue(2)});
  inputs.push_back({other, NullValue(), other});
  for (const TInputs& in : inputs) {
    SCOPED_TRACE(Describe(in.u, nullptr) + " " + Describe(in.v, nullptr) + " " +
                 Describe(in.w, nullptr));
    ExpectSameInEverySlicing("runForwarding", in);
  }
  const TOutcome out = RunInSlices("runForwarding", {IntValue(1), IntValue(2), IntValue(3)}, 0);
  auto member = [&](const char* name) { return out.members.at(cls->MemberSlot(name)); };
  EXPECT_EQ(member("r1"), "103");
  EXPECT_EQ(member("r2"), "<self>");  // native(...); return this;
  EXPECT_EQ(member("r3"), "300");     // constants
  EXPECT_EQ(member("r4"), "1");       // this passed on
  EXPECT_EQ(member("r5"), "<self>");  // nothing stored: the receiver
  EXPECT_EQ(member("r6"), std::to_string(system->Vm.Symbols().SymbolOf("fwdWhere")));
  EXPECT_EQ(member("r7"), "100");   // the missing argument is null
  EXPECT_EQ(member("r8"), "103");   // the extra ones are dropped
  EXPECT_EQ(member("r9"), "1104");  // other.u is 11
  EXPECT_EQ(member("r10"), "<other>");
  EXPECT_EQ(member("r11"), "<self>");
  EXPECT_EQ(member("r12"), "0");  // u is not the receiver
  EXPECT_EQ(member("r13"), "<self>");
  EXPECT_EQ(member("r14"), "231");  // 1 + 10 * 3 + 100 * 2
  EXPECT_EQ(member("r15"), "41");   // other.u is 11; the missing argument is null
  EXPECT_EQ(member("r16"), "<self>");
  EXPECT_EQ(member("r17"), "111");     // an object is 1 as an integer
  EXPECT_EQ(member("r18"), "<self>");  // too few arguments: nothing stored
  EXPECT_EQ(out.result, "3435");       // 30 * 100 + (0 + ... + 29)
  EXPECT_TRUE(out.boxes.empty());
}

TEST_F(ExecFormTest, ForwardingMethodRunsItsNativeWithoutAFrame) {
  // The first call makes the method's form through its frame; from then on the native sees
  // the caller's frame alone when the budget covers the method, and the method's frame
  // above it one instruction at a time.
  const TOutcome whole = RunInSlices("probeDepth", {}, 0);
  const TOutcome single = RunInSlices("probeDepth", {}, 1);
  auto member = [&](const TOutcome& out, const char* name) {
    return out.members.at(cls->MemberSlot(name));
  };
  EXPECT_EQ(member(whole, "r1"), "2");
  EXPECT_EQ(member(whole, "r2"), "1");
  EXPECT_EQ(member(single, "r2"), "2");
}

TEST_P(ForwardingTest, ForwardedErrorsShowTheMethodInTheTrace) {
  const TOutcome out = RunInSlices("runForwardError", {NullValue(), NullValue(), IntValue(4)}, 0);
  ASSERT_EQ(out.boxes.size(), 1u);
  const std::string box = SjisToUtf8(out.boxes[0]);
  const size_t method = box.find("\n  at Exec.fwdCheck (");
  const size_t caller = box.find("\n  at Exec.forwardError (");
  EXPECT_NE(method, std::string::npos) << box;
  EXPECT_NE(caller, std::string::npos) << box;
  EXPECT_LT(method, caller) << box;
  EXPECT_EQ(out.end.depth, 3);  // the process ended inside fwdCheck
}

TEST_F(ExecFormTest, ANativeThatEndsTheSliceLeavesTheProcessInsideTheMethod) {
  // Each method is called twice: the first call makes its form through its frame. The
  // second call of fwdSpend may run its native without the frame, fwdSpendFramed's never:
  // all four stop at the method's Ret, with its frame, having used the whole slice.
  TScriptValue self;
  SetObject(self, cls->NewInstance());
  TProcess* p = CreateProcess(system->Vm, self.Object, "spendBoth");
  const char* methods[] = {"fwdSpend", "fwdSpend", "fwdSpendFramed", "fwdSpendFramed"};
  for (const char* method : methods) {
    kelvo::Run(p, 0);
    ASSERT_FALSE(p->Halted);
    EXPECT_EQ(p->Used, TRunState::kStandardBudget);
    EXPECT_EQ(p->Frame->Function->GetName(), method);
    const TPlace place = PlaceOf(p);
    EXPECT_EQ(place.depth, 2);
    EXPECT_EQ(place.offset, 16);  // the Ret after PushThis (4 bytes) and NativeCall (12)
  }
  kelvo::Run(p, 0);
  EXPECT_TRUE(p->Halted);
  auto member = [&](const char* name) {
    return TRTTI::MemberAt(*self.Object, cls->MemberSlot(name));
  };
  EXPECT_EQ(member("r1").Object, self.Object);  // nothing stored: the receiver
  EXPECT_EQ(member("r2").Object, self.Object);
  EXPECT_EQ(ValToInt(member("r3")), 1);
  FreeProcess(p);
  for (uint32_t slot = 0; slot < self.Object->MemberCount; ++slot)
    SetNull(self.Object->Members()[slot]);
  EXPECT_EQ(self.Object->RefCount, 1);
  SetNull(self);
}

TEST_P(ForwardingTest, ANativeHandedAMemberThatEndsTheSliceLeavesTheProcessInsideTheMethod) {
  // The second call runs the native from the call site (through its direct entry, when it
  // has one); both stop at the method's Ret, with its frame, having used the whole slice.
  TScriptValue self;
  SetObject(self, cls->NewInstance());
  SetInt(TRTTI::MemberAt(*self.Object, cls->MemberSlot("u")), 5);
  TProcess* p = CreateProcess(system->Vm, self.Object, "spendInMember");
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    kelvo::Run(p, 0);
    ASSERT_FALSE(p->Halted);
    EXPECT_EQ(p->Used, TRunState::kStandardBudget);
    EXPECT_EQ(p->Frame->Function->GetName(), "fwdSpendSlice");
    const TPlace place = PlaceOf(p);
    EXPECT_EQ(place.depth, 2);
    EXPECT_EQ(place.offset, 32);  // the Ret after PushThis (4), the member (16), NativeCall (12)
  }
  kelvo::Run(p, 0);
  EXPECT_TRUE(p->Halted);
  EXPECT_EQ(TRTTI::MemberAt(*self.Object, cls->MemberSlot("r1")).Object, self.Object);
  EXPECT_EQ(ValToInt(TRTTI::MemberAt(*self.Object, cls->MemberSlot("r3"))), 1);
  FreeProcess(p);
  for (uint32_t slot = 0; slot < self.Object->MemberCount; ++slot)
    SetNull(self.Object->Members()[slot]);
  EXPECT_EQ(self.Object->RefCount, 1);
  SetNull(self);
}

TEST_F(ExecFormTest, AForwardedCallRunsTheNativeAsItIsBoundNow) {
  // fwdGet's form is made while _n_pair has its direct entry, which the form records; each
  // later binding is what the calls run, the recorded entry only while it is still bound.
  TRunState& rs = system->Vm.RunState();
  const TNativeBinding pair = CellNative<&Pair>("_n_pair", system->Vm);
  const struct {
    const char* binding;
    TNativeCallback callback;
    bool readsFrame;
    TDirectNative direct;
    std::string expected;
  } bindings[] = {
      {"its body", pair.Callback, false, pair.Direct, "103"},  // u is 1, the argument 3
      {"a callback alone", [](TScriptValue& r, int32_t) { SetInt(r, -1); }, false, nullptr, "-1"},
      {"a callback that reads the frame, given the recorded entry",
       [&rs](TScriptValue& r, int32_t) { SetInt(r, rs.CurrentProcess->Frame->Function->Name); },
       true, pair.Direct, std::to_string(system->Vm.Symbols().SymbolOf("fwdGet"))},
      {"its body again", pair.Callback, false, pair.Direct, "103"},
  };
  for (const auto& b : bindings) {
    SCOPED_TRACE(b.binding);
    cls->BindNative("_n_pair", b.callback, 2, b.readsFrame, b.direct);
    const TOutcome out = RunInSlices("getTwice", {IntValue(1), NullValue(), IntValue(3)}, 0);
    EXPECT_EQ(out.members.at(cls->MemberSlot("r1")), b.expected);
    EXPECT_EQ(out.members.at(cls->MemberSlot("r2")), b.expected);
  }
}

TEST_F(ExecFormTest, StackOverflowStopsAtTheSamePlaceInEverySlicing) {
  for (const char* method : {"deep", "deepExpression"}) {
    SCOPED_TRACE(method);
    const TOutcome reference = RunInSlices(method, {}, 1);
    ASSERT_EQ(reference.boxes.size(), 1u);
    EXPECT_EQ(SjisToUtf8(reference.boxes[0]).rfind("スタックがあふれました", 0), 0u);
    EXPECT_GT(reference.end.depth, 1000);
    for (int32_t slice : {2, 3, 7, 0}) {
      SCOPED_TRACE(slice);
      EXPECT_EQ(RunInSlices(method, {}, slice), reference);
    }
  }
}

// The debugger steps one instruction at a time through the same places as a slice of 1.
class StepRecorder : public TDebugStopHook {
 public:
  void Stopped(TVirtualMachine& vm, TProcess& process) override {
    places.push_back(PlaceOf(&process));
    vm.RunState().GlobalBudget = 1;
  }
  std::vector<TPlace> places;
};

TEST_F(ExecFormTest, DebuggerStepsVisitEveryInstructionInOrder) {
  std::vector<TPlace> reference;
  const TInputs in{IntValue(3), IntValue(4), IntValue(5)};
  const TOutcome expected = RunInSlices("runLoops", in, 1, &reference);
  StepRecorder hook;
  TRunState& rs = system->Vm.RunState();
  rs.DebugHook = &hook;
  rs.GlobalBudget = 1;
  TOutcome stepped = RunInSlices("runLoops", in, 0);
  rs.DebugHook = nullptr;
  rs.GlobalBudget = TRunState::kStandardBudget;
  EXPECT_EQ(stepped.result, expected.result);
  EXPECT_EQ(stepped.members, expected.members);
  // One stop per instruction: the last one ends the process inside its run.
  ASSERT_EQ(hook.places.size(), reference.size() + 1);
  hook.places.pop_back();
  EXPECT_EQ(hook.places, reference);
}

// A block marked as running once is run from its code words alone through its stepping form:
// every program gives what the translated forms give, in every slicing, whether every block
// runs once or every other one (calls and returns then cross between the two kinds of form
// both ways).
TEST_F(ExecFormTest, BlocksThatRunOnceAgreeWithTheTranslatedForms) {
  const TInputs numbers{IntValue(3), FloatValue(2.5f), IntValue(5)};
  const struct {
    const char* method;
    TInputs in;
  } runs[] = {
      {"run", numbers},
      {"runObjects", {other, NullValue(), IntValue(1)}},
      {"runStatements", numbers},
      {"runCalls", numbers},
      {"runLoops", {IntValue(5), NullValue(), NullValue()}},
      {"runNatives", {NullValue(), NullValue(), IntValue(21)}},
      {"runForwarding", numbers},
      {"runErrors1", {NullValue(), NullValue(), IntValue(1)}},
      {"runErrors2", {NullValue(), NullValue(), IntValue(4)}},
  };
  std::vector<TOutcome> translated;
  for (const auto& r : runs) translated.push_back(RunInSlices(r.method, r.in, 0));

  std::vector<TCodeBlock*> blocks{cls->MainCode.get()};
  for (TFunction* f : cls->Methods)
    if (TNormalFunction* code = AsBytecode(f); code && code->OwnerClass == cls)
      blocks.push_back(code->Code.get());
  for (const size_t every : {1, 2}) {
    SCOPED_TRACE(every);
    for (size_t b = 0; b < blocks.size(); ++b) {
      blocks[b]->RunsOnce = b % every == 0;
      RetireExecForm(*blocks[b]);  // the next run builds the block's form again
      if (!blocks[b]->RunsOnce) continue;
      const TExecFormPtr form = BuildExecForm(*blocks[b], nullptr, &system->Vm.Hosts());
      ASSERT_EQ(form->Entries.size(), kSteppingEntries);  // whatever the block's length
    }
    for (size_t i = 0; i < std::size(runs); ++i) {
      SCOPED_TRACE(runs[i].method);
      EXPECT_EQ(RunInSlices(runs[i].method, runs[i].in, 0), translated[i]);
      ExpectSameInEverySlicing(runs[i].method, runs[i].in);
    }
  }
}

TEST_F(ExecFormTest, TheProgramsUseEveryForm) {
  std::set<int> used;
  auto collect = [&](const TCodeBlock* code) {
    if (!code) return;
    const TExecFormPtr form = BuildExecForm(*code, nullptr, &system->Vm.Hosts());
    for (const TExecEntry& e : form->Entries) used.insert(e.Form);
  };
  collect(cls->MainCode.get());
  cls->MainCode->RunsOnce = true;  // the stepping form
  collect(cls->MainCode.get());
  cls->MainCode->RunsOnce = false;
  for (TFunction* f : cls->Methods)
    if (TNormalFunction* code = AsBytecode(f)) collect(code->Code.get());
  std::string missing;
  for (int form = 0; form < kExecOpCount; ++form)
    if (!used.count(form)) missing += std::string(" ") + ExecFormName(form);
  EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace kelvo::testing
