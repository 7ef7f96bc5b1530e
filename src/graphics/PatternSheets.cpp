/*
 * Cuts pattern sheets into framed patterns and numbers them across sheets. MakeAllSpPats reuses a
 * cached sheet while its file stamp matches, else decodes the image and lets Analyse scan it row
 * by row, handing each untraced frame corner to getPat. The pattern list holds the same shared
 * sheets as the cache, so a sheet replaced or truncated on one side lives on while the other still
 * refers to it. Locate turns a running number into a sheet and an index by walking the sheets in
 * order.
 */
#include "graphics/PatternSheets.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "vm/Diagnostics.h"
#include "platform/Texts.h"

namespace kelvo {

// Only shifts 0, 8 and 16 are read. For example, 0x102030 against 0x000000 gives 16 + 32 + 48 =
// 96, which counts as ink.
int32_t ColorDiff(uint32_t a, uint32_t b) {
  int32_t sum = 0;
  for (int shift = 0; shift < 24; shift += 8)
    sum += std::abs(static_cast<int32_t>((a >> shift) & 0xFF) -
                    static_cast<int32_t>((b >> shift) & 0xFF));
  return sum;
}

const TPatElem* FindRectAt(const TPatRects& sheet, int32_t x, int32_t y) {
  // Left and Top are the inner corner, so Left - 1 and Top - 1 are the frame's own left column and
  // top row.
  for (const TPatElem& e : sheet.Elems)
    if (e.Left - 1 <= x && x <= e.Right + 1 && e.Top - 1 <= y && y <= e.Bottom + 1) return &e;
  return nullptr;
}

void SetKeyColor(TPatRects& sheet, uint32_t key) {
  // CurKey is 64-bit and starts at -2, which no 32-bit key equals, so the first call always sets
  // the key.
  if (static_cast<int64_t>(key) == sheet.CurKey) return;
  if (sheet.Surface) sheet.Surface->SetColorKey(key);
  sheet.CurKey = key;
}

int64_t SheetFileAge(const std::string& path) { return FileWriteStamp(path); }

// ---- TPatCache ----

std::pair<std::shared_ptr<TPatRects>, bool> TPatCache::getWithoutReload(
    const std::string& path) const {
  for (const auto& [key, sheet] : entries_)
    if (SamePath(key, path)) return {sheet, sheet->Age == SheetFileAge(path)};
  return {nullptr, false};
}

std::shared_ptr<TPatRects> TPatCache::MakeAllSpPats(const std::string& path) {
  const int64_t age = SheetFileAge(path);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!SamePath(it->first, path)) continue;
    if (it->second->Age == age) return it->second;
    // The erase invalidates `it`, so the loop must stop here.
    entries_.erase(it);  // the pattern list may still hold the old sheet; it lives on there
    break;
  }
  if (statusText_) statusText_(Say(TText::StatusAnalysing, ExtractFileName(path)));
  auto sheet = std::make_shared<TPatRects>();
  sheet->Age = age;
  // One decode gives both the pixels analysed and the surface drawn from, so the two can
  // never disagree on the image's size.
  sheet->Surface = LoadImageFile(path);
  Analyse(*sheet);
  // Only a sheet whose decode and analysis finished is cached.
  entries_.emplace_back(path, sheet);
  return sheet;
}

void TPatCache::Analyse(TPatRects& sheet) {
  const TSurface& bitmap = *sheet.Surface;
  const int32_t W = bitmap.Width();
  const int32_t H = bitmap.Height();
  // An empty image keeps no patterns.
  if (W == 0 || H == 0) return;
  // The background is whatever colour the top-left pixel has.
  const uint32_t bg = bitmap.Pixel(0, 0);
  // The patterns whose rows (with the row below) reach the current row, in list order: the
  // only ones FindRectAt can answer there, so the scan asks them alone.
  std::vector<size_t> active;
  auto findRectAt = [&](int32_t x, int32_t y) -> const TPatElem* {
    for (size_t i : active) {
      const TPatElem& e = sheet.Elems[i];
      if (e.Left - 1 <= x && x <= e.Right + 1 && e.Top - 1 <= y && y <= e.Bottom + 1) return &e;
    }
    return nullptr;
  };
  for (int32_t y = 0; y < H; ++y) {
    // A pattern whose row below lies above y can no longer match, so it leaves the active set.
    std::erase_if(active, [&](size_t i) { return sheet.Elems[i].Bottom + 1 < y; });
    const uint32_t* row = bitmap.Row(y);
    int32_t x = 0;
    while (x < W) {
      const uint32_t colour = row[x];
      if (!IsInk(colour, bg)) {
        ++x;
        continue;
      }
      if (const TPatElem* e = findRectAt(x, y)) {
        // Past the frame; an ink pixel in the column right of it (which the frame covers)
        // must not be visited again.
        x = std::max(x + 1, e->Right + 1);
        continue;
      }
      if (getPat(sheet, bitmap, x, y, W, H, colour, bg)) {
        // getPat appends, so the new pattern is the last element.
        active.push_back(sheet.Elems.size() - 1);
        ++x;
        continue;
      }
      if (logLine_) logLine_("fail to q");
      // A failed trace throws away every pattern found so far and makes the whole image, less its
      // first row and column, one pattern.
      sheet.Elems.clear();
      sheet.Elems.push_back({1, 1, W, H, bitmap.Pixel(0, 0)});
      return;
    }
  }
}

bool TPatCache::getPat(TPatRects& sheet, const TSurface& bitmap, int32_t x, int32_t y, int32_t W,
                       int32_t H, uint32_t colour, uint32_t bg) {
  int32_t x1 = x;
  while (IsInk(bitmap.Pixel(x1, y), bg) && x1 < W - 1) ++x1;
  if (x1 >= W - 1) return false;
  const int32_t R = x1 - 1;
  int32_t y1 = y;
  // Walks down the right edge; any ink just right of it means the frame's right side is not a
  // clean one-pixel edge.
  while (true) {
    if (!IsInk(bitmap.Pixel(R, y1), bg) || y1 >= H - 1) break;
    if (IsInk(bitmap.Pixel(R + 1, y1), bg)) return false;
    ++y1;
  }
  const int32_t B = y1 - 1;
  // For a frame with its corner at (10, 5), x1 is 21, R is 20, y1 is 16 and B is 15. That gives an
  // inner size of 9 x 9, stored as {11, 6, 20, 15}.
  const int32_t w = R - x - 1;
  const int32_t h = B - y - 1;
  if (w < 1 || h < 1) {
    if (logLine_)
      logLine_("(" + std::to_string(x) + "," + std::to_string(y) + ")-(" + std::to_string(w) + "," +
               std::to_string(h) + ")");
    return false;
  }
  // The key colour is the frame's top-left pixel.
  sheet.Elems.push_back({x + 1, y + 1, R, B, sheet.Surface->Pixel(x, y)});
  return true;
}

// ---- TPatternList ----

int32_t TPatternList::TotalCount() const {
  int64_t total = 0;
  // The sum is kept in 64 bits and narrowed only at the end.
  for (const auto& sheet : sheets_) total += static_cast<int64_t>(sheet->Elems.size());
  return static_cast<int32_t>(total);
}

std::pair<int32_t, int32_t> TPatternList::Locate(int32_t n) const {
  if (n < 0) return {-1, -1};
  int64_t s = 0;
  for (size_t i = 0; i < sheets_.size(); ++i) {
    const auto count = static_cast<int64_t>(sheets_[i]->Elems.size());
    // With sheets of 3 and 5 patterns, n = 4 gives (1, 1), and n = 8 gives (-1, -1).
    if (s + count > n) {
      // The index is still answered after the message.
      if (i > 200) diagnostics_.MessageBox(std::to_string(i) + "??");
      return {static_cast<int32_t>(i), static_cast<int32_t>(n - s)};
    }
    s += count;
  }
  return {-1, -1};
}

void TPatternList::TruncateAt(int32_t n) {
  const auto [i, k] = Locate(n);
  // Sheet i and every later one are dropped; the cache keeps its own references.
  if (i >= 0) sheets_.resize(static_cast<size_t>(i));
}

TPatRef TPatternList::Find(int32_t n) const {
  const auto [i, k] = Locate(n);
  if (i < 0) return {};
  TPatRects* sheet = sheets_[static_cast<size_t>(i)].get();
  // The element pointer stays valid while the sheet lives and its Elems are not changed.
  return {sheet, &sheet->Elems[static_cast<size_t>(k)]};
}

std::pair<int32_t, int32_t> TPatternList::PatSize(int32_t n) const {
  const TPatRef p = Find(n);
  if (!p) return {0, 0};
  return {p.Elem->Right - p.Elem->Left, p.Elem->Bottom - p.Elem->Top};
}

}  // namespace kelvo
