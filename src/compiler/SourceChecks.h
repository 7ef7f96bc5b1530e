#pragma once
// The checks of one class source, made while the compiler compiles it (as its observer): the
// characters the lexer skips, strings without their closing quote, a declaration after a
// statement, statements after return or break, and what needs the other classes of a game to
// judge (the members the code reads and assigns, the calls bound to methods, the file names
// written as strings). resources/PageCheck.h turns those into warnings for a whole page.
//
// Texts are Shift-JIS, as everywhere inside; warnings are English, with the player's Japanese
// message where one exists.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/CompileObserver.h"
#include "grammar/SourcePosition.h"

namespace kelvo {

class TNormalFunction;

// A warning about a place in a file.
struct TCheckWarning {
  std::string File;  // as shown to the author
  TSourcePosition At;
  std::string Text;
  // The other warnings of its line follow from this one and are left out.
  bool MasksItsLine = false;
};

class TSourceChecks : public TCompileObserver {
 public:
  // `file` names the source in the warnings.
  explicit TSourceChecks(std::string file) : file_(std::move(file)) {}

  // A member the code names, by its folded name.
  struct TMemberUse {
    std::string Name;  // as first written
    TSourcePosition FirstRead;
    bool Read = false;
    bool Assigned = false;
  };
  // A call bound to a bytecode method or constructor. Its parameters are known once the
  // compilation is over (a method declared later in the source gets them then), and as long as
  // the class compiled lives.
  struct TCall {
    TSourcePosition At;
    const TNormalFunction* Function = nullptr;
    int32_t Given = 0;
  };
  // A string that names a file by one of the extensions the player loads.
  struct TFileName {
    TSourcePosition At;
    std::string Name;
  };

  const std::string& File() const { return file_; }
  // Warnings that need nothing but the source, in the order found.
  const std::vector<TCheckWarning>& Warnings() const { return warnings_; }
  const std::unordered_map<std::string, TMemberUse>& Members() const { return members_; }
  // Members assigned after a dot on any object (`a.x = 1`), folded.
  const std::unordered_set<std::string>& OtherAssigned() const { return otherAssigned_; }
  const std::vector<TCall>& Calls() const { return calls_; }
  const std::vector<TFileName>& FileNames() const { return fileNames_; }
  // Whether the compilation failed (the player reports the error itself).
  bool Failed() const { return failed_; }
  // What a string that names a file by its extension names: "sound", "song", "picture" or
  // "page"; null for any other string.
  static const char* FileKind(std::string_view name);

  // ---- TCompileObserver ----
  void Lexed(const TRTTI& cls, std::string_view sourceName, std::string_view text,
             const TLexList& tokens) override;
  void Parsed(const TLexList& tokens, const TResList* tree) override;
  void MemberNamed(std::string_view name, const char* at, bool assigned) override;
  void OtherMemberNamed(std::string_view name, bool assigned) override;
  void MethodCalled(const TFunction& method, int32_t argumentCount, const char* at) override;
  void Failed(int64_t offset, const std::string& message) override;

 private:
  TSourcePosition PositionOf(const char* at) const;
  void Warn(const char* at, std::string text, bool masksItsLine = false);
  void CheckSkippedBytes(const TLexList& tokens);
  void CheckDeclarationOrder(const TLexList& tokens);
  void CheckTree(const TResList& node);
  void CheckStatementList(const TResList& statements);

  std::string file_;
  std::string_view text_;  // the compiled text, while the compilation lasts
  std::vector<TCheckWarning> warnings_;
  std::unordered_map<std::string, TMemberUse> members_;
  std::unordered_set<std::string> otherAssigned_;
  std::vector<TCall> calls_;
  std::vector<TFileName> fileNames_;
  bool failed_ = false;
};

// The Levenshtein distance of two names, ignoring letter case.
int32_t NameDistance(std::string_view a, std::string_view b);

}  // namespace kelvo
