#pragma once
// TContext: the state of one compilation as it passes through the node compilers. The
// compile driver makes one per source and fills Root, CurClass, Source and Vm; the node
// compiler that starts a code block sets its writer as Writer and finishes it at the end.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/CompileLookup.h"

namespace kelvo {

class TCompileObserver;
class TFunction;
class TProgWriter;
class TRTTI;
class TVirtualMachine;

// What the part of a name chain compiled so far has left on the operand stack.
enum class TChainState : uint8_t {
  Start,  // nothing yet; every chain begins here
  Value,  // a value (a value pointer in LValueMode)
  This,   // `this`, pushed by the name this
  Super,  // the name super was read and nothing was pushed
};

struct TContext {
  TProgWriter* Writer = nullptr;   // the writer of the block being produced (not owned)
  TCompileLookup* Root = nullptr;  // the resource tree's dotted-name lookup
  TRTTI* CurClass = nullptr;       // the class being compiled
  TFunction* CurFunc = nullptr;    // the function whose body is compiled; null for main code
  bool LValueMode = false;         // true while an assignment target is compiled
  TChainState ChainState = TChainState::Start;  // the state of the name chain being compiled
  TFoundResource Found;     // what the last resource or global lookup resolved to
  int32_t Pass = 0;         // 1 while declarations are collected, 2 for bodies
  std::string FoundName;    // the dotted name text of the last resource value
  std::string_view Source;  // the source text; Source.data() is its first byte
  // The parent of a source without an extends clause (a dotted name); empty: none.
  std::string_view DefaultParent;
  int32_t Position = 0;  // source offset of the statement being compiled
  // Code positions of the unpatched break jumps of the innermost loop; null outside loops.
  // The loop compiler owns the list and restores the outer one when it is done.
  std::vector<int32_t>* Breaks = nullptr;
  TVirtualMachine* Vm = nullptr;         // the machine the code is written for
  TCompileObserver* Observer = nullptr;  // told what the compilation resolves; may be null

  // The source offset of a pointer into Source (token starts), or -1 outside it.
  int32_t OffsetOf(const char* p) const {
    if (!p || p < Source.data() || p > Source.data() + Source.size()) return -1;
    return static_cast<int32_t>(p - Source.data());
  }
};

}  // namespace kelvo
