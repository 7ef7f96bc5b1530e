#include "platform/Fonts.h"

#include <algorithm>
#include <filesystem>

#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

constexpr const char* kGothicP = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
constexpr const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kMinchoP = "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf";
constexpr const char* kMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
// The default face: what an empty or unknown face name, and a missing file, fall back to.
constexpr const char* kDefaultFile = kGothicP;

// The Windows faces games name, and the installed fonts that stand in for them.
struct TFaceRow {
  const char* Face;  // UTF-8
  const char* File;
};
constexpr TFaceRow kFaceTable[] = {
    {"ＭＳ Ｐゴシック", kGothicP}, {"ＭＳ ゴシック", kGothic}, {"ＭＳ Ｐ明朝", kMinchoP},
    {"ＭＳ 明朝", kMincho},        {"MS PGothic", kGothicP},   {"MS Gothic", kGothic},
    {"MS PMincho", kMinchoP},      {"MS Mincho", kMincho},     {"ＭＳ ＵＩ Gothic", kGothicP},
};

bool Installed(const char* file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

}  // namespace

std::string FontFileOf(std::string_view face) {
  const std::string utf8 = SjisToUtf8(face);
  for (const TFaceRow& row : kFaceTable)
    if (utf8 == row.Face && Installed(row.File)) return row.File;
  return kDefaultFile;
}

int32_t PointsToPixels(int32_t points) {
  const int64_t pixels = (static_cast<int64_t>(points) * 96 + 36) / 72;
  return static_cast<int32_t>(std::clamp<int64_t>(pixels, 1, 512));
}

}  // namespace kelvo
