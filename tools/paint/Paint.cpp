// kelvo-paint [--bmp] ART.txt OUTDIR: paints the pixel-art sprites of a text file, one PNG per
// sprite (OUTDIR/NAME.png), or with --bmp one Windows bitmap (OUTDIR/NAME.bmp). docs/tools.md
// describes the text:
//
//   colour . transparent      # a character and what it paints
//   colour W FFFFFF           # RRGGBB in hexadecimal
//   scale 2                   # each following pixel becomes 2 x 2
//   sprite ship               # rows of characters until "end"
//   ..W..
//   .WWW.
//   end
//
// Transparent pixels are written in the transparent colour FF00FF, which the sheet maker
// turns into the colour key of the pattern; no opaque colour may be FF00FF.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ImageFile.h"
#include "platform/Surface.h"

namespace {

// Red and blue are equal here, so this value is the same in either byte order: the text FF00FF and
// the value ParseColour builds from it both give 0xFF00FF.
constexpr uint32_t kTransparent = 0xFF00FF;

// Thrown by Read and ParseColour and printed by main as FILE:LINE:COLUMN: message, with both
// positions 1-based.
struct TPaintError {
  int line;
  int column;
  std::string message;
};

struct TSprite {
  std::string name;
  int line = 0;  // of its "sprite" command
  int column = 0;
  int scale = 1;
  std::vector<std::string> rows;
  std::map<char, uint32_t> palette;  // as it stood when the sprite began
};

// The words of a line with their 1-based columns; '#' starts a comment.
std::vector<std::pair<std::string, int>> Words(const std::string& text) {
  std::vector<std::pair<std::string, int>> out;
  size_t i = 0;
  // Columns count bytes, so a tab moves one column. For example, "  ab #c" gives only ("ab", 3).
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    // '#' starts a comment only at the start of a word, so "a#b" stays one word.
    if (text[i] == '#') break;
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    out.emplace_back(text.substr(i, j - i), static_cast<int>(i) + 1);
    i = j;
  }
  return out;
}

// "RRGGBB" as a colour with red in bits 0-7, green in 8-15 and blue in 16-23.
uint32_t ParseColour(const std::string& text, int line, int column) {
  // Checking for six hex digits first means stoul can neither throw nor accept a "0x" prefix or a
  // sign.
  bool hex = text.size() == 6;
  for (char c : text) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
  if (!hex) throw TPaintError{line, column, "colour '" + text + "' is not RRGGBB or transparent"};
  const uint32_t rgb = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  // Swaps the outer bytes. For example, "102030" gives rgb 0x102030 and colour 0x302010, with red
  // 0x10 in the low byte.
  const uint32_t colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  if (colour == kTransparent)
    throw TPaintError{line, column, "FF00FF is kept for transparent pixels; use FE00FF"};
  return colour;
}

std::vector<TSprite> Read(std::istream& in) {
  std::vector<TSprite> sprites;
  std::set<std::string> names;
  std::map<char, uint32_t> palette;
  int scale = 1;
  TSprite* open = nullptr;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const auto w = Words(text);
    // While a sprite is open, each non-blank line is a row. Commands are not recognised here, so
    // "colour W FFFFFF" inside a sprite fails as a row of three words.
    if (open) {
      // A line made only of the word "end" always closes the sprite, even if 'e', 'n' and 'd' are
      // palette characters.
      if (w.size() == 1 && w[0].first == "end") {
        if (open->rows.empty())
          throw TPaintError{line, w[0].second, "sprite " + open->name + " has no rows"};
        open = nullptr;
        continue;
      }
      if (w.empty()) continue;
      if (w.size() != 1)
        throw TPaintError{line, w[1].second, "a row is one word of palette characters"};
      const auto& [row, column] = w[0];
      // Checking against the live palette is enough, because no colour command can run while the
      // sprite is open; the sprite's own copy holds the same entries.
      for (size_t i = 0; i < row.size(); ++i)
        if (!palette.count(row[i]))
          throw TPaintError{line, column + static_cast<int>(i),
                            std::string("'") + row[i] + "' is not in the palette"};
      // The first row fixes the width that every later row must match.
      if (!open->rows.empty() && row.size() != open->rows[0].size())
        throw TPaintError{line, column,
                          "row is " + std::to_string(row.size()) + " pixels wide, the sprite " +
                              std::to_string(open->rows[0].size())};
      open->rows.push_back(row);
      continue;
    }
    if (w.empty()) continue;
    const std::string& op = w[0].first;
    // n counts the arguments after the command word.
    auto need = [&](size_t n) {
      if (w.size() != n + 1)
        throw TPaintError{line, w[0].second, op + " takes " + std::to_string(n) + " argument(s)"};
    };
    if (op == "colour" || op == "color") {
      need(2);
      if (w[1].first.size() != 1)
        throw TPaintError{line, w[1].second, "a palette entry is one character"};
      palette[w[1].first[0]] =
          w[2].first == "transparent" ? kTransparent : ParseColour(w[2].first, line, w[2].second);
    } else if (op == "scale") {
      need(1);
      const std::string& n = w[1].first;
      // The one- or two-digit test runs before stoi, so stoi never throws. "03" is accepted as 3.
      if (n.empty() || n.size() > 2 || !std::isdigit(static_cast<unsigned char>(n[0])) ||
          (n.size() == 2 && !std::isdigit(static_cast<unsigned char>(n[1]))) || std::stoi(n) < 1 ||
          std::stoi(n) > 16)
        throw TPaintError{line, w[1].second, "scale is a whole number 1 .. 16"};
      scale = std::stoi(n);
    } else if (op == "sprite") {
      need(1);
      const std::string& name = w[1].first;
      bool ok = !name.empty();
      for (char c : name)
        ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
      if (!ok) throw TPaintError{line, w[1].second, "a sprite name is letters, digits, _ and -"};
      if (!names.insert(name).second)
        throw TPaintError{line, w[1].second, "sprite " + name + " is defined twice"};
      // The current scale and palette are copied here, so later colour or scale commands affect
      // only later sprites. The pointer into sprites stays valid because nothing is pushed while a
      // sprite is open.
      sprites.push_back({name, line, w[0].second, scale, {}, palette});
      open = &sprites.back();
    } else {
      throw TPaintError{line, w[0].second, "unknown command '" + op + "'"};
    }
  }
  // A sprite left open at the end of the file is reported at its sprite command.
  if (open) throw TPaintError{open->line, open->column, "sprite " + open->name + " has no end"};
  return sprites;
}

void Paint(const TSprite& s, const std::filesystem::path& dir, bool bitmap) {
  // For example, 5-wide rows, 2 rows and scale 2 give a 10 x 4 image. Pixel (x, y) takes character
  // x / 2 of row y / 2.
  const int32_t w = static_cast<int32_t>(s.rows[0].size()) * s.scale;
  const int32_t h = static_cast<int32_t>(s.rows.size()) * s.scale;
  kelvo::TSurface surface(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      surface.SetPixel(x, y, s.palette.at(s.rows[y / s.scale][x / s.scale]));
  if (bitmap)
    kelvo::WriteBmpFile(surface, w, h, (dir / (s.name + ".bmp")).string());
  else
    kelvo::WritePngFile(surface, w, h, (dir / (s.name + ".png")).string());
}

}  // namespace

int main(int argc, char** argv) {
  // --bmp is recognised only as the first of exactly three arguments; it is then shifted away so
  // that the file and directory sit at argv[1] and argv[2].
  const bool bitmap = argc == 4 && std::string(argv[1]) == "--bmp";
  if (bitmap) {
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::fprintf(stderr, "Usage: kelvo-paint [--bmp] ART.txt OUTDIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kelvo-paint: cannot read %s\n", argv[1]);
    return 1;
  }
  try {
    const std::vector<TSprite> sprites = Read(in);
    // An empty or comment-only file is reported at 1:1, before any directory is made.
    if (sprites.empty()) throw TPaintError{1, 1, "no sprite in the file"};
    std::filesystem::create_directories(argv[2]);
    for (const TSprite& s : sprites) Paint(s, argv[2], bitmap);
  } catch (const TPaintError& e) {
    std::fprintf(stderr, "%s:%d:%d: %s\n", argv[1], e.line, e.column, e.message.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvo-paint: %s\n", e.what());
    return 1;
  }
  return 0;
}
