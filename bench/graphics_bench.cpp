// Drawing and sheet analysis: a frame of 10,000 keyed 16 x 16 pattern sprites (made, sorted
// and drawn, as a frame's drawing step and presentation do), the cost per pixel of each copy
// kind, and the analysis of a 1024 x 1024 sheet of 4,096 frames, first and cached.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "graphics/PatternSheets.h"
#include "graphics/Sprites.h"
#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "platform/Reporter.h"
#include "vm/Diagnostics.h"

namespace {

using namespace kelvo;

constexpr uint32_t kBg = 0x808080;

// A sheet of `cells` x `cells` cells of `cell` pixels: in each, from (1, 1), a frame around
// an `inner` x `inner` pattern whose pixels are half key colour, half ink. The top-left pixel
// stays background; frames end at least two columns before the next cell (and the edge).
TSurface MakeSheetPicture(int32_t size, int32_t cells, int32_t cell, int32_t inner) {
  TSurface s(size, size);
  s.Fill(kBg);
  for (int32_t cy = 0; cy < cells; ++cy)
    for (int32_t cx = 0; cx < cells; ++cx) {
      const int32_t x = cx * cell + 1, y = cy * cell + 1;
      s.FillRect(x, y, x + inner + 2, y + inner + 2, 0x0000FF);
      for (int32_t py = 1; py <= inner; ++py)
        for (int32_t px = 1; px <= inner; ++px)
          s.SetPixel(x + px, y + py, (px + py) % 2 ? 0x0000FF : 0x00FF00 + cx + cy);
    }
  return s;
}

// The picture as a 24-bit bitmap file in a fresh directory; answers its system path.
std::string WriteSheetFile(const TSurface& s, const std::string& name) {
  const std::string dir = "/tmp/kelvo-bench-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const int32_t stride = (s.Width() * 3 + 3) & ~3;
  std::string data;
  for (int32_t y = s.Height() - 1; y >= 0; --y) {
    for (int32_t x = 0; x < s.Width(); ++x) {
      const uint32_t c = s.Pixel(x, y);
      data += static_cast<char>((c >> 16) & 0xFF);
      data += static_cast<char>((c >> 8) & 0xFF);
      data += static_cast<char>(c & 0xFF);
    }
    data.append(static_cast<size_t>(stride - s.Width() * 3), '\0');
  }
  std::string file = "BM";
  auto put = [&file](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) file += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(54 + static_cast<uint32_t>(data.size()), 4), put(0, 4), put(54, 4), put(40, 4);
  put(static_cast<uint32_t>(s.Width()), 4), put(static_cast<uint32_t>(s.Height()), 4);
  put(1, 2), put(24, 2), put(0, 4), put(static_cast<uint32_t>(data.size()), 4);
  put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  file += data;
  std::ofstream(dir + "/" + name, std::ios::binary) << file;
  return FromPosixPath(dir + "/" + name);
}

// Two sheets in a scratch directory: 4,096 patterns of 11 x 11 on 1024 x 1024 (analysis),
// and 625 patterns of 16 x 16 on 512 x 512 (the frame, as patterns 0 … 624).
struct TSheetWorld {
  TSheetWorld() {
    path = WriteSheetFile(MakeSheetPicture(1024, 64, 16, 11), "big.bmp");
    patterns.AddSheet(WriteSheetFile(MakeSheetPicture(512, 25, 20, 16), "sprites.bmp"));
  }
  ~TSheetWorld() {
    std::filesystem::remove_all(std::filesystem::path(ToPosixPath(path)).parent_path());
  }
  std::string path;
  Reporter reporter;
  TDiagnostics diagnostics{reporter};
  TPatCache cache{nullptr, nullptr};
  TPatternList patterns{cache, diagnostics};
  TFontRenderer fonts;
  TSpriteContext context{patterns, fonts, {}};
};

TSheetWorld& World() {
  static TSheetWorld world;
  return world;
}

void BM_FrameOf10000KeyedSprites(benchmark::State& state) {
  TSheetWorld& w = World();
  TSpriteList list;
  TSurface frame(560, 384);
  uint32_t seed = 1;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345; };
  for (auto _ : state) {
    list.ClearSprites();
    for (int i = 0; i < 10000; ++i) {
      auto s = std::make_unique<TGrpSprite>(w.context);
      s->X = static_cast<int32_t>(next() >> 8) % 560;
      s->Y = static_cast<int32_t>(next() >> 8) % 384;
      s->Pat = static_cast<int32_t>(next() >> 8) % 625;
      s->Depth = static_cast<int32_t>(next() >> 8) % 100;
      list.Add(std::move(s));
    }
    frame.Fill(0);
    list.DrawSprites(frame);
    benchmark::DoNotOptimize(frame.Row(0));
  }
  state.counters["sprites/s"] = benchmark::Counter(
      10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameOf10000KeyedSprites)->Unit(benchmark::kMillisecond);

// One 64 x 64 copy of each kind; the ns per pixel is the time per iteration / 4096.
void BM_CopyKind(benchmark::State& state) {
  TSurface src(64, 64), dst(128, 128);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) src.SetPixel(x, y, (x + y) % 3 ? 0x123456u + x : 0u);
  src.SetColorKey(0);
  const TRect from{0, 0, 64, 64};
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    switch (kind) {
      case 0:
        dst.Copy(10, 10, src, from, false, false);
        break;
      case 1:
        dst.Copy(10, 10, src, from, true, false);
        break;
      case 2:
        dst.Copy(10, 10, src, from, true, true);
        break;
      case 3:
        dst.DrawRotated(64, 64, src, from, 64, 64, 32, 255);
        break;
      case 4:
        dst.Blend(10, 10, src, from, 128);
        break;
    }
    benchmark::DoNotOptimize(dst.Row(0));
  }
  state.counters["ns/pixel"] =
      benchmark::Counter(4096.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  static const char* const kNames[] = {"plain", "keyed", "mirrored", "scaled-rotated", "blended"};
  state.SetLabel(kNames[kind]);
}
BENCHMARK(BM_CopyKind)->DenseRange(0, 4);

void BM_AnalyseSheet1024With4096Frames(benchmark::State& state) {
  TSheetWorld& w = World();
  std::unique_ptr<TSurface> decoded = LoadImageFile(w.path);
  size_t frames = 0;
  for (auto _ : state) {
    TPatRects sheet;
    sheet.Surface = std::make_unique<TSurface>(*decoded);
    w.cache.Analyse(sheet);
    frames = sheet.Elems.size();  // 4096 when every frame was traced
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_AnalyseSheet1024With4096Frames)->Unit(benchmark::kMillisecond);

// Decode and analysis together, as a first request for the file does.
void BM_MakeAllSpPatsFirstRequest(benchmark::State& state) {
  TSheetWorld& w = World();
  for (auto _ : state) {
    TPatCache cache(nullptr, nullptr);
    benchmark::DoNotOptimize(cache.MakeAllSpPats(w.path));
  }
}
BENCHMARK(BM_MakeAllSpPatsFirstRequest)->Unit(benchmark::kMillisecond);

void BM_MakeAllSpPatsCacheHit(benchmark::State& state) {
  TSheetWorld& w = World();
  w.cache.MakeAllSpPats(w.path);
  for (auto _ : state) benchmark::DoNotOptimize(w.cache.MakeAllSpPats(w.path));
}
BENCHMARK(BM_MakeAllSpPatsCacheHit);

}  // namespace
