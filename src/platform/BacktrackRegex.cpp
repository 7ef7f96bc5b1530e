// A backtracking matcher for Perl's expressions over packed Shift-JIS units, for builds without
// PCRE2. It answers as PCRE2 does in 32-bit non-UTF mode with its default character tables:
// \d, \w, \s and case folding know ASCII only, every unit above 0x7F is a character of its
// own, "." takes anything but LF (anything with s), "$" matches at the end and before a final
// LF (before every LF with m), "^" at the start (after every LF but a final one with m).
//
// The expression is parsed into a tree, then compiled into a small program of instructions
// that a loop runs with an explicit stack of alternatives and of slot values to restore, so
// deep backtracking never deepens the C++ stack. Supported: alternation, groups (capturing,
// (?:...), (?=...), (?!...), (?imsx-imsx) and (?imsx-imsx:...)), greedy and lazy quantifiers
// (*, +, ?, {n}, {n,}, {n,m}), classes with ranges and \d \w \s \D \W \S inside, escapes
// (\n \t \r \f \e \a \xHH \x{HHHH} \0oo, any punctuation), back references \1…, anchors
// (^ $ \A \z \Z \b \B). Look-behind and named groups are refused with a message.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/BRegExp.h"
#include "platform/RegexEngine.h"

namespace kelvo {
namespace {

// As PCRE2's default limits: the number of steps of one search, and the entries of its
// backtracking stack.
constexpr uint64_t kMatchLimit = 10'000'000;
constexpr size_t kStackLimit = 4'000'000;
constexpr size_t kMaxInstructions = 200'000;
constexpr uint32_t kMaxRepeat = 65535;
constexpr uint32_t kUnbounded = UINT32_MAX;

uint32_t Fold(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
bool IsWord(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsHex(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
uint32_t HexValue(uint32_t c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

struct TRange {
  uint32_t Lo;
  uint32_t Hi;
};

// A set of units: ranges, possibly negated; caseless sets also take the other case of ASCII
// letters.
struct TCharSet {
  std::vector<TRange> Ranges;
  bool Negated = false;
  bool Caseless = false;

  bool Contains(uint32_t c) const {
    bool in = Has(c);
    if (!in && Caseless) {
      if (c >= 'a' && c <= 'z')
        in = Has(c - 32);
      else if (c >= 'A' && c <= 'Z')
        in = Has(c + 32);
    }
    return in != Negated;
  }

 private:
  bool Has(uint32_t c) const {
    for (const TRange& r : Ranges)
      if (c >= r.Lo && c <= r.Hi) return true;
    return false;
  }
};

// Adds the ranges of \d, \w, \s (or their complements) to `ranges`.
void AddShorthand(uint32_t letter, std::vector<TRange>& ranges) {
  std::vector<TRange> set;
  switch (letter | 0x20) {
    case 'd':
      set = {{'0', '9'}};
      break;
    case 'w':
      set = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
      break;
    case 's':
      set = {{'\t', '\r'}, {' ', ' '}};
      break;
  }
  if (letter >= 'a') {
    ranges.insert(ranges.end(), set.begin(), set.end());
    return;
  }
  uint32_t next = 0;  // the complement of the sorted ranges
  for (const TRange& r : set) {
    if (r.Lo > next) ranges.push_back({next, r.Lo - 1});
    next = r.Hi + 1;
  }
  ranges.push_back({next, UINT32_MAX});
}

enum class TAssert {
  Start,
  End,
  StartLine,
  EndLine,
  StartText,
  EndText,
  EndTextOrLf,
  Word,
  NotWord
};

// ---- The tree ----

struct TNode {
  enum class TKind { Empty, Char, Any, Set, Concat, Alt, Group, Repeat, Assert, BackRef, Look };
  TKind Kind = TKind::Empty;
  uint32_t Value = 0;  // Char: the unit; BackRef: the group; Set: the set's index
  bool Flag = false;   // Char: caseless; Any: dot-all; Repeat: greedy; Look: negative
  int Group = -1;      // Group: its number, -1 for a group that captures nothing
  uint32_t Min = 0;    // Repeat
  uint32_t Max = 0;
  TAssert Assertion = TAssert::Start;
  std::vector<int> Children;  // indices into the tree's nodes
};

class TParser {
 public:
  TParser(const std::vector<uint32_t>& p, const TRegexOptions& options)
      : p_(p), options_(options) {}

  int Parse() {
    int root = Alternation(options_);
    if (i_ < p_.size()) throw EBRegExpError("unmatched closing parenthesis");
    if (maxBackRef_ > groups_) throw EBRegExpError("reference to non-existent subpattern");
    return root;
  }

  std::vector<TNode> Nodes;
  std::vector<TCharSet> Sets;
  uint32_t Groups() const { return groups_; }

 private:
  int Add(TNode node) {
    Nodes.push_back(std::move(node));
    return static_cast<int>(Nodes.size()) - 1;
  }
  bool AtEnd() const { return i_ >= p_.size(); }
  uint32_t Peek() const { return p_[i_]; }

  // With x: white space and comments up to the end of the line are not part of the pattern.
  void SkipExtended(const TRegexOptions& o) {
    if (!o.Extended) return;
    while (!AtEnd()) {
      uint32_t c = Peek();
      if (c == ' ' || (c >= '\t' && c <= '\r')) {
        ++i_;
      } else if (c == '#') {
        while (!AtEnd() && Peek() != '\n') ++i_;
      } else {
        break;
      }
    }
  }

  int Alternation(TRegexOptions o) {
    std::vector<int> branches{Sequence(o)};
    while (!AtEnd() && Peek() == '|') {
      ++i_;
      branches.push_back(Sequence(o));
    }
    if (branches.size() == 1) return branches[0];
    TNode alt;
    alt.Kind = TNode::TKind::Alt;
    alt.Children = std::move(branches);
    return Add(std::move(alt));
  }

  // Items up to "|", ")" or the end. `o` may change on the way: (?i) holds to the group's end.
  int Sequence(TRegexOptions& o) {
    TNode concat;
    concat.Kind = TNode::TKind::Concat;
    for (;;) {
      SkipExtended(o);
      if (AtEnd() || Peek() == '|' || Peek() == ')') break;
      int atom = Atom(o);
      if (atom < 0) continue;  // an option setting
      concat.Children.push_back(Quantified(atom, o));
    }
    if (concat.Children.size() == 1) return concat.Children[0];
    return Add(std::move(concat));
  }

  // Reads "{n}", "{n,}" or "{n,m}" at the current position; false (and nothing read) when the
  // brace starts no quantifier, which makes it a literal.
  bool Braces(uint32_t& min, uint32_t& max) {
    size_t j = i_ + 1;
    auto number = [&](uint32_t& out) {
      size_t from = j;
      uint64_t value = 0;
      while (j < p_.size() && p_[j] >= '0' && p_[j] <= '9') {
        value = value * 10 + (p_[j] - '0');
        if (value > kMaxRepeat) throw EBRegExpError("number too big in {} quantifier");
        ++j;
      }
      out = static_cast<uint32_t>(value);
      return j > from;
    };
    if (!number(min)) return false;
    max = min;
    if (j < p_.size() && p_[j] == ',') {
      ++j;
      if (!number(max)) max = kUnbounded;
    }
    if (j >= p_.size() || p_[j] != '}') return false;
    if (max < min) throw EBRegExpError("numbers out of order in {} quantifier");
    i_ = j + 1;
    return true;
  }

  int Quantified(int atom, const TRegexOptions& o) {
    for (;;) {
      SkipExtended(o);
      if (AtEnd()) return atom;
      uint32_t min = 0, max = 0;
      uint32_t c = Peek();
      if (c == '*') {
        min = 0;
        max = kUnbounded;
        ++i_;
      } else if (c == '+') {
        min = 1;
        max = kUnbounded;
        ++i_;
      } else if (c == '?') {
        min = 0;
        max = 1;
        ++i_;
      } else if (c == '{' && Braces(min, max)) {
      } else
        return atom;
      const TNode::TKind kind = Nodes[atom].Kind;
      if (kind == TNode::TKind::Repeat || kind == TNode::TKind::Assert ||
          kind == TNode::TKind::Look)
        throw EBRegExpError("quantifier does not follow a repeatable item");
      TNode repeat;
      repeat.Kind = TNode::TKind::Repeat;
      repeat.Min = min;
      repeat.Max = max;
      repeat.Flag = true;
      if (!AtEnd() && Peek() == '?') {
        repeat.Flag = false;
        ++i_;
      } else if (!AtEnd() && Peek() == '+') {
        throw EBRegExpError("possessive quantifiers are not supported");
      }
      repeat.Children = {atom};
      atom = Add(std::move(repeat));
    }
  }

  int Char(uint32_t c, const TRegexOptions& o) {
    TNode n;
    n.Kind = TNode::TKind::Char;
    n.Flag = o.Caseless;
    n.Value = o.Caseless ? Fold(c) : c;
    return Add(std::move(n));
  }
  int SetNode(TCharSet set) {
    Sets.push_back(std::move(set));
    TNode n;
    n.Kind = TNode::TKind::Set;
    n.Value = static_cast<uint32_t>(Sets.size() - 1);
    return Add(std::move(n));
  }
  int AssertNode(TAssert a) {
    TNode n;
    n.Kind = TNode::TKind::Assert;
    n.Assertion = a;
    return Add(std::move(n));
  }

  // "(?" read: option settings, non-capturing groups, look-ahead. -1 for a bare setting.
  int Extension(TRegexOptions& o) {
    if (AtEnd()) throw EBRegExpError("missing closing parenthesis");
    uint32_t c = Peek();
    if (c == ':' || c == '=' || c == '!') {
      ++i_;
      TRegexOptions inner = o;
      int body = Alternation(inner);
      Close();
      if (c == ':') return body;
      TNode look;
      look.Kind = TNode::TKind::Look;
      look.Flag = c == '!';
      look.Children = {body};
      return Add(std::move(look));
    }
    if (c == '<' || c == '\'' || c == 'P')
      throw EBRegExpError("look-behind and named groups are not supported");
    TRegexOptions changed = o;
    bool on = true;
    while (!AtEnd() && Peek() != ')' && Peek() != ':') {
      switch (Peek()) {
        case '-':
          on = false;
          break;
        case 'i':
          changed.Caseless = on;
          break;
        case 'm':
          changed.Multiline = on;
          break;
        case 's':
          changed.DotAll = on;
          break;
        case 'x':
          changed.Extended = on;
          break;
        default:
          throw EBRegExpError("unrecognized character after (? or (?-");
      }
      ++i_;
    }
    if (AtEnd()) throw EBRegExpError("missing closing parenthesis");
    if (Peek() == ')') {
      ++i_;
      o = changed;  // to the end of the enclosing group
      return -1;
    }
    ++i_;  // ':'
    int body = Alternation(changed);
    Close();
    return body;
  }

  void Close() {
    if (AtEnd() || Peek() != ')') throw EBRegExpError("missing closing parenthesis");
    ++i_;
  }

  int Atom(TRegexOptions& o) {
    uint32_t c = p_[i_++];
    switch (c) {
      case '(': {
        if (!AtEnd() && Peek() == '?') {
          ++i_;
          return Extension(o);
        }
        TNode group;
        group.Kind = TNode::TKind::Group;
        group.Group = static_cast<int>(++groups_);
        TRegexOptions inner = o;
        group.Children = {Alternation(inner)};
        Close();
        return Add(std::move(group));
      }
      case '.': {
        TNode any;
        any.Kind = TNode::TKind::Any;
        any.Flag = o.DotAll;
        return Add(std::move(any));
      }
      case '^':
        return AssertNode(o.Multiline ? TAssert::StartLine : TAssert::Start);
      case '$':
        return AssertNode(o.Multiline ? TAssert::EndLine : TAssert::End);
      case '[':
        return SetNode(Class(o));
      case '*':
      case '+':
      case '?':
        throw EBRegExpError("quantifier does not follow a repeatable item");
      case '\\':
        return Escape(o);
      default:
        return Char(c, o);
    }
  }

  // A unit named by an escape whose letter was just read (\n, \x41, ...); false when the
  // letter names no single unit.
  bool UnitEscape(uint32_t letter, uint32_t& out) {
    switch (letter) {
      case 'n':
        out = '\n';
        return true;
      case 't':
        out = '\t';
        return true;
      case 'r':
        out = '\r';
        return true;
      case 'f':
        out = '\f';
        return true;
      case 'e':
        out = 0x1B;
        return true;
      case 'a':
        out = 0x07;
        return true;
      case 'x': {
        out = 0;
        if (!AtEnd() && Peek() == '{') {
          size_t j = i_ + 1;
          uint64_t value = 0;
          while (j < p_.size() && IsHex(p_[j])) {
            value = value * 16 + HexValue(p_[j++]);
            if (value > 0x7FFFFFFF)
              throw EBRegExpError("character code point value in \\x{} or \\o{} is too large");
          }
          if (j < p_.size() && p_[j] == '}' && j > i_ + 1) {
            out = static_cast<uint32_t>(value);
            i_ = j + 1;
            return true;
          }
          // "\x{" without hex digits and a brace: \x is NUL, the brace a literal.
          return true;
        }
        for (int k = 0; k < 2 && !AtEnd() && IsHex(Peek()); ++k)
          out = out * 16 + HexValue(p_[i_++]);
        return true;
      }
      case '0': {
        out = 0;
        for (int k = 0; k < 2 && !AtEnd() && Peek() >= '0' && Peek() <= '7'; ++k)
          out = out * 8 + (p_[i_++] - '0');
        return true;
      }
    }
    const bool alphanumeric =
        (letter >= '0' && letter <= '9') || ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z');
    if (letter >= 0x80 || !alphanumeric) {
      out = letter;  // punctuation and double-byte characters stand for themselves
      return true;
    }
    return false;
  }

  int Escape(const TRegexOptions& o) {
    if (AtEnd()) throw EBRegExpError("\\ at end of pattern");
    uint32_t letter = p_[i_++];
    switch (letter) {
      case 'd':
      case 'D':
      case 'w':
      case 'W':
      case 's':
      case 'S': {
        TCharSet set;
        AddShorthand(letter, set.Ranges);
        return SetNode(std::move(set));
      }
      case 'b':
        return AssertNode(TAssert::Word);
      case 'B':
        return AssertNode(TAssert::NotWord);
      case 'A':
        return AssertNode(TAssert::StartText);
      case 'z':
        return AssertNode(TAssert::EndText);
      case 'Z':
        return AssertNode(TAssert::EndTextOrLf);
    }
    if (letter >= '1' && letter <= '9') {
      uint32_t group = letter - '0';
      while (!AtEnd() && Peek() >= '0' && Peek() <= '9' && group < kMaxRepeat)
        group = group * 10 + (p_[i_++] - '0');
      maxBackRef_ = std::max(maxBackRef_, group);
      TNode ref;
      ref.Kind = TNode::TKind::BackRef;
      ref.Value = group;
      ref.Flag = o.Caseless;
      return Add(std::move(ref));
    }
    uint32_t unit = 0;
    if (!UnitEscape(letter, unit)) throw EBRegExpError("unrecognized character follows \\");
    return Char(unit, o);
  }

  // The class after "[", up to its "]".
  TCharSet Class(const TRegexOptions& o) {
    TCharSet set;
    set.Caseless = o.Caseless;
    if (!AtEnd() && Peek() == '^') {
      set.Negated = true;
      ++i_;
    }
    bool first = true;
    for (;;) {
      if (AtEnd()) throw EBRegExpError("missing terminating ] for character class");
      uint32_t c = p_[i_++];
      if (c == ']' && !first) break;
      first = false;
      uint32_t lo = c;
      if (c == '\\') {
        if (AtEnd()) throw EBRegExpError("\\ at end of pattern");
        uint32_t letter = p_[i_++];
        if ((letter | 0x20) == 'd' || (letter | 0x20) == 'w' || (letter | 0x20) == 's') {
          AddShorthand(letter, set.Ranges);
          continue;
        }
        if (letter == 'b')
          lo = '\b';
        else if (!UnitEscape(letter, lo))
          throw EBRegExpError("unrecognized character follows \\");
      }
      uint32_t hi = lo;
      if (i_ + 1 < p_.size() && Peek() == '-' && p_[i_ + 1] != ']') {
        ++i_;
        uint32_t h = p_[i_++];
        if (h == '\\') {
          if (AtEnd()) throw EBRegExpError("\\ at end of pattern");
          uint32_t letter = p_[i_++];
          if (!UnitEscape(letter, h)) throw EBRegExpError("invalid range in character class");
        }
        if (h < lo) throw EBRegExpError("range out of order in character class");
        hi = h;
      }
      set.Ranges.push_back({lo, hi});
    }
    return set;
  }

  const std::vector<uint32_t>& p_;
  TRegexOptions options_;
  size_t i_ = 0;
  uint32_t groups_ = 0;
  uint32_t maxBackRef_ = 0;
};

// ---- The program ----

enum class TOp : uint8_t {
  Char,
  CharFold,
  Any,
  AnyButLf,
  Set,
  Split,
  Jump,
  Save,
  Mark,
  Progress,
  Assert,
  BackRef,
  BackRefFold,
  Look,
  LookEnd,
  Match
};

struct TInstr {
  TOp Op;
  bool Negative = false;  // Look
  TAssert Assertion = TAssert::Start;
  uint32_t A = 0;  // unit, set, slot, group; Split: preferred target; Look: end
  uint32_t B = 0;  // Split: the other target; Progress: the loop's exit
};

bool CanBeEmpty(const std::vector<TNode>& nodes, int index) {
  const TNode& n = nodes[index];
  switch (n.Kind) {
    case TNode::TKind::Char:
    case TNode::TKind::Any:
    case TNode::TKind::Set:
      return false;
    case TNode::TKind::Concat:
      for (int child : n.Children)
        if (!CanBeEmpty(nodes, child)) return false;
      return true;
    case TNode::TKind::Alt:
      for (int child : n.Children)
        if (CanBeEmpty(nodes, child)) return true;
      return false;
    case TNode::TKind::Group:
      return CanBeEmpty(nodes, n.Children[0]);
    case TNode::TKind::Repeat:
      return n.Min == 0 || CanBeEmpty(nodes, n.Children[0]);
    default:
      return true;  // assertions, back references (to an empty group), the empty node
  }
}

class TCompiler {
 public:
  TCompiler(const TParser& parser)
      : nodes_(parser.Nodes), captureSlots_(2 * (parser.Groups() + 1)) {}

  std::vector<TInstr> Program;
  uint32_t Slots() const { return captureSlots_ + marks_; }

  void Compile(int root) {
    Emit({TOp::Save, false, TAssert::Start, 0});
    Node(root);
    Emit({TOp::Save, false, TAssert::Start, 1});
    Emit({TOp::Match});
  }

 private:
  uint32_t Emit(TInstr instr) {
    if (Program.size() >= kMaxInstructions) throw EBRegExpError("regular expression is too large");
    Program.push_back(instr);
    return static_cast<uint32_t>(Program.size() - 1);
  }
  uint32_t Here() const { return static_cast<uint32_t>(Program.size()); }

  void Node(int index) {
    const TNode& n = nodes_[index];
    switch (n.Kind) {
      case TNode::TKind::Empty:
        break;
      case TNode::TKind::Char:
        Emit({n.Flag ? TOp::CharFold : TOp::Char, false, TAssert::Start, n.Value});
        break;
      case TNode::TKind::Any:
        Emit({n.Flag ? TOp::Any : TOp::AnyButLf});
        break;
      case TNode::TKind::Set:
        Emit({TOp::Set, false, TAssert::Start, n.Value});
        break;
      case TNode::TKind::Assert:
        Emit({TOp::Assert, false, n.Assertion});
        break;
      case TNode::TKind::BackRef:
        Emit({n.Flag ? TOp::BackRefFold : TOp::BackRef, false, TAssert::Start, n.Value});
        break;
      case TNode::TKind::Concat:
        for (int child : n.Children) Node(child);
        break;
      case TNode::TKind::Alt: {
        // Split to each branch in turn, each ending in a jump past the last.
        std::vector<uint32_t> jumps;
        for (size_t k = 0; k < n.Children.size(); ++k) {
          if (k + 1 < n.Children.size()) {
            uint32_t split = Emit({TOp::Split});
            Program[split].A = Here();
            Node(n.Children[k]);
            jumps.push_back(Emit({TOp::Jump}));
            Program[split].B = Here();
          } else {
            Node(n.Children[k]);
          }
        }
        for (uint32_t jump : jumps) Program[jump].A = Here();
        break;
      }
      case TNode::TKind::Group:
        if (n.Group >= 0)
          Emit({TOp::Save, false, TAssert::Start, 2 * static_cast<uint32_t>(n.Group)});
        Node(n.Children[0]);
        if (n.Group >= 0)
          Emit({TOp::Save, false, TAssert::Start, 2 * static_cast<uint32_t>(n.Group) + 1});
        break;
      case TNode::TKind::Look: {
        uint32_t look = Emit({TOp::Look, n.Flag});
        Node(n.Children[0]);
        Emit({TOp::LookEnd});
        Program[look].A = Here();
        break;
      }
      case TNode::TKind::Repeat:
        Repeat(n);
        break;
    }
  }

  // Optional copies as Split(body, past) … ; an unbounded rest as a loop. A body that can
  // match empty is guarded: an iteration that took nothing ends the loop (its groups kept,
  // as in Perl).
  void Repeat(const TNode& n) {
    const int body = n.Children[0];
    for (uint32_t k = 0; k < n.Min; ++k) Node(body);
    if (n.Max == kUnbounded) {
      const bool guard = CanBeEmpty(nodes_, body);
      const uint32_t mark = guard ? captureSlots_ + marks_++ : 0;
      uint32_t loop = Emit({TOp::Split});
      uint32_t first = Here();
      if (guard) Emit({TOp::Mark, false, TAssert::Start, mark});
      Node(body);
      const uint32_t progress = guard ? Emit({TOp::Progress, false, TAssert::Start, mark}) : 0;
      Emit({TOp::Jump, false, TAssert::Start, loop});
      SetSplit(loop, first, Here(), n.Flag);
      if (guard) Program[progress].B = Here();
      return;
    }
    std::vector<uint32_t> splits;
    for (uint32_t k = n.Min; k < n.Max; ++k) {
      splits.push_back(Emit({TOp::Split}));
      Program[splits.back()].A = Here();
      Node(body);
    }
    for (uint32_t split : splits) SetSplit(split, Program[split].A, Here(), n.Flag);
  }

  void SetSplit(uint32_t split, uint32_t take, uint32_t skip, bool greedy) {
    Program[split].A = greedy ? take : skip;
    Program[split].B = greedy ? skip : take;
  }

  const std::vector<TNode>& nodes_;
  uint32_t captureSlots_;
  uint32_t marks_ = 0;
};

class TBacktrackProgram : public TRegexProgram {
 public:
  TBacktrackProgram(const std::vector<uint32_t>& expression, const TRegexOptions& options) {
    TParser parser(expression, options);
    int root = parser.Parse();
    TCompiler compiler(parser);
    compiler.Compile(root);
    program_ = std::move(compiler.Program);
    sets_ = parser.Sets;
    groups_ = parser.Groups();
    slotCount_ = compiler.Slots();
  }

  uint32_t GroupCount() const override { return groups_; }

  int Exec(const std::vector<uint32_t>& subject, size_t start, bool notEmptyAtStart, bool anchored,
           std::vector<size_t>& spans) override {
    subject_ = &subject;
    steps_ = 0;
    notEmptyAt_ = notEmptyAtStart ? start : kRegexUnset;
    const size_t last = anchored ? start : subject.size();
    for (size_t from = start; from <= last; ++from) {
      slots_.assign(slotCount_, kRegexUnset);
      stack_.clear();
      if (!Run(0, from)) continue;
      const size_t captureSlots = 2 * (groups_ + 1);
      spans.assign(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(captureSlots));
      int highest = 0;
      for (uint32_t g = 1; g <= groups_; ++g) {
        if (spans[2 * g] == kRegexUnset || spans[2 * g + 1] == kRegexUnset) {
          spans[2 * g] = spans[2 * g + 1] = kRegexUnset;
        } else {
          highest = static_cast<int>(g);
        }
      }
      return highest + 1;
    }
    return -1;
  }

 private:
  // A stack entry: an alternative to resume (pc, position) or a slot's value to put back.
  struct TEntry {
    bool Restore;
    uint32_t Index;  // the pc, or the slot
    size_t Value;    // the position, or the slot's old value
  };

  void Push(TEntry entry) {
    if (stack_.size() >= kStackLimit) throw EBRegExpError("heap limit exceeded");
    stack_.push_back(entry);
  }
  void SetSlot(uint32_t slot, size_t value) {
    Push({true, slot, slots_[slot]});
    slots_[slot] = value;
  }

  bool AssertHolds(TAssert a, size_t sp) const {
    const std::vector<uint32_t>& s = *subject_;
    const size_t n = s.size();
    switch (a) {
      case TAssert::Start:
      case TAssert::StartText:
        return sp == 0;
      case TAssert::StartLine:
        return sp == 0 || (s[sp - 1] == '\n' && sp < n);
      case TAssert::End:
      case TAssert::EndTextOrLf:
        return sp == n || (sp + 1 == n && s[sp] == '\n');
      case TAssert::EndLine:
        return sp == n || s[sp] == '\n';
      case TAssert::EndText:
        return sp == n;
      case TAssert::Word:
      case TAssert::NotWord: {
        bool before = sp > 0 && IsWord(s[sp - 1]);
        bool after = sp < n && IsWord(s[sp]);
        return (before != after) == (a == TAssert::Word);
      }
    }
    return false;
  }

  // Runs from `pc` at position `sp` until Match (true) or LookEnd of a look-ahead started at
  // this depth (true), or until every alternative failed (false). Entries above the stack's
  // height at entry belong to this run.
  bool Run(uint32_t pc, size_t sp) {
    const std::vector<uint32_t>& s = *subject_;
    const size_t base = stack_.size();
    const size_t attemptStart = sp;
    for (;;) {
      if (++steps_ > kMatchLimit) throw EBRegExpError("match limit exceeded");
      const TInstr& in = program_[pc];
      bool ok = true;
      switch (in.Op) {
        case TOp::Char:
          ok = sp < s.size() && s[sp] == in.A;
          ++sp;
          ++pc;
          break;
        case TOp::CharFold:
          ok = sp < s.size() && Fold(s[sp]) == in.A;
          ++sp;
          ++pc;
          break;
        case TOp::Any:
          ok = sp < s.size();
          ++sp;
          ++pc;
          break;
        case TOp::AnyButLf:
          ok = sp < s.size() && s[sp] != '\n';
          ++sp;
          ++pc;
          break;
        case TOp::Set:
          ok = sp < s.size() && sets_[in.A].Contains(s[sp]);
          ++sp;
          ++pc;
          break;
        case TOp::Split:
          Push({false, in.B, sp});
          pc = in.A;
          break;
        case TOp::Jump:
          pc = in.A;
          break;
        case TOp::Save:
        case TOp::Mark:
          SetSlot(in.A, sp);
          ++pc;
          break;
        case TOp::Progress:
          pc = slots_[in.A] == sp ? in.B : pc + 1;
          break;
        case TOp::Assert:
          ok = AssertHolds(in.Assertion, sp);
          ++pc;
          break;
        case TOp::BackRef:
        case TOp::BackRefFold: {
          const size_t from = slots_[2 * in.A], to = slots_[2 * in.A + 1];
          if (from == kRegexUnset || to == kRegexUnset) {
            ok = false;  // as in Perl, a group that did not take part matches nothing
            break;
          }
          const size_t length = to - from;
          ok = sp + length <= s.size();
          for (size_t k = 0; ok && k < length; ++k)
            ok = in.Op == TOp::BackRef ? s[sp + k] == s[from + k]
                                       : Fold(s[sp + k]) == Fold(s[from + k]);
          sp += length;
          ++pc;
          break;
        }
        case TOp::Look: {
          const std::vector<size_t> before = slots_;
          const size_t height = stack_.size();
          const bool found = Run(pc + 1, sp);
          stack_.resize(height);
          if (found && !in.Negative) {
            // Groups set inside stay set; backtracking past here puts them back.
            for (uint32_t k = 0; k < slots_.size(); ++k)
              if (slots_[k] != before[k]) Push({true, k, before[k]});
          } else {
            slots_ = before;
          }
          ok = found != in.Negative;
          pc = in.A;
          break;
        }
        case TOp::LookEnd:
          return true;
        case TOp::Match:
          ok = !(attemptStart == notEmptyAt_ && sp == attemptStart);
          if (ok) return true;
          break;
      }
      if (ok) continue;
      // Back to the latest alternative, putting back the slots changed since.
      for (;;) {
        if (stack_.size() == base) return false;
        TEntry e = stack_.back();
        stack_.pop_back();
        if (e.Restore) {
          slots_[e.Index] = e.Value;
          continue;
        }
        pc = e.Index;
        sp = e.Value;
        break;
      }
    }
  }

  std::vector<TInstr> program_;
  std::vector<TCharSet> sets_;
  uint32_t groups_ = 0;
  uint32_t slotCount_ = 0;

  // The search under way.
  const std::vector<uint32_t>* subject_ = nullptr;
  uint64_t steps_ = 0;
  size_t notEmptyAt_ = kRegexUnset;
  std::vector<size_t> slots_;
  std::vector<TEntry> stack_;
};

}  // namespace

std::unique_ptr<TRegexProgram> CompileBacktrackRegex(const std::vector<uint32_t>& expression,
                                                     const TRegexOptions& options) {
  return std::make_unique<TBacktrackProgram>(expression, options);
}

}  // namespace kelvo
