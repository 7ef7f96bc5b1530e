#include "resources/Boot.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "platform/WritablePlaces.h"
#include "resources/BindingTable.h"
#include "resources/ClassResource.h"
#include "resources/Globals.h"
#include "resources/KelvoSystem.h"
#include "resources/ResourceFiles.h"
#include "vm/Rtti.h"
#include "vm/ScriptRandom.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// 2^30 div 3: a draw divided by it gives 0 to 3.
constexpr uint32_t kDrawThird = 357913941;

[[noreturn]] void BrokenKernel(std::string_view name) {
  throw EResourceError(Say(TText::KernelClassMissing, name));
}

TRTTI* RequiredClass(TResourceTree& tree, std::string_view name) {
  TRTTI* cls = ClassOf(tree.Lookup(name));
  if (!cls) BrokenKernel(name);
  return cls;
}

// Binds every native of the rows on its class; a native the source has no callback for keeps
// (or gets back) the placeholder, and a native the class does not declare shows the binding
// error.
void BindRows(TKelvoSystem& system, const std::vector<TBindingRow>& rows) {
  for (const TBindingRow& row : rows) {
    TRTTI* cls = ClassOf(system.Tree.Lookup(row.ClassName));
    if (!cls) {
      switch (row.IfMissing) {
        case TMissingClass::Skip:
          continue;
        case TMissingClass::Question:
          throw EResourceError("?");
        case TMissingClass::BrokenKernel:
          BrokenKernel(row.ClassName);
      }
    }
    for (std::string_view name : row.Natives) {
      const TNativeBinding* native =
          system.Natives ? system.Natives->Find(row.ClassName, name) : nullptr;
      if (native && native->Callback)
        cls->BindNative(name, native->Callback, native->MinArgs, native->ReadsFrame,
                        native->Direct);
      else
        cls->BindNative(name, TNativeFunction::Placeholder());
    }
  }
}

}  // namespace

std::string TBootState::GameFolder() const {
  const std::string& file = classPageFile.empty() ? currentPageFile : classPageFile;
  return file.empty() ? std::string() : ExtractFileDir(file);
}

int32_t hashCode(TKelvoSystem& system, const std::string& file) {
  if (ExtractFileExt(file) == ".dll") return 0;
  bool tooLarge = false;
  const std::optional<std::string> bytes = ReadFileBytes(file, kMaxHashedFileBytes, &tooLarge);
  if (tooLarge)
    system.Diagnostics.LogLine("hashCode .." + file + " is larger than " +
                               SizeLimitText(kMaxHashedFileBytes) + ", not read");
  if (!bytes) return 0;  // missing (or unreadable, or too large)
  system.Diagnostics.DetailLine("hashCode .." + file);
  return static_cast<int32_t>(HashBytes(*bytes, system.Random));
}

uint32_t HashBytes(std::string_view bytes, TScriptRandom& random) {
  // Each byte seeds the generator afresh, so the draws of one byte do not depend on those of
  // the byte before: the j-th draw after seeding with s is s * M^j mod 2^30, computed straight
  // from the seed with the powers of the multiplier, without a chain through the state. The
  // second draw picks how many more are summed (1 to 4): one more for each third of the
  // draws' range it reaches. The sum wraps, so its order does not matter: four bytes go at
  // once, in the lanes of a vector, and the choices are masks rather than branches (which the
  // processor could not predict: they follow the draws).
  constexpr uint32_t kMask = TScriptRandom::kStateMask;
  constexpr uint32_t m1 = TScriptRandom::kMultiplier;
  constexpr uint32_t m2 = m1 * m1, m3 = m2 * m1, m4 = m3 * m1, m5 = m4 * m1, m6 = m5 * m1;
  using TLanes = uint32_t __attribute__((vector_size(16)));
  // The draws summed for the four bytes `b` at the positions `offsets`.
  const auto drawn = [](TLanes b, TLanes offsets) {
    const TLanes seeded = (b * offsets) ^ TScriptRandom::kSeedMask;
    const TLanes second = (seeded * m2) & kMask;
    // A comparison gives all ones in the lanes where it holds.
    return ((seeded * m3) & kMask) +
           ((seeded * m4) & kMask & reinterpret_cast<TLanes>(second >= kDrawThird)) +
           ((seeded * m5) & kMask & reinterpret_cast<TLanes>(second >= 2 * kDrawThird)) +
           ((seeded * m6) & kMask & reinterpret_cast<TLanes>(second >= 3 * kDrawThird));
  };
  const size_t n = bytes.size();
  const auto byte = [&bytes](size_t i) -> uint32_t { return static_cast<uint8_t>(bytes[i]); };
  TLanes sums = {0, 0, 0, 0};
  TLanes offsets = {0, 1, 2, 3};
  size_t i = 0;
  for (; i + 4 <= n; i += 4, offsets += 4)
    sums += drawn(TLanes{byte(i), byte(i + 1), byte(i + 2), byte(i + 3)}, offsets);
  if (i < n) {
    // The last one to three bytes: the lanes past the end count nothing.
    TLanes b = {0, 0, 0, 0};
    TLanes inside = {0, 0, 0, 0};
    for (size_t k = 0; i + k < n; ++k) {
      b[k] = byte(i + k);
      inside[k] = ~0u;
    }
    sums += drawn(b, offsets) & inside;
  }
  const uint32_t h = sums[0] + sums[1] + sums[2] + sums[3];
  // The generator is left where the last byte's draws put it.
  if (n > 0) {
    random.Seed(static_cast<uint8_t>(bytes[n - 1]) * static_cast<uint32_t>(n - 1));
    random.Draw();
    const uint32_t draws = 1 + random.Draw() / kDrawThird;
    for (uint32_t k = 0; k < draws; ++k) random.Draw();
  }
  return h;
}

int32_t hashId(TScriptRandom& random, int32_t h) {
  random.Seed(static_cast<uint32_t>(h));
  uint32_t draw = 0;
  for (int k = 0; k < 5; ++k) draw = random.Draw();
  return static_cast<int32_t>(draw);
}

void TPageFileEnum::visit(TResource& r) {
  if (r.src().empty()) return;
  if (listed_.insert(LowerCaseSjis(r.src())).second) Files.push_back(r.src());
}

int32_t TPageFileEnum::sum(TKelvoSystem& system) const {
  uint32_t total = 0;
  for (const std::string& file : Files) total += static_cast<uint32_t>(hashCode(system, file));
  return static_cast<int32_t>(total);
}

void startSystem(TKelvoSystem& system, const std::vector<std::string>& args) {
  system.StatusText(Say(TText::StatusInitialising));
  system.Boot.pendingPage.clear();
  system.Boot.Stopped = true;
  if (!args.empty()) system.Boot.pendingPage = args.front();
  if (!system.ProgramDir().empty()) SetCurrentDir(system.ProgramDir());
}

void bootKernel(TKelvoSystem& system) {
  TDiagnostics& log = system.Diagnostics;
  TResourceTree& tree = system.Tree;
  log.LogLine(std::string("Welcome to Kelvo System Ver ") + kVersionText);
  log.LogLine("The Kelvo player for Linux");
  log.LogLine("Manual: the docs folder beside the player");
  log.LogLine("");
  log.LogLine("Starting System..");

  log.LogLine("Loading Enviroment Values");
  tree.SetBaseDir(system.ProgramDir());
  if (!system.ProgramDir().empty()) {
    const std::string settings = SettingsFile(system.ProgramDir());
    if (!system.Settings.loadSettings(settings))
      log.LogLine(settings + " is larger than " + SizeLimitText(TSettingsStore::kMaxSettingsBytes) +
                  ", not read");
  }

  log.LogLine("Loading Modules..");

  log.LogLine("Loading Kernel Resources..");
  tree.SetRoot(
      loadResourceFile(tree, ResolvePath("kernel\\resource.kelvores", system.ProgramDir())));

  RequiredClass(tree, "classes.lang.Object");
  TRTTI* stringClass = RequiredClass(tree, "classes.lang.String");
  TRTTI* arrayClass = RequiredClass(tree, "classes.lang.Array");
  system.Vm.SetStringClass(stringClass);
  TRunState& rs = system.Vm.RunState();
  rs.ArrayClass = arrayClass;
  auto requiredList = [&tree](const char* name) {
    auto* list = dynamic_cast<TResourceList*>(tree.Lookup(name));
    if (!list) throw EResourceError(Say(TText::KernelListMissing, name));
    return list;
  };
  tree.SetUserGlobals(requiredList("usrglobal"));
  requiredList("modules");

  log.LogLine("Compiling Kernel Resources..");
  tree.Root()->init();

  log.LogLine("Setting Native Interfaces..");
  BindRows(system, NativeBindingTable());
  BindRows(system, PlayerNativeRows());
  rs.ArrayListSlot = arrayClass->MemberSlot("_x");

  rs.CurrentProcess = nullptr;

  BindRows(system, {BootGenerateRow()});

  // Kernel patterns are numbered first: the kernel's "patterns" list has added its sheets.
  system.Boot.kernelPatternCount = system.Graphics ? system.Graphics->TotalPatternCount() : 0;

  TPageFileEnum files;
  tree.Root()->accept(files);
  system.Boot.kernelHash = files.sum(system);
  system.Boot.kernelFiles = files.Files;

  system.Modules.loadModules(system.ProgramDir());
  system.Modules.initModules();

  log.LogLine("Ready");
}

void startProject(TKelvoSystem& system) {
  system.Boot.Booting = true;
  bootKernel(system);

  TPrjManager& projects = system.Projects;
  const std::string usrDir = ResolvePath("Usr", system.ProgramDir());
  projects.openProject(ResolvePath("default.kelvoprj", usrDir));
  const std::string mainPage = projects.getParam("mainPage");
  const std::string helpFile = projects.getParam("helpfile");
  // A web address (secure ones too) stays as it is; a file is found from the program directory.
  const bool webAddress = helpFile.find("http://") != std::string::npos ||
                          helpFile.find("https://") != std::string::npos;
  projects.helpFile =
      webAddress || helpFile.empty() ? helpFile : ResolvePath(helpFile, system.ProgramDir());
  if (system.Boot.pendingPage.empty()) {
    TResource* entry = nullptr;
    if (TResourceList* pages = projects.pageList()) {
      if (!mainPage.empty()) {
        entry = system.Tree.Lookup(system.Tree.fullName(*pages) + "." + mainPage);
      } else {
        entry = pages->ChildAt(0);
      }
    }
    if (entry && !entry->src().empty()) system.Boot.pendingPage = ResolvePath(entry->src(), usrDir);
  }
  for (const char* name : {"$_emChar", "$_editMode"}) {
    if (TScriptValue* cell = GlobalCell(system.Tree, name)) SetInt(*cell, 1);
  }
  system.Boot.Booting = false;
  system.Boot.SystemReady = true;
}

}  // namespace kelvo
