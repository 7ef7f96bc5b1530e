/*
 * Keeps a script class in step with its place in the resource tree. The constructor has the
 * virtual machine create the class and points it back at this resource. The setters and
 * PlaceChanged copy name, source and full name into the class. initStep compiles it once and
 * tallies the outcome, and the collector hooks pass the class on. Dispose unlinks it and destroys
 * it, reporting instead of raising while objects remain.
 */
#include "resources/ClassResource.h"

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "resources/ResourceTree.h"
#include "resources/ScriptCaller.h"
#include "resources/TextFile.h"
#include "values/ScriptError.h"
#include "vm/Collector.h"
#include "vm/Diagnostics.h"
#include "platform/Texts.h"
#include "vm/Rtti.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

TClassResource::TClassResource(TResourceTree& tree, std::string name, std::string src)
    : TResource(tree, name, src), rtti_(tree.Vm().NewClass(name, name, src)) {
  rtti_->Resource = this;
  // A name that is already registered keeps its earlier entry; Aliased then stays false, so
  // Dispose never deletes another resource's alias.
  if (tree.AliasRegistration && !tree.Alias().Get(this->name())) {
    tree.Alias().Add(this->name(), this);
    rtti_->Aliased = true;
  }
}

void TClassResource::SetName(std::string name) {
  rtti_->Name = name;
  TResource::SetName(std::move(name));
}

void TClassResource::SetSrc(std::string src) {
  rtti_->Src = src;
  TResource::SetSrc(std::move(src));
}

// Recomputed from the tree each time the resource moves, so the class's full name follows its
// position.
void TClassResource::PlaceChanged() { rtti_->FullName = Tree().fullName(*this); }

TScriptValue* TClassResource::valueCell() { return &rtti_->SelfCell; }

void TClassResource::initStep(TInitContext& context) {
  // initStep may run on every pass; a compiled class skips straight to the tally.
  if (!rtti_->Compiled) {
    rtti_->ResetClass();
    // The source is read only when the class is not loaded from its class file; a source
    // that cannot be read is reported and raises.
    TDiagnostics& diagnostics = Tree().Diagnostics();
    auto readSource = [&diagnostics, this] { return LoadJoinedLines(diagnostics, src()); };
    // Without a caller the source is only read, which still raises on a missing file, and the
    // class stays uncompiled and counts as pending.
    if (TScriptCaller* caller = Tree().Caller())
      caller->CompileClassReading(*rtti_, readSource, true);
    else
      readSource();
  }
  // CompileFailed is tested first, so a failed class is never counted as done or pending.
  if (rtti_->CompileFailed)
    ++context.failed;
  else if (rtti_->Compiled)
    ++context.done;
  else
    ++context.pending;
}

void TClassResource::save(std::vector<std::string>& writer, const std::string& indent, int flag) {
  writer.push_back(indent + "<class name=\"" + name() + "\" src=\"" +
                   RelativePath(src(), Tree().BaseDir()) + "\"/>");
}

void TClassResource::forgetValues() {
  TResource::forgetValues();
  rtti_->ForgetValues();
}

void TClassResource::mark(TCollector& collector) {
  TResource::mark(collector);
  collector.MarkClass(*rtti_);
}

void TClassResource::sweep(TCollector& collector) { collector.SweepClass(*rtti_); }

void TClassResource::CheckDestroyable() const {
  if (rtti_->HasReferencedRecords())
    throw EScriptError(Say(TText::ObjectsRemain, rtti_->IdentityText()));
}

void TClassResource::Dispose() {
  TResource::Dispose();
  TResourceTree& tree = Tree();
  if (rtti_->Aliased) tree.Alias().Delete(this);
  tree.Alias().Forget(this);
  // The back pointer and self cell are detached before destruction, so a class that cannot be
  // destroyed is left detached rather than linked.
  rtti_->Resource = nullptr;
  tree.Vm().Cells().Unregister(&rtti_->SelfCell);
  try {
    tree.Vm().DestroyClass(rtti_);
  } catch (...) {
    // Objects of the class are still held: the class stays with the machine, detached.
    tree.Diagnostics().ReportError(CaughtErrorText(), false);
  }
}

TRTTI* ClassOf(TResource* r) {
  auto* cls = dynamic_cast<TClassResource*>(r);
  return cls ? &cls->Class() : nullptr;
}

TClassResource* ClassResourceOf(TRTTI* cls) {
  // Also nullptr for a class whose resource Dispose has detached.
  return cls ? dynamic_cast<TClassResource*>(cls->Resource) : nullptr;
}

}  // namespace kelvo
