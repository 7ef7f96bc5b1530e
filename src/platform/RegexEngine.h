#pragma once
// The engines behind TBRegExp (platform/BRegExp.h). Both work on packed Shift-JIS units (one
// unit per character) in Perl's syntax and answer the same way:
//   - PCRE2 with 32-bit code units, in the native player;
//   - a backtracking matcher of our own (BacktrackRegex.cpp), for builds without PCRE2 (the
//     web player), run through the same tests natively so that both keep behaving alike.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

enum class TRegexEngineKind { Pcre2, Backtrack };

// The engine TBRegExp uses unless told otherwise: PCRE2 where it is built in.
TRegexEngineKind DefaultRegexEngine();
// Whether this build has the engine.
bool RegexEngineAvailable(TRegexEngineKind kind);

// The flags after a Perl literal: i, m, s, x.
struct TRegexOptions {
  bool Caseless = false;
  bool Multiline = false;
  bool DotAll = false;
  bool Extended = false;
};

// A group that did not take part in the match.
inline constexpr size_t kRegexUnset = SIZE_MAX;

// One compiled expression.
class TRegexProgram {
 public:
  virtual ~TRegexProgram() = default;
  // The number of capturing groups of the expression.
  virtual uint32_t GroupCount() const = 0;
  // Searches `subject` from unit `start` (with `anchored`, only a match starting there).
  // With `notEmptyAtStart` an empty match at `start` does not count. Answers -1 when nothing
  // matches, else one more than the highest group set (group 0 is the whole match), and
  // fills `spans` with the start and end of every group (kRegexUnset for groups not set).
  // Runaway backtracking raises EBRegExpError("match limit exceeded").
  virtual int Exec(const std::vector<uint32_t>& subject, size_t start, bool notEmptyAtStart,
                   bool anchored, std::vector<size_t>& spans) = 0;
};

// Compiles an expression (packed units); a bad one raises EBRegExpError with the engine's
// message.
std::unique_ptr<TRegexProgram> CompileRegex(TRegexEngineKind kind,
                                            const std::vector<uint32_t>& expression,
                                            const TRegexOptions& options);

// The engines' own compilers (each in its file).
std::unique_ptr<TRegexProgram> CompileBacktrackRegex(const std::vector<uint32_t>& expression,
                                                     const TRegexOptions& options);
std::unique_ptr<TRegexProgram> CompilePcre2Regex(const std::vector<uint32_t>& expression,
                                                 const TRegexOptions& options);

}  // namespace kelvo
