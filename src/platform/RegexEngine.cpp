/*
 * Chooses between the two regex engines according to whether the build defines KELVO_HAVE_PCRE2.
 */
#include "platform/RegexEngine.h"

#include "platform/BRegExp.h"

namespace kelvo {

TRegexEngineKind DefaultRegexEngine() {
#ifdef KELVO_HAVE_PCRE2
  return TRegexEngineKind::Pcre2;
#else
  return TRegexEngineKind::Backtrack;
#endif
}

// With PCRE2 built in, both kinds are available.
bool RegexEngineAvailable(TRegexEngineKind kind) {
#ifdef KELVO_HAVE_PCRE2
  return true;
#else
  return kind == TRegexEngineKind::Backtrack;
#endif
}

std::unique_ptr<TRegexProgram> CompileRegex(TRegexEngineKind kind,
                                            const std::vector<uint32_t>& expression,
                                            const TRegexOptions& options) {
#ifdef KELVO_HAVE_PCRE2
  // Without PCRE2, or for the Backtrack kind, compilation falls through to the backtracking
  // engine, so a Pcre2 request in such a build still gets a program.
  if (kind == TRegexEngineKind::Pcre2) return CompilePcre2Regex(expression, options);
#endif
  return CompileBacktrackRegex(expression, options);
}

}  // namespace kelvo
