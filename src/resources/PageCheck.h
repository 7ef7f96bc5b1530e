#pragma once
// The checks of `kelvo check`, which the window also runs when a page loads: each class
// source is compiled once more, into a class of its own that goes again, with the checker
// watching (compiler/SourceChecks.h); then what needs the whole game is judged:
// - a member some class reads that no class of its family (the class, its parents, its
//   subclasses), no placed object's inst_ attribute and no `a.x = …` anywhere assigns: a
//   likely typo, named with the nearest assigned member;
// - a call of a method of the game with another number of arguments than it declares (of a
//   kernel method, only with more: the kernel's methods take trailing arguments as optional);
// - a page naming a class, picture, sound, song or page that is not there.
// Paths are shown relative to the game's folder (the page's), with "/".
#include <string>
#include <string_view>
#include <vector>

#include "compiler/SourceChecks.h"

namespace kelvo {

class TKelvoSystem;

struct TCheckResult {
  std::vector<TCheckWarning> Warnings;  // by file, line and column
  // A class did not compile or has no source (the player itself says why, as it reports
  // such errors).
  bool Failed = false;
};

// Checks the project's classes (which hold those of the page loaded last) and the page in
// "usr", in the page's folder (the tree's base directory).
TCheckResult CheckLoadedPage(TKelvoSystem& system);

// Checks the class source `file` (a system path, read into `source`) as `kelvo eval` runs it:
// a source without extends extends classes.lang.Object. Compile errors are reported unless
// `reportErrors` is false (the class played alone has reported them already).
TCheckResult CheckClassSource(TKelvoSystem& system, const std::string& file,
                              std::string_view source, bool reportErrors = true);

// "FILE:LINE:COLUMN: warning: TEXT".
std::string WarningLine(const TCheckWarning& warning);

}  // namespace kelvo
