// kelvo-songc SONG.txt OUT.svo: compiles a song written as text into the player's song file
// (".svo"): ten command streams. docs/sound.md describes the text.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TVoiceText {
  std::vector<uint8_t> bytes;
  std::map<std::string, size_t> labels;
  struct Jump {
    size_t at;
    std::string label;
    int line;
  };
  std::vector<Jump> jumps;
};

struct TCompileError {
  int line;
  std::string message;
};

std::vector<std::string> Tokens(const std::string& line, int lineNo) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) throw TCompileError{lineNo, "unterminated text"};
      out.push_back(line.substr(i, end - i + 1));
      i = end + 1;
      continue;
    }
    size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) && line[j] != '#') ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

long Number(const std::string& text, long lo, long hi, int line) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0') throw TCompileError{line, "'" + text + "' is not a number"};
  if (v < lo || v > hi)
    throw TCompileError{line, text + " is outside " + std::to_string(lo) + " .. " + std::to_string(hi)};
  return v;
}

// "C4", "C#4", "Db4": the note number (C1 = 0, A4 = 45), or -1 when it is no note name.
int NoteNumber(const std::string& name, int line) {
  static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.empty()) return -1;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') return -1;
  size_t i = 1;
  int semitone = kSemitone[letter - 'A'];
  if (i < name.size() && name[i] == '#') {
    ++semitone;
    ++i;
  } else if (i < name.size() && name[i] == 'b') {
    --semitone;
    ++i;
  }
  if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
  const int n = (name[i] - '1') * 12 + semitone;
  if (n < 0 || n > 95) throw TCompileError{line, "note " + name + " is outside C1 .. B8"};
  return n;
}

class TSongCompiler {
 public:
  void Line(const std::string& text, int line) {
    std::vector<std::string> t = Tokens(text, line);
    if (t.empty()) return;
    const std::string& op = t[0];
    auto args = [&](size_t n) {
      if (t.size() != n + 1)
        throw TCompileError{line, op + " takes " + std::to_string(n) + " argument(s)"};
    };
    if (op == "number") {
      args(1);
      number_ = static_cast<uint32_t>(Number(t[1], 0, 0xFFFFFFFFL, line));
      return;
    }
    if (op == "voice") {
      args(1);
      voice_ = static_cast<int>(Number(t[1], 0, 9, line));
      return;
    }
    if (op == "unit") {
      args(1);
      unit_ = Number(t[1], 1, 1000000, line);
      return;
    }
    if (op == "len") {
      args(1);
      defaultLen_ = t[1];
      Duration(defaultLen_, line);
      return;
    }
    if (voice_ < 0) throw TCompileError{line, "commands need a voice first (voice 0 .. 9)"};
    TVoiceText& v = voices_[voice_];
    auto put = [&v](long b) { v.bytes.push_back(static_cast<uint8_t>(b & 0xFF)); };
    auto put16 = [&put](long w) {
      put(w);
      put(w >> 8);
    };
    auto one = [&](int code, long lo, long hi) {
      args(1);
      put(code);
      put(Number(t[1], lo, hi, line));
    };
    if (op == "tempo") {
      args(1);
      put(0x67);
      put16(Number(t[1], 0, 65535, line));
    } else if (op == "vol") {
      one(0x64, 0, 255);
    } else if (op == "envspeed") {
      one(0x65, 0, 255);
    } else if (op == "wave") {
      one(0x66, 0, 111);
    } else if (op == "env") {
      one(0x6B, 0, 15);
    } else if (op == "detune") {
      one(0x6E, -128, 127);
    } else if (op == "oneshot") {
      one(0x74, 0, 1);
    } else if (op == "vibrato") {
      args(3);
      put(0x73);
      put(Number(t[1], -128, 127, line));
      put(Number(t[2], -128, 127, line));
      put(Number(t[3], -128, 127, line));
    } else if (op == "tie") {
      args(0);
      put(0x69);
    } else if (op == "sync") {
      args(0);
      put(0x6C);
    } else if (op == "nop") {
      args(0);
      put(0x70);
    } else if (op == "end") {
      args(0);
      put(0xFF);
    } else if (op == "text") {
      args(1);
      if (t[1].size() < 2 || t[1][0] != '"') throw TCompileError{line, "text needs \"quoted text\""};
      put(0x6F);
      for (char c : t[1].substr(1, t[1].size() - 2)) put(static_cast<unsigned char>(c));
      put(0);
    } else if (op == "label") {
      args(1);
      if (v.labels.count(t[1])) throw TCompileError{line, "label " + t[1] + " is defined twice"};
      v.labels[t[1]] = v.bytes.size();
      put(0x6D);
      for (char c : t[1]) put(static_cast<unsigned char>(c));
      put(0);
    } else if (op == "jump") {
      args(1);
      v.jumps.push_back({v.bytes.size(), t[1], line});
      put(0x68);
      for (int i = 0; i < 4; ++i) put(0);
    } else if (op == "defwave" || op == "defenv") {
      args(33);
      put(op == "defwave" ? 0x71 : 0x72);
      put(Number(t[1], 0, op == "defwave" ? 95 : 15, line));
      for (int i = 2; i < 34; ++i) put(Number(t[i], 0, 255, line));
    } else if (op == "instrument") {
      args(2);
      put(0x75);
      for (char c : t[1]) put(static_cast<unsigned char>(c));
      put(0);
      put(Number(t[2], 96, 111, line));
    } else if (op == "slide") {
      if (t.size() != 3) throw TCompileError{line, "slide takes FROM TO[/LEN]"};
      std::string to = t[2];
      std::string len = defaultLen_;
      if (const size_t slash = to.find_first_of("/*"); slash != std::string::npos) {
        len = to.substr(slash);
        to = to.substr(0, slash);
      }
      const int a = NoteNumber(t[1], line), b = NoteNumber(to, line);
      if (a < 0 || b < 0) throw TCompileError{line, "slide needs two notes (C4, F#3 ...)"};
      put(0x6A);
      put(a);
      put(b);
      put16(Duration(len, line));
    } else if (op == "raw") {
      for (size_t i = 1; i < t.size(); ++i) put(Number(t[i], 0, 255, line));
    } else {
      // Notes and rests, several on a line: C4/8 D#4 R/2 E4/4. G3*5000
      for (const std::string& token : t) Note(token, line);
    }
  }

  std::string Finish() {
    std::string out;
    auto u32 = [&out](uint32_t x) {
      for (int i = 0; i < 4; ++i) out += static_cast<char>((x >> (8 * i)) & 0xFF);
    };
    u32(number_);
    out += static_cast<char>(10);
    for (TVoiceText& v : voices_) {
      for (const TVoiceText::Jump& j : v.jumps) {
        auto target = v.labels.find(j.label);
        if (target == v.labels.end()) throw TCompileError{j.line, "no label " + j.label + " in this voice"};
        const int32_t offset = static_cast<int32_t>(target->second) - static_cast<int32_t>(j.at);
        for (int i = 0; i < 4; ++i) v.bytes[j.at + 1 + i] = static_cast<uint8_t>((static_cast<uint32_t>(offset) >> (8 * i)) & 0xFF);
      }
      if (!v.bytes.empty()) {
        const bool jumpsLast = !v.jumps.empty() && v.jumps.back().at + 5 == v.bytes.size();
        if (v.bytes.back() != 0xFF && !jumpsLast) v.bytes.push_back(0xFF);
      }
      u32(static_cast<uint32_t>(v.bytes.size()));
      out.append(v.bytes.begin(), v.bytes.end());
    }
    return out;
  }

 private:
  // "/4" a quarter of a whole note, "/8." a dotted eighth, "*N" N units.
  long Duration(const std::string& text, int line) {
    if (text.size() >= 2 && text[0] == '*') return Number(text.substr(1), 0, 65535, line);
    if (text.size() < 2 || text[0] != '/') throw TCompileError{line, "bad length '" + text + "'"};
    const bool dotted = text.back() == '.';
    const long division = Number(text.substr(1, text.size() - 1 - (dotted ? 1 : 0)), 1, 128, line);
    long d = unit_ / division;
    if (dotted) d += d / 2;
    if (d > 65535) throw TCompileError{line, "length '" + text + "' is longer than 65535 units"};
    return d;
  }

  void Note(const std::string& token, int line) {
    std::string name = token;
    std::string len = defaultLen_;
    if (const size_t cut = token.find_first_of("/*"); cut != std::string::npos) {
      name = token.substr(0, cut);
      len = token.substr(cut);
    }
    TVoiceText& v = voices_[voice_];
    int code;
    if (name == "R" || name == "r") {
      code = 0x63;
    } else {
      code = NoteNumber(name, line);
      if (code < 0) throw TCompileError{line, "unknown command or note '" + token + "'"};
    }
    const long d = Duration(len, line);
    v.bytes.push_back(static_cast<uint8_t>(code));
    v.bytes.push_back(static_cast<uint8_t>(d & 0xFF));
    v.bytes.push_back(static_cast<uint8_t>(d >> 8));
  }

  uint32_t number_ = 1;
  int voice_ = -1;
  long unit_ = 44100;
  std::string defaultLen_ = "/4";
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
      if (!line.empty() && line.back() == '\r') line.pop_back();
      compiler.Line(line, lineNo);
    }
    out = compiler.Finish();
  } catch (const TCompileError& e) {
    std::fprintf(stderr, "%s:%d: %s\n", argv[1], e.line, e.message.c_str());
    return 1;
  }
  std::ofstream o(argv[2], std::ios::binary);
  o.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!o) {
    std::fprintf(stderr, "kelvo-songc: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
