// Code generation of expressions: assignments, the operator levels (short circuits, binary
// operators, is, unary operators, ++ and --), constants, new, resource values and argument
// lists. Name chains are compiled in NameChain.cpp.
//
// Every expression leaves exactly one cell on the operand stack: its value, or after +=, -=,
// ++ and -- the target's pointer.
#include <cstring>
#include <vector>

#include "compiler/CompileObserver.h"
#include "compiler/GrammarNodes.h"
#include "compiler/Literals.h"
#include "compiler/NodeCompileSupport.h"
#include "grammar/LexRule.h"
#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo {

using namespace nodes;

namespace {

// A short-circuit chain (|| or &&): after every operand but the last, a jump that keeps the
// deciding value; all of them land after the last operand.
void CompileShortCircuit(const TResList& node, TContext& ctx, void (TProgWriter::*jump)(int32_t)) {
  node.Child(0)->Compile(ctx);
  const TResList& pairs = *node.Child(1);
  if (!Present(pairs)) return;
  TProgWriter& w = Writer(ctx);
  std::vector<int32_t> jumps;
  jumps.push_back(w.Position());
  (w.*jump)(0);
  for (int32_t i = 1; i < pairs.Count(); i += 2) {
    pairs.Child(i)->Compile(ctx);
    if (i + 2 < pairs.Count()) {
      jumps.push_back(w.Position());
      (w.*jump)(0);
    }
  }
  const int32_t end = w.Position();
  for (int32_t at : jumps) w.PatchJump(at, end);
}

// A left-associative chain of binary operators: each operand is followed by its operator.
void CompileBinaryChain(const TResList& node, TContext& ctx) {
  node.Child(0)->Compile(ctx);
  const TResList& pairs = *node.Child(1);
  for (int32_t i = 0; i + 1 < pairs.Count(); i += 2) {
    pairs.Child(i + 1)->Compile(ctx);
    Writer(ctx).WriteOperator(pairs.Token(i)->View());
  }
}

}  // namespace

int32_t G_Expr::Compile(TContext& ctx) {
  const TResList& target = *Child(0);
  if (Present(target)) {
    TLValueScope lvalue(ctx, true);
    target.Child(0)->Compile(ctx);
  }
  Child(1)->Compile(ctx);
  if (Present(target)) Writer(ctx).WriteOperator(target.Token(1)->View());
  return 0;
}

int32_t G_RVal::Compile(TContext& ctx) {
  CompileShortCircuit(*this, ctx, &TProgWriter::WriteJumpOr);
  return 0;
}

int32_t G_OrEx::Compile(TContext& ctx) {
  CompileShortCircuit(*this, ctx, &TProgWriter::WriteJumpAnd);
  return 0;
}

int32_t G_AndEx::Compile(TContext& ctx) {
  CompileBinaryChain(*this, ctx);
  return 0;
}

int32_t G_CompEx::Compile(TContext& ctx) {
  CompileBinaryChain(*this, ctx);
  return 0;
}

int32_t G_ASEx::Compile(TContext& ctx) {
  CompileBinaryChain(*this, ctx);
  return 0;
}

int32_t G_IsEx::Compile(TContext& ctx) {
  Child(0)->Compile(ctx);
  const TResList& test = *Child(1);
  if (!Present(test)) return 0;
  test.Child(1)->Compile(ctx);
  if (!ctx.Found.Class) throw ECmpError(Say(TText::IsWithoutClass), ctx);
  Writer(ctx).WriteIs(*ctx.Found.Class);
  return 0;
}

int32_t G_MDEx::Compile(TContext& ctx) {
  Child(1)->Compile(ctx);
  const TResList& unary = *Child(0);
  if (Present(unary)) {
    if (unary.Token(0)->View() == "-")
      Writer(ctx).WriteNeg();
    else
      Writer(ctx).WriteNot();
  }
  return 0;
}

int32_t G_IncEx::Compile(TContext& ctx) {
  const TResList& step = *Child(1);
  if (!Present(step)) {
    Child(0)->Compile(ctx);
    return 0;
  }
  // x++ is x += 1: the target's pointer, the step, and the compound store.
  TLValueScope lvalue(ctx, true);
  Child(0)->Compile(ctx);
  Writer(ctx).WritePushInt(1);
  Writer(ctx).WriteOperator(step.Token(0)->View() == "++" ? "+=" : "-=");
  return 0;
}

int32_t G_Par::Compile(TContext& ctx) {
  Child(1)->Compile(ctx);
  return 0;
}

int32_t G_Const::Compile(TContext& ctx) {
  const TLexElem& token = *Token(0);
  const std::string_view text = token.View();
  TProgWriter& w = Writer(ctx);
  if (token.Rule && token.Rule->Name == "STRING") {
    w.WritePushString(DecodeStringLiteral(text.substr(1, text.size() >= 2 ? text.size() - 2 : 0)));
  } else if (token.Rule && token.Rule->Name == "NUM") {
    if (text.find('.') != std::string_view::npos)
      w.WritePushFloat(FloatLiteral(text));
    else
      w.WritePushInt(IntegerLiteral(text));
  } else {
    w.WritePush(NullValue(), {});  // null
  }
  return 0;
}

int32_t G_NewObj::Compile(TContext& ctx) {
  Writer(ctx).WritePushFloat(0.0f);  // the placeholder that becomes the new object
  const int32_t count = Child(3)->Compile(ctx);
  Child(1)->Compile(ctx);
  if (!ctx.Found.Exists) throw ECmpError(Say(TText::NameNotDefined, ctx.FoundName), ctx);
  if (!ctx.Found.Class) ThrowNotAClass(ctx);
  if (TFunction* constructor = ctx.Observer ? ctx.Found.Class->ConstructorOf() : nullptr)
    ctx.Observer->MethodCalled(*constructor, count, Child(1)->Token(0)->Start);
  Writer(ctx).WriteConstruct(*ctx.Found.Class, count);
  return 0;
}

int32_t G_ResourceVal::Compile(TContext& ctx) {
  // The name joins the tokens exactly as written: "a", ".", "b" ... gives "a.b".
  std::string name = TokenText(*this, 0);
  const TResList& rest = *Child(1);
  for (int32_t i = 0; i < rest.Count(); ++i) name += rest.Token(i)->View();
  if (!ctx.Root) throw std::logic_error("the compile context has no resource lookup");
  ctx.Found = ctx.Root->Find(name);
  ctx.FoundName = std::move(name);
  return 0;
}

int32_t G_ArgList::Compile(TContext& ctx) {
  if (Count() == 0) return 0;
  Child(0)->Compile(ctx);
  int32_t count = 1;
  const TResList& rest = *Child(1);
  for (int32_t i = 1; i < rest.Count(); i += 2, ++count) rest.Child(i)->Compile(ctx);
  return count;
}

}  // namespace kelvo
