#pragma once
// A whole system (machine, grammar, resource tree, compile driver, evaluator) with an empty
// root and sinks that record the message boxes and log lines it produces.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ShiftJis.h"
#include "resources/Globals.h"
#include "resources/KelvoSystem.h"
#include "support/ParsedDirectly.h"
#include "vm/Conversions.h"

namespace kelvo::testing {

class SystemFixture : public ::testing::Test {
 protected:
  explicit SystemFixture(std::string programDir = {})
      : system(std::make_unique<TKelvoSystem>(std::move(programDir))) {
    Record(*system);
    system->UseEmptyRoot();
  }
  ~SystemFixture() override { ExpectParsedDirectly(*system); }

  void Record(TKelvoSystem& s) {
    // Every report is a log line; boxes are also collected apart.
    s.Messages.SetSink([this](const TReport& r) {
      logs.push_back(r.Text);
      if (r.Box) boxes.push_back(r.Text);
    });
  }

  // A class of the machine compiled from `source`; `src` is its source path, if any.
  TRTTI* Compile(const std::string& name, const std::string& source, const std::string& src = {},
                 bool* failed = nullptr) {
    TRTTI* cls = system->Vm.NewClass(name, name, src);
    bool f = system->Driver.CompileClass(*cls, source, true);
    if (failed) *failed = f;
    return cls;
  }

  // The text of a global's value ("(none)" when the global has no cell).
  std::string Global(const std::string& name) {
    TScriptValue* cell = GlobalCell(system->Tree, name);
    return cell ? ValToText(system->Vm, *cell) : "(none)";
  }

  std::unique_ptr<TKelvoSystem> system;
  std::vector<std::string> boxes;
  std::vector<std::string> logs;
};

}  // namespace kelvo::testing
