#pragma once
// `kelvo render`: a song rendered to samples deterministically. The
// sequencer is created as the system start creates it (ring length 20000, effect delay 1000),
// the tone file is loaded, the song loaded and played against a simulated device whose play
// position is 0 when the output starts; before each Render the position advances by 2205
// samples (the sequencer's 50 ms timer), and Render is called 20 x seconds times. The first
// call produces one sample, each later one 2205.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

struct TSongRenderResult {
  bool ok = false;
  // Why it failed (UTF-8 may not be assumed: paths are system paths).
  std::string error;
  uint8_t songStatus = 0;
  std::vector<uint8_t> samples;
};

// `songPath` and `tonesPath` are system paths; `programDir` is where instruments are looked
// for. A song that does not load (status 1 or 3), a tone file that cannot be read, and a device
// that does not start are failures.
TSongRenderResult RenderSong(const std::string& songPath, const std::string& tonesPath,
                             int64_t renderCalls, const std::string& programDir);

}  // namespace kelvo
