/*
 * Gives each function kind the name class files use, and saves or loads a bytecode function's
 * body. TFunction::Save writes the kind name and the function's name. TNormalFunction then adds
 * its argument names, its local names and a compiled block. A native starts with a placeholder
 * callback that raises a script error, and Bound tells it apart from a callback bound later.
 */
#include "vm/Function.h"

#include "code/CompiledInfo.h"
#include "platform/ByteStream.h"
#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/SymbolTable.h"
#include "platform/Texts.h"

namespace kelvo {

TFunction::TFunction(THostRegistry& registry, const TSymbolTable& symbols, TRTTI* owner,
                     int32_t name, TFunctionKind kind)
    : THostObject(registry, kHostKind),
      OwnerClass(owner),
      Name(name),
      symbols_(symbols),
      kind_(kind) {}

const char* TFunction::KindName(TFunctionKind kind) {
  switch (kind) {
    case TFunctionKind::Normal:
      return "TNormalFunction";
    case TFunctionKind::Constructor:
      return "TConstructor";
    case TFunctionKind::Destructor:
      return "TDestructor";
    case TFunctionKind::Native:
      return "TNativeFunction";
  }
  // Reached only for a value outside the enum, since every listed kind returns inside the switch.
  return "TFunction";
}

std::string TFunction::GetName() const { return symbols_.SymbolText(Name); }

void TFunction::Save(TByteWriter& out) const {
  out.WriteString(KindName(kind_));
  out.WriteString(GetName());
}

void TNormalFunction::Save(TByteWriter& out) const {
  TFunction::Save(out);
  out.WriteStringList(ArgNames.Names());
  out.WriteStringList(LocalNames.Names());
  // A code block that is a TCompiledInfo saves itself with its entries. Any other block is wrapped
  // with its raw bytes and no entries, and a function without Code saves an empty byte vector.
  if (const auto* info = dynamic_cast<const TCompiledInfo*>(Code.get())) {
    info->Save(out);
  } else {
    TCompiledInfo(Code ? Code->Code : std::vector<uint8_t>{}, TSymInfoList{}).Save(out);
  }
}

void TNormalFunction::LoadBody(TByteReader& in) {
  TNameList args, locals;
  for (const std::string& name : in.ReadStringList()) args.Add(name);
  for (const std::string& name : in.ReadStringList()) locals.Add(name);
  // Everything is read into locals before a member changes, so a read that throws leaves ArgNames,
  // LocalNames and Code as they were.
  std::unique_ptr<TCompiledInfo> code = TCompiledInfo::Load(in);
  ArgNames = std::move(args);
  LocalNames = std::move(locals);
  Code = std::move(code);
}

TNativeFunction::TNativeFunction(THostRegistry& registry, const TSymbolTable& symbols, TRTTI* owner,
                                 int32_t name)
    : TFunction(registry, symbols, owner, name, TFunctionKind::Native), Callback(Placeholder()) {}

namespace {

void PlaceholderCallback(TScriptValue&, int32_t) {
  throw EScriptError(Say(TText::NativeNotImplemented));
}

}  // namespace

TNativeCallback TNativeFunction::Placeholder() { return &PlaceholderCallback; }

bool TNativeFunction::Bound() const {
  using Plain = void (*)(TScriptValue&, int32_t);
  // target<Plain>() gives non-null only when the std::function holds a plain function pointer.
  // Another callable counts as bound, and an empty Callback as unbound.
  const Plain* plain = Callback.target<Plain>();
  return Callback && !(plain && *plain == &PlaceholderCallback);
}

}  // namespace kelvo
