/*
 * Runs Perl-style literals, "/expr/flags", "m<d>expr<d>flags" and
 * "s<d>expr<d>replacement<d>flags", over Shift-JIS text. Patterns and subjects are first packed
 * into units, one per character, so a double-byte character is matched as one unit. Compiled
 * literals are cached by kind and text, up to 64 of them, dropping the least recently used. Match,
 * Subst and Split each clear the previous results and then set the mode. Count, Strings,
 * GroupText, MatchStart and MatchEnd read the results of the last call and throw when the mode
 * does not fit.
 */
#include "platform/BRegExp.h"

#include <algorithm>

#include "platform/RegexEngine.h"
#include "platform/ShiftJis.h"

namespace kelvo {
namespace {

// Error messages are cut to this many bytes by the EBRegExpError constructor.
constexpr size_t kMaxMessageBytes = 256;
constexpr size_t kCacheCapacity = 64;

// One part of a substitution's replacement: literal units, or a group reference.
struct ReplacementPiece {
  // 0 stands for the whole match ($&), and 1 to 9 for numbered groups.
  int group = -1;  // -1: literal
  std::vector<uint32_t> literal;
};

// A Perl literal taken apart (on packed units, so a double-byte character is never mistaken
// for a delimiter or a backslash).
struct Literal {
  std::vector<uint32_t> expression;
  std::vector<uint32_t> replacement;  // raw, escapes still in place
  TRegexOptions options;
  bool global = false;
};

// Only printable ASCII punctuation qualifies, for example '/', '#' or '|'; backslash, space,
// letters and digits do not.
bool IsDelimiter(uint32_t u) {
  if (u >= 0x80 || u <= 0x20 || u == '\\' || u == 0x7F) return false;
  bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
  return !alnum;
}

// Reads up to the next unescaped `delimiter`, keeping escapes as written. Returns the position
// after the delimiter.
size_t ReadPart(const std::vector<uint32_t>& p, size_t i, uint32_t delimiter,
                std::vector<uint32_t>& out) {
  while (i < p.size() && p[i] != delimiter) {
    // An escape pair is copied as two units, so an escaped delimiter does not end the part. For
    // example, "a\/b/" reads "a\/b".
    if (p[i] == '\\' && i + 1 < p.size()) {
      out.push_back(p[i++]);
    }
    out.push_back(p[i++]);
  }
  // Reaching the end without the delimiter throws.
  if (i >= p.size()) throw EBRegExpError("unterminated pattern: missing closing delimiter");
  return i + 1;
}

Literal ParseLiteral(const std::vector<uint32_t>& p, bool substitution) {
  Literal lit;
  size_t i = 0;
  uint32_t delimiter = 0;
  if (substitution) {
    if (p.size() < 2 || p[0] != 's' || !IsDelimiter(p[1]))
      throw EBRegExpError("substitution must be written s/expr/replacement/flags");
    delimiter = p[1];
    i = 2;
  } else if (!p.empty() && p[0] == '/') {
    delimiter = '/';
    i = 1;
  } else if (p.size() >= 2 && p[0] == 'm' && IsDelimiter(p[1])) {
    delimiter = p[1];
    i = 2;
  } else {
    throw EBRegExpError("pattern must be written /expr/flags");
  }
  i = ReadPart(p, i, delimiter, lit.expression);
  if (substitution) i = ReadPart(p, i, delimiter, lit.replacement);
  // Everything after the last delimiter must be a flag letter.
  for (; i < p.size(); ++i) {
    switch (p[i]) {
      case 'i':
        lit.options.Caseless = true;
        break;
      case 'm':
        lit.options.Multiline = true;
        break;
      case 's':
        lit.options.DotAll = true;
        break;
      case 'x':
        lit.options.Extended = true;
        break;
      case 'g':
        lit.global = true;
        break;
      case 'o':
      case 'k':
        // Accepted but ignored.
        break;  // compile once, double-byte text: always so here
      default: {
        std::string flag = UnpackSjis(&p[i], 1);
        throw EBRegExpError("unknown flag '" + flag + "' after the pattern");
      }
    }
  }
  return lit;
}

std::vector<ReplacementPiece> ParseReplacement(const std::vector<uint32_t>& raw) {
  std::vector<ReplacementPiece> pieces;
  // Appends to the last literal piece, or starts a new one after a group reference, so runs of
  // literal units stay in one piece.
  auto literal = [&]() -> std::vector<uint32_t>& {
    if (pieces.empty() || pieces.back().group >= 0) pieces.emplace_back();
    return pieces.back().literal;
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    uint32_t u = raw[i];
    if (u == '\\' && i + 1 < raw.size()) {
      uint32_t next = raw[++i];
      // \n, \t and \r become control characters; any other escaped unit stands for itself, so "\$"
      // is a literal "$".
      literal().push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next);
    } else if (u == '$' && i + 1 < raw.size() &&
               (raw[i + 1] == '&' || (raw[i + 1] >= '1' && raw[i + 1] <= '9'))) {
      ReplacementPiece ref;
      ref.group = raw[i + 1] == '&' ? 0 : static_cast<int>(raw[i + 1] - '0');
      pieces.push_back(std::move(ref));
      ++i;
    } else {
      literal().push_back(u);
    }
  }
  return pieces;
}

// Number of bytes the first `count` units unpack to.
size_t ByteLength(const std::vector<uint32_t>& units, size_t count) {
  size_t bytes = 0;
  // A unit above 0xFF was packed from two bytes.
  for (size_t i = 0; i < count; ++i) bytes += units[i] > 0xFF ? 2 : 1;
  return bytes;
}

}  // namespace

EBRegExpError::EBRegExpError(const std::string& message)
    : EKelvoError(message.substr(0, kMaxMessageBytes)) {}

// A lead byte and the byte after it become one unit, lead << 8 | trail. A lead byte that ends the
// text stays a single unit.
std::vector<uint32_t> PackSjis(std::string_view text) {
  std::vector<uint32_t> units;
  units.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(b) && i + 1 < text.size()) {
      units.push_back(static_cast<uint32_t>(b) << 8 | static_cast<unsigned char>(text[++i]));
    } else {
      units.push_back(b);
    }
  }
  return units;
}

std::string UnpackSjis(const uint32_t* units, size_t count) {
  std::string text;
  text.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t u = units[i];
    if (u > 0xFF) text.push_back(static_cast<char>((u >> 8) & 0xFF));
    text.push_back(static_cast<char>(u & 0xFF));
  }
  return text;
}

// spans holds a start and an end unit offset for each group of the last search, with kRegexUnset
// for a group that did not take part.
struct TBRegExp::Compiled {
  std::unique_ptr<TRegexProgram> program;
  bool global = false;
  std::vector<ReplacementPiece> replacement;
  uint64_t lastUse = 0;
  std::vector<size_t> spans;  // of the last search

  // Runs one search from unit `start`; -1 or one more than the highest group set.
  int Exec(const std::vector<uint32_t>& subject, size_t start, bool notEmptyAtStart = false,
           bool anchored = false) {
    return program->Exec(subject, start, notEmptyAtStart, anchored, spans);
  }
  const size_t* Spans() const { return spans.data(); }
};

TBRegExp::TBRegExp() : TBRegExp(DefaultRegexEngine()) {}
TBRegExp::TBRegExp(TRegexEngineKind engine) : engine_(engine) {}
TBRegExp::~TBRegExp() = default;

TBRegExp::Compiled& TBRegExp::Compile(std::string_view pattern, Kind kind) {
  std::string key;
  key.reserve(pattern.size() + 1);
  // The kind letter in front keeps the same text cached separately as a match and as a
  // substitution.
  key.push_back(kind == Kind::Subst ? 's' : 'm');
  key.append(pattern);
  auto found = cache_.find(key);
  if (found != cache_.end()) {
    found->second->lastUse = ++useClock_;
    return *found->second;
  }

  // A parse or compile error throws before anything is cached.
  Literal lit = ParseLiteral(PackSjis(pattern), kind == Kind::Subst);
  auto compiled = std::make_unique<Compiled>();
  compiled->program = CompileRegex(engine_, lit.expression, lit.options);
  compiled->global = lit.global;
  if (kind == Kind::Subst) compiled->replacement = ParseReplacement(lit.replacement);
  compiled->lastUse = ++useClock_;

  // Evicts the entry with the smallest lastUse before inserting the new one.
  if (cache_.size() >= kCacheCapacity) {
    auto oldest = cache_.begin();
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
      if (it->second->lastUse < oldest->second->lastUse) oldest = it;
    cache_.erase(oldest);
  }
  return *cache_.emplace(std::move(key), std::move(compiled)).first->second;
}

bool TBRegExp::Match(std::string_view pattern, std::string_view text) {
  // State is cleared before compiling, so if Compile throws, the readers throw too instead of
  // showing stale results.
  mode_ = Mode::None;
  groups_.clear();
  pieces_.clear();
  count_ = 0;
  Compiled& c = Compile(pattern, Kind::Match);
  std::vector<uint32_t> subject = PackSjis(text);
  int rc = c.Exec(subject, 0);
  mode_ = Mode::Match;
  // A failed match still sets Match mode, so Count answers 0 while GroupText and MatchStart throw.
  if (rc < 0) return false;

  const size_t* spans = c.Spans();
  const uint32_t groupCount = c.program->GroupCount();
  groups_.resize(groupCount + 1);
  for (uint32_t i = 0; i <= groupCount; ++i) {
    size_t start = spans[2 * i], end = spans[2 * i + 1];
    // Groups past rc, or unset, stay empty optionals and read as "".
    if (static_cast<int>(i) >= rc || start == kRegexUnset) continue;
    groups_[i] = end > start ? UnpackSjis(subject.data() + start, end - start) : std::string();
  }
  count_ = 1;
  // Counts groups from 0 up to the first unset or empty one; with group 1 set, group 2 empty and
  // group 3 set, the count is 2.
  while (count_ <= static_cast<int>(groupCount) && count_ < rc &&
         spans[2 * count_] != kRegexUnset && spans[2 * count_] < spans[2 * count_ + 1])
    ++count_;
  // The offsets are in units and are turned back into bytes of the original text.
  matchStart_ = ByteLength(subject, spans[0]);
  matchEnd_ = spans[1] > spans[0] ? matchStart_ + groups_[0]->size() : matchStart_;
  return true;
}

bool TBRegExp::Subst(std::string_view pattern, std::string& text) {
  mode_ = Mode::None;
  groups_.clear();
  pieces_.clear();
  count_ = 0;
  Compiled& c = Compile(pattern, Kind::Subst);
  std::vector<uint32_t> subject = PackSjis(text);
  std::vector<uint32_t> out;
  size_t copied = 0;  // units of subject already in out
  size_t start = 0;
  bool afterEmpty = false;  // the last match was empty and ended at `start`
  bool replaced = false;
  while (start <= subject.size()) {
    // After an empty match, the next search at the same start must be anchored and non-empty.
    int rc = c.Exec(subject, start, afterEmpty, afterEmpty);
    if (rc < 0) {
      // After an empty match no non-empty one starts at the same place: move one character on.
      if (!afterEmpty || start >= subject.size()) break;
      ++start;
      afterEmpty = false;
      continue;
    }
    const size_t* spans = c.Spans();
    // Taking the max keeps the end from falling before the start.
    size_t matchStart = spans[0], matchEnd = std::max(spans[0], spans[1]);
    out.insert(out.end(), subject.begin() + static_cast<std::ptrdiff_t>(copied),
               subject.begin() + static_cast<std::ptrdiff_t>(matchStart));
    for (const ReplacementPiece& piece : c.replacement) {
      if (piece.group < 0) {
        out.insert(out.end(), piece.literal.begin(), piece.literal.end());
      } else if (piece.group < rc && spans[2 * piece.group] != kRegexUnset &&
                 spans[2 * piece.group] < spans[2 * piece.group + 1]) {
        out.insert(out.end(), subject.begin() + static_cast<std::ptrdiff_t>(spans[2 * piece.group]),
                   subject.begin() + static_cast<std::ptrdiff_t>(spans[2 * piece.group + 1]));
      }
    }
    copied = matchEnd;
    replaced = true;
    // Without the g flag only the first match is replaced.
    if (!c.global) break;
    afterEmpty = matchEnd == matchStart;
    start = matchEnd;
  }
  // With no match the text is left unchanged.
  if (!replaced) return false;
  out.insert(out.end(), subject.begin() + static_cast<std::ptrdiff_t>(copied), subject.end());
  text = UnpackSjis(out.data(), out.size());
  return true;
}

void TBRegExp::Split(std::string_view pattern, std::string_view text, int limit) {
  mode_ = Mode::None;
  groups_.clear();
  pieces_.clear();
  count_ = 0;
  Compiled& c = Compile(pattern, Kind::Match);
  mode_ = Mode::Split;
  std::vector<uint32_t> subject = PackSjis(text);
  const size_t end = subject.size();
  size_t start = 0;
  // remaining is decremented before each search, so limit 3 allows 2 splits and 3 pieces, and
  // limit 1 leaves the text whole. A limit of 0 or less never reaches zero.
  long long remaining = limit;
  bool split = false;
  // A match must end after the start of the current piece, so an empty match never splits
  // off an empty piece.
  while (start < end && --remaining != 0) {
    if (c.Exec(subject, start, true) < 0) break;
    const size_t* spans = c.Spans();
    pieces_.push_back(UnpackSjis(subject.data() + start, spans[0] - start));
    start = std::max(spans[0], spans[1]);
    split = true;
  }
  // The rest is added when it is non-empty; an empty rest is added only after a split with a
  // nonzero limit. For "a,b," split on "/,/", limit 0 gives "a" and "b", while limit -1 also gives
  // a trailing "".
  if (start < end || (split && limit != 0))
    pieces_.push_back(UnpackSjis(subject.data() + start, end - start));
  // Trailing empty pieces are dropped only for a limit of 0.
  if (limit == 0)
    while (!pieces_.empty() && pieces_.back().empty()) pieces_.pop_back();
}

int TBRegExp::Count() const {
  switch (mode_) {
    case Mode::Match:
      return count_;
    case Mode::Split:
      return static_cast<int>(pieces_.size());
    case Mode::None:
      break;
  }
  throw EBRegExpError("no count now");
}

std::string TBRegExp::Strings(int index) const {
  if (mode_ == Mode::None) throw EBRegExpError("no strings now");
  // The index is checked against Count, so after a match, groups beyond the counted run are only
  // reachable through GroupText.
  if (index < 0 || index >= Count()) throw EBRegExpError("index out of range");
  if (mode_ == Mode::Split) return pieces_[static_cast<size_t>(index)];
  return groups_[static_cast<size_t>(index)].value_or(std::string());
}

std::string TBRegExp::GroupText(int index) const {
  if (mode_ != Mode::Match || groups_.empty()) throw EBRegExpError("no strings now");
  // Any group up to the pattern's group count can be read; an unset group reads as "".
  if (index < 0 || static_cast<size_t>(index) >= groups_.size())
    throw EBRegExpError("index out of range");
  return groups_[static_cast<size_t>(index)].value_or(std::string());
}

// A byte offset in the text of the last successful Match.
size_t TBRegExp::MatchStart() const {
  if (mode_ != Mode::Match || groups_.empty()) throw EBRegExpError("no strings now");
  return matchStart_;
}

size_t TBRegExp::MatchEnd() const {
  if (mode_ != Mode::Match || groups_.empty()) throw EBRegExpError("no strings now");
  return matchEnd_;
}

}  // namespace kelvo
