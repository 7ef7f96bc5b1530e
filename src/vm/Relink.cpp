#include "vm/Relink.h"

#include <algorithm>
#include <optional>
#include <string>

#include "code/CompiledInfo.h"
#include "code/Instructions.h"
#include "code/RelinkLookup.h"
#include "platform/Errors.h"
#include "platform/ShiftJis.h"
#include "vm/Function.h"
#include "platform/Texts.h"
#include "vm/Rtti.h"
#include "vm/ValueEncoding.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

// Whether the instruction at `at` is one an entry of opcode `op` may name: the opcode itself,
// or the fused form the peephole pass gave it (the operand words keep their places).
bool OpcodeFits(int32_t op, int32_t found) {
  if (found == op) return true;
  return (op == Op_Push && found == Op_Push_Deref) ||
         (op == Op_DMemberValPtr && found == Op_DMemberValPtr_Deref);
}

// An operand's name is not found: `what` says of which kind.
[[noreturn]] void NotFound(TText what, const std::string& name) {
  throw EKelvoError(Say(what, name));
}

// What the instructions of one entry get: `size` bytes stored `at` bytes into each of them.
struct TPatch {
  size_t at = 0;
  size_t size = 0;
  TEncodedValue bytes{};
};

TPatch WordPatch(size_t at, uint32_t word) {
  TPatch patch{at, 4, {}};
  for (int i = 0; i < 4; ++i) patch.bytes[i] = static_cast<uint8_t>(word >> (8 * i));
  return patch;
}

// The bytes the entry's name resolves to in this run. Raises when the name is not found.
TPatch Resolve(const TCInfoElem& elem, TRTTI& cls, TRelinkLookup& lookup) {
  TVirtualMachine& vm = cls.Vm();
  const std::string& text = elem.Text;
  switch (elem.Op) {
    case Op_Push: {
      TScriptValue* cell = lookup.ValueCellOf(text);
      if (!cell) NotFound(TText::ValueNotFound, text);
      return {4, 8, EncodeValue(vm, RefValue(cell))};
    }
    case Op_SMemberValPtr:
      return WordPatch(4, static_cast<uint32_t>(cls.MemberSlot(text)));
    case Op_DMemberValPtr:
      return WordPatch(4, static_cast<uint32_t>(vm.Symbols().SymbolOf(text)));
    case Op_DCall:
      return WordPatch(8, static_cast<uint32_t>(vm.Symbols().SymbolOf(text)));
    case Op_SCall: {
      const int32_t index = cls.MethodIndexByName(text);
      if (index < 0) NotFound(TText::MethodNotFound, text);
      return WordPatch(8, static_cast<uint32_t>(index));
    }
    case Op_SuperCall: {
      TFunction* function = nullptr;
      if (TRTTI* parent = cls.Parent) {
        if (TSymbolTable::SameName(text, "constructor"))
          function = parent->ConstructorOf();
        else if (TSymbolTable::SameName(text, "destructor"))
          function = parent->DestructorOf();
        else
          function = parent->FirstMethodNamed(text);
      }
      if (!function) NotFound(TText::SuperMethodNotFound, text);
      return WordPatch(8, function->HostHandle());
    }
    case Op_NativeCall: {
      // Only a native may stand here: the machine calls it without a frame.
      TFunction* function = AsNative(cls.FirstMethodNamed(text));
      if (!function) NotFound(TText::NativeMethodNotFound, text);
      return WordPatch(8, function->HostHandle());
    }
    case Op_Constructor:
    case Op_Is: {
      TRTTI* target = lookup.ClassOf(text);
      if (!target) NotFound(TText::ClassNotFound, text);
      return WordPatch(elem.Op == Op_Is ? 4 : 8, target->HostHandle());
    }
    default:
      return {};  // the other opcodes carry nothing to relink
  }
}

}  // namespace

void Relink(TCompiledInfo& block, TRTTI& cls, TRelinkLookup& lookup) {
  std::vector<uint8_t>& Code = block.Code;
  for (const TCInfoElem& elem : block.Info.Elems()) {
    if (!IsValidOpcode(elem.Op) || elem.Op == Op_Point) continue;
    if (elem.Op == Op_Push && elem.Text.empty()) continue;  // constants name nothing
    // The name is resolved once, at the entry's first instruction, and stored into each of
    // them: a name used ten thousand times is looked up once.
    std::optional<TPatch> patch;
    const uint32_t length = kInstructions[elem.Op].length;
    for (int32_t address : elem.Addresses) {
      if (address < 0 || length == 0 || static_cast<size_t>(address) + length > Code.size() ||
          !OpcodeFits(elem.Op, static_cast<int32_t>(ReadCodeWord(Code.data(), address))))
        throw EKelvoError(Say(TText::BrokenClassFile, cls.Name));
      if (!patch) patch = Resolve(elem, cls, lookup);
      std::copy_n(patch->bytes.begin(), patch->size, Code.begin() + address + patch->at);
    }
  }
}

}  // namespace kelvo
