#pragma once
// Compiles class sources the way the compile driver does (lex with the shipped grammar, drop
// comments, parse, compile the tree with a fresh context) into classes of a real resource
// tree, and lists or runs the result. The tree has a "usrglobal" list, so "$" globals are
// created on first use, a plain resource list "usr.data", and the classes of kClasses under
// "usr.classes".
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "code/CodeListing.h"
#include "code/CompiledInfo.h"
#include "compiler/Context.h"
#include "compiler/GrammarNodes.h"
#include "grammar/Yup.h"
#include "platform/BRegExp.h"
#include "resources/ClassResource.h"
#include "resources/GlobalValue.h"
#include "resources/Globals.h"
#include "resources/ResourceTree.h"
#include "resources/TreeRelinkLookup.h"
#include "vm/Diagnostics.h"
#include "vm/InterpFixture.h"
#include "vm/VmListingNames.h"

namespace kelvo::testing {

class NodeCompileFixture : public InterpFixture {
 protected:
  NodeCompileFixture() {
    std::string markup =
        "<resourcelist name=\"root\">"
        "<resourcelist name=\"usrglobal\"></resourcelist>"
        "<resourcelist name=\"usr\"><resourcelist name=\"data\"></resourcelist>"
        "<resourcelist name=\"classes\">";
    for (const char* name : {"Main", "Base", "Derived", "Leaf", "Foo"})
      markup += std::string("<class name=\"") + name + "\"/>";
    markup += "</resourcelist></resourcelist></resourcelist>";
    tree.SetRoot(tree.parseResource(markup));
  }
  ~NodeCompileFixture() override {
    for (TProcess* p : processes) FreeProcess(p);
    processes.clear();
    // The trees compiled were the direct parser's, not the rule matcher's after it gave up.
    EXPECT_EQ(yup->DirectFallbacks(), 0);
  }

  TRTTI* Class(const std::string& name) {
    TRTTI* cls = ClassOf(tree.Lookup("usr.classes." + name));
    if (!cls) throw std::logic_error("no test class " + name);
    return cls;
  }

  // Compiles `source` into the class; answers the error's message, or "" when it compiled.
  // Like the driver, the class is reset first and its error flag tells the outcome.
  std::string Compile(const std::string& className, const std::string& source) {
    TRTTI* cls = Class(className);
    cls->ResetClass();
    cls->CompileFailed = false;
    auto tokens = yup->Lex(source.c_str());
    tokens->RemoveIf([](const TLexElem& e) { return e.Rule->Name == "COMM"; });
    auto root = yup->Parse(*tokens);
    if (!root) return "(syntax error)";
    TContext ctx;
    ctx.Root = &lookup;
    ctx.CurClass = cls;
    ctx.Source = source;
    ctx.Vm = &vm;
    try {
      root->Compile(ctx);
    } catch (const std::exception& e) {
      cls->CompileFailed = true;
      return e.what();
    }
    return "";
  }
  // Compiles and fails the test on an error.
  TRTTI* Compiled(const std::string& className, const std::string& source) {
    const std::string error = Compile(className, source);
    EXPECT_EQ(error, "") << source;
    return Class(className);
  }

  // Listing lines without their addresses, or with them ("0000000C:Pop").
  std::vector<std::string> Listing(const TCodeBlock* code, bool addresses = false) {
    std::vector<std::string> lines;
    if (!code) return {"(no code)"};
    ListCode(code->Code.data(), code->Code.size(), VmListingNames(vm), lines);
    if (!addresses)
      for (std::string& line : lines) line = line.substr(9);
    return lines;
  }
  std::vector<std::string> MainListing(const std::string& className, bool addresses = false) {
    return Listing(Class(className)->MainCode.get(), addresses);
  }
  TNormalFunction* Function(const std::string& className, const std::string& name) {
    return AsBytecode(Class(className)->FirstMethodNamed(name));
  }
  std::vector<std::string> FunctionListing(const std::string& className, const std::string& name,
                                           bool addresses = false) {
    TNormalFunction* f = Function(className, name);
    return Listing(f ? f->Code.get() : nullptr, addresses);
  }

  // The global's cell, created when missing.
  TScriptValue& Global(const std::string& name) { return *GlobalCell(tree, name); }

  // Runs the class's main code on a new instance until it ends; answers the instance.
  TScriptValue RunMain(const std::string& className) {
    TScriptValue object = NewObject(Class(className));
    kelvo::Run(Start(object), 0);
    return object;
  }

  TBRegExp regExp;
  TDiagnostics diagnostics{reporter};
  TResourceTree tree{vm, regExp, diagnostics};
  TTreeRelinkLookup lookup{tree};
  std::unique_ptr<TYup> yup = CreateShippedYup(reporter);
};

}  // namespace kelvo::testing
