#pragma once
// The parser: a deterministic top-down match of the grammar rule tree over a token list,
// with ordered choice and greedy repetition that never backtracks into a finished decision.
// It succeeds only when the start rule (the first top-level rule) consumes every token.
//
// Memoised parsing remembers, per sequence rule and token position, what the match gave and
// what it did to the list's Last accepted, and replays that instead of matching again; a rule
// that cannot begin with the next token fails without being matched (grammar/ParsePlan.h).
// Only matches that took some work are remembered: a small one (a name, a constant) is
// matched again, which costs less than keeping it. What is remembered is dropped once the
// parser can no longer come back to its position. It builds exactly the tree, and leaves
// exactly the Last accepted, of plain parsing, which matches again after every failed
// alternative and may take time exponential in the nesting of calls inside an assignment
// target.
//
// The nodes of a parse live in the arena of the tree it answers (TSyntaxTree): nodes of
// failed matches go back to the arena at once, and the tree goes as a whole.
#include <memory>

#include "grammar/GramRule.h"
#include "grammar/LexList.h"
#include "grammar/ParsePlan.h"
#include "grammar/ResList.h"

namespace kelvo {

// Direct: the hand-written parser of the shipped grammar (grammar/DirectParser.h) when the
// component holds the shipped texts, memoised parsing otherwise and whenever it gives up.
// ParseTokens itself takes Direct as Memoised.
enum class TParseMode { Direct, Memoised, Plain };

// Parses `list` from Position 0 with the grammar tree `root`. Answers the tree, or an empty
// one when the tokens do not parse. Raises EGrammarError when matching nests deeper than
// kMaxMatchDepth (deeply nested source, or a rule that refers to itself at its start).
// Memoised parsing uses `plan`, the plan of `root`, or makes one when none is given.
TSyntaxTree ParseTokens(const TGramRule& root, TLexList& list, TParseMode mode,
                        const TParsePlan* plan = nullptr);

}  // namespace kelvo
