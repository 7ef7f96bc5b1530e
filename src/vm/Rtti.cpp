#include "vm/Rtti.h"

#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

TRTTI::TRTTI(TVirtualMachine& vm, std::string name, std::string fullName, std::string src)
    : THostObject(vm.Hosts(), kHostKind),
      Name(std::move(name)),
      FullName(std::move(fullName)),
      Src(std::move(src)),
      MemberNames(vm.Symbols(), &vm.Allocator()),
      vm_(vm) {
  SelfCell = HostValue(HostHandle());
}

TRTTI::~TRTTI() {
  for (TInstance* inst : Instances) FreeRecord(inst);
  Instances.clear();
}

// ---- Members ----

int32_t TRTTI::MemberSlot(std::string_view name) {
  int32_t symbol = vm_.Symbols().SymbolOf(name);
  int32_t slot = MemberNames.Find(symbol);
  return slot >= 0 ? slot : MemberNames.Append(name);
}

TScriptValue& TRTTI::MemberCell(TInstance& inst, int32_t symbol, int32_t& hint) {
  int32_t slot = inst.Class->FindMember(symbol, hint);
  if (slot < 0 || static_cast<uint32_t>(slot) >= inst.MemberCount)
    throw EScriptError(
        Say(TText::VariableNotDefined, inst.Class->vm_.Symbols().SymbolText(symbol)));
  return inst.Members()[slot];
}

TScriptValue& TRTTI::MemberAt(TInstance& inst, int32_t slot) {
  if (slot < 0 || static_cast<uint32_t>(slot) >= inst.MemberCount) throw EListIndexError(slot);
  return inst.Members()[slot];
}

void TRTTI::InheritMembers() {
  if (!Parent) return;
  for (int32_t slot = 0; slot < Parent->MemberNames.Count(); ++slot)
    MemberNames.Append(Parent->MemberNames.NameAt(slot));
}

// ---- Methods ----

TFunction* TRTTI::FindMethod(int32_t symbol, int32_t& hint) const {
  const int32_t count = static_cast<int32_t>(Methods.size());
  if (hint >= 0 && hint < count && Methods[hint]->Name == symbol) return Methods[hint];
  int32_t index = count - 1;
  while (index >= 0 && Methods[index]->Name != symbol) --index;
  hint = index;
  return index >= 0 ? Methods[index] : nullptr;
}

int32_t TRTTI::MethodIndexByName(std::string_view name) const {
  int32_t symbol = vm_.Symbols().Lookup(name);
  if (symbol < 0) return -1;
  return firstMethodIndex_.Find(symbol);
}

TFunction* TRTTI::FirstMethodNamed(std::string_view name) const {
  int32_t index = MethodIndexByName(name);
  return index >= 0 ? Methods[index] : nullptr;
}

int32_t TRTTI::MethodIndexOf(const TFunction* function) const {
  for (size_t i = 0; i < Methods.size(); ++i)
    if (Methods[i] == function) return static_cast<int32_t>(i);
  return -1;
}

void TRTTI::ThrowMethodIndex(int32_t index) { throw EListIndexError(index); }

TFunction* TRTTI::LastOfKind(TFunctionKind kind) const {
  for (size_t i = Methods.size(); i-- > 0;)
    if (Methods[i]->Kind() == kind) return Methods[i];
  return nullptr;
}

TFunction* TRTTI::ConstructorOf() {
  if (!CachedConstructor && !NoConstructor) {
    CachedConstructor = LastOfKind(TFunctionKind::Constructor);
    NoConstructor = !CachedConstructor;
  }
  return CachedConstructor;
}

TFunction* TRTTI::DestructorOf() {
  if (!CachedDestructor && !NoDestructor) {
    CachedDestructor = LastOfKind(TFunctionKind::Destructor);
    NoDestructor = !CachedDestructor;
  }
  return CachedDestructor;
}

void TRTTI::AppendMethod(TFunction* function) {
  firstMethodIndex_.TryEmplace(function->Name, static_cast<int32_t>(Methods.size()));
  Methods.push_back(function);
  ++function->Users;
  NoConstructor = NoDestructor = false;  // the new one may be the first
}

void TRTTI::EnterMethod(TFunction* function) {
  const int32_t found = firstMethodIndex_.Find(function->Name);
  if (found < 0) {
    AppendMethod(function);
    return;
  }
  TFunction*& slot = Methods[static_cast<size_t>(found)];
  --slot->Users;
  slot = function;
  ++function->Users;
  NoConstructor = NoDestructor = false;
}

void TRTTI::InheritMethods() {
  if (!Parent) return;
  if (Methods.empty() && firstMethodIndex_.Size() == 0) {
    // The usual case, a class whose table begins with its parent's: the parent's index
    // holds for it as it is.
    Methods = Parent->Methods;
    firstMethodIndex_ = Parent->firstMethodIndex_;
    for (TFunction* function : Methods) ++function->Users;
    NoConstructor = NoDestructor = false;
    return;
  }
  for (TFunction* function : Parent->Methods) AppendMethod(function);
}

void TRTTI::LoseUser(TFunction* function) {
  if (--function->Users <= 0) vm_.DestroyFunction(function);
}

// ---- Queries ----

bool TRTTI::IsSubclassOf(const TRTTI* ancestor) const {
  // The walk is bounded by the number of classes, so a parent cycle cannot hang it.
  size_t steps = vm_.Classes().size() + 1;
  for (const TRTTI* c = this; c && steps-- > 0; c = c->Parent)
    if (c == ancestor) return true;
  return false;
}

std::string TRTTI::IdentityText() const { return Name + "@" + std::to_string(HostHandle()); }

std::vector<TInstance*> TRTTI::LiveInstances() const {
  std::vector<TInstance*> live;
  if (!Compiled || !HasPool) return live;
  for (TInstance* inst : Instances)
    if (inst->RefCount > 0) live.push_back(inst);
  return live;
}

bool TRTTI::HasReferencedRecords() const {
  for (const TInstance* inst : Instances)
    if (inst->RefCount > 0) return true;
  return false;
}

// ---- Life cycle ----

void TRTTI::ResetClass() {
  Compiled = false;
  MemberNames.Clear();
  std::vector<TFunction*> methods;
  methods.swap(Methods);
  firstMethodIndex_.Clear();
  CachedConstructor = nullptr;
  CachedDestructor = nullptr;
  NoConstructor = NoDestructor = false;
  for (TFunction* function : methods) LoseUser(function);
  // Records that counted cells still hold stay in the pool (with their old size, so they
  // are never reused for the new layout) until a later reset finds them unreferenced; every
  // other record is freed without finalization.
  std::vector<TInstance*> kept;
  for (TInstance* inst : Instances) {
    if (inst->RefCount > 0)
      kept.push_back(inst);
    else
      FreeRecord(inst);
  }
  Instances.swap(kept);
  for (size_t i = 0; i < Instances.size(); ++i) Instances[i]->PoolIndex = static_cast<uint32_t>(i);
  // The kept records are all held: none is a candidate.
  HandedOut = nullptr;
  ReuseCandidates.Clear();
  ReuseCandidates.Grow(Instances.size());
  HasPool = !Instances.empty();
  RecordSize = -1;
  MainCode.reset();
}

bool TRTTI::BindNative(std::string_view name, TNativeCallback callback, int32_t minArgs,
                       bool readsFrame, TDirectNative direct) {
  TFunction* f = FirstMethodNamed(name);
  if (TNativeFunction* native = AsNative(f)) {
    native->Callback = std::move(callback);
    native->MinArgs = minArgs;
    native->ReadsFrame = readsFrame;
    // A native that reads the frame is never called without one, so its direct entry would
    // never run: none is kept, and a forwarding body's form that recorded another entry
    // (TForwardCall::Direct) no longer matches.
    native->Direct = readsFrame ? nullptr : direct;
    return true;
  }
  if (!f) vm_.Diagnostics().ReportError(Say(TText::NativeUndefined, Name, name));
  return false;
}

}  // namespace kelvo
