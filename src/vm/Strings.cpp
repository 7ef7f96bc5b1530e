#include "vm/Strings.h"

#include <charconv>
#include <memory>

#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/StringBodyLookup.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// The "_body" cell of a new string instance. A record without the member: MemberCell raises
// the error of a missing member.
TScriptValue& NewBodyCell(TVirtualMachine& vm, TInstance& inst) {
  const int32_t slot = StringBodySlot(vm, inst);
  return slot >= 0 ? inst.Members()[slot]
                   : TRTTI::MemberCell(inst, vm.Symbols().BodySymbol(), vm.BodySlotHint());
}

// A new string instance holding the body (count 0). The body is made first, so that the
// texts it is built from are read before anything else can change.
TInstance* NewStringWithBody(TVirtualMachine& vm, TfString* str) {
  try {
    TRTTI* cls = vm.StringClass();
    if (!cls) throw EScriptError(Say(TText::NoStringClass));
    TInstance* inst = cls->NewInstance();
    SetHost(NewBodyCell(vm, *inst), str->HostHandle());
    return inst;
  } catch (...) {
    vm.Hosts().Free(str->HostHandle());
    throw;
  }
}

}  // namespace

TfString* TStringBodies::TakeNew(THostRegistry& hosts) {
  return hosts.Adopt(std::make_unique<TfString>(hosts, std::string()));
}

TInstance* NewString(TVirtualMachine& vm, std::string_view text) {
  TfString* str = vm.StringBodies().Take(vm.Hosts());
  str->Text.append(text);  // the body's text is empty: an append copies without a replace
  return NewStringWithBody(vm, str);
}

TInstance* NewJoinedString(TVirtualMachine& vm, const TScriptValue& a, const TScriptValue& b) {
  TfString* str = vm.StringBodies().Take(vm.Hosts());
  AppendValText(vm, a, str->Text);
  AppendValText(vm, b, str->Text);
  return NewStringWithBody(vm, str);
}

TInstance* NewJoinedStringReplacing(TVirtualMachine& vm, TScriptValue& a, const TScriptValue& b) {
  // The left operand's text is taken over only when nothing but `a` holds the string: then no
  // one can read it again. A string held anywhere else (a variable, a table, a member) keeps
  // its text.
  TInstance* left = a.Tag == vkObject ? a.Object : nullptr;
  if (!left || left->RefCount != 1 || !IsStringObject(vm, left)) return NewJoinedString(vm, a, b);
  const int32_t slot = StringBodySlot(vm, *left);
  TfString* leftBody = slot >= 0 ? StringBodyIn(vm, left->Members()[slot]) : nullptr;
  if (!leftBody) return NewJoinedString(vm, a, b);

  // The new string gets its body and its record as a join always does, so that the handles
  // given out stay those of a copying join; only the text changes hands. It grows in the left
  // body first, which gets it back whole should the new string not be made.
  const size_t leftSize = leftBody->Text.size();
  TInstance* inst;
  TfString* str;
  try {
    AppendValText(vm, b, leftBody->Text);
    str = vm.StringBodies().Take(vm.Hosts());
    inst = NewStringWithBody(vm, str);
  } catch (...) {
    leftBody->Text.resize(leftSize);
    throw;
  }
  // The left body, finalized with its dropped string, keeps the new body's empty text.
  str->Text.swap(leftBody->Text);
  leftBody->KeyHashesKnown = false;
  return inst;
}

void AppendValText(const TVirtualMachine& vm, const TScriptValue& v, std::string& text) {
  switch (v.Tag) {
    case vkInt: {
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, v.Int).ptr;
      text.append(digits, end);
      return;
    }
    case vkObject:
      if (v.Object && IsStringObject(vm, v.Object)) {
        if (const TfString* body = FindStringBody(vm, *v.Object)) text += body->Text;
        return;
      }
      break;
    default:
      break;
  }
  text += ValToText(vm, v);
}

void SetString(TVirtualMachine& vm, TScriptValue& dst, std::string_view text) {
  SetObject(dst, NewString(vm, text));
}

bool IsStringObject(const TVirtualMachine& vm, const TInstance* inst) {
  return inst && inst->Class == vm.StringClass();
}

TfString* StringBodyOf(const TVirtualMachine& vm, const TInstance& inst) {
  return FindStringBody(vm, inst);
}

TfString* StringBody(const TVirtualMachine& vm, const TScriptValue& body) {
  return StringBodyIn(vm, body);
}

std::string StringText(const TVirtualMachine& vm, const TInstance& inst) {
  const TfString* body = FindStringBody(vm, inst);
  return body ? body->Text : std::string();
}

std::string_view StringTextView(const TVirtualMachine& vm, const TInstance& inst) {
  const TfString* body = FindStringBody(vm, inst);
  return body ? std::string_view(body->Text) : std::string_view();
}

void FreeStringBody(TVirtualMachine& vm, const TScriptValue& body) {
  if (TfString* str = StringBody(vm, body)) vm.Hosts().Free(str->HostHandle());
}

namespace {

// FreeOwnBody, inlined into the finalization of a string record.
[[gnu::always_inline]] inline void GiveBackBody(TVirtualMachine& vm, TInstance& inst) {
  const int32_t slot = StringBodySlot(vm, inst);
  if (slot < 0) return;
  TScriptValue& body = inst.Members()[slot];
  if (TfString* str = StringBodyIn(vm, body)) {
    if (vm.Hosts().Withdraw(*str)) vm.StringBodies().Keep(str);
  }
  if (body.Tag == vkHost) ClearCell(body);  // a host reference holds no count
}

}  // namespace

void FreeOwnBody(TVirtualMachine& vm, TInstance& inst) { GiveBackBody(vm, inst); }

bool FinalizeStringInPlace(TVirtualMachine& vm, TInstance& inst) {
  TScriptValue* members = inst.Members();
  const uint32_t count = inst.MemberCount;
  for (uint32_t slot = 0; slot < count; ++slot)
    if (members[slot].Tag == vkObject) return false;
  GiveBackBody(vm, inst);
  // What is left releases nothing: numbers, null, pointers and host references hold no count.
  for (uint32_t slot = 0; slot < count; ++slot) ClearCell(members[slot]);
  return true;
}

}  // namespace kelvo
