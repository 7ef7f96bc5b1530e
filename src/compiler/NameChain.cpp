// Code generation of name chains (a.b.f(x).c): what each name means, by what the chain has
// left on the stack so far. A name is a local, an argument, a global value, this, super, a
// member slot of the class, a member looked up at run time, or a method called statically,
// natively, through super, or by name at run time.
//
// Only the last element of an assignment target produces a pointer; every earlier element
// produces a value.
#include <string>

#include "compiler/CompileObserver.h"
#include "compiler/GrammarNodes.h"
#include "compiler/NodeCompileSupport.h"
#include "platform/ShiftJis.h"
#include "vm/Function.h"
#include "platform/Texts.h"

namespace kelvo {

using namespace nodes;

namespace {

// `this` and `super` are recognised in lower case only.
constexpr std::string_view kThis = "this";
constexpr std::string_view kSuper = "super";

void DerefUnlessTarget(TContext& ctx) {
  if (!ctx.LValueMode) Writer(ctx).WriteDeref();
}

[[noreturn]] void RejectThisTarget(TContext& ctx) {
  throw ECmpError(Say(TText::AssignToThis), ctx);
}

// Compiles the arguments of a call and answers their count.
int32_t CompileArguments(const TResList& call, TContext& ctx) {
  return call.Child(1)->Compile(ctx);
}

// Tells the observer, if any, of a call bound now.
void NoteCall(TContext& ctx, const TFunction& method, int32_t count, const char* at) {
  if (ctx.Observer) ctx.Observer->MethodCalled(method, count, at);
}

// Tells the observer, if any, of a member of the class named in its own code.
void NoteMember(TContext& ctx, std::string_view name, const char* at) {
  if (ctx.Observer) ctx.Observer->MemberNamed(name, at, ctx.LValueMode);
}

void CompileCall(const std::string& name, const char* at, const TResList& call, TChainState state,
                 TContext& ctx) {
  if (ctx.LValueMode) throw ECmpError(Say(TText::AssignToCall), ctx);
  TRTTI& cls = CurClass(ctx);
  if (state == TChainState::Value) {
    // A receiver is on the stack: the method is found by name at run time.
    const int32_t n = CompileArguments(call, ctx);
    RecordPoint(ctx);
    Writer(ctx).WriteDCall(name, n);
  } else if (state == TChainState::Super) {
    TFunction* m = cls.Parent ? cls.Parent->FirstMethodNamed(name) : nullptr;
    if (!m) throw ECmpError(Say(TText::SuperMethodUndefined, name), ctx);
    if (m->IsNative()) throw ECmpError(Say(TText::SuperMethodNative, name), ctx);
    Writer(ctx).WritePushThis();
    const int32_t n = CompileArguments(call, ctx);
    NoteCall(ctx, *m, n, at);
    RecordPoint(ctx);
    Writer(ctx).WriteSuperCall(*m, n, name);
  } else if (name == kSuper) {
    // super(...): the parent's constructor, called on this.
    if (!cls.Parent) throw ECmpError(Say(TText::SuperWithoutParent), ctx);
    TFunction* ctor = cls.Parent->ConstructorOf();
    if (!ctor) throw ECmpError(Say(TText::SuperParentWithoutConstructor, cls.Parent->Name), ctx);
    if (state == TChainState::Start) Writer(ctx).WritePushThis();
    const int32_t n = CompileArguments(call, ctx);
    NoteCall(ctx, *ctor, n, at);
    RecordPoint(ctx);
    Writer(ctx).WriteSuperCall(*ctor, n, "constructor");
  } else {
    // A method of the class, bound now: by table index, or the native function itself.
    const int32_t index = cls.MethodIndexByName(name);
    if (index < 0) throw ECmpError(Say(TText::UndefinedMethod, name), ctx);
    TFunction* m = cls.MethodAt(index);
    if (state == TChainState::Start) Writer(ctx).WritePushThis();
    const int32_t n = CompileArguments(call, ctx);
    NoteCall(ctx, *m, n, at);
    RecordPoint(ctx);
    if (m->IsNative())
      Writer(ctx).WriteNativeCall(*m, n, name);
    else
      Writer(ctx).WriteSCall(index, n, name);
  }
  ctx.ChainState = TChainState::Value;
}

// The first element of a chain that is not a call.
void CompileFirstName(const std::string& name, const char* at, TContext& ctx) {
  TProgWriter& w = Writer(ctx);
  if (name == kSuper) {
    ctx.ChainState = TChainState::Super;
    return;
  }
  ctx.ChainState = TChainState::Value;
  if (auto* f = AsBytecode(ctx.CurFunc)) {
    if (int32_t local = f->LocalNames.IndexOf(name); local >= 0) {
      w.WriteLocalPtr(local);
      DerefUnlessTarget(ctx);
      return;
    }
    if (int32_t arg = f->ArgNames.IndexOf(name); arg >= 0) {
      w.WriteArgPtr(arg);
      DerefUnlessTarget(ctx);
      return;
    }
  }
  if (!ctx.Root) throw std::logic_error("the compile context has no resource lookup");
  TFoundResource found = ctx.Root->Find(name);
  if (found.GlobalCell) {
    w.WritePush(RefValue(found.GlobalCell), name);
    ctx.Found = std::move(found);
    DerefUnlessTarget(ctx);
    return;
  }
  if (name == kThis) {
    if (ctx.LValueMode) RejectThisTarget(ctx);
    w.WritePushThis();
    ctx.ChainState = TChainState::This;
    return;
  }
  // Any other name is a member of the class, entered on first use.
  NoteMember(ctx, name, at);
  w.WritePushThis();
  w.WriteMemberPtr(CurClass(ctx).MemberSlot(name), name);
  DerefUnlessTarget(ctx);
}

void CompileName(const std::string& name, const char* at, TChainState state, TContext& ctx) {
  TProgWriter& w = Writer(ctx);
  switch (state) {
    case TChainState::Start:
      CompileFirstName(name, at, ctx);
      return;
    case TChainState::Value:
      if (name == kThis) {
        // x.this is x itself, which leaves no pointer to store through.
        if (ctx.LValueMode) RejectThisTarget(ctx);
        return;
      }
      if (ctx.Observer) ctx.Observer->OtherMemberNamed(name, ctx.LValueMode);
      w.WriteDMemberPtr(name);
      DerefUnlessTarget(ctx);
      return;
    case TChainState::This:
      NoteMember(ctx, name, at);
      w.WriteMemberPtr(CurClass(ctx).MemberSlot(name), name);
      ctx.ChainState = TChainState::Value;
      DerefUnlessTarget(ctx);
      return;
    case TChainState::Super:
      throw ECmpError(Say(TText::SuperOnlyCalls, name), ctx);
  }
}

}  // namespace

int32_t G_LVal::Compile(TContext& ctx) {
  const bool target = ctx.LValueMode;
  ctx.ChainState = TChainState::Start;
  const TResList& rest = *Child(1);
  {
    TLValueScope lvalue(ctx, target && !Present(rest));
    Child(0)->Compile(ctx);
  }
  for (int32_t i = 1; i < rest.Count(); i += 2) {
    TLValueScope lvalue(ctx, target && i + 1 >= rest.Count());
    rest.Child(i)->Compile(ctx);
  }
  if (ctx.ChainState == TChainState::Super) throw ECmpError(Say(TText::SuperAlone), ctx);
  return 0;
}

int32_t G_LValE::Compile(TContext& ctx) {
  // The state is read before anything else is compiled: the arguments of a call are chains
  // of their own and leave the context's state behind.
  const TChainState state = ctx.ChainState;
  const std::string name = TokenText(*this, 0);
  const char* at = Token(0)->Start;
  const TResList& call = *Child(1);
  if (Present(call))
    CompileCall(name, at, call, state, ctx);
  else
    CompileName(name, at, state, ctx);
  return 0;
}

}  // namespace kelvo
