// Code generation of a class source: the program in two passes over its declarations, the
// extends clause, function and native declarations, parameter and local variable lists.
//
// Pass 1 enters every method into the class's method table, so that pass 2 can bind calls to
// table indexes while it compiles the bodies. The main code is compiled last.
#include <string>
#include <vector>

#include "compiler/GrammarNodes.h"
#include "compiler/NodeCompileSupport.h"
#include "compiler/PeepholeOptimizer.h"
#include "platform/ShiftJis.h"
#include "vm/Function.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

using namespace nodes;

namespace {

// Ends a code block: finishes the writer and fuses its instruction pairs.
std::unique_ptr<TCompiledInfo> FinishBlock(TBlockWriter& writer) {
  std::unique_ptr<TCompiledInfo> block = writer->Finish();
  OptimizeCode(block->Code.data(), block->Code.size());
  return block;
}

TNormalFunction& CurBytecodeFunction(TContext& ctx) {
  TNormalFunction* f = AsBytecode(ctx.CurFunc);
  if (!f) throw std::logic_error("no bytecode function is being compiled");
  return *f;
}

// The names of a G_VArgList, in order.
std::vector<std::string> NamesOf(const TResList& list) {
  std::vector<std::string> names;
  if (list.Count() == 0) return names;
  names.push_back(TokenText(list, 0));
  const TResList& rest = *list.Child(1);
  for (int32_t i = 1; i < rest.Count(); i += 2) names.push_back(TokenText(rest, i));
  return names;
}

}  // namespace

int32_t G_Program::Compile(TContext& ctx) {
  TRTTI& cls = CurClass(ctx);
  ctx.CurFunc = nullptr;
  ctx.Pass = 1;
  Child(0)->Compile(ctx);
  if (TRTTI* parent = ctx.Found.Class) {
    cls.Parent = parent;
    // Compiled again once the parent is: neither compiled nor failed until then.
    if (!parent->Compiled) return 0;
    cls.InheritMethods();
  }
  const TResList& declarations = *Child(1);
  CompileNodes(declarations, ctx);

  ctx.Pass = 2;
  cls.InheritMembers();
  CompileNodes(declarations, ctx);

  TBlockWriter writer(ctx);
  ctx.CurFunc = nullptr;
  CompileNodes(*Child(2), ctx);
  writer->WritePushFloat(0.0f);
  writer->WriteHalt();
  cls.MainCode = FinishBlock(writer);
  cls.Compiled = true;
  return 0;
}

int32_t G_Extends::Compile(TContext& ctx) {
  ctx.Found = TFoundResource();
  if (Count() == 0) {
    if (ctx.DefaultParent.empty()) return 0;
    ctx.FoundName = std::string(ctx.DefaultParent);
    ctx.Found = ctx.Root->Find(ctx.FoundName);
  } else {
    Child(1)->Compile(ctx);
  }
  if (!ctx.Found.Exists) throw ECmpError(Say(TText::NameUndefined, ctx.FoundName), ctx);
  if (!ctx.Found.Class) ThrowNotAClass(ctx);
  return 0;
}

int32_t G_FuncDecl::Compile(TContext& ctx) {
  TRTTI& cls = CurClass(ctx);
  const std::string name = TokenText(*this, 1);
  if (ctx.Pass == 1) {
    TVirtualMachine& vm = Vm(ctx);
    const std::string_view kind = Token(0)->View();
    TFunction* f;
    if (kind == "constructor")
      f = vm.NewFunction<TConstructor>(&cls, name);
    else if (kind == "destructor")
      f = vm.NewFunction<TDestructor>(&cls, name);
    else
      f = vm.NewFunction<TNormalFunction>(&cls, name);
    ctx.CurFunc = f;
    cls.EnterMethod(f);  // an override takes the index of the method it replaces
    return 0;
  }
  if (ctx.Pass != 2) return 0;
  ctx.CurFunc = cls.FirstMethodNamed(name);
  TNormalFunction& f = CurBytecodeFunction(ctx);
  // A name declared twice in one class ends up as one function, the later declaration's:
  // each body starts from empty name lists, so the last one compiled keeps its own.
  f.ArgNames.Clear();
  f.LocalNames.Clear();
  TBlockWriter writer(ctx);
  Child(3)->Compile(ctx);
  Child(5)->Compile(ctx);
  writer->WritePushThis();
  writer->WriteRet();
  writer->WriteHalt();
  f.Code = FinishBlock(writer);
  return 0;
}

int32_t G_NativeDecl::Compile(TContext& ctx) {
  if (ctx.Pass != 1) return 0;
  TRTTI& cls = CurClass(ctx);
  // Appended, not entered: an inherited method of the same name keeps its place, and name
  // lookups from index 0 still find it first. The host binds the callback later.
  cls.AppendMethod(Vm(ctx).NewFunction<TNativeFunction>(&cls, TokenText(*this, 1)));
  return 0;
}

int32_t G_VArgList::Compile(TContext& ctx) {
  TNormalFunction& f = CurBytecodeFunction(ctx);
  for (const std::string& name : NamesOf(*this)) f.ArgNames.Add(name);
  return 0;
}

int32_t G_VarDecl::Compile(TContext& ctx) {
  TNormalFunction& f = CurBytecodeFunction(ctx);
  for (const std::string& name : NamesOf(*Child(1))) f.LocalNames.Add(name);
  return 0;
}

int32_t G_VarBlock::Compile(TContext& ctx) {
  CompileNodes(*Child(1), ctx);
  CompileNodes(*Child(2), ctx);
  return 0;
}

}  // namespace kelvo
