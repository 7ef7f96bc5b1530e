#pragma once
// `kelvo render`: a song rendered to samples deterministically. The
// sequencer is created as the system start creates it (ring length 20000, effect delay 1000),
// the tone file is loaded, the song loaded and played against a simulated device whose play
// position is 0 when the output starts; before each Render the position advances by 2205
// samples (the sequencer's 50 ms timer), and Render is called 20 x seconds times. The first
// call produces one sample, each later one 2205.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvo {

struct TSongRenderResult {
  bool ok = false;
  // Why it failed (UTF-8 may not be assumed: paths are system paths).
  std::string error;
  uint8_t songStatus = 0;
  std::vector<uint8_t> samples;
  // What the synthesizer refused to read on the way (an instrument that is a pipe or a device).
  std::vector<std::string> notices;
};

// Receives the samples of each Render as they are made; answering false stops the rendering
// (the output could not take them).
using TRenderedSamples = std::function<bool(const uint8_t* samples, size_t count)>;

// `songPath` and `tonesPath` are system paths; `programDir` is where instruments are looked
// for. A song that does not load (status 1 or 3), a tone file that cannot be read, and a device
// that does not start are failures. The samples go to `sink` as they are rendered (nothing is
// held); `samples` of the result stays empty. `ok` is false also when the sink stopped it.
TSongRenderResult RenderSong(const std::string& songPath, const std::string& tonesPath,
                             int64_t renderCalls, const std::string& programDir,
                             const TRenderedSamples& sink);
// The same with every sample collected in `samples` of the result.
TSongRenderResult RenderSong(const std::string& songPath, const std::string& tonesPath,
                             int64_t renderCalls, const std::string& programDir);

}  // namespace kelvo
