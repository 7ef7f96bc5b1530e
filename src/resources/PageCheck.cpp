#include "resources/PageCheck.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "resources/ClassResource.h"
#include "resources/Generator.h"
#include "resources/KelvoSystem.h"
#include "resources/PatternResource.h"
#include "resources/SGML.h"
#include "resources/TextFile.h"
#include "resources/TrialCompile.h"
#include "vm/Rtti.h"
#include "vm/SymbolTable.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// The kernel's classes live under "classes"; the game's under "usr" and "project".
bool IsKernelClass(const TRTTI& cls) { return StartsWithNoCase(cls.FullName, "classes."); }

std::string Plural(size_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// One class source compiled again with the checker watching.
struct TWatched {
  std::string Name;
  const TRTTI* Real = nullptr;  // the class the game runs; null for a lone source
  std::unique_ptr<TSourceChecks> Checks;
  std::vector<const TRTTI*> Ancestors;  // parent first
  bool Compiled = false;                // its members and calls are all known
};

// Warnings about the calls the compiler bound: more arguments than a method declares, or
// fewer for a method of the game.
void JudgeCalls(const TSourceChecks& checks, std::vector<TCheckWarning>& out) {
  for (const TSourceChecks::TCall& call : checks.Calls()) {
    const TNormalFunction& f = *call.Function;
    const std::vector<std::string>& parameters = f.ArgNames.Names();
    const size_t declared = parameters.size();
    const size_t given = static_cast<size_t>(call.Given);
    const bool optional = f.OwnerClass && IsKernelClass(*f.OwnerClass);
    if (given == declared || (given < declared && optional)) continue;
    std::string names;
    for (const std::string& p : parameters) names += (names.empty() ? "" : ", ") + p;
    const std::string what = f.Kind() == TFunctionKind::Constructor
                                 ? "the constructor of " + (f.OwnerClass ? f.OwnerClass->Name : "")
                                 : f.GetName();
    std::string text = what + " takes " +
                       (declared == 0 ? std::string("no arguments")
                                      : Plural(declared, "argument") + " (" + names + ")") +
                       " but is given " + std::to_string(given);
    out.push_back({checks.File(), call.At, std::move(text)});
  }
}

// Compiles `source` as `trial` with the checker of `watched` watching, and judges its calls
// while the class compiled lives (they name its own methods).
void CompileWatched(TKelvoSystem& system, const TTrialClass& trial, std::string_view source,
                    TWatched& watched, std::vector<TCheckWarning>& out) {
  watched.Name = trial.Name;
  watched.Compiled =
      TrialCompile(system, trial, source, watched.Checks.get(), [&](const TRTTI& cls) {
        for (const TRTTI* a = cls.Parent; a; a = a->Parent) watched.Ancestors.push_back(a);
        JudgeCalls(*watched.Checks, out);
      });
}

// Members a generator of the page gives a value to, by the class it places (folded names).
using TGeneratorMembers = std::map<const TRTTI*, std::set<std::string>>;

void CollectGenerators(TResource* r, std::vector<TGenerator*>& out) {
  if (auto* g = dynamic_cast<TGenerator*>(r)) out.push_back(g);
  if (auto* list = dynamic_cast<TResourceList*>(r))
    for (const TResourcePtr& child : list->children()) CollectGenerators(child.get(), out);
}

// The nearest of `names` to `name`, or "" when none is close enough to be a likely typo.
std::string Nearest(const std::string& name, const std::map<std::string, std::string>& names) {
  std::string best;
  int32_t bestDistance = std::max<int32_t>(2, static_cast<int32_t>(name.size()) / 3) + 1;
  for (const auto& [folded, shown] : names) {
    const int32_t d = NameDistance(name, shown);
    if (d < bestDistance) {
      bestDistance = d;
      best = shown;
    }
  }
  return best;
}

// Members read that no class of the family, no generator and no assignment through a dot
// gives a value.
void JudgeMembers(const std::vector<TWatched>& classes, const TGeneratorMembers& generators,
                  std::vector<TCheckWarning>& out) {
  std::set<std::string> elsewhere;  // a.x = …, in any class
  for (const TWatched& w : classes)
    elsewhere.insert(w.Checks->OtherAssigned().begin(), w.Checks->OtherAssigned().end());
  auto isAncestor = [](const TWatched& of, const TRTTI* cls) {
    return cls && std::find(of.Ancestors.begin(), of.Ancestors.end(), cls) != of.Ancestors.end();
  };
  for (const TWatched& c : classes) {
    if (!c.Compiled) continue;
    // folded name -> name as written, of every member the family assigns
    std::map<std::string, std::string> assigned;
    bool known = true;
    for (const TRTTI* a : c.Ancestors) {
      if (!IsKernelClass(*a)) continue;
      // The kernel's members are its own business: each counts as assigned.
      for (int32_t slot = 0; slot < a->MemberNames.Count(); ++slot) {
        const std::string& n = a->MemberNames.NameAt(slot);
        assigned.emplace(TSymbolTable::FoldCase(n), n);
      }
    }
    for (const TWatched& k : classes) {
      const bool family = &k == &c || isAncestor(c, k.Real) || isAncestor(k, c.Real);
      if (!family) continue;
      if (!k.Compiled && isAncestor(c, k.Real)) known = false;
      for (const auto& [folded, use] : k.Checks->Members())
        if (use.Assigned) assigned.emplace(folded, use.Name);
      if (auto g = generators.find(k.Real); g != generators.end())
        for (const std::string& n : g->second) assigned.emplace(TSymbolTable::FoldCase(n), n);
    }
    // A parent of the game that could not be checked may assign anything.
    for (const TRTTI* a : c.Ancestors)
      if (!IsKernelClass(*a) && std::none_of(classes.begin(), classes.end(),
                                             [a](const TWatched& w) { return w.Real == a; }))
        known = false;
    if (!known) continue;
    for (const auto& [folded, use] : c.Checks->Members()) {
      if (!use.Read || assigned.count(folded) || elsewhere.count(folded)) continue;
      std::string text = "member " + use.Name + " is read but never assigned in " + c.Name +
                         ", its parents or its subclasses: it is always null";
      if (std::string near = Nearest(use.Name, assigned); !near.empty())
        text += "; did you mean " + near + "?";
      out.push_back({c.Checks->File(), use.FirstRead, std::move(text)});
    }
  }
}

// Warnings about file names written as strings that name no file: pages are found in the
// page's folder, the other files from the current folder (which a page load makes the page's).
void JudgeFileNames(const TSourceChecks& checks, const std::string& pageDir,
                    std::vector<TCheckWarning>& out) {
  for (const TSourceChecks::TFileName& f : checks.FileNames()) {
    const std::string kind = TSourceChecks::FileKind(f.Name);
    const bool page = kind == "page";
    if (FileExists(ResolvePath(f.Name, page ? pageDir : CurrentDir()))) continue;
    std::string text = kind + " " + f.Name + " is not there";
    if (page) text += " (" + Say(TText::NotThere, f.Name) + ")";
    out.push_back({checks.File(), f.At, std::move(text)});
  }
}

// The position of `needle` in the markup `text`, or the start.
TSourcePosition MarkupPosition(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  return SourcePositionOf(text, at == std::string::npos ? 0 : static_cast<int64_t>(at));
}

std::string NameAttribute(const TResource& r) {
  return "name=\"" + TSGML::escapeAttr(r.name()) + "\"";
}

void Finish(TCheckResult& result) {
  std::set<std::pair<std::string, int32_t>> masked;
  for (const TCheckWarning& w : result.Warnings)
    if (w.MasksItsLine) masked.insert({w.File, w.At.Line});
  std::erase_if(result.Warnings, [&](const TCheckWarning& w) {
    return !w.MasksItsLine && masked.count({w.File, w.At.Line});
  });
  auto key = [](const TCheckWarning& w) {
    return std::tie(w.File, w.At.Line, w.At.Column, w.Text);
  };
  std::sort(result.Warnings.begin(), result.Warnings.end(),
            [&](const TCheckWarning& a, const TCheckWarning& b) { return key(a) < key(b); });
  result.Warnings.erase(
      std::unique(result.Warnings.begin(), result.Warnings.end(),
                  [&](const TCheckWarning& a, const TCheckWarning& b) { return key(a) == key(b); }),
      result.Warnings.end());
}

}  // namespace

TCheckResult CheckLoadedPage(TKelvoSystem& system) {
  TCheckResult result;
  TResourceTree& tree = system.Tree;
  const std::string dir = tree.BaseDir();
  const std::string page = system.Boot.currentPageFile;
  const std::string pageShown = PathForPeople(page, dir);
  const std::string markup = ReadFileBytes(page, kMaxSourceBytes).value_or("");
  auto pageWarning = [&](const TResource& r, std::string text) {
    result.Warnings.push_back(
        {pageShown, MarkupPosition(markup, NameAttribute(r)), std::move(text)});
  };

  // The classes: the project's list holds the page's own (and any the project adds).
  auto* list = dynamic_cast<TResourceList*>(tree.Lookup("project.classes"));
  if (!list) list = dynamic_cast<TResourceList*>(tree.Lookup("usr.classes"));
  std::vector<TWatched> classes;
  if (list) {
    for (const TResourcePtr& child : list->children()) {
      auto* r = dynamic_cast<TClassResource*>(child.get());
      if (!r || r->src().empty()) continue;
      const TRTTI& real = r->Class();
      if (!real.Compiled) result.Failed = true;
      if (!FileExists(r->src())) {
        const std::string shown = PathForPeople(r->src(), dir);
        pageWarning(*r, "class " + r->name() + ": its source " + shown + " is not there (" +
                            Say(TText::NotFound, shown) + ")");
        continue;
      }
      const std::string source = LoadJoinedLines(system.Diagnostics, r->src());
      TWatched& w = classes.emplace_back();
      w.Real = &real;
      w.Checks = std::make_unique<TSourceChecks>(PathForPeople(r->src(), dir));
      CompileWatched(system, {real.Name, real.FullName, r->src(), false, {}}, source, w,
                     result.Warnings);
      if (w.Checks->Failed()) result.Failed = true;
    }
  }

  // The placed objects: their classes, and the members their inst_ attributes assign.
  std::vector<TGenerator*> generators;
  CollectGenerators(tree.Lookup("usr.gen"), generators);
  TGeneratorMembers generatorMembers;
  for (TGenerator* g : generators) {
    const TRTTI* cls = g->FindClass();
    if (!cls) {
      pageWarning(*g, "the object " + g->name() + " is of class " + g->className +
                          ", which is not there (" +
                          Say(TText::PlacedClassMissing, g->name(), g->className) + ")");
      continue;
    }
    for (const std::string& line : g->instAttrs)
      generatorMembers[cls].insert(line.substr(0, line.find('=')));
  }
  // The pictures of the page's patterns.
  if (auto* patterns = dynamic_cast<TResourceList*>(tree.Lookup("usr.patterns"))) {
    for (const TResourcePtr& child : patterns->children()) {
      if (!dynamic_cast<TCPat*>(child.get()) || FileExists(child->src())) continue;
      pageWarning(*child, "picture " + PathForPeople(child->src(), dir) + " of " + child->name() +
                              " is not there");
    }
  }

  for (const TWatched& w : classes) {
    result.Warnings.insert(result.Warnings.end(), w.Checks->Warnings().begin(),
                           w.Checks->Warnings().end());
    JudgeFileNames(*w.Checks, dir, result.Warnings);
  }
  JudgeMembers(classes, generatorMembers, result.Warnings);
  Finish(result);
  return result;
}

TCheckResult CheckClassSource(TKelvoSystem& system, const std::string& file,
                              std::string_view source, bool reportErrors) {
  TCheckResult result;
  const std::string dir = ExtractFileDir(file);
  const std::string name = ExtractBaseName(file);
  std::vector<TWatched> classes(1);
  TWatched& w = classes.front();
  w.Checks = std::make_unique<TSourceChecks>(PathForPeople(file, dir));
  CompileWatched(system, {name, "usr.classes." + name, file, reportErrors, "classes.lang.Object"},
                 source, w, result.Warnings);
  result.Failed = w.Checks->Failed() || !w.Compiled;
  result.Warnings.insert(result.Warnings.end(), w.Checks->Warnings().begin(),
                         w.Checks->Warnings().end());
  JudgeFileNames(*w.Checks, dir, result.Warnings);
  JudgeMembers(classes, {}, result.Warnings);
  Finish(result);
  return result;
}

std::string WarningLine(const TCheckWarning& warning) {
  return warning.File + ":" + std::to_string(warning.At.Line) + ":" +
         std::to_string(warning.At.Column) + ": warning: " + warning.Text;
}

}  // namespace kelvo
