#pragma once
// graphics/ holds pattern sheets and their cache, sprites, the screen logic and what the sprite
// natives build on. It may include every folder up to resources/.
//
// Pattern sheets: images on which every pattern is drawn inside a one-pixel frame on a plain
// background. Analysing a sheet traces the frames (TPatCache); the pattern list numbers the
// patterns of all loaded sheets with one running number (TPatternList).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Surface.h"

namespace kelvo {

class TDiagnostics;

// One pattern: the inner rectangle of its frame (right and bottom exclusive: the columns and
// rows of the frame's right and bottom edges) and the colour key it is drawn with, the sheet
// pixel at the frame's top-left corner.
struct TPatElem {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  uint32_t KeyColor = 0;
  bool operator==(const TPatElem&) const = default;
};

// One analysed sheet: its patterns in numbering order and the image they are copied from.
struct TPatRects {
  std::vector<TPatElem> Elems;
  std::unique_ptr<TSurface> Surface;
  int64_t CurKey = -2;  // the colour key last set on Surface; -2: none yet
  int64_t Age = -1;     // the file's time stamp when it was analysed
};

// The summed absolute difference of the three colour channels; bits 24-31 are ignored.
int32_t ColorDiff(uint32_t a, uint32_t b);
// Ink is a pixel that differs from the background by more than 32.
inline bool IsInk(uint32_t pixel, uint32_t background) { return ColorDiff(pixel, background) > 32; }
// The first pattern whose frame, or the column right of it or the row below it, holds (x, y).
const TPatElem* FindRectAt(const TPatRects& sheet, int32_t x, int32_t y);
// Sets the sheet surface's colour key when it differs from the last one set.
void SetKeyColor(TPatRects& sheet, uint32_t key);
// A time stamp of the file that changes whenever the file is rewritten; -1 when it is missing.
int64_t SheetFileAge(const std::string& path);

class TPatCache {
 public:
  using TextHook = std::function<void(const std::string&)>;
  // `statusText` receives "NAME を解析しています", `logLine` the analysis failures.
  TPatCache(TextHook statusText, TextHook logLine)
      : statusText_(std::move(statusText)), logLine_(std::move(logLine)) {}

  // The analysed sheet of the image file: the cached one while the file is unchanged, else a
  // new analysis. Raises EImageError when the file does not decode; nothing is cached then.
  std::shared_ptr<TPatRects> MakeAllSpPats(const std::string& path);
  // The cached sheet without analysis, and whether its Age still matches the file.
  std::pair<std::shared_ptr<TPatRects>, bool> getWithoutReload(const std::string& path) const;
  // Traces the frame whose top-left corner is (x, y) on `bitmap` (W x H) and appends its
  // pattern; false when the frame cannot be traced.
  bool getPat(TPatRects& sheet, const TSurface& bitmap, int32_t x, int32_t y, int32_t W, int32_t H,
              uint32_t colour, uint32_t bg);
  // Cuts a decoded sheet into patterns (the scan of MakeAllSpPats).
  void Analyse(TPatRects& sheet);
  size_t Size() const { return entries_.size(); }

 private:
  TextHook statusText_;
  TextHook logLine_;
  // In insertion order; paths compare ignoring letter case. Shared with the pattern list,
  // which keeps a replaced sheet alive while it still refers to it.
  std::vector<std::pair<std::string, std::shared_ptr<TPatRects>>> entries_;
};

// A pattern found by number: its sheet and its element.
struct TPatRef {
  TPatRects* Sheet = nullptr;
  const TPatElem* Elem = nullptr;
  explicit operator bool() const { return Elem != nullptr; }
};

class TPatternList {
 public:
  TPatternList(TPatCache& cache, TDiagnostics& diagnostics)
      : cache_(cache), diagnostics_(diagnostics) {}

  void AddSheet(const std::string& path) { sheets_.push_back(cache_.MakeAllSpPats(path)); }
  void AddSheet(std::shared_ptr<TPatRects> sheet) { sheets_.push_back(std::move(sheet)); }
  int32_t TotalCount() const;
  // (sheet index, index in sheet); (-1, -1) when n names no pattern. A sheet index above 200
  // shows the index followed by "??".
  std::pair<int32_t, int32_t> Locate(int32_t n) const;
  // Removes the sheet holding pattern n and every later one; nothing when n names none.
  void TruncateAt(int32_t n);
  // (width, height) of the pattern; (0, 0) when n names none.
  std::pair<int32_t, int32_t> PatSize(int32_t n) const;
  // The pattern numbered n, for drawing.
  TPatRef Find(int32_t n) const;
  size_t SheetCount() const { return sheets_.size(); }
  TPatCache& Cache() { return cache_; }

 private:
  TPatCache& cache_;
  TDiagnostics& diagnostics_;
  std::vector<std::shared_ptr<TPatRects>> sheets_;
};

}  // namespace kelvo
