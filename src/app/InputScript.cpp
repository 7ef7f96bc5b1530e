#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <stdexcept>

namespace kelvo {

namespace {

template <class T>
bool ParseNumber(const std::string& word, T& out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::vector<TInputEvent> ParseInputScript(const std::string& text) {
  std::vector<TInputEvent> events;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [lineNo](const std::string& why) {
      throw std::invalid_argument("input line " + std::to_string(lineNo) + ": " + why);
    };
    TInputEvent e;
    if (!ParseNumber(w[0], e.Frame) || e.Frame < 1) fail("a frame number (1 or more) first");
    if (w.size() >= 2 && w[1] == "key") {
      if (w.size() != 4) fail("expected FRAME key down|up VK");
      if (w[2] != "down" && w[2] != "up") fail("key events are down or up");
      e.Kind = w[2] == "down" ? TInputEvent::TKind::KeyDown : TInputEvent::TKind::KeyUp;
      if (!ParseNumber(w[3], e.Key) || e.Key < 0 || e.Key > 255) fail("a key code is 0 to 255");
    } else if (w.size() >= 2 && w[1] == "mouse") {
      if (w.size() != 5 && w.size() != 6) fail("expected FRAME mouse move|down|up X Y [left|right]");
      if (w[2] == "move") e.Kind = TInputEvent::TKind::MouseMove;
      else if (w[2] == "down") e.Kind = TInputEvent::TKind::MouseDown;
      else if (w[2] == "up") e.Kind = TInputEvent::TKind::MouseUp;
      else fail("mouse events are move, down or up");
      if (!ParseNumber(w[3], e.X) || !ParseNumber(w[4], e.Y)) fail("X and Y are integers");
      if (w.size() == 6) {
        if (w[5] != "left" && w[5] != "right") fail("the button is left or right");
        e.Right = w[5] == "right";
      }
    } else {
      fail("unknown event (key or mouse)");
    }
    events.push_back(e);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const TInputEvent& a, const TInputEvent& b) { return a.Frame < b.Frame; });
  return events;
}

}  // namespace kelvo
