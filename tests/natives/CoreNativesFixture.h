#pragma once
// A machine with the Array class and hand-assembled code (InterpFixture), a small resource
// tree on it, a settable keyboard and the core natives. The natives can be called directly,
// as the machine calls them (arguments below the result cell, the receiver in it), or from
// script code: every Object native is also declared on a class "Object" so that code can
// reach it with Op_NativeCall.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "natives/CoreNatives.h"
#include "vm/ScriptRandom.h"
#include "platform/BRegExp.h"
#include "platform/KeyState.h"
#include "resources/ClassResource.h"
#include "resources/ResourceTree.h"
#include "resources/ResourceFixture.h"
#include "vm/Diagnostics.h"
#include "vm/InterpFixture.h"

namespace kelvo::testing {

class CoreNativesFixture : public InterpFixture {
 protected:
  CoreNativesFixture() {
    tree.SetCaller(&caller);
    tree.SetRoot(
        tree.parseResource("<resourcelist name=\"root\">"
                           "<resourcelist name=\"usrglobal\"></resourcelist>"
                           "<globalvalue name=\"$seven\" value=\"7\"/>"
                           "<resourcelist name=\"usr\"><resourcelist name=\"classes\">"
                           "<class name=\"Player\" src=\"\\nowhere\\Player.kelvo\"/>"
                           "</resourcelist></resourcelist>"
                           "</resourcelist>"));
    player = ClassOf(tree.Lookup("usr.classes.Player"));
    for (auto* list : {&objectNatives, &arrayNatives, &processNatives})
      for (const TNativeBinding& b : *list) byName[list][b.Name] = b;
    objectClass = MakeClass("Object", {"v"});
    for (const TNativeBinding& b : objectNatives)
      declared[b.Name] = Native(objectClass, b.Name, b.Callback, b.MinArgs);
  }
  ~CoreNativesFixture() override {
    for (TScriptValue& cell : held) Release(cell);
  }

  // Calls a native as the machine does and answers the result cell; the cell's counted value
  // is released when the test ends. The arguments are released after the call, as the
  // machine releases them, also when the native raises.
  TScriptValue CallOn(const TNativeBindings& list, const std::string& name,
                      const TScriptValue& receiver, std::vector<TScriptValue> args) {
    const int32_t n = static_cast<int32_t>(args.size());
    std::vector<TScriptValue> cells(args.size() + 1);
    for (int32_t i = 1; i <= n; ++i) CopyVal(cells[n - i], args[i - 1]);
    CopyVal(cells[n], receiver);
    struct ReleaseArgs {
      std::vector<TScriptValue>& cells;
      int32_t n;
      ~ReleaseArgs() {
        for (int32_t i = 0; i < n; ++i) Release(cells[i]);
      }
    } releaseArgs{cells, n};
    auto it = byName.at(&list).find(name);
    if (it == byName.at(&list).end()) throw std::logic_error("no native " + name);
    try {
      CallNativeCallback(it->second.Callback, it->second.MinArgs, cells[n], n);
    } catch (...) {
      Release(cells[n]);
      throw;
    }
    held.push_back(cells[n]);
    return cells[n];
  }
  TScriptValue Obj(const std::string& name, std::vector<TScriptValue> args = {}) {
    return CallOn(objectNatives, name, self, std::move(args));
  }
  TScriptValue Arr(const std::string& name, std::vector<TScriptValue> args = {}) {
    return CallOn(arrayNatives, name, self, std::move(args));
  }
  TScriptValue Proc(const std::string& name, std::vector<TScriptValue> args = {}) {
    return CallOn(processNatives, name, self, std::move(args));
  }
  // A counted cell released when the test ends.
  TScriptValue Keep(TScriptValue cell) {
    held.push_back(cell);
    return cell;
  }

  TBRegExp regExp;
  TDiagnostics diagnostics{reporter};
  TRTTI* wrapperClass = MakeClass("BuiltInResource", {"res"});
  FakeCaller caller{tree, wrapperClass};
  TResourceTree tree{vm, regExp, diagnostics};
  TSettableKeys keys;
  TScriptRandom random;
  TCoreNatives natives{tree, keys, random};
  TNativeBindings objectNatives = natives.ObjectNatives();
  TNativeBindings arrayNatives = natives.ArrayNatives();
  TNativeBindings processNatives = natives.ProcessNatives();
  std::map<const TNativeBindings*, std::map<std::string, TNativeBinding>> byName;
  std::map<std::string, TNativeFunction*> declared;
  TRTTI* player = nullptr;
  TRTTI* objectClass = nullptr;
  std::vector<TScriptValue> held;
  // The receiver of direct calls.
  TScriptValue self = Keep(NewObject(MakeClass("Receiver")));
};

}  // namespace kelvo::testing
