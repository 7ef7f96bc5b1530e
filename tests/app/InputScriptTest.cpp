/*
 * ParseInputScript turns lines of the form "frame kind arguments" into TInputEvent values ordered
 * by frame. Lines of the same frame keep their written order. "#" starts a comment outside quotes,
 * and blank lines and CRLF endings are accepted. Relative paths of touch and copy are joined to
 * the script's folder when one is given. Any malformed line throws EInputScriptError, whose
 * message starts with that line's number.
 */
#include "app/InputScript.h"

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

using K = TInputEvent::TKind;

TEST(InputScriptTest, EveryEventKindParsesInFrameOrder) {
  const std::vector<TInputEvent> events = ParseInputScript(
      "# scripted input\n"
      "3 mouse down 100 50 right   # a right press\n"
      "\n"
      "1 key down 32\r\n"
      "3 mouse up -4 7\n"
      "2 joy 1 axis 0 65535\n"
      "2 joy 0 button 3 up\n"
      "5 text \"名前 # not a comment\"\n"
      "5 inputbox cancel\n");
  struct Expected {
    int64_t frame;
    K kind;
    int32_t key, joy, x, y;
    bool right;
    std::string text;
  };
  // A joystick axis line puts the joystick in Joy, the axis index in Key and the value in Y. A
  // button line puts the button number in Key.
  const std::vector<Expected> expected = {
      {1, K::KeyDown, 32, 0, 0, 0, false, ""},
      {2, K::JoyAxis, 0, 1, 0, 65535, false, ""},
      {2, K::JoyButtonUp, 3, 0, 0, 0, false, ""},
      {3, K::MouseDown, 0, 0, 100, 50, true, ""},  // lines of one frame keep their order
      {3, K::MouseUp, 0, 0, -4, 7, false, ""},
      {5, K::Text, 0, 0, 0, 0, false, "名前 # not a comment"},
      {5, K::InputBoxCancel, 0, 0, 0, 0, false, ""},
  };
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const TInputEvent& e = events[i];
    const Expected& x = expected[i];
    EXPECT_EQ(e.Frame, x.frame) << i;
    EXPECT_EQ(e.Kind, x.kind) << i;
    EXPECT_EQ(e.Key, x.key) << i;
    EXPECT_EQ(e.Joy, x.joy) << i;
    EXPECT_EQ(e.X, x.x) << i;
    EXPECT_EQ(e.Y, x.y) << i;
    EXPECT_EQ(e.Right, x.right) << i;
    EXPECT_EQ(e.Text, x.text) << i;
  }
}

// Files of touch and copy are read relative to the script's folder, absolute ones as they are.
TEST(InputScriptTest, SavesNameFilesBesideTheScript) {
  const std::vector<TInputEvent> events = ParseInputScript(
      "4 copy v2/Hero.kelvo game/Hero.kelvo\n2 touch /abs/page.cmml\n", "/tmp/run");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Kind, K::Touch);
  EXPECT_EQ(events[0].Text, "/abs/page.cmml");
  EXPECT_EQ(events[1].Kind, K::Copy);
  EXPECT_EQ(events[1].From, "/tmp/run/v2/Hero.kelvo");
  EXPECT_EQ(events[1].Text, "/tmp/run/game/Hero.kelvo");
}

TEST(InputScriptTest, BadLinesNameTheirLineNumber) {
  // Frame 0, key 256, axis value 65536, joystick 2 and button 32 are rejected, while key 32, value
  // 65535, joystick 1 and button 3 parse in the test above.
  const char* const bad[] = {
      "0 key down 1",
      "x key down 1",
      "1 key press 1",
      "1 key down 256",
      "1 key down",
      "1 mouse jump 1 2",
      "1 mouse down 1",
      "1 mouse down 1 2 middle",
      "1 joy 0 axis 0 65536",
      "1 joy 0 button 1 held",
      "1 text unquoted",
      "1 text \"open",
      "1 inputbox maybe",
      "1 wave 3",
      "1 joy 2 axis 0 0",
      "1 joy 0 button 32 down",
      "1 touch",
      "1 copy a.kelvo",
      "1 touch a b",
  };
  for (const char* line : bad) {
    try {
      ParseInputScript(std::string("# first\n") + line + "\n");
      ADD_FAILURE() << line << " parsed";
    } catch (const EInputScriptError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("input line 2: ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace kelvo::testing
