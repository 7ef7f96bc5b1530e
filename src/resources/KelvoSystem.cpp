/*
 * Owns the script machine, grammar, compile driver, evaluator and resource tree of one running
 * system and wires them together. The constructor links them and registers the tree's resource
 * tags; CloseDown undoes the links in an order that lets released values still find their records.
 * DescribePosition turns "CLASS,OFFSET" positions into source locations, and NewObject builds
 * objects of a class named in the tree.
 */
#include "resources/KelvoSystem.h"

#include <charconv>

#include "compiler/GrammarNodes.h"
#include "platform/Files.h"
#include "platform/PeoplePaths.h"
#include "resources/ClassResource.h"
#include "resources/CustomResource.h"
#include "resources/Generator.h"
#include "resources/PatternResource.h"
#include "resources/ResourceFiles.h"
#include "resources/TextFile.h"

namespace kelvo {

TKelvoSystem::TKelvoSystem(std::string programDir)
    : Vm(Messages),
      Diagnostics(Vm.Diagnostics()),
      Grammar(CreateShippedYup(Messages)),
      Runner(Vm),
      Modules(Tree),
      Tree(Vm, RegExp, Diagnostics),
      Lookup(Tree),
      Driver(Vm, *Grammar, Lookup, Diagnostics),
      Evaluator(Vm, Driver),
      GcRoots(Tree),
      programDir_(std::move(programDir)) {
  Vm.Analyzer = &Tm1;
  // The hook captures this; CloseDown clears it so the machine never calls into a system being
  // destroyed.
  Vm.RunState().DescribePosition = [this](const std::string& p) { return DescribePosition(p); };
  // The collector's roots are the tree's; CloseDown removes them along with the root.
  Vm.Collector().SetRoots(&GcRoots);
  Tree.SetCaller(this);
  RegisterLinkTag(Tree);
  Modules.RegisterTag(programDir_);
  RegisterGeneratorTag(Tree);
  RegisterPatternTag(*this);
  RegisterCustomResourceTags(Tree);
  // The program directory serves as base for both the driver and the tree.
  Driver.SetProgramDir(programDir_);
  Driver.SetBaseDir(programDir_);
  Tree.SetBaseDir(programDir_);
  Driver.SetStatusText([this](const std::string& text) { StatusText(text); });
}

void TKelvoSystem::ShowPathsForPeople() {
  Messages.ShowForPeople([this](const std::string& sjis) {
    return PathsForPeople(sjis, Boot.GameFolder(), programDir_);
  });
}

void TKelvoSystem::SetStatusTextHook(std::function<void(const std::string&)> hook) {
  statusText_ = std::move(hook);
}

TKelvoSystem::~TKelvoSystem() { CloseDown(); }

void TKelvoSystem::CloseForExit() {
  CloseDown();
  Vm.Hosts().CloseForExit();
}

void TKelvoSystem::CloseDown() {
  // No snippet runs while the system is torn down, and no class or record is freed before the
  // machine goes: the tree's globals and the processes the natives made release what they
  // hold into records that are all still there. The natives go right after the tree.
  Vm.BeginTeardown();
  // The tree is detached from this system before its root goes, so nothing released there calls
  // back in.
  Tree.SetCaller(nullptr);
  Tree.SetRoot(nullptr);
  Natives.reset();
  Graphics.reset();
  Vm.Collector().SetRoots(nullptr);
  Vm.RunState().DescribePosition = nullptr;
  // The start state goes before the reporter: what is reported later shows its paths whole.
  Messages.ShowForPeople(nullptr);
}

void TKelvoSystem::UseEmptyRoot() {
  // The empty root holds only "usrglobal", the list where on-demand globals are created.
  Tree.SetRoot(
      Tree.parseResource("<resourcelist name=\"root\"><resourcelist name=\"usrglobal\">"
                         "</resourcelist></resourcelist>"));
}

int TKelvoSystem::NewObject(std::string_view className, std::span<const TScriptValue> args,
                            TScriptValue& into) {
  // A name that finds no class answers kDoesNotCompile and leaves into untouched.
  TRTTI* cls = ClassOf(Tree.Lookup(className));
  return cls ? Evaluator.NewObject(*cls, args, into) : TEvaluator::kDoesNotCompile;
}

std::string TKelvoSystem::DescribePosition(const std::string& position) const {
  // The last comma splits class from offset, so "a,b,120" gives class "a,b" and offset 120;
  // "Foo,12x" or "Foo," fail the digit check and come back unchanged.
  const size_t comma = position.rfind(',');
  if (comma == std::string::npos) return position;
  const std::string className = position.substr(0, comma);
  int64_t offset = 0;
  const char* digits = position.data() + comma + 1;
  const char* end = position.data() + position.size();
  if (std::from_chars(digits, end, offset).ptr != end) return position;

  // A live snippet wins over a class of that name; a snippet without a source name leaves the
  // position as it is.
  if (const TEvaluator::TSnippet* snippet = Evaluator.LiveSnippet(className)) {
    if (snippet->SourceName.empty()) return position;
    return TCompileDriver::LocatedPosition(snippet->SourceName, snippet->Text, offset);
  }
  // Only the first class with that name and a source file is read, capped at kMaxSourceBytes; an
  // unreadable file answers the position unchanged.
  for (const TRTTI* cls : Vm.Classes()) {
    if (cls->FullName != className || cls->Src.empty()) continue;
    const std::optional<std::string> bytes = ReadFileBytes(cls->Src, kMaxSourceBytes);
    if (!bytes) return position;
    return TCompileDriver::LocatedPosition(cls->Src, JoinTextLines(*bytes), offset);
  }
  return position;
}

}  // namespace kelvo
