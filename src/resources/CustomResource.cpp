#include "resources/CustomResource.h"

#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "resources/ClassResource.h"
#include "resources/Globals.h"
#include "resources/ResourceTree.h"
#include "resources/SGML.h"
#include "vm/Conversions.h"
#include "vm/Rtti.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

constexpr std::string_view kCustomClassPrefix = "classes.customres.";

// The member cell of the name in the instance, or nullptr when the class has no such member.
TScriptValue* MemberNamed(TVirtualMachine& vm, TInstance& inst, std::string_view name) {
  const int32_t symbol = vm.Symbols().Lookup(name);
  if (symbol < 0 || !inst.Class) return nullptr;
  const int32_t slot = inst.Class->MemberNames.Find(symbol);
  if (slot < 0 || static_cast<uint32_t>(slot) >= inst.MemberCount) return nullptr;
  return &inst.Members()[slot];
}

}  // namespace

TCustomResource::TCustomResource(TResourceTree& tree, const TSGML& element, std::string src)
    : TResource(tree, element.getAttr("name"), std::move(src)), tag_(element.tagName) {
  BuildObject(element);
}

void TCustomResource::BuildObject(const TSGML& element) {
  TVirtualMachine& vm = Tree().Vm();
  if (tag_ == "Ranking" && !element.getAttr("browserURL").empty()) {
    Tree().Diagnostics().MessageBox(Say(TText::PageTooOldForRanking));
    return;
  }
  // The class the tag was recognised by. Its short name is no guide: "page" is also the short
  // name of the kernel's Page class, as names compare ignoring case.
  TRTTI* cls = ClassOf(Tree().Lookup(std::string(kCustomClassPrefix) + tag_));
  if (!cls) return;
  SetObject(objectCell, cls->NewInstance());  // an uncompiled class raises here
  TInstance* inst = GetObject(objectCell);
  if (!inst) return;
  if (TScriptValue* generator = MemberNamed(vm, *inst, "_generator"))
    SetHost(*generator, HostHandle());
  if (!element.subItems || !vm.StringClass()) return;
  for (const auto& item : *element.subItems) {
    if (item->tagName != "resinst" || item->getAttr("type") != "string") continue;
    if (TScriptValue* member = MemberNamed(vm, *inst, item->getAttr("name")))
      SetString(vm, *member, item->getAttr("value"));
  }
}

void TCustomResource::initStep(TInitContext& context) {
  TResourceTree& tree = Tree();
  // A resource without an object has nothing to wait for: it was refused when it was read
  // (and said so), and asking a missing object would only add an error.
  if (objectCell.Tag != vkObject) {
    ++context.done;
    return;
  }
  TScriptValue* arg = GlobalCell(tree, globals::kTmpVal1);
  TScriptValue* answer = GlobalCell(tree, globals::kTmpVal2);
  if (!arg || !answer) return;
  CopyVal(*arg, objectCell);
  // The answer is cleared first, so that an onInit that fails is not credited with the
  // answer of the resource asked before it.
  SetNull(*answer);
  const int result = tree.Eval("$_tmp_val2=$_tmp_val1.onInit();");
  if (TScriptValue* cell = GlobalCell(tree, globals::kTmpVal1)) SetInt(*cell, 0);
  if (result != 0) {
    ++context.failed;
    return;
  }
  TScriptValue* made = GlobalCell(tree, globals::kTmpVal2);
  switch (made ? ValToInt(*made) : 0) {
    case 0:
    case 1:
      ++context.pending;
      break;
    case 2:
      ++context.done;
      break;
    case 3:
      ++context.failed;
      break;
    default:
      break;
  }
}

void TCustomResource::save(std::vector<std::string>& writer, const std::string&, int) {
  TResourceTree& tree = Tree();
  TVirtualMachine& vm = tree.Vm();
  if (TScriptValue* cell = GlobalCell(tree, globals::kTmpVal1)) CopyVal(*cell, objectCell);
  TInstance* inst = GetObject(objectCell);
  // The tag written is the class's own name; a resource without an object keeps its tag.
  TSGML element(inst && inst->Class ? inst->Class->Name : tag_);
  // Values are escaped: the reader decodes them, so any text (quotes, "<", ">", "%") reads
  // back as it was written.
  element.setAttr("name", TSGML::escapeAttr(name()));
  element.setAttr("src", TSGML::escapeAttr(RelativePath(src(), tree.BaseDir())));
  if (inst && inst->Class) {
    const TRapidStringList& members = inst->Class->MemberNames;
    for (int32_t slot = 0; slot < members.Count(); ++slot) {
      if (static_cast<uint32_t>(slot) >= inst->MemberCount) break;
      TInstance* value = GetObject(inst->Members()[slot]);
      if (!IsStringObject(vm, value)) continue;
      auto item = std::make_unique<TSGML>("resinst");
      item->setAttr("type", "string");
      item->setAttr("name", members.NameAt(slot));
      item->setAttr("value", TSGML::escapeAttr(StringText(vm, *value)));
      element.addSubItem(std::move(item));
    }
  }
  writer.push_back(element.toText());
}

void RegisterCustomResourceTags(TResourceTree& tree) {
  tree.SetFallbackBuilder([&tree](const TSGML& e, const std::string& baseDir) -> TResourcePtr {
    const std::string className = std::string(kCustomClassPrefix) + e.tagName;
    if (e.tagName.empty() || !ClassOf(tree.Lookup(className))) {
      tree.Diagnostics().ReportError(Say(TText::IllegalTagName, e.tagName));
      return nullptr;
    }
    return TResourcePtr(new TCustomResource(tree, e, ResolvePath(e.getAttr("src"), baseDir)));
  });
}

}  // namespace kelvo
