#include "natives/ResourceNatives.h"

#include <memory>
#include <string>
#include <vector>

#include "natives/ScriptArrays.h"
#include "platform/Errors.h"
#include "platform/ShiftJis.h"
#include "resources/Generator.h"
#include "resources/Globals.h"
#include "resources/KelvoSystem.h"
#include "resources/Resource.h"
#include "resources/ResourceTree.h"
#include "resources/SGML.h"
#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/Diagnostics.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

TResource* ResourceArg(TResourceTree& tree, TScriptValue& result) {
  return ResourceFromValue(tree.Vm().Hosts(), ArgAt(result, 1));
}

TSGML* ElementArg(TResourceTree& tree, TScriptValue& result, int32_t n) {
  return n >= 1 ? TSGML::FromValue(tree.Vm().Hosts(), ArgAt(result, 1)) : nullptr;
}

// The generator argument 1 designates, or nullptr.
TGenerator* GeneratorArg(TResourceTree& tree, TScriptValue& result) {
  return dynamic_cast<TGenerator*>(ResourceArg(tree, result));
}

void SetGenAttr(TResourceTree& tree, TGenerator& g, const std::string& name,
                const std::string& value) {
  if (!g.setInstAttr(name, value))
    tree.Diagnostics().LogLine(name + SJ("は属性の名前に使えないので、保存しません"));
}

}  // namespace

void WrapElement(TResourceTree& tree, TSGML& element, TScriptValue& dst) {
  TScriptValue* arg = GlobalCell(tree, globals::kTmpCmml2);
  TScriptValue* made = GlobalCell(tree, globals::kTmpCmml);
  if (!arg || !made) {
    SetNull(dst);
    return;
  }
  SetHost(*arg, element.HostHandle(tree.Vm().Hosts()));
  SetNull(*made);
  tree.Eval("$_tmp_cmml=new CMML($_tmp_cmml2);");
  CopyVal(dst, GlobalCell(tree, globals::kTmpCmml));
}

TNativeBindings CustomResourceNatives(TResourceTree& tree) {
  TVirtualMachine& vm = tree.Vm();
  // Each answers the integer 0 when argument 1 is no resource.
  auto text = [&tree, &vm](auto property) -> TNativeCallback {
    return [&tree, &vm, property](TScriptValue& r, int32_t n, int32_t) {
      if (n < 1) return;
      if (TResource* res = ResourceArg(tree, r))
        SetString(vm, r, property(*res));
      else
        SetInt(r, 0);
    };
  };
  return {
      {"_n_getName", text([](TResource& res) { return res.name(); })},
      {"_n_getURL", text([](TResource& res) { return res.src(); })},
      {"_n_getFullPath", text([&tree](TResource& res) { return tree.fullName(res); })},
  };
}

TNativeBindings BuiltInResourceNatives(TResourceTree& tree) {
  auto nothing = [](TScriptValue&, int32_t, int32_t) {};
  return {
      {"_n_getSubRes",
       [&tree](TScriptValue& r, int32_t n, int32_t) {
         if (n < 1) return;
         auto* list = dynamic_cast<TResourceList*>(ResourceArg(tree, r));
         if (!list) return;
         std::vector<TScriptValue> cells;
         for (const TResourcePtr& child : list->children())
           cells.push_back(HostValue(child->HostHandle()));
         AnswerArray(tree, cells, r);
       }},
      {"_n_addSubRes", nothing},
      {"_n_delSubRes", nothing},
      {"_n_onInit", nothing},
      {"_n_save", nothing},
  };
}

TNativeBindings CMMLNatives(TResourceTree& tree) {
  TVirtualMachine& vm = tree.Vm();
  return {
      {"_n_getTagName",
       [&tree, &vm](TScriptValue& r, int32_t n, int32_t) {
         if (TSGML* e = ElementArg(tree, r, n)) SetString(vm, r, e->getTagName());
       }},
      {"_n_getAttr",
       [&tree, &vm](TScriptValue& r, int32_t n, int32_t) {
         if (n < 2) return;
         if (TSGML* e = ElementArg(tree, r, n))
           SetString(vm, r, e->getAttr(ValToText(vm, ArgAt(r, 2))));
       }},
      {"_n_setAttr",
       [&tree, &vm](TScriptValue& r, int32_t n, int32_t) {
         if (n < 3) return;
         if (TSGML* e = ElementArg(tree, r, n))
           e->setAttr(ValToText(vm, ArgAt(r, 2)), ValToText(vm, ArgAt(r, 3)));
       }},
      {"_n_setTagName",
       [&tree, &vm](TScriptValue& r, int32_t n, int32_t) {
         if (n < 2) return;
         if (TSGML* e = ElementArg(tree, r, n)) e->setTagName(ValToText(vm, ArgAt(r, 2)));
       }},
      {"_n_addSubItem",
       [&tree, &vm](TScriptValue& r, int32_t n, int32_t) {
         if (n < 2) return;
         TSGML* e = ElementArg(tree, r, n);
         if (!e) return;
         const std::string text = "<" + ValToText(vm, ArgAt(r, 2)) + "/>";
         const char* cursor = text.c_str();
         std::unique_ptr<TSGML> item;
         try {
           item = TSGMLParser(tree.RegExp(), vm.Report(), vm.Analyzer).parseElement(cursor);
         } catch (const EScriptError&) {
           throw;
         } catch (const EKelvoError& error) {
           throw EScriptError(error.what());  // "Tag Error": the script's call failed
         }
         TSGML& added = *item;
         e->addSubItem(std::move(item));
         WrapElement(tree, added, r);
       }},
      {"_n_getSubItems",
       [&tree](TScriptValue& r, int32_t n, int32_t) {
         TSGML* e = ElementArg(tree, r, n);
         if (!e) return;
         // The wrappers are made before the array, each held by a counted cell meanwhile.
         // Making one runs script code, so the items are found again by their handles.
         THostRegistry& hosts = tree.Vm().Hosts();
         std::vector<TScriptValue> handles;
         if (e->subItems)
           for (const auto& item : *e->subItems)
             handles.push_back(HostValue(item->HostHandle(hosts)));
         std::vector<TScriptValue> cells(handles.size());
         for (size_t i = 0; i < handles.size(); ++i)
           if (TSGML* item = TSGML::FromValue(hosts, handles[i]))
             WrapElement(tree, *item, cells[i]);
         AnswerArray(tree, cells, r);
         for (TScriptValue& cell : cells) SetNull(cell);
       }},
  };
}

TNativeBindings BootNatives(TKelvoSystem& system) {
  return {{"generate", [&system](TScriptValue&, int32_t, int32_t) { generatePage(system); }}};
}

TNativeBindings GeneratorObjectNatives(TResourceTree& tree) {
  TVirtualMachine& vm = tree.Vm();
  return {{"_n_setGenAttr", [&tree, &vm](TScriptValue& r, int32_t n, int32_t) {
             if (n < 3) return;
             TGenerator* g = GeneratorArg(tree, r);
             if (!g) return;
             SetGenAttr(tree, *g, ValToText(vm, ArgAt(r, 2)), ValToLiteral(vm, ArgAt(r, 3)));
           }}};
}

TNativeBindings CharNatives(TResourceTree& tree) {
  TVirtualMachine& vm = tree.Vm();
  return {{"_changeAttr", [&tree, &vm](TScriptValue& r, int32_t n, int32_t) {
             if (n < 3) return;
             TGenerator* g = GeneratorArg(tree, r);
             if (!g) throw EScriptError("invalid generator at chattr");
             SetGenAttr(tree, *g, ValToText(vm, ArgAt(r, 2)), ValToText(vm, ArgAt(r, 3)));
           }}};
}

}  // namespace kelvo
