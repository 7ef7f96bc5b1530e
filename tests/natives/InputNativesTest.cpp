// JoyStick, MouseManager and InputBox natives, called from scripts of a booted kernel with the
// scripted devices.
#include "natives/InputNatives.h"

#include <gtest/gtest.h>

#include "support/KernelFixture.h"

namespace kelvo::testing {
namespace {

class InputNativesTest : public KernelFixture {
 protected:
  InputNativesTest() { Boot(); }
  TInputDevices& Devices() { return static_cast<TNativeLibrary&>(*system->Natives).Input(); }
  // One line printed by the snippet.
  std::string Line(const std::string& utf8) {
    const std::vector<std::string> lines = Run(utf8);
    EXPECT_EQ(lines.size(), 1u) << utf8;
    return lines.empty() ? "" : lines[0];
  }
};

TEST_F(InputNativesTest, DirectionsFollowTheCalibrationsDeadZone) {
  struct Case {
    uint32_t x, y;
    const char* expected;  // left right up down
  };
  // The starting range [20000, 45000]: centre 32500, thresholds 26250 and 38750.
  const Case cases[] = {
      {20000, 32500, "1 0 0 0"}, {26250, 32500, "0 0 0 0"}, {26249, 26249, "1 0 1 0"},
      {38750, 38750, "0 0 0 0"}, {38751, 38751, "0 1 0 1"},
  };
  for (const Case& c : cases) {
    Devices().ScriptedJoysticks.SetAxis(0, c.x, c.y);
    EXPECT_EQ(Line("extends JoyStick; print(\"\" + _n_left(0) + \" \" + _n_right(0) + \" \" + "
                   "_n_up(0) + \" \" + _n_down(0));"),
              c.expected)
        << c.x << "," << c.y;
    // Centred again: every counter back to 0.
    Devices().ScriptedJoysticks.SetAxis(0, 32500, 32500);
    Run("extends JoyStick; _n_left(0); _n_right(0); _n_up(0); _n_down(0);");
  }
  EXPECT_EQ(Devices().Joy.MinX, 20000u);
  EXPECT_EQ(Devices().Joy.MaxX, 45000u);

  // One reading at 0 widens the range for good: the left threshold moves to 11250.
  Devices().ScriptedJoysticks.SetAxis(0, 0, 32500);
  EXPECT_EQ(Line("extends JoyStick; print(_n_left(0));"), "1");
  Devices().ScriptedJoysticks.SetAxis(0, 11250, 32500);
  EXPECT_EQ(Line("extends JoyStick; print(_n_left(0));"), "0");
  Devices().ScriptedJoysticks.SetAxis(0, 11249, 32500);
  EXPECT_EQ(Line("extends JoyStick; print(_n_left(0));"), "1");
  EXPECT_EQ(Devices().Joy.MinX, 0u);
}

TEST_F(InputNativesTest, CountersCountCallsWhileHeldAndButtonsWrap) {
  TScriptedJoysticks& joys = Devices().ScriptedJoysticks;
  joys.SetAxis(1, 65535, 0);
  joys.SetButton(1, 1, true);
  joys.SetButton(1, 31, true);
  // Two calls in one step count twice (joystick 3 is joystick 1); button 33 is button 1, and
  // button -1 is button 31.
  EXPECT_EQ(Line("extends JoyStick; print(\"\" + _n_right(1) + _n_right(3) + _n_up(1) + "
                 "_n_getButtons(1, 1) + _n_getButtons(33, 1) + _n_getButtons(-1, 1) + "
                 "_n_getButtons(0, 1) + \" \" + _n_getX(1) + \" \" + _n_getY(1));"),
            "1211210 65535 0");
  joys.SetButton(1, 1, false);
  joys.SetAxis(1, 32500, 32500);
  EXPECT_EQ(Line("extends JoyStick; print(\"\" + _n_right(1) + _n_getButtons(1, 1) + "
                 "_n_getButtons(31, 1));"),
            "002");
}

TEST_F(InputNativesTest, AMissingJoystickReadsZeroAndTooFewArgumentsDoNothing) {
  EXPECT_EQ(Line("extends JoyStick; print(\"\" + _n_getX(0) + _n_getY(0) + _n_left(0) + "
                 "_n_getButtons(0, 0));"),
            "0000");
  // Called with one argument too few, a native reads nothing: the counter stays where it was.
  struct Case {
    const char* tooFew;
    const char* then;
    uint32_t x, y;
  };
  const Case cases[] = {{"_n_left()", "_n_left(0)", 0, 32500},
                        {"_n_right()", "_n_right(0)", 65535, 32500},
                        {"_n_up()", "_n_up(0)", 32500, 0},
                        {"_n_down()", "_n_down(0)", 32500, 65535},
                        {"_n_getButtons(0)", "_n_getButtons(0, 0)", 32500, 32500}};
  for (const Case& c : cases) {
    Devices().ScriptedJoysticks.SetAxis(0, c.x, c.y);
    Devices().ScriptedJoysticks.SetButton(0, 0, true);
    EXPECT_EQ(Line(std::string("extends JoyStick; x = ") + c.tooFew + "; x = " + c.tooFew +
                   "; print(" + c.then + ");"),
              "1")
        << c.tooFew;
    // Released: every counter back to 0.
    Devices().ScriptedJoysticks.SetAxis(0, 32500, 32500);
    Devices().ScriptedJoysticks.SetButton(0, 0, false);
    Run("extends JoyStick; x = _n_left(0) + _n_right(0) + _n_up(0) + _n_down(0) + "
        "_n_getButtons(0, 0);");
  }
}

TEST_F(InputNativesTest, TheCursorMovesShowsAndIsReadIntoTheMouseGlobals) {
  TRecordedCursor& cursor = Devices().RecordedCursor;
  Run("extends MouseManager; _n_moveCursor(0, 12, 34); _n_showCursor(0, 0);");
  EXPECT_EQ(cursor.X, 12);
  EXPECT_EQ(cursor.Y, 34);
  EXPECT_FALSE(cursor.Visible);
  // Too few arguments: nothing moves or shows.
  Run("extends MouseManager; _n_moveCursor(0, 99); _n_showCursor(0);");
  EXPECT_EQ(cursor.X, 12);
  EXPECT_FALSE(cursor.Visible);
  Run("extends MouseManager; _n_showCursor(0, 1);");
  EXPECT_TRUE(cursor.Visible);

  cursor.MoveCursor(7, 8);
  EXPECT_EQ(Line("extends MouseManager; $mouseX = 0; $mouseY = 0; _n_refreshXY(0); "
                 "print(\"\" + $mouseX + \",\" + $mouseY);"),
            "7,8");
}

TEST_F(InputNativesTest, TheInputBoxOpensKeepsNullTextsAndTakesTypingAndButtons) {
  TFormInput& box = Devices().InputBox;
  EXPECT_FALSE(box.Visible());
  EXPECT_EQ(box.Caption(), SJ("入力"));
  EXPECT_EQ(box.Prompt(), SJ("文字を入力してください："));
  Run("extends InputBox; _n_open(null, \"名前は？\", \"太\");");
  EXPECT_TRUE(box.Visible());
  EXPECT_EQ(box.Caption(), SJ("入力"));
  EXPECT_EQ(box.Prompt(), SJ("名前は？"));
  box.Type("郎a\n");  // the line end does not go into the field
  EXPECT_EQ(Line("extends InputBox; print(\"\" + _n_getStatus() + \" \" + _n_getText());"),
            "0 太郎a");
  box.Backspace();
  box.Backspace();  // a double-byte character goes whole
  EXPECT_EQ(box.Text(), SJ("太"));
  box.Ok();
  EXPECT_FALSE(box.Visible());
  box.Type("x");  // nothing types into a closed box
  EXPECT_EQ(Line("extends InputBox; print(\"\" + _n_getStatus() + \" \" + _n_getText());"), "1 太");

  // Null prompt keeps the last one; a call with fewer arguments reads only those.
  Run("extends InputBox; _n_open(\"題\", null);");
  EXPECT_EQ(box.Caption(), SJ("題"));
  EXPECT_EQ(box.Prompt(), SJ("名前は？"));
  EXPECT_EQ(box.Text(), SJ("太"));
  EXPECT_EQ(Line("extends InputBox; print(_n_getStatus());"), "0");
  box.Cancel();
  EXPECT_EQ(Line("extends InputBox; print(_n_getStatus());"), "2");
  Run("extends InputBox; _n_open();");
  box.Close();  // the window's close box: no button, status 0
  EXPECT_EQ(Line("extends InputBox; print(_n_getStatus());"), "0");
}

TEST_F(InputNativesTest, TheCaretMovesAndEditsByWholeCharacters) {
  TFormInput& box = Devices().InputBox;
  const std::string start = SJ("山a田");  // the bytes: 2, 1, 2
  box.Open(nullptr, nullptr, &start);
  EXPECT_EQ(box.Caret(), 5u);  // opened at the end
  struct Step {
    const char* what;
    std::string text;  // after the step, UTF-8
    size_t caret;
  };
  auto step = [&box](const std::string& what) {
    if (what == "left") box.CaretLeft();
    if (what == "right") box.CaretRight();
    if (what == "home") box.CaretHome();
    if (what == "end") box.CaretEnd();
    if (what == "backspace") box.Backspace();
    if (what == "delete") box.Delete();
    if (what.rfind("type ", 0) == 0) box.Type(what.substr(5));
  };
  const Step steps[] = {
      {"left", "山a田", 3},   {"left", "山a田", 2},    {"type 川", "山川a田", 4},
      {"home", "山川a田", 0}, {"left", "山川a田", 0},  {"delete", "川a田", 0},
      {"right", "川a田", 2},  {"backspace", "a田", 0}, {"end", "a田", 3},
      {"right", "a田", 3},    {"delete", "a田", 3},    {"backspace", "a", 1},
  };
  for (const Step& s : steps) {
    step(s.what);
    EXPECT_EQ(SjisToUtf8(box.Text()), s.text) << s.what;
    EXPECT_EQ(box.Caret(), s.caret) << s.what;
  }

  // A text cut at the limit through a double-byte character loses the broken half.
  const std::string longText = std::string(TFormInput::kMaxText - 1, 'a') + SJ("漢");
  box.Open(nullptr, nullptr, &longText);
  EXPECT_EQ(box.Text(), std::string(TFormInput::kMaxText - 1, 'a'));
}

TEST_F(InputNativesTest, TheFieldHoldsWholeCharactersUpToItsLimit) {
  TFormInput& box = Devices().InputBox;
  box.Open(nullptr, nullptr, nullptr);
  box.Type(std::string(TFormInput::kMaxText - 1, 'a'));
  box.Type("漢");  // two bytes would pass the limit: refused whole
  EXPECT_EQ(box.Text().size(), TFormInput::kMaxText - 1);
  box.Type("bc");
  EXPECT_EQ(box.Text().size(), TFormInput::kMaxText);
  EXPECT_EQ(box.Text().back(), 'b');
}

}  // namespace
}  // namespace kelvo::testing
