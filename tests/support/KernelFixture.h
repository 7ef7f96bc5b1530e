#pragma once
// A system booted from the shipped kernel class library: the kernel is copied into a fresh
// program directory (so its class files and any changes a test makes stay there), the native
// library is installed (with the graphics it draws with), and message boxes, log lines and print
// lines are recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Graphics.h"
#include "natives/NativeLibrary.h"
#include "platform/ShiftJis.h"
#include "resources/Boot.h"
#include "resources/Globals.h"
#include "resources/Resource.h"
#include "resources/KelvoSystem.h"
#include "support/ParsedDirectly.h"
#include "support/ScratchDir.h"
#include "vm/Conversions.h"

namespace kelvo::testing {

class KernelFixture : public ::testing::Test {
 protected:
  KernelFixture() {
    std::filesystem::copy(std::filesystem::path(KELVO_SOURCE_DIR) / "kernel",
                          std::filesystem::path(dir.host) / "kernel",
                          std::filesystem::copy_options::recursive);
  }

  ~KernelFixture() override {
    if (system) ExpectParsedDirectly(*system);
  }

  // A fresh system on the program directory, not booted yet.
  TKelvoSystem& NewSystem() {
    if (system) ExpectParsedDirectly(*system);
    system.reset();
    system = std::make_unique<TKelvoSystem>(dir.system);
    system->Messages.SetSink(Collect());
    system->Diagnostics.SetPrintSink([this](const std::string& t) { printed.push_back(t); });
    InstallGraphics(*system);
    InstallNativeLibrary(*system);
    return *system;
  }
  // The fixture's report sink: every report is a log line; boxes are also collected apart.
  Reporter::Sink Collect() {
    return [this](const TReport& r) {
      logs.push_back(r.Text);
      if (r.Box) boxes.push_back(r.Text);
    };
  }
  // A fresh system, booted.
  TKelvoSystem& Boot() {
    NewSystem();
    bootKernel(*system);
    return *system;
  }

  // Evaluates the snippet (given in UTF-8) and answers the lines it printed, in UTF-8.
  std::vector<std::string> Run(const std::string& utf8, int expected = 0) {
    printed.clear();
    EXPECT_EQ(system->Evaluator.Eval(Utf8ToSjis(utf8)), expected) << utf8 << Boxes();
    std::vector<std::string> lines;
    for (const std::string& line : printed) lines.push_back(SjisToUtf8(line));
    return lines;
  }
  // A class of the tree compiled from the source (given in UTF-8).
  void AddClass(const std::string& name, const std::string& source) {
    const std::string src = dir.Write(name + ".kelvo", Utf8ToSjis(source));
    TResource* r = system->Tree.Root()->addChild(
        system->Tree.parseResource("<class name=\"" + name + "\" src=\"" + src + "\"/>"));
    ASSERT_NE(r, nullptr);
    r->init();
  }
  std::string Global(const std::string& name) {
    TScriptValue* cell = GlobalCell(system->Tree, name);
    return cell ? SjisToUtf8(ValToText(system->Vm, *cell)) : "(none)";
  }
  std::string Boxes() const {
    std::string all;
    for (const std::string& b : boxes) all += "\n[box] " + SjisToUtf8(b);
    return all;
  }

  ScratchDir dir;
  std::vector<std::string> boxes;
  std::vector<std::string> logs;
  std::vector<std::string> printed;
  // Last: destroyed first, while the sinks it writes to still exist.
  std::unique_ptr<TKelvoSystem> system;
};

}  // namespace kelvo::testing
