// Compiled-code blocks as class files hold them: loading, relinking against a small class
// hierarchy, the information dump, the listing and the position lookup must take any bytes.
// The input is also read as a source text for line and column computation.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "code/CodeListing.h"
#include "code/CompiledInfo.h"
#include "code/RelinkLookup.h"
#include "grammar/SourcePosition.h"
#include "platform/ByteStream.h"
#include "platform/Reporter.h"
#include "vm/Relink.h"
#include "vm/VirtualMachine.h"

namespace {

using namespace kelvo;

// Resolves only the name "$g" to the given cell and "classes.A" to the given class; every other
// name gets null, so relinking meets both found and unknown names.
class Lookup : public TRelinkLookup {
 public:
  Lookup(TScriptValue* cell, TRTTI* cls) : cell_(cell), cls_(cls) {}
  TScriptValue* ValueCellOf(std::string_view name) override {
    return name == "$g" ? cell_ : nullptr;
  }
  TRTTI* ClassOf(std::string_view name) override { return name == "classes.A" ? cls_ : nullptr; }

 private:
  TScriptValue* cell_;
  TRTTI* cls_;
};

// Prints every cell, symbol, function and class as its raw numbers, so the listing needs no
// machine to name anything.
class Names : public TListingNames {
 public:
  std::string CellText(uint8_t tag, uint32_t payload) const override {
    return std::to_string(tag) + ":" + std::to_string(payload);
  }
  std::string SymbolName(uint32_t s) const override { return std::to_string(s); }
  std::string FunctionName(uint32_t f) const override { return std::to_string(f); }
  std::string ClassIdentity(uint32_t c) const override { return std::to_string(c); }
  std::string ClassName(uint32_t c) const override { return std::to_string(c); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reporter reporter;
  TVirtualMachine vm(reporter);
  // Class A gets member x, a constructor and draw, and is marked compiled so B can inherit from
  // it.
  TRTTI* base = vm.NewClass("A", "classes.A");
  base->MemberSlot("x");
  base->EnterMethod(vm.NewFunction<TConstructor>(base, "constructor"));
  base->EnterMethod(vm.NewFunction<TNormalFunction>(base, "draw"));
  base->Compiled = true;
  TRTTI* cls = vm.NewClass("B", "classes.B");
  // Parent must be set before InheritMembers and InheritMethods, which copy from it; B then adds
  // its own native method.
  cls->Parent = base;
  cls->InheritMembers();
  cls->InheritMethods();
  cls->EnterMethod(vm.NewFunction<TNativeFunction>(cls, "_n_len"));
  TScriptValue global = IntValue(1);
  // The lookup keeps the address of the stack value global, which lives until the function
  // returns.
  Lookup lookup(&global, base);

  try {
    TByteReader in(data, size);
    // A read failure raises EReadError, caught by the outer handler, so only a loaded block
    // reaches the dump, relink and listing.
    std::unique_ptr<TCompiledInfo> block = TCompiledInfo::Load(in);
    std::vector<std::string> lines;
    block->Dump(lines);
    (void)block->PositionAt(static_cast<int32_t>(size));
    try {
      // A relink failure is swallowed so the listing still runs, on the block as the relink left
      // it.
      kelvo::Relink(*block, *cls, lookup);
    } catch (const std::runtime_error&) {
    }
    try {
      ListCode(block->Code.data(), block->Code.size(), Names(), lines);
    } catch (const std::runtime_error&) {
    }
  } catch (const EReadError&) {
  }

  // The same bytes as source text, with positions asked at the middle and at the very end.
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)SourcePositionOf(text, static_cast<int64_t>(size / 2));
  (void)SourcePositionOf(text, static_cast<int64_t>(size));
  return 0;
}
