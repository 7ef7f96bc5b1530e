#include "resources/Generator.h"

#include <algorithm>
#include <optional>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "resources/ClassResource.h"
#include "resources/GlobalValue.h"
#include "resources/Globals.h"
#include "resources/KelvoSystem.h"
#include "resources/ResourceTree.h"
#include "resources/SGML.h"
#include "resources/TextFile.h"
#include "vm/Conversions.h"
#include "vm/Diagnostics.h"
#include "vm/Function.h"
#include "vm/Rtti.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

constexpr std::string_view kConstPrefix = "const_";
constexpr std::string_view kInstPrefix = "inst_";
// The header of the snippets that call methods of the root class.
const char* const kObjectHeader = "extends classes.lang.Object;\r\n";

// NAME=VALUE lines: the part before the first "=", and the rest.
std::string_view LineName(std::string_view line) { return line.substr(0, line.find('=')); }
std::string_view LineValue(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the class has a member of the name (names compare ignoring case).
bool HasMember(const TRTTI& cls, std::string_view name) {
  const int32_t symbol = cls.Vm().Symbols().Lookup(name);
  return symbol >= 0 && cls.MemberNames.Find(symbol) >= 0;
}

std::string NoClassMessage(const std::string& className) {
  return Say(TText::GeneratorClassMissing, className);
}
std::string NotCompiledMessage(const std::string& className) {
  return Say(TText::GeneratorClassNotCompiled, className);
}

// The global variable of the name as it already exists; nothing is created.
TScriptValue* ExistingGlobal(TResourceTree& tree, const std::string& name) {
  TResource* r = tree.Root() ? tree.Root()->findChild(name) : nullptr;
  if (!r && tree.UserGlobals()) r = tree.UserGlobals()->findChild(name);
  return r ? r->valueCell() : nullptr;
}

}  // namespace

std::string IllegalGeneratorNameMessage(const std::string& name) {
  return Say(TText::GeneratorNameNotVariable, name);
}

// ---- TGenerator ----

TGenerator::TGenerator(TResourceTree& tree, const TSGML& element, std::string src)
    : TResource(tree, element.getAttr("name"), std::move(src)),
      className(element.getAttr("className")) {
  // Each line loses its prefix: what follows it ("NAME=VALUE") is kept as it stands.
  for (const std::string_view line : element.attrs) {
    const std::string_view name = LineName(line);
    if (name.starts_with(kConstPrefix))
      constAttrs.emplace_back(line.substr(kConstPrefix.size()));
    else if (name.starts_with(kInstPrefix))
      instAttrs.emplace_back(line.substr(kInstPrefix.size()));
  }
}

bool TGenerator::HasLegalName() const { return IsLegalGlobalName(name()); }

TRTTI* TGenerator::FindClass() const { return ClassOf(Tree().Lookup(className)); }

void TGenerator::createObject() {
  genState = kNoClass;
  if (!HasLegalName()) {
    Tree().Diagnostics().ReportError(IllegalGeneratorNameMessage(name()));
    return;
  }
  TResource* found = Tree().Lookup(className);
  if (!found) {
    Tree().Diagnostics().ReportError(NoClassMessage(className));
    return;
  }
  TRTTI* cls = ClassOf(found);
  if (!cls) return;
  if (!cls->Compiled) throw EResourceError(NotCompiledMessage(className));
  genState = kError;

  std::string args;
  if (auto* ctor = dynamic_cast<TNormalFunction*>(cls->ConstructorOf())) {
    for (int32_t i = 0; i < ctor->ArgNames.Count(); ++i) {
      std::string value;
      const std::string key = TSymbolTable::FoldCase(ctor->ArgNames[i]);
      for (const std::string& line : constAttrs) {
        if (TSymbolTable::FoldCase(LineName(line)) != key) continue;
        value = std::string(LineValue(line));
        break;
      }
      if (i) args += ",";
      args += value.empty() ? "null" : value;
    }
  }
  const std::string text = kObjectHeader + name() + "=new " + className + "(" + args + ");\r\n";
  if (Tree().Eval(text) == 0) genState = kCreated;
}

std::vector<std::string> TGenerator::InstAssignments(TRTTI& cls) const {
  std::vector<std::string> lines;
  for (const std::string& line : instAttrs)
    if (HasMember(cls, LineName(line))) lines.push_back(name() + "." + line + ";");
  return lines;
}

void TGenerator::setupObject() {
  TResourceTree& tree = Tree();
  if (TScriptValue* cell = GlobalCell(tree, globals::kTmpGen)) SetHost(*cell, HostHandle());
  TRTTI* cls = FindClass();
  if (!cls) return;
  std::string text = kObjectHeader;
  for (const std::string& line : InstAssignments(*cls)) text += line + "\r\n";
  text += name() + ".setGenerator($_tmp_gen);\r\n";
  text += name() + ".onGenerate();\r\n";
  // A snippet that does not compile is as much a failure as one that stops with an error.
  genState = tree.Eval(text) == 0 ? kNotCreated : kError;
}

void TGenerator::initStep(TInitContext& context) {
  if (genState == kNotCreated)
    createObject();
  else if (genState == kCreated)
    setupObject();
  switch (genState) {
    case kNotCreated:
      ++context.done;
      break;
    case kCreated:
      ++context.pending;
      break;
    default:
      ++context.failed;
      break;
  }
}

void TGenerator::save(std::vector<std::string>& writer, const std::string&, int) {
  if (HasLegalName()) Tree().Eval("if (" + name() + ") " + name() + ".onSaveToGen();");
  writer.push_back(generatorText());
}

std::string TGenerator::generatorText() const {
  // The reader decodes %xx in every value, so every value is written escaped: a name or a
  // path holding a double quote or a ">" then reads back as it was instead of breaking the
  // line (for ordinary names the escaped text is the text itself).
  std::string text = "<generator className=\"" + TSGML::escapeAttr(className) + "\" name=\"" +
                     TSGML::escapeAttr(name()) + "\"";
  if (!src().empty())
    text += " src=\"" + TSGML::escapeAttr(RelativePath(src(), Tree().BaseDir())) + "\"";
  auto attrs = [&text](std::string_view prefix, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      text += " " + std::string(prefix) + std::string(LineName(line)) + "=\"" +
              TSGML::escapeAttr(LineValue(line)) + "\"";
  };
  attrs(kInstPrefix, instAttrs);
  attrs(kConstPrefix, constAttrs);
  return text + "/>";
}

bool TGenerator::setInstAttr(std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  for (char c : name)
    if (!IsNameChar(c)) return false;
  for (auto it = instAttrs.begin(); it != instAttrs.end(); ++it) {
    if (LineName(*it) != name) continue;
    instAttrs.erase(it);
    break;
  }
  if (!value.empty()) instAttrs.push_back(std::string(name) + "=" + std::string(value));
  return true;
}

void TGenerator::Dispose() {
  // The placed object keeps a host pointer to its generator; it is cleared (host pointers
  // are not counted, so nothing is released) rather than left pointing at nothing.
  if (HasLegalName()) {
    if (TScriptValue* cell = ExistingGlobal(Tree(), name())) {
      TInstance* inst = GetObject(*cell);
      if (inst && inst->Class && inst->RefCount > 0) {
        const int32_t slot = inst->Class->MemberNames.Find(Tree().Vm().Symbols().GeneratorSymbol());
        if (slot >= 0 && static_cast<uint32_t>(slot) < inst->MemberCount) {
          TScriptValue& member = inst->Members()[slot];
          if (member.Tag == vkHost) ClearCell(member);
        }
      }
    }
  }
  TResource::Dispose();
}

// ---- TGenIterator ----

void TGenIterator::visit(TResource& r) {
  if (auto* g = dynamic_cast<TGenerator*>(&r)) {
    if (!g->HasLegalName()) {
      if (pass == 0) tree_.Diagnostics().ReportError(IllegalGeneratorNameMessage(g->name()));
      return;
    }
    TRTTI* cls = g->FindClass();
    if (pass == 0) {
      if (!cls) {
        tree_.Diagnostics().ReportError(Say(TText::PlacedClassMissing, r.name(), g->className));
      } else if (!cls->Compiled) {
        tree_.Diagnostics().LogLine(NotCompiledMessage(g->className));
      } else {
        created_[g] = Placements.size();
        Placements.push_back({{g->name() + "=new " + g->className + "();"}, {}});
      }
      return;
    }
    // Pass 1 sets up only what pass 0 created.
    auto placement = created_.find(g);
    if (placement == created_.end() || !cls || !cls->Compiled) return;
    std::vector<std::string>& setup = Placements[placement->second].setup;
    setup = g->InstAssignments(*cls);
    const std::string fullName = tree_.fullName(r);
    // The name as a string literal: the names of the lists above may hold any character.
    setup.push_back(g->name() + ".setGenerator( getResource(" + QuoteStringLiteral(fullName) +
                    ").getTObject() );");
    setup.push_back(g->name() + ".onGenerate();");
    if (TResourceTree::parentPath(fullName) == "usr.gen")
      setup.push_back("if ($_design_mode==0) { appear(" + g->name() + "); }else $chars.add(" +
                      g->name() + ");");
    return;
  }
  if (auto* v = dynamic_cast<TGlobalValue*>(&r); v && pass == 0 && !v->valueText.empty()) {
    if (!IsLegalGlobalName(v->name())) {
      tree_.Diagnostics().LogLine(Say(TText::NotAVariableName, v->name()));
      return;
    }
    Placements.push_back({{v->name() + "=" + v->valueText + ";"}, {}});
  }
}

// ---- The page initialiser ----

namespace {

// Statements a block of the initialiser holds at most; longer runs become blocks of blocks.
constexpr size_t kBlockStatements = 1000;

// The statements [from, to) as one block, nested so that no block holds more than
// kBlockStatements statements or blocks. Statements are appended where they stand: one may be
// megabytes long, and no copy of it is made on the way.
void AppendBlock(std::string& text, const std::vector<std::string>& statements, size_t from,
                 size_t to) {
  text += "{\r\n";
  size_t width = 1;  // statements in each part of this block
  while ((to - from + width - 1) / width > kBlockStatements) width *= kBlockStatements;
  for (size_t i = from; i < to; i += width) {
    if (width == 1) {
      text += statements[i];
      text += "\r\n";
    } else {
      AppendBlock(text, statements, i, std::min(to, i + width));
    }
  }
  text += "}\r\n";
}

// The placements [from, to) of one kind, chosen by _unit through a tree of comparisons.
void AppendChoice(std::string& text, std::vector<TPlacement>& placements, size_t from, size_t to,
                  bool setup) {
  if (to - from == 1) {
    std::vector<std::string>& statements = setup ? placements[from].setup : placements[from].create;
    const size_t number = from + 1 + (setup ? placements.size() : 0);
    statements.push_back("$_exec_checkPoint=" + std::to_string(number) + ";");
    AppendBlock(text, statements, 0, statements.size());
    statements = {};  // written: its memory goes now
    return;
  }
  const size_t middle = from + (to - from) / 2;
  text += "if (_unit<" + std::to_string(middle) + ")\r\n";
  AppendChoice(text, placements, from, middle, setup);
  text += "else\r\n";
  AppendChoice(text, placements, middle, to, setup);
}

}  // namespace

std::string PageInitialiserText(std::vector<TPlacement> placements, std::string_view mark) {
  size_t size = 256 + mark.size();  // the text around the placements
  for (const TPlacement& p : placements) {
    size += 128;  // the choice, the braces and the check point
    for (const auto* statements : {&p.create, &p.setup})
      for (const std::string& statement : *statements) size += statement.size() + 2;
  }
  std::string text;
  text.reserve(size);
  text += "extends Object;\r\n";
  for (const bool setup : {false, true}) {
    text += setup ? "function _setup() {\r\n" : "function _create() {\r\n";
    if (!placements.empty()) AppendChoice(text, placements, 0, placements.size(), setup);
    text += "}\r\n";
  }
  text +=
      "$_exec_checkPoint=-1;\r\n_units=" + std::to_string(placements.size()) + ";\r\n_unit=0;\r\n";
  text += mark;
  return text;
}

std::string PageInitialiserFile(TKelvoSystem& system) {
  return CacheFileName(system.Boot.currentPageFile, "init_", system.ProgramDir()) + ".kelvo";
}

namespace {

// Runs every creation, then the setup of every object whose creation went well, each as a
// process of its own: an error ends its own placement, and the others go on.
// `most` bounds the count the initialiser gives (a cached file is read back as it is).
int RunPlacements(TKelvoSystem& system, TInstance& init, size_t most) {
  TVirtualMachine& vm = system.Vm;
  const TRTTI& cls = *init.Class;
  auto member = [&](std::string_view name) -> TScriptValue* {
    const int32_t symbol = vm.Symbols().Lookup(name);
    const int32_t slot = symbol < 0 ? -1 : cls.MemberNames.Find(symbol);
    return slot >= 0 && static_cast<uint32_t>(slot) < init.MemberCount ? &init.Members()[slot]
                                                                       : nullptr;
  };
  TScriptValue* units = member("_units");
  if (!units || !member("_unit")) return TEvaluator::kRunTimeError;
  const int64_t count = ValToInt(*units);
  if (count < 0 || static_cast<uint64_t>(count) > most) return TEvaluator::kRunTimeError;
  // Each run of _create or _setup takes the path of one placement: the machine runs their
  // code as it stands rather than translating all of it.
  for (TFunction* f : cls.Methods)
    if (TNormalFunction* method = AsBytecode(f);
        method && method->OwnerClass == &cls && method->Code)
      method->Code->RunsOnce = true;
  std::vector<bool> created(static_cast<size_t>(count), false);
  for (const bool setup : {false, true}) {
    for (size_t unit = 0; unit < created.size(); ++unit) {
      if (setup && !created[unit]) continue;
      // The member is looked up again: a placement may have changed the object's class.
      TScriptValue* cell = member("_unit");
      if (!cell) return TEvaluator::kRunTimeError;
      SetInt(*cell, static_cast<int32_t>(unit));
      const bool ok =
          system.Evaluator.RunToEnd(init, setup ? "_setup" : "_create") == TEvaluator::kOk;
      if (!setup) created[unit] = ok;
    }
  }
  return TEvaluator::kOk;
}

}  // namespace

bool generatePage(TKelvoSystem& system) {
  TResourceTree& tree = system.Tree;
  const std::string file = PageInitialiserFile(system);
  const std::string& page = system.Boot.currentPageFile;
  // The initialiser's last line names the page it was written for: pages whose names differ
  // only in characters the cache name leaves out ("stage-1", "stage1") share one file. It
  // also tells the placements' shape: a file of another shape is written again.
  const std::string mark = "// the placements of " + page + "\r\n";

  // The cache is used while it is not older than the page file and was written for this page;
  // otherwise it is written again, so a page edited by hand starts with its new placements.
  std::string text;
  bool inFile = false;  // the text is the file's whole content
  const int64_t cacheStamp = FileWriteStamp(file);
  if (cacheStamp >= 0 && FileWriteStamp(page) <= cacheStamp) {
    if (std::optional<std::string> bytes = ReadFileBytes(file, kMaxSourceBytes)) {
      if (EndsEveryLineWithCrLf(*bytes)) {
        text = std::move(*bytes);  // as it was written: joining its lines gives it back
      } else {
        text = JoinTextLines(*bytes);
        text += "\r\n";
      }
      if (text.size() < mark.size() || text.compare(text.size() - mark.size(), mark.size(), mark))
        text.clear();
      inFile = !text.empty();
    }
  }
  if (text.empty()) {
    TGenIterator iterator(tree);
    if (TResource* usr = tree.Lookup("usr")) {
      usr->accept(iterator);
      iterator.pass = 1;
      usr->accept(iterator);
    }
    text = PageInitialiserText(std::move(iterator.Placements), mark);
    // The compiled initialiser kept from the old text goes with it: the new file may get the
    // same age. A cache that cannot be written costs only the next start its reuse.
    system.Driver.ForgetClassFile(file);
    inFile = WriteFileBytes(file, text);
    if (!inFile) system.Diagnostics.LogLine(Say(TText::CannotWriteTo, file));
  }

  system.StatusText(Say(TText::StatusPlacingObjects));
  // Compile errors are reported with their place in the initialiser file: a placement whose
  // source does not compile would otherwise leave the page silently empty. The initialiser's
  // compiled code is kept in a class file while it stays in its file unchanged.
  const bool placed =
      system.Evaluator.EvalWith(text, true, file, inFile, {}, [&system, &text](TInstance& init) {
        return RunPlacements(system, init, text.size());
      }) == TEvaluator::kOk;
  if (!placed) system.Boot.placementsFailed = true;
  system.StatusText("");
  return placed;
}

void RegisterGeneratorTag(TResourceTree& tree) {
  tree.SetTagBuilder("generator", [&tree](const TSGML& e, const std::string& baseDir) {
    const std::string src = e.getAttr("src");
    return TResourcePtr(new TGenerator(tree, e, src.empty() ? src : ResolvePath(src, baseDir)));
  });
}

}  // namespace kelvo
