#pragma once
// The sound card of the web player: the synthesizer's ring played through WebAudio. Browsers
// start sound only after the user clicked or pressed a key on the page, so until then the play
// position follows the clock (as a device that plays nothing), and the first click or key
// starts the real one.
#include <memory>

#include "platform/AudioStream.h"
#include "platform/Clock.h"

namespace kelvo {

std::unique_ptr<TAudioStream> MakeWebAudioStream(TClock& clock);

}  // namespace kelvo
