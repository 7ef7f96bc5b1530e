// Modules: the example module's library is loaded from its resource file, receives the host
// table, and the natives it binds run when scripts call them.
#include <gtest/gtest.h>

#include <filesystem>

#include "resources/Modules.h"
#include "resources/ResourceFiles.h"
#include "support/ScratchDir.h"
#include "support/SystemFixture.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

class ModulesTest : protected WithScratchDir, public SystemFixture {
 protected:
  ModulesTest() : SystemFixture(scratch.system) {
    system->Tree.SetRoot(
        system->Tree.parseResource("<resourcelist name=\"root\"><resourcelist name=\"usrglobal\"/>"
                                   "<resourcelist name=\"modules\"/></resourcelist>"));
  }
  // Installs the shipped example module (data and library) below the program directory.
  void InstallExample() {
    const fs::path to = fs::path(scratch.host) / "kernel" / "modules" / "example";
    fs::create_directories(to);
    const fs::path from = fs::path(KELVO_SOURCE_DIR) / "kernel" / "modules" / "example";
    for (const char* name : {"example.kelvores", "Example.kelvo"})
      fs::copy_file(from / name, to / name);
    fs::copy_file(KELVO_EXAMPLE_MODULE, to / "example.so");
  }
};

TEST_F(ModulesTest, TheExampleModuleBindsNativesThatScriptsCall) {
  InstallExample();
  // A directory without its resource file is skipped.
  fs::create_directories(fs::path(scratch.host) / "kernel" / "modules" / "empty");
  system->Modules.loadModules(scratch.system);
  TResource* example = system->Tree.Lookup("modules.example");
  ASSERT_NE(example, nullptr);
  EXPECT_EQ(system->Tree.Lookup("modules.empty"), nullptr);
  auto* library = dynamic_cast<TModuleRes*>(system->Tree.Lookup("modules.example.library"));
  ASSERT_NE(library, nullptr);
  ASSERT_NE(library->libraryHandle(), nullptr) << library->LoadError();

  // Before initModule the natives are still the placeholders.
  EXPECT_EQ(system->Evaluator.Eval("$e = new Example(); $a = $e.answer();"),
            TEvaluator::kRunTimeError);
  EXPECT_EQ(system->Modules.initModules(), 1);
  EXPECT_EQ(system->Evaluator.Eval("$e = new Example(); $a = $e.answer();"
                                   "$c = $e.count(1, 2, 3); $f = $e.first(7);"),
            TEvaluator::kOk);
  EXPECT_EQ(Global("$a"), "42");
  EXPECT_EQ(Global("$c"), "3");
  EXPECT_EQ(Global("$f"), "7");
}

TEST_F(ModulesTest, ALibraryThatCannotBeLoadedIsSkippedSilently) {
  scratch.Write("kernel\\modules\\broken\\broken.kelvores",
                "<resourcelist name=\"broken\"><module name=\"lib\" src=\"missing.so\"/>"
                "</resourcelist>");
  system->Modules.loadModules(scratch.system);
  auto* lib = dynamic_cast<TModuleRes*>(system->Tree.Lookup("modules.broken.lib"));
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->libraryHandle(), nullptr);
  EXPECT_EQ(system->Modules.initModules(), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ModulesTest, NativeCodeLoadsOnlyFromTheInstalledModules) {
  InstallExample();
  fs::copy_file(KELVO_EXAMPLE_MODULE, fs::path(scratch.host) / "game.so");
  // A page (or anything it links) outside kernel\modules, an installed module file naming a
  // library outside the folder, and a file outside linked from an installed module: none
  // loads its library, and each is told with the file and the library.
  const std::string page =
      scratch.Write("Usr\\page.cmml",
                    "<resourcelist name=\"usr\"><module name=\"m\" src=\"..\\game.so\"/>"
                    "<link src=\"more.kelvores\"/></resourcelist>");
  scratch.Write("Usr\\more.kelvores",
                "<resourcelist name=\"more\"><module name=\"m2\" src=\"..\\game.so\"/>"
                "</resourcelist>");
  scratch.Write("kernel\\modules\\reach\\reach.kelvores",
                "<resourcelist name=\"reach\"><module name=\"far\" src=\"..\\..\\..\\game.so\"/>"
                "<link src=\"..\\..\\..\\Usr\\more.kelvores\"/></resourcelist>");
  system->Modules.loadModules(scratch.system);
  createResource(system->Tree, page, "usr", TCreateKind::Link);

  auto library = [&](const char* dotted) {
    auto* module = dynamic_cast<TModuleRes*>(system->Tree.Lookup(dotted));
    return module ? module->libraryHandle() : reinterpret_cast<void*>(1);
  };
  EXPECT_NE(library("modules.example.library"), nullptr);  // the installed module still loads
  for (const char* refused : {"usr.m", "usr.more.m2", "modules.reach.far", "modules.reach.more.m2"})
    EXPECT_EQ(library(refused), nullptr) << refused;
  const std::string game = scratch.system + "\\game.so";
  const std::vector<std::string> expected = {
      scratch.system + "\\kernel\\modules\\reach\\reach.kelvores: the module library " + game +
          " is not loaded: install the module under kernel/modules",
      scratch.system + "\\Usr\\more.kelvores: the module library " + game +
          " is not loaded: install the module under kernel/modules",
      page + ": the module library " + game +
          " is not loaded: install the module under kernel/modules",
      scratch.system + "\\Usr\\more.kelvores: the module library " + game +
          " is not loaded: install the module under kernel/modules",
  };
  EXPECT_EQ(boxes, expected);
  EXPECT_EQ(system->Modules.initModules(), 1);
}

}  // namespace
}  // namespace kelvo::testing
