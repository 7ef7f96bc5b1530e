#pragma once
// What a compilation shows to someone who watches it (the checker of `kelvo check`): the
// tokens and the tree of the source, each member a name of the class's own code resolves to,
// each call the compiler binds to a method, and the error that ends it. The compile driver
// calls an observer it is given; nothing else changes in the compilation.
//
// Positions are pointers into the text handed to Lexed, which lives until the compilation
// ends: an observer keeps offsets, never the pointers.
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo {

class TFunction;
class TLexList;
class TResList;
class TRTTI;

class TCompileObserver {
 public:
  virtual ~TCompileObserver() = default;

  // The source of `cls` as lexed, comments included; `sourceName` names it in reports.
  virtual void Lexed(const TRTTI& cls, std::string_view sourceName, std::string_view text,
                     const TLexList& tokens) {}
  // The tree of the source, or null when it did not parse; `tokens` are those the parser
  // walked (no comments), their Last accepted as the parser left it.
  virtual void Parsed(const TLexList& tokens, const TResList* tree) {}
  // A name of the class's own code that is a member of the class (`x`, `this.x`): read, or
  // the target of an assignment, `+=`, `++` or `for … in`.
  virtual void MemberNamed(std::string_view name, const char* at, bool assigned) {}
  // A member named after a dot on another object (`a.x`), found when the code runs.
  virtual void OtherMemberNamed(std::string_view name, bool assigned) {}
  // A call bound now: to a method of the class or of its parents, a parent's method through
  // super, or a constructor through new; with `argumentCount` arguments.
  virtual void MethodCalled(const TFunction& method, int32_t argumentCount, const char* at) {}
  // The compilation failed with `message` at `offset` in the text.
  virtual void Failed(int64_t offset, const std::string& message) {}
};

}  // namespace kelvo
