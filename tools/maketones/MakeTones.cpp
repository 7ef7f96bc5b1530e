// kelvo-maketones OUT.wdt: writes the tone table the player ships in its program directory
// ("tones.wdt"): 96 waveforms of 32 unsigned 8-bit samples (128 is the middle),
// then 16 envelopes of 32 levels (0-15). docs/sound.md lists what each number holds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWaves = 96;
constexpr int kLen = 32;
constexpr int kEnvelopes = 16;
constexpr double kPi = 3.14159265358979323846;
// The swing of a full waveform around 128: one voice at volume 255 on the loudest envelope
// level then swings the output by about 180, leaving room for several voices.
constexpr double kSwing = 96;

using Wave = std::vector<uint8_t>;

uint8_t Sample(double x) {  // x in -1 .. 1
  double v = 128 + x * kSwing;
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  return static_cast<uint8_t>(std::lround(v));
}

template <class F>
Wave Shape(F f) {  // f(phase in 0 .. 1) in -1 .. 1
  Wave w(kLen);
  for (int i = 0; i < kLen; ++i) w[i] = Sample(f(static_cast<double>(i) / kLen));
  return w;
}

Wave Pulse(int high) {  // `high` of 32 samples up
  return Shape([high](double p) { return p * kLen < high ? 1.0 : -1.0; });
}

// A sum of harmonics with the given weights, scaled to the full swing.
Wave Harmonics(const std::vector<double>& weights) {
  std::vector<double> v(kLen, 0);
  double peak = 0;
  for (int i = 0; i < kLen; ++i) {
    for (size_t h = 0; h < weights.size(); ++h)
      v[i] += weights[h] * std::sin(2 * kPi * (h + 1) * i / kLen);
    peak = std::fmax(peak, std::fabs(v[i]));
  }
  Wave w(kLen);
  for (int i = 0; i < kLen; ++i) w[i] = Sample(peak > 0 ? v[i] / peak : 0);
  return w;
}

std::vector<Wave> Waveforms() {
  std::vector<Wave> waves;
  // 0-15: the basic shapes.
  waves.push_back(Pulse(16));  // 0 square
  waves.push_back(Pulse(8));   // 1 pulse 25%
  waves.push_back(Pulse(4));   // 2 pulse 12.5%
  waves.push_back(Shape([](double p) { return p < 0.5 ? 4 * p - 1 : 3 - 4 * p; }));  // 3 triangle
  waves.push_back(Shape([](double p) { return 2 * p - 1; }));                        // 4 sawtooth
  waves.push_back(Harmonics({1}));                                                   // 5 sine
  waves.push_back(Shape(
      [](double p) { return p < 0.5 ? 2 * std::sin(2 * kPi * p) - 1 : -1.0; }));  // 6 half sine
  waves.push_back(Harmonics({1, 0.5, 0.25, 0.125}));                              // 7 organ
  waves.push_back(Harmonics({1, 0, 0.33, 0, 0.2}));       // 8 soft square (odd harmonics)
  waves.push_back(Harmonics({1, 0.6, 0, 0.3}));           // 9 brass-like
  waves.push_back(Harmonics({1, 0.2, 0.1, 0, 0, 0.05}));  // 10 flute-like
  waves.push_back(Harmonics({0.6, 1, 0.4, 0.2}));         // 11 reed-like
  waves.push_back(Shape([](double p) {
    return std::sin(2 * kPi * p) > 0 ? std::sin(2 * kPi * p) : 0.0;
  }));  // 12 rectified sine
  waves.push_back(Shape([](double p) {
    return p < 0.5 ? 1 - 4 * p * p : -1.0 + 4 * (p - 0.5) * (p - 0.5);
  }));                                                   // 13 rounded square
  waves.push_back(Harmonics({1, 1, 1, 1, 1, 1, 1, 1}));  // 14 bright buzz
  waves.push_back(Shape([](double p) {
    return p < 0.125 ? 1.0 : p < 0.25 ? -1.0 : p < 0.5 ? 0.5 : -0.5;
  }));  // 15 chip bass
  // 16-31: pulses 1/32 .. 16/32 high.
  for (int high = 1; high <= 16; ++high) waves.push_back(Pulse(high));
  // 32-47: sine with a growing second harmonic, then with a growing third.
  for (int k = 0; k < 8; ++k) waves.push_back(Harmonics({1, k / 8.0}));
  for (int k = 0; k < 8; ++k) waves.push_back(Harmonics({1, 0, k / 8.0}));
  // 48-63: the shapes 0-15 at half swing (quieter, for echoes and chords).
  for (int i = 0; i < 16; ++i) {
    Wave w = waves[i];
    for (uint8_t& s : w) s = static_cast<uint8_t>(128 + (s - 128) / 2);
    waves.push_back(w);
  }
  // 64-94: sine (free numbers for songs to define with command 0x71).
  while (waves.size() < kWaves - 1) waves.push_back(Harmonics({1}));
  // 95: noise (the synthesizer rewrites it while it plays).
  uint32_t x = 12345;
  Wave noise(kLen);
  for (uint8_t& s : noise) {
    x = x * 1103515245u + 12345u;
    s = static_cast<uint8_t>(90 + (x >> 16) % 78);
  }
  waves.push_back(noise);
  return waves;
}

std::vector<Wave> Envelopes() {
  std::vector<Wave> envs;
  auto make = [](auto level) {
    Wave e(kLen);
    for (int j = 0; j < kLen; ++j) {
      const long v = std::lround(level(j));
      e[j] = static_cast<uint8_t>(v < 0 ? 0 : v > 15 ? 15 : v);
    }
    return e;
  };
  envs.push_back(make([](int j) { return (31 - j) / 2; }));          // 0 linear decay (the default)
  envs.push_back(make([](int) { return 15; }));                      // 1 sustain
  envs.push_back(make([](int j) { return 15 - 2 * j; }));            // 2 fast decay
  envs.push_back(make([](int j) { return 15 - j / 4.0; }));          // 3 slow decay to 7
  envs.push_back(make([](int j) { return j < 4 ? 4.0 * j : 15; }));  // 4 attack, sustain
  envs.push_back(make([](int j) {
    return j == 0 ? 8 : j == 1 ? 15 : j < 6 ? 15 - (j - 1) : 10;
  }));                                                                   // 5 attack, decay, sustain
  envs.push_back(make([](int j) { return j / 2.0; }));                   // 6 swell
  envs.push_back(make([](int j) { return j % 2 ? 9 : 15; }));            // 7 tremolo
  envs.push_back(make([](int j) { return 15 * std::exp(-j / 12.0); }));  // 8 piano
  envs.push_back(make([](int j) { return 15 * std::exp(-j / 3.0); }));   // 9 pluck
  envs.push_back(
      make([](int j) { return j < 28 ? 15 : 15 - 4 * (j - 27); }));     // 10 organ with release
  envs.push_back(make([](int j) { return j < 2 ? 15 : 0; }));           // 11 click (percussion)
  envs.push_back(make([](int j) { return 15 * std::exp(-j / 6.0); }));  // 12 drum
  envs.push_back(make([](int j) { return j < 8 ? 15 - j : 8; }));       // 13 decay to 8, hold
  envs.push_back(make([](int j) { return j < 16 ? j : 31 - j; }));      // 14 rise and fall
  envs.push_back(make([](int j) { return 12; }));                       // 15 sustain, softer
  return envs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: kelvo-maketones OUT.wdt\n");
    return 2;
  }
  std::vector<uint8_t> out;
  for (const Wave& w : Waveforms()) out.insert(out.end(), w.begin(), w.end());
  for (const Wave& e : Envelopes()) out.insert(out.end(), e.begin(), e.end());
  if (out.size() != 3584) {
    std::fprintf(stderr, "kelvo-maketones: internal error: %zu bytes\n", out.size());
    return 1;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "kelvo-maketones: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
