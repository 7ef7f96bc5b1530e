#include "resources/Resource.h"

#include <algorithm>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "resources/ClassResource.h"
#include "resources/Globals.h"
#include "resources/ResourceTree.h"
#include "resources/ScriptCaller.h"
#include "vm/Collector.h"
#include "vm/Diagnostics.h"
#include "vm/Rtti.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

void TResourceDeleter::operator()(TResource* r) const {
  if (!r) return;
  // Disposing runs scripts; nothing they raise may escape a destruction.
  try {
    r->DisposeOnce();
  } catch (...) {
    r->Tree().Diagnostics().ReportError(CaughtErrorText(), false);
  }
  delete r;
}

// ---- TResource ----

TResource::TResource(TResourceTree& tree, std::string name, std::string src)
    : THostObject(tree.Vm().Hosts(), kHostKind), tree_(tree), src_(std::move(src)) {
  name_ = std::move(name);
  lowerName_ = LowerCaseSjis(name_);
}

TResource::~TResource() { tree_.Forget(this); }

void TResource::SetName(std::string name) {
  std::string oldKey = std::move(lowerName_);
  name_ = std::move(name);
  lowerName_ = LowerCaseSjis(name_);
  if (parent_ && oldKey != lowerName_) parent_->Renamed(*this, oldKey);
  PlaceChanged();
}

TScriptValue* TResource::getObject() {
  if (objectCell.Tag == vkObject) return &objectCell;
  // The wrapper is made as `$_2=new BuiltInResource($_1);` would make it, from a host pointer
  // in $_1 and handed back in $_2, without compiling that snippet for every resource. $_2 is
  // emptied first, so that a failed construction leaves the resource without an object
  // rather than with the last resource's wrapper.
  TScriptValue* arg = GlobalCell(tree_, globals::kWrap1);
  TScriptValue* result = GlobalCell(tree_, globals::kWrap2);
  if (!arg || !result || !tree_.Caller()) return &objectCell;
  SetHost(*arg, HostHandle());
  SetNull(*result);
  TScriptValue made{};
  const TScriptValue pointer = *arg;
  if (tree_.Caller()->NewObject("BuiltInResource", {&pointer, 1}, made) == 0) {
    // The constructor may have replaced the variables' resources; look them up again.
    if (TScriptValue* cell = GlobalCell(tree_, globals::kWrap2)) CopyVal(*cell, made);
    CopyVal(objectCell, made);
  }
  SetNull(made);
  return &objectCell;
}

TResource* TResource::lookup(std::string_view path) {
  if (path.empty()) return this;
  const size_t dot = path.find('.');
  const std::string_view head = path.substr(0, dot);
  TResource* child = findChild(head);
  if (dot != std::string_view::npos) return child ? child->lookup(path.substr(dot + 1)) : nullptr;
  if (this != tree_.Root() || child) return child;
  if (TClassResource* cls = tree_.Alias().Get(path)) return cls;
  if (path[0] == '$') return tree_.GlobalVariable(path);
  return nullptr;
}

bool TResource::init() {
  int32_t previousDone = -1;
  for (;;) {
    TInitContext context;
    initStep(context);
    if (context.failed > 0) {
      const std::string& text = Say(TText::InitFailed);
      tree_.Diagnostics().LogLine(text);
      throw EResourceError(text);
    }
    if (context.done == previousDone) throw EResourceError(Say(TText::CircularReference));
    previousDone = context.done;
    if (context.pending == 0) return true;
  }
}

void TResource::forgetValues() {
  if (objectCell.Tag == vkObject || objectCell.Tag == vkHost) ClearCell(objectCell);
}

void TResource::mark(TCollector& collector) { collector.MarkValue(objectCell); }

TResourcePtr TResource::clone() {
  std::vector<std::string> lines;
  save(lines, "", 0);
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return tree_.parseResource(text);
}

void TResource::Dispose() {
  if (objectCell.Tag != vkObject) return;
  if (TScriptValue* arg = GlobalCell(tree_, globals::kWrap1)) {
    CopyVal(*arg, objectCell);
    tree_.Eval("$_1.onDestroy();");
  }
  SetInt(objectCell, 0);
}

// ---- TResourceList ----

TResource* TResourceList::addChild(TResourcePtr r) {
  if (!r) return nullptr;
  TResource* raw = r.get();
  // A resource moved here from another list leaves that list first.
  if (raw->parent_ && raw->parent_ != this) {
    (void)raw->parent_->DetachChild(raw).release();
  }
  raw->parent_ = this;
  children_.push_back(std::move(r));
  byName_[raw->LowerName()].push_back(raw);  // the last child: last of its name
  raw->PlaceChanged();
  return raw;
}

TResourcePtr TResourceList::DetachChild(TResource* r) {
  if (!r || r->parent_ != this) return nullptr;
  size_t at = first_;
  while (at < children_.size() && children_[at].get() != r) ++at;
  if (at == children_.size()) return nullptr;
  TResourcePtr taken = std::move(children_[at]);
  if (at == first_) {
    ++first_;
    // The emptied front is given back once it is most of the vector.
    if (first_ == children_.size() || first_ > children_.size() / 2) {
      children_.erase(children_.begin(), children_.begin() + static_cast<ptrdiff_t>(first_));
      first_ = 0;
    }
  } else {
    children_.erase(children_.begin() + static_cast<ptrdiff_t>(at));
  }
  Unindex(*taken, taken->LowerName());
  taken->parent_ = nullptr;
  taken->PlaceChanged();
  return taken;
}

void TResourceList::Unindex(TResource& child, const std::string& key) {
  auto bucket = byName_.find(key);
  if (bucket == byName_.end()) return;
  std::vector<TResource*>& same = bucket->second;
  same.erase(std::find(same.begin(), same.end(), &child));
  if (same.empty()) byName_.erase(bucket);
}

void TResourceList::Renamed(TResource& child, const std::string& oldKey) {
  Unindex(child, oldKey);
  // Its new name's children are gathered again in list order (renaming is rare).
  std::vector<TResource*>& same = byName_[child.LowerName()];
  same.clear();
  for (const TResourcePtr& c : children())
    if (c->LowerName() == child.LowerName()) same.push_back(c.get());
}

TResource* TResourceList::findChild(std::string_view name) const {
  auto bucket = FindFolded(byName_, name);
  return bucket == byName_.end() ? nullptr : bucket->second.front();
}

void TResourceList::removeChild(TResource* r) {
  if (!r || r->parent_ != this) return;
  r->CheckDestroyable();
  DetachChild(r);  // the returned owner destroys it here
}

std::unique_ptr<TIterator> TResourceList::iterator() {
  return std::make_unique<TResListIterator>(*this);
}

// The walks go by index and re-read the count, so scripts that run inside a step and add
// resources do not invalidate them.
void TResourceList::initStep(TInitContext& context) {
  for (size_t i = 0; i < ChildCount(); ++i) ChildAt(i)->initStep(context);
}

void TResourceList::save(std::vector<std::string>& writer, const std::string& indent, int flag) {
  writer.push_back(indent + "<resourcelist name=\"" + name() + "\">");
  for (size_t i = 0; i < ChildCount(); ++i) ChildAt(i)->save(writer, indent + " ", flag);
  writer.push_back(indent + "</resourcelist>");
}

void TResourceList::forgetValues() {
  // The classes destroy their instances one after another; records destroyed meanwhile may
  // still be released by members of later classes, so none is reused before the pass ends.
  TReuseDeferred deferred(Tree().Vm());
  TResource::forgetValues();
  for (size_t i = 0; i < ChildCount(); ++i) ChildAt(i)->forgetValues();
}

void TResourceList::mark(TCollector& collector) {
  TResource::mark(collector);
  for (size_t i = 0; i < ChildCount(); ++i) ChildAt(i)->mark(collector);
}

void TResourceList::sweep(TCollector& collector) {
  for (size_t i = 0; i < ChildCount(); ++i) ChildAt(i)->sweep(collector);
}

void TResourceList::listNames(std::vector<std::string>& names, const std::string& path) {
  names.push_back(path.empty() ? std::string("<root>") : path);
  for (size_t i = 0; i < ChildCount(); ++i) {
    TResource& child = *ChildAt(i);
    child.listNames(names, path.empty() ? child.name() : path + "." + child.name());
  }
}

void TResourceList::accept(TResourceIterator& visitor) {
  visitor.visit(*this);
  for (size_t i = 0; i < ChildCount(); ++i) ChildAt(i)->accept(visitor);
}

void TResourceList::CheckDestroyable() const {
  for (const TResourcePtr& child : children()) child->CheckDestroyable();
}

void TResourceList::Dispose() {
  // The children go first, from the first to the last; each leaves the list before it is
  // destroyed, so scripts run by its destruction never meet it half destroyed.
  Tree().Forget(this);
  while (ChildCount() > 0) DetachChild(ChildAt(0)).reset();
  TResource::Dispose();
}

void TResourceList::PlaceChanged() {
  for (const TResourcePtr& child : children()) child->PlaceChanged();
}

// ---- TResListIterator ----

void TResListIterator::remove() {
  if (index_ == 0) return;
  --index_;
  list_.removeChild(list_.ChildAt(index_));
}

// ---- Host pointers ----

TResource* ResourceFromValue(const THostRegistry& hosts, const TScriptValue& v) {
  if (v.Tag != vkHost) return nullptr;
  THostObject* host = hosts.Find(v.Host);
  if (!host) return nullptr;
  if (host->HostKind() == THostKind::Resource) return static_cast<TResource*>(host);
  if (host->HostKind() == THostKind::Class) return static_cast<TRTTI*>(host)->Resource;
  return nullptr;
}

}  // namespace kelvo
