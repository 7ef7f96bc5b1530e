#include "platform/GifFile.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/Surface.h"

namespace kelvo {

namespace {

constexpr int64_t kShortestCs = 2;  // viewers stretch a shorter frame to a tenth of a second

[[noreturn]] void Fail(const std::string& path, int code) {
  const char* why = GifErrorString(code);
  throw EGifError(path + ": " + (why ? why : "cannot be written"));
}

// The palette of one frame's rectangle: its colours when they are 256 or fewer (each index
// found through a small hash); else its 256 most frequent colours, every other colour shown
// as the nearest of them.
class TPalette {
 public:
  void Make(const uint32_t* pixels, int32_t stride, int32_t left, int32_t top, int32_t width,
            int32_t height) {
    exact_ = Collect(pixels, stride, left, top, width, height);
    if (!exact_) Reduce(pixels, stride, left, top, width, height);
  }
  bool Exact() const { return exact_; }
  // The index of a colour of the rectangle.
  uint8_t Index(uint32_t colour) {
    return exact_ ? static_cast<uint8_t>(IndexOf(colour)) : reduced_.at(colour & 0xFFFFFFu);
  }
  int32_t Count() const { return count_; }
  uint32_t Colour(int32_t i) const { return colours_[i]; }

 private:
  // Each colour of the rectangle, run by run: `visit(colour, run length)`.
  template <class Visit>
  static void Runs(const uint32_t* pixels, int32_t stride, int32_t left, int32_t top, int32_t width,
                   int32_t height, Visit visit) {
    for (int32_t y = top; y < top + height; ++y) {
      const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
      for (int32_t x = left; x < left + width;) {
        const int32_t start = x;
        while (x < left + width && row[x] == row[start]) ++x;
        if (!visit(row[start] & 0xFFFFFFu, x - start)) return;
      }
    }
  }
  // The colours, when 256 or fewer; false when there are more.
  bool Collect(const uint32_t* pixels, int32_t stride, int32_t left, int32_t top, int32_t width,
               int32_t height) {
    keys_.fill(0);
    count_ = 0;
    bool fits = true;
    Runs(pixels, stride, left, top, width, height, [&](uint32_t colour, int32_t) {
      fits = IndexOf(colour, true) >= 0;
      return fits;
    });
    return fits;
  }
  // The index of a colour Collect found (or, with `add`, enters it); -1 past 256 colours.
  int32_t IndexOf(uint32_t colour, bool add = false) {
    const uint32_t key = colour + 1;
    for (uint32_t slot = (key * 2654435761u) >> (32 - kBits);; slot = (slot + 1) & (kSize - 1)) {
      if (keys_[slot] == key) return indexes_[slot];
      if (keys_[slot] != 0) continue;
      if (!add) return 0;
      if (count_ == 256) return -1;
      keys_[slot] = key;
      indexes_[slot] = static_cast<uint8_t>(count_);
      colours_[count_++] = colour;
      return indexes_[slot];
    }
  }
  void Reduce(const uint32_t* pixels, int32_t stride, int32_t left, int32_t top, int32_t width,
              int32_t height) {
    std::unordered_map<uint32_t, int64_t> counts;
    Runs(pixels, stride, left, top, width, height, [&](uint32_t colour, int32_t run) {
      counts[colour] += run;
      return true;
    });
    std::vector<std::pair<int64_t, uint32_t>> byCount;
    byCount.reserve(counts.size());
    for (const auto& [colour, n] : counts) byCount.push_back({-n, colour});
    std::partial_sort(byCount.begin(), byCount.begin() + 256, byCount.end());
    count_ = 256;
    reduced_.clear();
    for (int32_t i = 0; i < 256; ++i) {
      colours_[i] = byCount[i].second;
      reduced_[colours_[i]] = static_cast<uint8_t>(i);
    }
    for (size_t k = 256; k < byCount.size(); ++k)
      reduced_[byCount[k].second] = Nearest(byCount[k].second);
  }
  uint8_t Nearest(uint32_t c) const {
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < count_; ++i) {
      const uint32_t p = colours_[i];
      int64_t d = 0;
      for (int shift : {0, 8, 16}) {
        const int64_t e = static_cast<int64_t>((c >> shift) & 0xFF) - ((p >> shift) & 0xFF);
        d += e * e;
      }
      if (d < bestDistance) bestDistance = d, best = i;
    }
    return static_cast<uint8_t>(best);
  }

  static constexpr int kBits = 10;
  static constexpr uint32_t kSize = 1u << kBits;
  std::array<uint32_t, kSize> keys_{};
  std::array<uint8_t, kSize> indexes_{};
  std::array<uint32_t, 256> colours_{};
  int32_t count_ = 0;
  bool exact_ = true;
  std::unordered_map<uint32_t, uint8_t> reduced_;
};

}  // namespace

struct TGifWriter::TState {
  GifFileType* gif = nullptr;
  TPalette palette;  // made anew for each frame
};

TGifWriter::TGifWriter(const std::string& hostPath, int32_t width, int32_t height)
    : state_(new TState), path_(hostPath), width_(width), height_(height) {
  // Opened here rather than by giflib, which would make the file readable by its owner only.
  const int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    delete state_;
    throw EGifError(hostPath + ": " + std::strerror(errno));
  }
  int error = 0;
  state_->gif = EGifOpenFileHandle(fd, &error);
  if (!state_->gif) {
    close(fd);
    delete state_;
    Fail(hostPath, error);
  }
  GifFileType* gif = state_->gif;
  EGifSetGifVersion(gif, true);
  // The loop: the application extension NETSCAPE2.0, repeated for ever.
  static const GifByteType kLoop[3] = {1, 0, 0};
  if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR ||
      EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 3, kLoop) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    error = gif->Error;
    EGifCloseFile(gif, nullptr);
    delete state_;
    Fail(hostPath, error);
  }
  indexes_.resize(static_cast<size_t>(std::max(width, 1)));
}

TGifWriter::~TGifWriter() {
  if (!state_) return;
  try {
    Finish(pendingStartCs_ * 10.0 + kShortestCs * 10.0);
  } catch (const EGifError&) {
    // Nothing to tell any more: the recording was not finished in time.
  }
}

void TGifWriter::AddFrame(const TSurface& surface, double timeMs) {
  if (!state_) throw EGifError(path_ + ": the recording is finished");
  const int64_t cs = std::llround(timeMs / 10);
  const int32_t w = std::min(width_, surface.Width()), h = std::min(height_, surface.Height());
  // The frame as it will be written: the game area, black beyond the surface.
  std::vector<uint32_t> frame(static_cast<size_t>(width_) * height_, 0);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(frame.data() + static_cast<size_t>(y) * width_, surface.Row(y),
                w * sizeof(uint32_t));
  if (pendingStartCs_ >= 0) {
    // The same picture: the waiting frame lasts longer.
    if (frame == pending_) return;
    // Too soon after the waiting frame: this one takes its place (and its time).
    if (cs - pendingStartCs_ < kShortestCs) {
      pending_ = std::move(frame);
      return;
    }
    Write(static_cast<int32_t>(cs - pendingStartCs_));
  }
  pending_ = std::move(frame);
  pendingStartCs_ = cs;
}

void TGifWriter::Finish(double endMs) {
  if (!state_) return;
  std::string failure;
  try {
    if (pendingStartCs_ >= 0)
      Write(static_cast<int32_t>(
          std::max<int64_t>(std::llround(endMs / 10) - pendingStartCs_, kShortestCs)));
  } catch (const EGifError& e) {
    failure = e.what();
  }
  pendingStartCs_ = -1;
  int error = 0;
  const int closed = EGifCloseFile(state_->gif, &error);
  delete state_;
  state_ = nullptr;
  if (!failure.empty()) throw EGifError(failure);
  if (closed == GIF_ERROR) Fail(path_, error);
}

void TGifWriter::Write(int32_t delayCs) {
  GifFileType* gif = state_->gif;
  // The rectangle that differs from what the file shows so far (all of it at first).
  int32_t top = 0, bottom = height_, left = 0, right = width_;
  if (!shown_.empty()) {
    auto row = [&](const std::vector<uint32_t>& p, int32_t y) {
      return p.data() + static_cast<size_t>(y) * width_;
    };
    auto same = [&](int32_t y) {
      return std::memcmp(row(pending_, y), row(shown_, y), width_ * sizeof(uint32_t)) == 0;
    };
    while (top < bottom && same(top)) ++top;
    while (bottom > top && same(bottom - 1)) --bottom;
    left = width_, right = 0;
    for (int32_t y = top; y < bottom; ++y) {
      const uint32_t* a = row(pending_, y);
      const uint32_t* b = row(shown_, y);
      int32_t l = 0, r = width_;
      while (l < r && a[l] == b[l]) ++l;
      while (r > l && a[r - 1] == b[r - 1]) --r;
      if (l < r) left = std::min(left, l), right = std::max(right, r);
    }
    // Nothing changed (a frame that came back to the picture shown): one pixel carries the time.
    if (top >= bottom) top = 0, bottom = 1, left = 0, right = 1;
  }
  const int32_t w = right - left, h = bottom - top;

  TPalette& palette = state_->palette;
  palette.Make(pending_.data(), width_, left, top, w, h);
  std::array<GifColorType, 256> colours{};
  int32_t size = 2;
  while (size < palette.Count()) size *= 2;
  for (int32_t i = 0; i < palette.Count(); ++i) {
    const uint32_t c = palette.Colour(i);
    colours[i] = {static_cast<GifByteType>(c & 0xFF), static_cast<GifByteType>((c >> 8) & 0xFF),
                  static_cast<GifByteType>((c >> 16) & 0xFF)};
  }
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  if (!map) throw EGifError(path_ + ": out of memory");
  GraphicsControlBlock control{DISPOSE_DO_NOT, false, std::min(delayCs, 65535),
                               NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  const bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
                  EGifPutImageDesc(gif, left, top, w, h, false, map) != GIF_ERROR;
  GifFreeMapObject(map);
  if (!ok) Fail(path_, gif->Error);
  for (int32_t y = top; y < bottom; ++y) {
    const uint32_t* row = pending_.data() + static_cast<size_t>(y) * width_ + left;
    uint32_t last = ~0u;
    uint8_t index = 0;
    for (int32_t x = 0; x < w; ++x) {
      if (row[x] != last) last = row[x], index = palette.Index(last);
      indexes_[x] = index;
    }
    if (EGifPutLine(gif, indexes_.data(), w) == GIF_ERROR) Fail(path_, gif->Error);
  }
  if (shown_.empty())
    shown_ = pending_;
  else
    for (int32_t y = top; y < bottom; ++y)
      std::memcpy(shown_.data() + static_cast<size_t>(y) * width_ + left,
                  pending_.data() + static_cast<size_t>(y) * width_ + left, w * sizeof(uint32_t));
  ++written_;
}

}  // namespace kelvo
