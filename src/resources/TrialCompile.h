#pragma once
// A class source compiled into a class of its own that goes again afterwards: to check it
// (kelvo check), or to try a changed source before the running game takes it (reload on
// save). The class is named as the game's class is, so that messages read the same, and it
// is in no resource tree: the game's classes, globals and objects stay as they are.
#include <functional>
#include <string>
#include <string_view>

namespace kelvo {

class TCompileObserver;
class TKelvoSystem;
class TRTTI;

struct TTrialClass {
  std::string Name;
  std::string FullName;
  std::string File;                // the source's path, for the positions of reported errors
  bool Report = false;             // report compile errors as the player does
  std::string_view DefaultParent;  // the parent of a source without extends; "" for none
};

// Compiles `source` as `trial` with `observer` (may be null) watching; `inspect` (may be
// empty) sees the compiled class before it goes. Answers whether it compiled (a class whose
// parent is not compiled does not).
bool TrialCompile(TKelvoSystem& system, const TTrialClass& trial, std::string_view source,
                  TCompileObserver* observer,
                  const std::function<void(const TRTTI&)>& inspect = {});

}  // namespace kelvo
