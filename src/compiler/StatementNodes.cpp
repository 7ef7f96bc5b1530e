// Code generation of statements: expression statements, blocks, if, the three loops, break
// and return. Forward jumps are written with offset 0 and patched once their target is
// known; a loop's breaks all land on the first instruction after the loop (for ... in: on its
// ClearForIn).
#include "compiler/GrammarNodes.h"
#include "compiler/NodeCompileSupport.h"

namespace kelvo {

using namespace nodes;

namespace {

// Makes the statement's next expression the current position, located at the token that ends
// it (child `end`: its ";" or ")"): run-time errors in its code, and in the calls it makes,
// are reported there, and so are compile errors. Every statement that holds an expression
// sets it, so no expression is reported at a statement compiled before it.
void EnterExpression(const TResList& statement, int32_t end, TContext& ctx) {
  ctx.Position = ctx.OffsetOf(statement.Token(end)->Start);
  RecordPoint(ctx);
}

}  // namespace

int32_t G_ExprS::Compile(TContext& ctx) {
  ctx.LValueMode = false;
  EnterExpression(*this, 1, ctx);
  Child(0)->Compile(ctx);
  Writer(ctx).WritePop();
  return 0;
}

int32_t G_Block::Compile(TContext& ctx) {
  CompileNodes(*Child(1), ctx);
  return 0;
}

int32_t G_If::Compile(TContext& ctx) {
  TProgWriter& w = Writer(ctx);
  EnterExpression(*this, 3, ctx);
  Child(2)->Compile(ctx);
  const int32_t jz = w.Position();
  w.WriteJumpZero(0);
  Child(4)->Compile(ctx);
  const int32_t j = w.Position();
  w.WriteJump(0);
  w.PatchJump(jz, w.Position());
  const TResList& otherwise = *Child(5);
  if (Present(otherwise)) otherwise.Child(1)->Compile(ctx);
  w.PatchJump(j, w.Position());
  return 0;
}

int32_t G_While::Compile(TContext& ctx) {
  TProgWriter& w = Writer(ctx);
  TLoopBreaks breaks(ctx);
  const int32_t top = w.Position();
  EnterExpression(*this, 3, ctx);
  Child(2)->Compile(ctx);
  const int32_t jz = w.Position();
  w.WriteJumpZero(0);
  Child(4)->Compile(ctx);
  w.WriteJump(top - w.Position());
  const int32_t end = w.Position();
  w.PatchJump(jz, end);
  breaks.PatchTo(w, end);
  return 0;
}

int32_t G_For::Compile(TContext& ctx) {
  TProgWriter& w = Writer(ctx);
  TLoopBreaks breaks(ctx);
  EnterExpression(*this, 3, ctx);
  Child(2)->Compile(ctx);  // init
  w.WritePop();
  const int32_t top = w.Position();
  EnterExpression(*this, 5, ctx);
  Child(4)->Compile(ctx);  // condition
  const int32_t jz = w.Position();
  w.WriteJumpZero(0);
  Child(8)->Compile(ctx);  // body
  EnterExpression(*this, 7, ctx);
  Child(6)->Compile(ctx);  // step
  w.WritePop();
  w.WriteJump(top - w.Position());
  const int32_t end = w.Position();
  w.PatchJump(jz, end);
  breaks.PatchTo(w, end);
  return 0;
}

int32_t G_Forin::Compile(TContext& ctx) {
  TProgWriter& w = Writer(ctx);
  TLoopBreaks breaks(ctx);
  EnterExpression(*this, 5, ctx);
  {
    TLValueScope lvalue(ctx, true);
    Child(2)->Compile(ctx);  // the loop variable's pointer
  }
  Child(4)->Compile(ctx);  // the collection
  w.WriteInitForIn();
  const int32_t top = w.Position();
  w.WriteDoForIn(0);
  Child(6)->Compile(ctx);
  w.WriteJump(top - w.Position());
  const int32_t end = w.Position();
  w.PatchJump(top, end);
  breaks.PatchTo(w, end);
  w.WriteClearForIn();
  return 0;
}

int32_t G_Break::Compile(TContext& ctx) {
  // Outside any loop a break produces no code.
  if (!ctx.Breaks) return 0;
  ctx.Breaks->push_back(Writer(ctx).Position());
  Writer(ctx).WriteJump(0);
  return 0;
}

int32_t G_Return::Compile(TContext& ctx) {
  const TResList& value = *Child(1);
  if (Present(value)) {
    EnterExpression(*this, 2, ctx);
    value.Child(0)->Compile(ctx);
  } else {
    Writer(ctx).WritePushThis();
  }
  Writer(ctx).WriteRet();
  return 0;
}

}  // namespace kelvo
