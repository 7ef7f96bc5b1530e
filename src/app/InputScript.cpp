/*
 * Parses a scripted input text into events, one for each line that has words, each line beginning
 * with its frame number. The first bad line throws an EInputScriptError that carries its line
 * number. Relative paths of touch and copy are joined to fileDir. The events come back sorted by
 * frame.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>

namespace kelvo {

namespace {

template <class T>
bool ParseNumber(const std::string& word, T& out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::vector<TInputEvent> ParseInputScript(const std::string& text, const std::string& fileDir) {
  auto file = [&fileDir](const std::string& path) {
    // A path starting with "/", or any path when fileDir is empty, stays as written; "a.cmml" with
    // fileDir "t" becomes "t/a.cmml".
    return fileDir.empty() || path.starts_with('/') ? path : fileDir + "/" + path;
  };
  std::vector<TInputEvent> events;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    auto fail = [lineNo](const std::string& why) {
      throw EInputScriptError("input line " + std::to_string(lineNo) + ": " + why);
    };
    // Words up to a "#"; a quoted text is one word (without its quotes).
    std::vector<std::string> w;
    // Set when any word on the line was quoted; a text event requires this, so a bare word is
    // refused.
    bool quotedText = false;
    for (size_t i = 0; i < line.size();) {
      const char c = line[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        // A quote opens a word that runs to the next quote, spaces and "#" included; "" gives an
        // empty word.
        const size_t close = line.find('"', i + 1);
        if (close == std::string::npos) fail("a text without its closing quote");
        w.push_back(line.substr(i + 1, close - i - 1));
        quotedText = true;
        i = close + 1;
      } else {
        // An unquoted word ends at a blank, a "#" or a quote, so a"b" splits into two words.
        const size_t end = line.find_first_of(" \t\r#\"", i);
        w.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end == std::string::npos ? line.size() : end;
      }
    }
    if (w.empty()) continue;
    TInputEvent e;
    using K = TInputEvent::TKind;
    // Frame numbers start at 1, so "0 key down 65" is refused.
    if (!ParseNumber(w[0], e.Frame) || e.Frame < 1) fail("a frame number (1 or more) first");
    // A line with only a frame number gets the kind "" and ends in the unknown-event error.
    const std::string kind = w.size() >= 2 ? w[1] : "";
    if (kind == "key") {
      if (w.size() != 4) fail("expected FRAME key down|up VK");
      if (w[2] != "down" && w[2] != "up") fail("key events are down or up");
      e.Kind = w[2] == "down" ? K::KeyDown : K::KeyUp;
      // For example, "10 key down 65" is a key-down of code 65 at frame 10.
      if (!ParseNumber(w[3], e.Key) || e.Key < 0 || e.Key > 255) fail("a key code is 0 to 255");
    } else if (kind == "mouse") {
      if (w.size() != 5 && w.size() != 6)
        fail("expected FRAME mouse move|down|up X Y [left|right]");
      if (w[2] == "move")
        e.Kind = K::MouseMove;
      else if (w[2] == "down")
        e.Kind = K::MouseDown;
      else if (w[2] == "up")
        e.Kind = K::MouseUp;
      else
        fail("mouse events are move, down or up");
      if (!ParseNumber(w[3], e.X) || !ParseNumber(w[4], e.Y)) fail("X and Y are integers");
      if (w.size() == 6) {
        if (w[5] != "left" && w[5] != "right") fail("the button is left or right");
        e.Right = w[5] == "right";
      }
    } else if (kind == "joy") {
      // J must come first; both joystick forms have exactly six words, as in "5 joy 0 axis 32768
      // 0".
      if (w.size() < 3 || !ParseNumber(w[2], e.Joy) || e.Joy < 0 || e.Joy > 1)
        fail("expected FRAME joy J ... with joystick 0 or 1");
      if (w.size() == 6 && w[3] == "axis") {
        e.Kind = K::JoyAxis;
        if (!ParseNumber(w[4], e.X) || !ParseNumber(w[5], e.Y) || e.X < 0 || e.X > 65535 ||
            e.Y < 0 || e.Y > 65535)
          fail("axis positions are 0 to 65535");
      } else if (w.size() == 6 && w[3] == "button" && (w[5] == "down" || w[5] == "up")) {
        e.Kind = w[5] == "down" ? K::JoyButtonDown : K::JoyButtonUp;
        if (!ParseNumber(w[4], e.Key) || e.Key < 0 || e.Key > 31) fail("a button is 0 to 31");
      } else {
        fail("expected FRAME joy J axis X Y, or FRAME joy J button B down|up");
      }
    } else if (kind == "text") {
      // Exactly one word after the kind, and a quoted one: "3 text hi" fails because hi is not
      // quoted.
      if (w.size() != 3 || !quotedText) fail("expected FRAME text \"TEXT\"");
      e.Kind = K::Text;
      e.Text = w[2];
    } else if (kind == "inputbox") {
      if (w.size() != 3 || (w[2] != "ok" && w[2] != "cancel"))
        fail("expected FRAME inputbox ok|cancel");
      e.Kind = w[2] == "ok" ? K::InputBoxOk : K::InputBoxCancel;
    } else if (kind == "touch") {
      if (w.size() != 3) fail("expected FRAME touch FILE");
      e.Kind = K::Touch;
      e.Text = file(w[2]);
    } else if (kind == "copy") {
      if (w.size() != 4) fail("expected FRAME copy FROM FILE");
      e.Kind = K::Copy;
      e.From = file(w[2]);
      e.Text = file(w[3]);
    } else {
      fail("unknown event (key, mouse, joy, text, inputbox, touch or copy)");
    }
    events.push_back(e);
  }
  // The sort is stable, so lines of one frame keep the order they were written in, for example a
  // key down and then a key up at frame 7.
  std::stable_sort(events.begin(), events.end(),
                   [](const TInputEvent& a, const TInputEvent& b) { return a.Frame < b.Frame; });
  return events;
}

}  // namespace kelvo
