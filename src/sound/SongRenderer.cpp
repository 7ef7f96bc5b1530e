/*
 * Renders a song to samples without a real device: a TSorvala is built on a null audio stream
 * driven by a simulated clock, the tone file and song are loaded, the song is played, and the
 * clock is advanced 50 ms before each Pump so every render produces a fixed number of samples,
 * which go to the sink. Any failure sets result.error and returns at once. The second overload
 * wraps the first with a sink that appends to a vector.
 */
#include "sound/SongRenderer.h"

#include <exception>

#include "platform/AudioStream.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "sound/Sorvala.h"

namespace kelvo {

TSongRenderResult RenderSong(const std::string& songPath, const std::string& tonesPath,
                             int64_t renderCalls, const std::string& programDir,
                             const TRenderedSamples& sink) {
  TSongRenderResult result;
  TSimulatedClock clock;
  TNullAudioStream device(clock);
  TSorvala mz(device, programDir, false);
  mz.SetBufferSize(20000);
  mz.SetDelay(1000);
  // Instrument files the synthesizer refuses are gathered in result.notices; rendering goes on
  // without them.
  mz.Synth().FileRefused = [&result](const std::string& text) { result.notices.push_back(text); };
  try {
    // LoadTones throws on an unreadable, oversized or short file; the catch-all turns any
    // exception into error text.
    mz.LoadTones(tonesPath);
  } catch (...) {
    result.error = "the tone file " + tonesPath + " could not be read: " + CaughtErrorText();
    return result;
  }
  result.songStatus = mz.LoadSong(songPath);
  // A size refusal and an open failure both give kCannotOpen, so SongTooLarge is checked first to
  // give the size its own message.
  if (result.songStatus == TSorvala::kCannotOpen && mz.SongTooLarge) {
    result.error = "the song file " + songPath + " is larger than " +
                   SizeLimitText(TSorvala::kMaxSongFileBytes) + " and was not read";
    return result;
  }
  if (result.songStatus == TSorvala::kCannotOpen) {
    result.error = "the song file " + songPath + " could not be opened";
    return result;
  }
  // Status kSongNumberTooLarge (5) is not a failure here: rendering goes on.
  if (result.songStatus == TSorvala::kMalformedSong) {
    result.error = "the song file " + songPath + " is malformed (status 3)";
    return result;
  }
  if (mz.PlaySong() == TSorvala::kDeviceFailed) {
    result.error = "the sound device failed: " + mz.Synth().LastError;
    return result;
  }
  bool stopped = false;
  // Once the sink answers false, stopped latches, the rest of that render (a render can hand over
  // two pieces) is dropped, and the loop ends.
  mz.Synth().SampleSink = [&sink, &stopped](const uint8_t* s, size_t n) {
    if (!stopped && !sink(s, n)) stopped = true;
  };
  for (int64_t i = 0; i < renderCalls && !stopped; ++i) {
    clock.Advance(50);  // 44100 x 50 / 1000 = 2205 samples
    mz.Pump();
  }
  // Cleared so the synthesizer keeps no callback that refers to this function's locals.
  mz.Synth().SampleSink = nullptr;
  result.ok = !stopped;
  return result;
}

TSongRenderResult RenderSong(const std::string& songPath, const std::string& tonesPath,
                             int64_t renderCalls, const std::string& programDir) {
  std::vector<uint8_t> samples;
  // The first call yields one sample and each later one 2205; for 20 calls, 1 + 19 x 2205 = 41896.
  if (renderCalls > 0) samples.reserve(static_cast<size_t>(1 + (renderCalls - 1) * 2205));
  TSongRenderResult result = RenderSong(songPath, tonesPath, renderCalls, programDir,
                                        [&samples](const uint8_t* s, size_t n) {
                                          samples.insert(samples.end(), s, s + n);
                                          return true;
                                        });
  result.samples = std::move(samples);
  return result;
}

}  // namespace kelvo
