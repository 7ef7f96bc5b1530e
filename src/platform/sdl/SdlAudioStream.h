#pragma once
// The audio stream on the sound card, through SDL2's audio device: it plays the ring (8-bit
// unsigned mono at 44100 Hz) in an endless loop and counts the samples it has handed to the
// card. Without a sound card (or an audio system) Start fails with kAudioNoDriver, and the
// sound subsystem then plays nothing and reports nothing.
#include <memory>

#include "platform/AudioStream.h"

namespace kelvo {

std::unique_ptr<TAudioStream> MakeSdlAudioStream();

}  // namespace kelvo
