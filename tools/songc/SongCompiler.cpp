// kelvo-songc SONG.txt OUT.svo: compiles a song written as text into the player's song file
// (".svo"): ten command streams. docs/sound.md describes the text.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sound/SynthCommands.h"

namespace {

using kelvo::SynthByte;
using kelvo::SynthOperandBytes;
using TCmd = kelvo::TSynthCommand;

// The operands this compiler writes for each command (one byte where it writes one).
constexpr bool HasOneOperandByte(TCmd command) { return SynthOperandBytes(command) == 1; }
// The compiler writes exactly one byte after each of these commands, so if SynthOperandBytes ever
// disagrees, the build fails instead of producing streams whose operands are misaligned.
static_assert(HasOneOperandByte(TCmd::Volume) && HasOneOperandByte(TCmd::EnvSpeed) &&
              HasOneOperandByte(TCmd::Wave) && HasOneOperandByte(TCmd::Envelope) &&
              HasOneOperandByte(TCmd::Detune) && HasOneOperandByte(TCmd::OneShot) &&
              HasOneOperandByte(TCmd::LoadInstrument));
// Rest and Tempo carry a 16-bit little-endian value, Vibrato three single bytes, and Slide two
// note numbers plus a 16-bit length, matching what Line and Note write.
static_assert(SynthOperandBytes(TCmd::Rest) == 2 && SynthOperandBytes(TCmd::Tempo) == 2 &&
              SynthOperandBytes(TCmd::Vibrato) == 3 && SynthOperandBytes(TCmd::Slide) == 4);

// Holds everything compiled so far for one voice. Its state persists across a later "voice" line
// for the same number, so the new commands append to the earlier bytes.
struct TVoiceText {
  std::vector<uint8_t> bytes;
  // Maps a label name to the offset of its Label command byte in bytes.
  std::map<std::string, size_t> labels;
  struct Jump {
    // The offset of the Jump command byte. Finish overwrites the operand bytes after it with the
    // target offset minus this value.
    size_t at;
    std::string label;
    int line;
    int column;
  };
  std::vector<Jump> jumps;
  // The open "[" of repeats: where its body starts in bytes, and its place in the text.
  struct Repeat {
    // The value of bytes.size() when "[" was read, so the repeat body is everything from here to
    // the end once "]" arrives.
    size_t at;
    int line;
    int column;
  };
  std::vector<Repeat> repeats;
  // Changed by "octave", "<", ">" and "oN"; used by notes and slides that give no octave digit.
  int octave = 4;  // of notes written without one
};

// A mistake at a line and a column (both from 1).
struct TCompileError {
  int line;
  int column;
  std::string message;
};

// A word of a line and the column it starts at.
struct TToken {
  std::string text;
  int column;
};

// Splits on whitespace, with 1-based byte columns. A '#' at the start of a word drops the rest of
// the line, and a word starting with '"' runs to the next quote, spaces included. Example: `text
// "a b" # x` yields "text" at column 1 and "\"a b\"" (quotes kept) at column 6.
std::vector<TToken> Tokens(const std::string& line, int lineNo) {
  std::vector<TToken> out;
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos)
        throw TCompileError{lineNo, static_cast<int>(i) + 1, "unterminated text"};
      out.push_back({line.substr(i, end - i + 1), static_cast<int>(i) + 1});
      i = end + 1;
      continue;
    }
    size_t j = i;
    // '#' starts a comment only at the start of a word: inside one it is a sharp (F#3).
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    out.push_back({line.substr(i, j - i), static_cast<int>(i) + 1});
    i = j;
  }
  return out;
}

// Base 0 accepts decimal, 0x hex and leading-zero octal, and the whole text must be consumed. So
// "0x10" gives 16, but "08" stops after the 0 and is rejected as not a number. The ERANGE check
// catches values too big for long.
long Number(const std::string& text, long lo, long hi, int line, int column) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0')
    throw TCompileError{line, column, "'" + text + "' is not a number"};
  if (v < lo || v > hi || errno == ERANGE)
    throw TCompileError{line, column,
                        text + " is outside " + std::to_string(lo) + " .. " + std::to_string(hi)};
  return v;
}
long Number(const TToken& t, long lo, long hi, int line) {
  return Number(t.text, lo, hi, line, t.column);
}

// "C4", "C#4", "Db4": the note number (C1 = 0, A4 = 45), or -1 when it is no note name. A
// name without its octave digit ("C", "F#") is in `octave`.
int NoteNumber(const std::string& name, int octave, int line, int column) {
  // Semitones above C, indexed by letter minus 'A'.
  static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.empty()) return -1;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') return -1;
  size_t i = 1;
  // Example: "F#3" gives 5, then 6 after the '#', then octave 3, so n = 2*12+6 = 30. "Cb1" gives
  // -1, which throws below rather than returning -1.
  int semitone = kSemitone[letter - 'A'];
  if (i < name.size() && name[i] == '#') {
    ++semitone;
    ++i;
  } else if (i < name.size() && name[i] == 'b') {
    --semitone;
    ++i;
  }
  if (i != name.size()) {
    // Only one octave digit is accepted, so "C10" is treated as no note name (-1) rather than an
    // error.
    if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
    octave = name[i] - '0';
  }
  const int n = (octave - 1) * 12 + semitone;
  if (n < 0 || n > kelvo::kSynthLastNote)
    throw TCompileError{line, column, "note " + name + " is outside C1 .. B8"};
  return n;
}

// Line must be called once per text line in order, and then Finish once. They share the current
// voice, unit, default length, song number and the ten voice buffers.
class TSongCompiler {
 public:
  void Line(const std::string& text, int line) {
    std::vector<TToken> t = Tokens(text, line);
    if (t.empty()) return;
    const std::string& op = t[0].text;
    auto fail = [&](const TToken& at, const std::string& message) {
      throw TCompileError{line, at.column, message};
    };
    auto args = [&](size_t n) {
      // Requires exactly n words after the command word.
      if (t.size() != n + 1) fail(t[0], op + " takes " + std::to_string(n) + " argument(s)");
    };
    // The settings number, voice, unit and len are handled before a voice is required, so they may
    // come first in the file.
    if (op == "number") {
      args(1);
      number_ = static_cast<uint32_t>(Number(t[1], 0, 0xFFFFFFFFL, line));
      return;
    }
    if (op == "voice") {
      args(1);
      const int next = static_cast<int>(Number(t[1], 0, 9, line));
      // Closing the previous voice first makes an unclosed "[" fail at its own place before
      // switching.
      if (voice_ >= 0) CloseVoice();
      voice_ = next;
      return;
    }
    if (op == "unit") {
      args(1);
      // The number of units in a whole note; Duration divides it, so "/4" is unit_/4.
      unit_ = Number(t[1], 1, 1000000, line);
      return;
    }
    if (op == "len") {
      args(1);
      // Called only to validate the length now. The text itself is stored and converted again at
      // each note, so a later "unit" changes what the default length means.
      Duration(t[1].text, line, t[1].column);
      defaultLen_ = t[1].text;
      return;
    }
    if (voice_ < 0) fail(t[0], "commands need a voice first (voice 0 .. 9)");
    TVoiceText& v = voices_[voice_];
    // Keeps only the low byte, so a detune of -1 is stored as 0xFF.
    auto put = [&v](long b) { v.bytes.push_back(static_cast<uint8_t>(b & 0xFF)); };
    auto put16 = [&put](long w) {
      put(w);
      put(w >> 8);
    };
    auto one = [&](TCmd command, long lo, long hi) {
      args(1);
      put(SynthByte(command));
      put(Number(t[1], lo, hi, line));
    };
    if (op == "tempo") {
      args(1);
      put(SynthByte(TCmd::Tempo));
      put16(Number(t[1], 0, 65535, line));
    } else if (op == "vol") {
      one(TCmd::Volume, 0, 255);
    } else if (op == "envspeed") {
      one(TCmd::EnvSpeed, 0, 255);
    } else if (op == "wave") {
      one(TCmd::Wave, 0, 111);
    } else if (op == "env") {
      one(TCmd::Envelope, 0, 15);
    } else if (op == "detune") {
      one(TCmd::Detune, -128, 127);
    } else if (op == "oneshot") {
      one(TCmd::OneShot, 0, 1);
    } else if (op == "octave") {
      args(1);
      v.octave = static_cast<int>(Number(t[1], 1, 8, line));
    } else if (op == "vibrato") {
      args(3);
      put(SynthByte(TCmd::Vibrato));
      put(Number(t[1], -128, 127, line));
      put(Number(t[2], -128, 127, line));
      put(Number(t[3], -128, 127, line));
    } else if (op == "tie") {
      args(0);
      put(SynthByte(TCmd::Tie));
    } else if (op == "sync") {
      args(0);
      put(SynthByte(TCmd::Sync));
    } else if (op == "nop") {
      args(0);
      put(SynthByte(TCmd::Nop));
    } else if (op == "end") {
      args(0);
      put(SynthByte(TCmd::End));
    } else if (op == "text") {
      args(1);
      // Tokens only produces a token starting with '"' when its closing quote exists, so removing
      // the first and last characters leaves the contents. These are written zero-terminated.
      if (t[1].text.size() < 2 || t[1].text[0] != '"') fail(t[1], "text needs \"quoted text\"");
      put(SynthByte(TCmd::Text));
      for (char c : t[1].text.substr(1, t[1].text.size() - 2)) put(static_cast<unsigned char>(c));
      put(0);
    } else if (op == "label") {
      args(1);
      // A repeat copies its body bytes. A copied label would appear twice, and a copied jump would
      // keep its zero operand, since only the recorded position is patched.
      if (!v.repeats.empty()) fail(t[0], "a label cannot stand inside [ ]");
      if (v.labels.count(t[1].text)) fail(t[1], "label " + t[1].text + " is defined twice");
      v.labels[t[1].text] = v.bytes.size();
      put(SynthByte(TCmd::Label));
      for (char c : t[1].text) put(static_cast<unsigned char>(c));
      put(0);
    } else if (op == "jump") {
      args(1);
      if (!v.repeats.empty()) fail(t[0], "a jump cannot stand inside [ ]");
      // Zeros stand in the operand bytes until Finish, because the label may come later in the
      // voice.
      v.jumps.push_back({v.bytes.size(), t[1].text, line, t[1].column});
      put(SynthByte(TCmd::Jump));
      for (int i = 0; i < SynthOperandBytes(TCmd::Jump); ++i) put(0);
    } else if (op == "defwave" || op == "defenv") {
      const TCmd command = op == "defwave" ? TCmd::DefineWave : TCmd::DefineEnvelope;
      // One word for the index, then one word per remaining operand byte, each 0 .. 255.
      args(SynthOperandBytes(command));
      put(SynthByte(command));
      put(Number(t[1], 0, op == "defwave" ? 95 : 15, line));
      for (size_t i = 2; i < t.size(); ++i) put(Number(t[i], 0, 255, line));
    } else if (op == "instrument") {
      args(2);
      put(SynthByte(TCmd::LoadInstrument));
      for (char c : t[1].text) put(static_cast<unsigned char>(c));
      put(0);
      put(Number(t[2], 96, 111, line));
    } else if (op == "slide") {
      // Only the second note may carry "/LEN" or "*N"; otherwise the default length applies.
      // Example: "slide C4 E4/8" writes 36, 40 and 44100/8 = 5512 with the default unit. A suffix
      // on the first note makes it unreadable as a note.
      if (t.size() != 3) fail(t[0], "slide takes FROM TO[/LEN]");
      std::string to = t[2].text;
      std::string len = defaultLen_;
      int lenColumn = t[2].column;
      if (const size_t slash = to.find_first_of("/*"); slash != std::string::npos) {
        len = to.substr(slash);
        lenColumn += static_cast<int>(slash);
        to = to.substr(0, slash);
      }
      const int a = NoteNumber(t[1].text, v.octave, line, t[1].column);
      const int b = NoteNumber(to, v.octave, line, t[2].column);
      if (a < 0) fail(t[1], "slide needs two notes (C4, F#3 ...)");
      if (b < 0) fail(t[2], "slide needs two notes (C4, F#3 ...)");
      put(SynthByte(TCmd::Slide));
      put(a);
      put(b);
      put16(Duration(len, line, lenColumn));
    } else if (op == "raw") {
      // Writes each byte as given, with no command structure checked.
      for (size_t i = 1; i < t.size(); ++i) put(Number(t[i], 0, 255, line));
    } else {
      // Notes, rests, ties, octave steps and repeats, several on a line: C4/8 D# & D# R/2 > E [ C D
      // ]3
      for (const TToken& token : t) Note(token, line);
    }
  }

  // Output: the song number as 4 bytes little-endian, then the byte 10, then for each voice its
  // byte count as 4 bytes little-endian followed by its bytes. Unused voices get length 0.
  std::string Finish() {
    if (voice_ >= 0) CloseVoice();
    std::string out;
    auto u32 = [&out](uint32_t x) {
      for (int i = 0; i < 4; ++i) out += static_cast<char>((x >> (8 * i)) & 0xFF);
    };
    u32(number_);
    out += static_cast<char>(10);
    for (TVoiceText& v : voices_) {
      for (const TVoiceText::Jump& j : v.jumps) {
        auto target = v.labels.find(j.label);
        if (target == v.labels.end())
          throw TCompileError{j.line, j.column, "no label " + j.label + " in this voice"};
        // The offset is relative to the Jump command byte, and is negative for a backward jump.
        // Example: label at 0 and jump at 12 gives -12, written F4 FF FF FF.
        const int32_t offset = static_cast<int32_t>(target->second) - static_cast<int32_t>(j.at);
        for (int i = 0; i < 4; ++i)
          v.bytes[j.at + 1 + i] =
              static_cast<uint8_t>((static_cast<uint32_t>(offset) >> (8 * i)) & 0xFF);
      }
      if (!v.bytes.empty()) {
        // Appends End unless the stream already ends with End or with a jump's operands. A voice
        // with no bytes stays empty.
        const bool jumpsLast =
            !v.jumps.empty() &&
            v.jumps.back().at + 1 + SynthOperandBytes(TCmd::Jump) == v.bytes.size();
        if (v.bytes.back() != SynthByte(TCmd::End) && !jumpsLast)
          v.bytes.push_back(SynthByte(TCmd::End));
      }
      u32(static_cast<uint32_t>(v.bytes.size()));
      out.append(v.bytes.begin(), v.bytes.end());
    }
    return out;
  }

 private:
  // A voice ends (another voice begins, or the text ends): its repeats must be closed.
  void CloseVoice() {
    TVoiceText& v = voices_[voice_];
    if (!v.repeats.empty()) {
      // The innermost unclosed "[" is the one reported.
      const TVoiceText::Repeat& open = v.repeats.back();
      throw TCompileError{open.line, open.column, "[ is not closed by ]"};
    }
  }

  // "/4" a quarter of a whole note, "/8." a dotted eighth, "*N" N units.
  long Duration(const std::string& text, int line, int column) {
    // "*N" is N units taken directly. For "/N", N is 1 .. 128 and a trailing '.' adds half.
    // Example with unit 44100: "/8." gives 5512 + 2756 = 8268.
    if (text.size() >= 2 && text[0] == '*') return Number(text.substr(1), 0, 65535, line, column);
    if (text.size() < 2 || text[0] != '/')
      throw TCompileError{line, column, "bad length '" + text + "'"};
    const bool dotted = text.back() == '.';
    const long division =
        Number(text.substr(1, text.size() - 1 - (dotted ? 1 : 0)), 1, 128, line, column);
    long d = unit_ / division;
    if (dotted) d += d / 2;
    // Example: unit 1000000 with "/1" exceeds the 16-bit field and throws.
    if (d > 65535)
      throw TCompileError{line, column, "length '" + text + "' is longer than 65535 units"};
    return d;
  }

  void Note(const TToken& token, int line) {
    TVoiceText& v = voices_[voice_];
    const std::string& text = token.text;
    if (text == "<" || text == ">") {
      const int next = v.octave + (text == ">" ? 1 : -1);
      if (next < 1 || next > 8)
        throw TCompileError{line, token.column,
                            "octave " + std::to_string(next) + " is outside 1 .. 8"};
      v.octave = next;
      return;
    }
    if (text.size() == 2 && (text[0] == 'o' || text[0] == 'O') &&
        std::isdigit(static_cast<unsigned char>(text[1]))) {
      // Only a single digit follows 'o'; the column points at the digit.
      v.octave = static_cast<int>(Number(text.substr(1), 1, 8, line, token.column + 1));
      return;
    }
    if (text == "&") {  // a tie between two notes: C & C
      v.bytes.push_back(SynthByte(TCmd::Tie));
      return;
    }
    if (text == "[") {
      // Each open "[" stays on v.repeats until its "]", so this caps nesting depth.
      if (v.repeats.size() >= 8)
        throw TCompileError{line, token.column, "repeats nest at most 8 deep"};
      v.repeats.push_back({v.bytes.size(), line, token.column});
      return;
    }
    if (text[0] == ']') {
      if (v.repeats.empty()) throw TCompileError{line, token.column, "] without ["};
      // A bare "]" plays the body twice in total; "]3" appends the body two more times. Example:
      // "[ C D ]3" has a 6-byte body and ends with 18 bytes. Inner repeats are already expanded
      // when an outer one copies them.
      const long times =
          text.size() == 1 ? 2 : Number(text.substr(1), 1, 255, line, token.column + 1);
      const size_t from = v.repeats.back().at;
      v.repeats.pop_back();
      const std::vector<uint8_t> body(v.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                      v.bytes.end());
      // The size is checked before inserting, so an oversized repeat throws without growing the
      // voice.
      if (v.bytes.size() + body.size() * static_cast<size_t>(times - 1) > kMaxVoiceBytes)
        throw TCompileError{line, token.column, "the repeat makes the voice longer than 16 MiB"};
      for (long i = 1; i < times; ++i) v.bytes.insert(v.bytes.end(), body.begin(), body.end());
      return;
    }
    std::string name = text;
    std::string len = defaultLen_;
    int lenColumn = token.column;
    // The name and length are split at the first '/' or '*', keeping the column of the length for
    // errors.
    if (const size_t cut = text.find_first_of("/*"); cut != std::string::npos) {
      name = text.substr(0, cut);
      len = text.substr(cut);
      lenColumn += static_cast<int>(cut);
    }
    int code;
    if (name == "R" || name == "r") {
      code = SynthByte(TCmd::Rest);
    } else {
      code = NoteNumber(name, v.octave, line, token.column);
      if (code < 0)
        throw TCompileError{line, token.column, "unknown command or note '" + text + "'"};
    }
    const long d = Duration(len, line, lenColumn);
    // A note or rest is three bytes: the note number or Rest command byte, then the length
    // little-endian.
    v.bytes.push_back(static_cast<uint8_t>(code));
    v.bytes.push_back(static_cast<uint8_t>(d & 0xFF));
    v.bytes.push_back(static_cast<uint8_t>(d >> 8));
  }

  // 16 MiB, checked only when a repeat expands.
  static constexpr size_t kMaxVoiceBytes = size_t{16} << 20;

  uint32_t number_ = 1;
  // -1 until the first "voice" line; commands needing a voice fail before then.
  int voice_ = -1;
  long unit_ = 44100;
  std::string defaultLen_ = "/4";
  // Indexed 0 .. 9, matching the range of the voice command and the count byte 10 written by
  // Finish.
  TVoiceText voices_[10];
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: kelvo-songc SONG.txt OUT.svo\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kelvo-songc: cannot read %s\n", argv[1]);
    return 1;
  }
  TSongCompiler compiler;
  std::string line;
  int lineNo = 0;
  std::string out;
  try {
    while (std::getline(in, line)) {
      ++lineNo;
      // Stripping a trailing '\r' makes CRLF files tokenize the same as LF files.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      compiler.Line(line, lineNo);
    }
    out = compiler.Finish();
  } catch (const TCompileError& e) {
    std::fprintf(stderr, "%s:%d:%d: %s\n", argv[1], e.line, e.column, e.message.c_str());
    return 1;
  }
  // The output is opened only after Finish succeeds, so a compile error leaves any existing
  // OUT.svo untouched.
  std::ofstream o(argv[2], std::ios::binary);
  o.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!o) {
    std::fprintf(stderr, "kelvo-songc: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
