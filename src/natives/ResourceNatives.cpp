/*
 * Turns script calls on resources and markup elements into calls on the resource tree, and hands
 * elements and lists back to scripts by running small snippets that build CMML and Array objects
 * around host handles. Argument 1 of each native is looked up as a host object of the expected
 * kind. A missing or wrong one leaves the result untouched, except that CustomResource's natives
 * answer 0 and _changeAttr raises. Attribute names a generator rejects are logged, not raised.
 */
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
#include "platform/Texts.h"

namespace kelvo {

namespace {

// The resource, element or generator argument 1 designates, or nullptr.
TResource* ResourceArg(TResourceTree& tree, const TNativeArgs& args) {
  return ResourceFromValue(tree.Vm().Hosts(), args.Cell(1));
}

TSGML* ElementArg(TResourceTree& tree, const TNativeArgs& args) {
  return TSGML::FromValue(tree.Vm().Hosts(), args.Cell(1));
}

TGenerator* GeneratorArg(TResourceTree& tree, const TNativeArgs& args) {
  // A resource that is not a generator gives nullptr here as well.
  return dynamic_cast<TGenerator*>(ResourceArg(tree, args));
}

void SetGenAttr(TResourceTree& tree, TGenerator& g, const std::string& name,
                const std::string& value) {
  // setInstAttr's false only adds a log line; the call still succeeds for the script.
  if (!g.setInstAttr(name, value)) tree.Diagnostics().LogLine(Say(TText::NotAnAttributeName, name));
}

}  // namespace

void WrapElement(TResourceTree& tree, TSGML& element, TScriptValue& dst) {
  TScriptValue* arg = GlobalCell(tree, globals::kTmpCmml2);
  TScriptValue* made = GlobalCell(tree, globals::kTmpCmml);
  // Both globals are looked up first; without either, nothing is evaluated and dst is null.
  if (!arg || !made) {
    SetNull(dst);
    return;
  }
  SetHost(*arg, element.HostHandle(tree.Vm().Hosts()));
  // $_tmp_cmml is cleared first so that a failed snippet leaves null rather than an earlier
  // object.
  SetNull(*made);
  tree.Eval("$_tmp_cmml=new CMML($_tmp_cmml2);");
  // dst receives a counted copy of what the snippet left in $_tmp_cmml, looked up afresh after
  // Eval.
  CopyVal(dst, GlobalCell(tree, globals::kTmpCmml));
}

TNativeBindings CustomResourceNatives(TResourceTree& tree) {
  TVirtualMachine& vm = tree.Vm();
  // Each answers the integer 0 when argument 1 is no resource.
  auto text = [&tree, &vm](auto property) -> TNativeCallback {
    return [&tree, &vm, property](TScriptValue& r, int32_t n) {
      if (TResource* res = ResourceArg(tree, TNativeArgs(vm, r, n)))
        SetString(vm, r, property(*res));
      else
        SetInt(r, 0);
    };
  };
  return {
      {"_n_getName", 1, text([](TResource& res) { return res.name(); })},
      {"_n_getURL", 1, text([](TResource& res) { return res.src(); })},
      {"_n_getFullPath", 1, text([&tree](TResource& res) { return tree.fullName(res); })},
  };
}

TNativeBindings BuiltInResourceNatives(TResourceTree& tree) {
  TVirtualMachine& vm = tree.Vm();
  // The remaining BuiltInResource natives are bound to this callback, which ignores its arguments
  // and leaves the result as it is.
  auto nothing = [](TScriptValue&, int32_t) {};
  return {
      {"_n_getSubRes", 1,
       [&tree, &vm](TScriptValue& r, int32_t n) {
         auto* list = dynamic_cast<TResourceList*>(ResourceArg(tree, TNativeArgs(vm, r, n)));
         // A resource that is no list leaves the result untouched; an empty list still answers an
         // empty array.
         if (!list) return;
         std::vector<TScriptValue> cells;
         for (const TResourcePtr& child : list->children())
           cells.push_back(HostValue(child->HostHandle()));
         AnswerArray(tree, cells, r);
       }},
      {"_n_addSubRes", 0, nothing},
      {"_n_delSubRes", 0, nothing},
      {"_n_onInit", 0, nothing},
      {"_n_save", 0, nothing},
  };
}

TNativeBindings CMMLNatives(TResourceTree& tree) {
  TVirtualMachine& vm = tree.Vm();
  return {
      {"_n_getTagName", 1,
       [&tree, &vm](TScriptValue& r, int32_t n) {
         if (TSGML* e = ElementArg(tree, TNativeArgs(vm, r, n))) SetString(vm, r, e->getTagName());
       }},
      {"_n_getAttr", 2,
       [&tree, &vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         if (TSGML* e = ElementArg(tree, args)) SetString(vm, r, e->getAttr(args.Str(2)));
       }},
      {"_n_setAttr", 3,
       [&tree, &vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         if (TSGML* e = ElementArg(tree, args)) e->setAttr(args.Str(2), args.Str(3));
       }},
      {"_n_setTagName", 2,
       [&tree, &vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         if (TSGML* e = ElementArg(tree, args)) e->setTagName(args.Str(2));
       }},
      {"_n_addSubItem", 2,
       [&tree, &vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         TSGML* e = ElementArg(tree, args);
         if (!e) return;
         // Argument 2 becomes a self-closing tag: "img" is parsed as "<img/>".
         const std::string text = "<" + args.Str(2) + "/>";
         const char* cursor = text.c_str();
         std::unique_ptr<TSGML> item;
         try {
           item = TSGMLParser(tree.RegExp(), tree.Diagnostics(), vm.Analyzer).parseElement(cursor);
         } catch (const EScriptError&) {
           throw;
         } catch (const EKelvoError& error) {
           throw EScriptError(error.what());  // "Tag Error": the script's call failed
         }
         // The reference is taken before the move empties item; the element then belongs to e and
         // stays alive for WrapElement.
         TSGML& added = *item;
         e->addSubItem(std::move(item));
         WrapElement(tree, added, r);
       }},
      {"_n_getSubItems", 1,
       [&tree, &vm](TScriptValue& r, int32_t n) {
         TSGML* e = ElementArg(tree, TNativeArgs(vm, r, n));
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
         // The counted copies are released once the array holds the wrappers.
         for (TScriptValue& cell : cells) SetNull(cell);
       }},
  };
}

TNativeBindings BootNatives(TKelvoSystem& system) {
  // generate ignores its arguments and result and calls generatePage on the system.
  return {{"generate", 0, [&system](TScriptValue&, int32_t) { generatePage(system); }}};
}

TNativeBindings GeneratorObjectNatives(TResourceTree& tree) {
  TVirtualMachine& vm = tree.Vm();
  return {{"_n_setGenAttr", 3, [&tree, &vm](TScriptValue& r, int32_t n) {
             const TNativeArgs args(vm, r, n);
             TGenerator* g = GeneratorArg(tree, args);
             if (!g) return;
             // The value is turned into its literal text with ValToLiteral, unlike _changeAttr,
             // which passes argument 3 as a plain string.
             SetGenAttr(tree, *g, args.Str(2), ValToLiteral(vm, args.Cell(3)));
           }}};
}

TNativeBindings CharNatives(TResourceTree& tree) {
  TVirtualMachine& vm = tree.Vm();
  return {{"_changeAttr", 3, [&tree, &vm](TScriptValue& r, int32_t n) {
             const TNativeArgs args(vm, r, n);
             TGenerator* g = GeneratorArg(tree, args);
             // Unlike _n_setGenAttr, a missing generator here is a script error.
             if (!g) throw EScriptError("invalid generator at chattr");
             SetGenAttr(tree, *g, args.Str(2), args.Str(3));
           }}};
}

}  // namespace kelvo
