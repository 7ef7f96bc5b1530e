// Arbitrary text as the scripted input of a headless run (--input FILE, a file a game may ship
// for its demo). Parsing either gives events or raises EInputScriptError; the events come
// in frame order, each of a kind the player delivers, with a frame of at least 1.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kelvo::TInputEvent;
  std::vector<TInputEvent> events;
  try {
    events = kelvo::ParseInputScript(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const kelvo::EInputScriptError&) {
    return 0;
  }
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].Frame < 1) std::abort();
    if (i > 0 && events[i].Frame < events[i - 1].Frame) std::abort();
    if (events[i].Kind > TInputEvent::TKind::InputBoxCancel) std::abort();
  }
  return 0;
}
