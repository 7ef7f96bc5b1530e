#include "vm/Relink.h"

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

void StoreWord(std::vector<uint8_t>& code, size_t at, uint32_t word) {
  for (int i = 0; i < 4; ++i) code[at + i] = static_cast<uint8_t>(word >> (8 * i));
}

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

}  // namespace

void Relink(TCompiledInfo& block, TRTTI& cls, TRelinkLookup& lookup) {
  std::vector<uint8_t>& Code = block.Code;
  TVirtualMachine& vm = cls.Vm();
  for (const TCInfoElem& elem : block.Info.Elems()) {
    if (!IsValidOpcode(elem.Op) || elem.Op == Op_Point) continue;
    if (elem.Op == Op_Push && elem.Text.empty()) continue;  // constants name nothing
    const std::string& text = elem.Text;
    for (int32_t address : elem.Addresses) {
      const uint32_t length = kInstructions[elem.Op].length;
      if (address < 0 || length == 0 || static_cast<size_t>(address) + length > Code.size() ||
          !OpcodeFits(elem.Op, static_cast<int32_t>(ReadCodeWord(Code.data(), address))))
        throw EKelvoError(Say(TText::BrokenClassFile, cls.Name));
      const size_t at = static_cast<size_t>(address);
      switch (elem.Op) {
        case Op_Push: {
          TScriptValue* cell = lookup.ValueCellOf(text);
          if (!cell) NotFound(TText::ValueNotFound, text);
          const TEncodedValue encoded = EncodeValue(vm, RefValue(cell));
          std::copy(encoded.begin(), encoded.end(), Code.begin() + at + 4);
          break;
        }
        case Op_SMemberValPtr:
          StoreWord(Code, at + 4, static_cast<uint32_t>(cls.MemberSlot(text)));
          break;
        case Op_DMemberValPtr:
          StoreWord(Code, at + 4, static_cast<uint32_t>(vm.Symbols().SymbolOf(text)));
          break;
        case Op_DCall:
          StoreWord(Code, at + 8, static_cast<uint32_t>(vm.Symbols().SymbolOf(text)));
          break;
        case Op_SCall: {
          const int32_t index = cls.MethodIndexByName(text);
          if (index < 0) NotFound(TText::MethodNotFound, text);
          StoreWord(Code, at + 8, static_cast<uint32_t>(index));
          break;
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
          StoreWord(Code, at + 8, function->HostHandle());
          break;
        }
        case Op_NativeCall: {
          // Only a native may stand here: the machine calls it without a frame.
          TFunction* function = AsNative(cls.FirstMethodNamed(text));
          if (!function) NotFound(TText::NativeMethodNotFound, text);
          StoreWord(Code, at + 8, function->HostHandle());
          break;
        }
        case Op_Constructor:
        case Op_Is: {
          TRTTI* target = lookup.ClassOf(text);
          if (!target) NotFound(TText::ClassNotFound, text);
          StoreWord(Code, at + (elem.Op == Op_Is ? 4 : 8), target->HostHandle());
          break;
        }
        default:
          break;  // the other opcodes carry nothing to relink
      }
    }
  }
}

}  // namespace kelvo
