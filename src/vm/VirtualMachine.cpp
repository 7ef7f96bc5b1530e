#include "vm/VirtualMachine.h"

#include <algorithm>

#include "values/ScriptError.h"
#include "platform/Texts.h"
#include "vm/Process.h"

namespace kelvo {

TVirtualMachine::TVirtualMachine(const Reporter& reporter)
    : diagnostics_(reporter),
      collector_(*this),
      hosts_(std::make_unique<THostRegistry>()),
      stackBlocks_(TProcess::kStackCells) {}

TVirtualMachine::~TVirtualMachine() {
  // Kept string bodies and element lists go while their registry exists; then classes,
  // functions and the other string bodies, while the allocator and the handle tables their
  // records use still exist.
  stringBodies_.Clear();
  elementLists_.Clear();
  hosts_.reset();
}

TRTTI* TVirtualMachine::NewClass(std::string name, std::string fullName, std::string src) {
  if (fullName.empty()) fullName = name;
  TRTTI* cls = hosts_->Adopt(
      std::make_unique<TRTTI>(*this, std::move(name), std::move(fullName), std::move(src)));
  classes_.push_back(cls);
  return cls;
}

void TVirtualMachine::DestroyClass(TRTTI* cls) {
  if (!cls || tearingDown_) return;
  if (cls->HasReferencedRecords())
    throw EScriptError(Say(TText::ObjectsRemain, cls->IdentityText()));
  cls->ResetClass();
  classes_.erase(std::remove(classes_.begin(), classes_.end(), cls), classes_.end());
  if (stringClass_ == cls) stringClass_ = nullptr;
  for (TRTTI* other : classes_)
    if (other->Parent == cls) other->Parent = nullptr;
  hosts_->Free(cls->HostHandle());
}

}  // namespace kelvo
