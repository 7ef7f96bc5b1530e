/*
 * Drives TPlayer over a fresh system with a simulated clock. Each test opens a class as the one
 * object of an empty page, or runs a snippet. It then advances the clock one frame step per pass
 * and checks the presented pixels, the sprite list, the printed lines, and the boxes and log. Pass
 * is the call that moves a game on, so natives bound to a class must be in place before the first
 * pass reaches them. Tests that repoint graphics->DrawStepFlag point it back at the player's loop
 * flag before they end.
 */
#include "app/Player.h"

#include <gtest/gtest.h>

#include "graphics/Graphics.h"
#include "platform/Errors.h"
#include "resources/ClassResource.h"
#include "values/ScriptError.h"
#include "vm/Collector.h"
#include "vm/VirtualMachine.h"
#include "support/KernelFixture.h"

namespace kelvo::testing {
namespace {

class PlayerTest : public KernelFixture {
 protected:
  PlayerTest() {
    startProject(NewSystem());
    graphics = TGraphics::Of(*system);
    graphics->Screen.CreateBackBuffer();
    player = std::make_unique<TPlayer>(*system, *graphics, clock);
  }
  // Releasing the player in the body tears it down while the clock, the graphics and the base
  // fixture's system it was built on still exist.
  ~PlayerTest() override { player.reset(); }

  // Each pass first moves the simulated clock on by one frame step, so each Pass finds a step due:
  // three passes give three steps and three presented frames.
  void Passes(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(TFrameLoop::kStepMs);
      player->Pass();
    }
  }
  // Reads the frame last presented, not the back buffer, so a pixel shows only what a finished
  // pass put on screen.
  uint32_t Shown(int32_t x, int32_t y) { return graphics->Screen.PresentedFrame().Pixel(x, y); }
  std::string Fixture(const std::string& name) {
    return FromPosixPath(std::string(KELVO_FIXTURES) + "/play/" + name);
  }
  // The source is converted from UTF-8 to Shift JIS before it is written, and the returned path is
  // what OpenClassPage is given.
  std::string Class(const std::string& name, const std::string& utf8) {
    return dir.Write(name + ".kelvo", Utf8ToSjis(utf8));
  }

  TSimulatedClock clock;
  TGraphics* graphics = nullptr;
  std::unique_ptr<TPlayer> player;
};

TEST_F(PlayerTest, AClassRunsAsTheOneObjectOfAnEmptyPage) {
  ASSERT_TRUE(player->OpenClassPage(Fixture("Clicker.kelvo"), false)) << Boxes();
  Passes(3);
  EXPECT_EQ(player->Loop.framesPresented, 3);
  EXPECT_EQ(player->Loop.stepsRun, 3);
  EXPECT_EQ(Shown(100, 50), 0x0000FFu);  // the square
  EXPECT_EQ(Shown(20, 200), 0x00FF00u);  // the line
  EXPECT_EQ(Shown(300, 300), 1118481u);  // "$bgcolor"
  EXPECT_EQ(Shown(5, 5), 1118481u);
  system->Keys.SetKeyDown(32, true);
  // The key is read on the next step, so the pixel changes only after one more pass.
  Passes(1);
  EXPECT_EQ(Shown(5, 5), 0xFF0000u);
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(PlayerTest, ClicksReachTheObjectsUnderTheMouseOrTheMouseEventObject) {
  ASSERT_TRUE(player->OpenClassPage(Fixture("Clicker.kelvo"), false)) << Boxes();
  Passes(2);
  // The earlier passes may have printed; clearing leaves only what the three events below print.
  printed.clear();
  auto mouse = [](TInputEvent::TKind kind, int32_t x, int32_t y, bool right) {
    TInputEvent e;
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    e.Right = right;
    return e;
  };
  player->Deliver(mouse(TInputEvent::TKind::MouseDown, 100, 50, false));
  player->Deliver(mouse(TInputEvent::TKind::MouseUp, 100, 50, false));
  player->Deliver(mouse(TInputEvent::TKind::MouseDown, 400, 300, true));
  // Three events give two lines: the release prints nothing, and the right press at (400, 300)
  // reaches the other handler.
  ASSERT_EQ(printed.size(), 2u) << Boxes();
  EXPECT_EQ(printed[0], "mouseDown 100,50,1,0");
  EXPECT_EQ(printed[1], "onDown 400,300,0,1");
}

TEST_F(PlayerTest, AnErrorEscapingAnEventHandlerIsReportedAndTheRunGoesOn) {
  // An EScriptError leaving the handler becomes exactly one box with its message, and drawing is
  // not stopped.
  player->HandleEvents([] { throw EScriptError("handler failed"); });
  EXPECT_EQ(boxes, std::vector<std::string>{"handler failed"});
  EXPECT_FALSE(graphics->Screen.SkipDraw);
  // A surface that cannot work stops frame presentation, without a box.
  player->HandleEvents([] { throw EInvalidOperation("surface lost"); });
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(logs.back(), "surface lost");
  EXPECT_TRUE(graphics->Screen.SkipDraw);
}

TEST_F(PlayerTest, AClassThatDoesNotCompileIsNotStarted) {
  // A source that breaks off mid-expression does not compile, so OpenClassPage returns false and
  // leaves no root process; a path with no file also returns false.
  EXPECT_FALSE(player->OpenClassPage(Class("Broken", "extends Object;\nwhile ("), false));
  EXPECT_FALSE(player->HasRootProcess());
  EXPECT_FALSE(player->OpenClassPage(dir.system + "\\Missing.kelvo", false));
}

// The Sprite, Window and Panel natives as a game calls them.
// A collection while an object runs: the object that left "$chars" is held only by the root
// process's stack (the kernel's loop variable), and survives; an unreachable cycle does not.
TEST_F(PlayerTest, TheRootProcesssStackIsACollectorRoot) {
  const std::string source = R"(extends classes.game.Char;
native collect;
native note;
junk = new classes.lang.Array();
junk.add(junk);
note(junk);
note(this);
junk = 0;
kept = "alive";
$chars.delete(0);
collect();
print(kept);
while (1) suspend();
)";
  ASSERT_TRUE(player->OpenClassPage(Class("Keeper", source), false)) << Boxes();
  TRTTI* keeper = ClassOf(system->Tree.Lookup("usr.classes.Keeper"));
  ASSERT_NE(keeper, nullptr);
  std::vector<TInstance*> noted;
  int collections = 0;
  // The natives are bound after the class is loaded but before any pass, so the first step already
  // finds note and collect. noted gets the objects in call order: the self-referencing array, then
  // the running object.
  keeper->BindNative("note",
                     [&](TScriptValue& r, int32_t) { noted.push_back(GetObject(ArgAt(r, 1))); });
  keeper->BindNative("collect", [&](TScriptValue&, int32_t) {
    ++collections;
    system->Vm.Collector().CheckAndCollect();
  });
  // The script reaches collect once on its first step and then only suspends, so two passes still
  // count a single collection.
  Passes(2);
  EXPECT_EQ(collections, 1);
  EXPECT_EQ(printed, std::vector<std::string>{"alive"}) << Boxes();
  ASSERT_EQ(noted.size(), 2u);
  // Instance records stay in their class's pool, so their counts can be read: a destroyed
  // one has a negative count.
  EXPECT_LT(noted[0]->RefCount, 0) << "the cycle was not collected";
  EXPECT_GT(noted[1]->RefCount, 0) << "the running object was collected";
}

TEST_F(PlayerTest, SpriteNativesAddSpritesOnlyInTheDrawingStep) {
  const std::string source = R"(extends classes.scr.Sprite;
while (1) {
  native_set(0, 10, 10, 0, 1, 4);
  native_setText(20, 20, "abc", 255);
  _n_drawDxSprite(30, 30, 0, 0, 2, 45, 128, 2);
  native_fillRect(1, 2, 3, 4);
  native_drawLine(1, 2, 3, 4, 5, 6, 7);
  native_fillRect(1, 2, 3);
  print("" + native_textExtent(5, "Ag", 12) + " " + native_textExtent(0, "", 12) + " " + native_getPWidth(0) + " " + native_init());
  suspend();
}
)";
  ASSERT_TRUE(player->OpenClassPage(Class("Asker", source), false)) << Boxes();
  Passes(1);
  TSpriteList& sprites = graphics->Sprites;
  ASSERT_EQ(sprites.Count(), 5u) << Boxes();
  EXPECT_EQ(boxes, std::vector<std::string>{"SetText...4"});
  TGrpSprite* pattern = nullptr;
  TTxtSprite* text = nullptr;
  TDxGrpSprite* dx = nullptr;
  TRectSprite* rect = nullptr;
  TLineSprite* line = nullptr;
  // The Dx check comes first, so a Dx sprite is not taken as the plain pattern sprite if the cast
  // to TGrpSprite would also succeed. With five sprites and all five kinds found, each kind is
  // there exactly once.
  for (size_t i = 0; i < sprites.Count(); ++i) {
    TfSprite* s = &sprites.At(i);
    if (auto* d = dynamic_cast<TDxGrpSprite*>(s))
      dx = d;
    else if (auto* g = dynamic_cast<TGrpSprite*>(s))
      pattern = g;
    else if (auto* t = dynamic_cast<TTxtSprite*>(s))
      text = t;
    else if (auto* r = dynamic_cast<TRectSprite*>(s))
      rect = r;
    else if (auto* l = dynamic_cast<TLineSprite*>(s))
      line = l;
  }
  EXPECT_EQ(sprites.At(0).Depth, 6);  // presenting the frame sorted them, deepest first
  ASSERT_TRUE(pattern && text && dx && rect && line);
  EXPECT_TRUE(pattern->Flip);
  EXPECT_EQ(pattern->Depth, 4);
  EXPECT_NE(pattern->Owner, nullptr);
  EXPECT_EQ(text->Size, 12);
  EXPECT_EQ(text->Depth, 0);
  EXPECT_EQ(text->Color, 255u);
  EXPECT_EQ(text->Text, "abc");
  EXPECT_EQ(dx->ScaleX, 2.0L);
  EXPECT_EQ(dx->ScaleY, 2.0L);  // 8 arguments: the x scale for both
  EXPECT_EQ(dx->Angle, 45);
  EXPECT_EQ(dx->Alpha, 128);
  EXPECT_EQ(rect->Color, 0xFFFFFFu);
  EXPECT_EQ(line->Color, 5u);
  EXPECT_EQ(line->Depth, 6);
  ASSERT_EQ(printed.size(), 1u);
  const int height = std::stoi(printed[0]);
  EXPECT_GE(height, 16);  // which = 5 measures the height
  // After the measured height, the empty string measures 0, native_getPWidth(0) gives 0 and
  // native_init gives 1.
  EXPECT_EQ(printed[0].substr(printed[0].find(' ')), " 0 0 1");

  // Outside the drawing step nothing is added.
  boxes.clear();
  bool notDrawing = false;
  // Graphics reads the drawing state through this pointer; a local false makes the next snippet
  // run as if outside the drawing step.
  graphics->DrawStepFlag = &notDrawing;
  graphics->Sprites.ClearSprites();
  Run("extends classes.scr.Sprite; native_set(0, 1, 1, 0); native_setText(1, 1, \"x\");");
  EXPECT_EQ(graphics->Sprites.Count(), 0u);
  EXPECT_TRUE(boxes.empty());
  // The local dies at the end of the test, so the pointer goes back to the player's own flag.
  graphics->DrawStepFlag = &player->Loop.drawStep;
}

// The kernel's drawing methods give left-out arguments their defaults.
TEST_F(PlayerTest, KernelDrawingMethodsFillInTheirDefaults) {
  // Here the flag is true, so each call adds its sprite, and the checks below take the sprites by
  // index in call order.
  bool drawing = true;
  graphics->DrawStepFlag = &drawing;
  Run("extends classes.scr.Sprite; drawText(1, 1, \"x\"); drawLine(0, 0, 5, 5);"
      "drawEx(10, 10, 0, 0, 0, 0, 255, 2); q = new Panel(4, 4); q.draw(0, 0, 0, 0, 4, 4);");
  TSpriteList& sprites = graphics->Sprites;
  ASSERT_EQ(sprites.Count(), 4u) << Boxes();
  auto* text = dynamic_cast<TTxtSprite*>(&sprites.At(0));
  auto* line = dynamic_cast<TLineSprite*>(&sprites.At(1));
  auto* dx = dynamic_cast<TDxGrpSprite*>(&sprites.At(2));
  auto* map = dynamic_cast<TMapSprite*>(&sprites.At(3));
  ASSERT_TRUE(text && line && dx && map);
  // Text and line given no colour get 0xFFFFFF, and text given no size gets 12.
  EXPECT_EQ(text->Color, 0xFFFFFFu);
  EXPECT_EQ(text->Size, 12);
  EXPECT_EQ(line->Color, 0xFFFFFFu);
  EXPECT_EQ(dx->ScaleY, 2.0L);
  EXPECT_EQ(map->Alpha, 255);
  EXPECT_EQ(map->Depth, 10);
  graphics->DrawStepFlag = &player->Loop.drawStep;

  // setSize publishes the size, and the new height can be read from the script global.
  Run("extends Window; setSize(300, 200);");
  EXPECT_TRUE(graphics->Screen.PublishSize);
  EXPECT_EQ(Global("$screenHeight"), "200");
}

TEST_F(PlayerTest, FontsAndWindowSize) {
  // The numbers after the face set Bold and Underline; a call with the face alone clears both.
  Run("extends classes.scr.Sprite; _n_setFont(\"ＭＳ 明朝\", 1, 0, 1);");
  EXPECT_EQ(graphics->Context.CurFont.Face, SJ("ＭＳ 明朝"));
  EXPECT_TRUE(graphics->Context.CurFont.Bold && graphics->Context.CurFont.Underline);
  Run("extends classes.scr.Sprite; _n_setFont(\"x\");");
  EXPECT_FALSE(graphics->Context.CurFont.Bold || graphics->Context.CurFont.Underline);

  TFormScr& screen = graphics->Screen;
  // A last argument of 0 resizes without publishing, so the global the script zeroed keeps 0. With
  // 1, both globals follow the new size.
  Run("extends Window; $screenWidth = 0; _n_setSize(560, 384, 0);");
  EXPECT_FALSE(screen.PublishSize);
  EXPECT_EQ(Global("$screenWidth"), "0");
  Run("extends Window; _n_setSize(320, 240, 1);");
  EXPECT_EQ(screen.ClientWidth(), 320);
  EXPECT_EQ(screen.GameHeight(), 240);
  EXPECT_EQ(Global("$screenWidth"), "320");
  EXPECT_EQ(Global("$screenHeight"), "240");
  Run("extends Window; _n_setSize(100, 100);");  // too few arguments: nothing
  EXPECT_EQ(screen.ClientWidth(), 320);
}

TEST_F(PlayerTest, PanelsAreDrawnAtOnceAndShownAsOneSprite) {
  const std::string source = R"(extends Panel;
p = _n_init(40, 20);
print("" + _n_getPixel(p, 3, 3) + " " + _n_getPixel(p, 39, 19));
_n_fillRect(p, 0, 0, 40, 20, 255);
_n_drawLine(p, 0, 5, 40, 5, 65280);
_n_drawText(p, 0, 8, "A", 16711680, 12);
print("" + _n_getPixel(p, 3, 3) + " " + _n_getPixel(p, 3, 5) + " " + _n_getPixel(p, -1, 3));
q = _n_init(10, 10);
_n_free(q);
_n_fillRect(q, 0, 0, 10, 10, 16711680);
_n_getPixel(q, 1, 1);
_n_fillRect(5, 0, 0, 10, 10, 16711680);
_n_fillRect(currentProcess(), 0, 0, 10, 10, 16711680);
_n_fillRect(p, 0, 0, 10, 10);
print("alive " + _n_getPixel(p, 3, 3));
while (1) {
  if ($_doDraw) _n_draw(p, 100, 100, 40, 20, 30, 0, 40, 20, 0, 255);
  suspend();
}
)";
  ASSERT_TRUE(player->OpenClassPage(Class("Painter", source), false)) << Boxes();
  Passes(2);
  ASSERT_GE(printed.size(), 3u) << Boxes();
  // A fresh panel reads 0. After drawing, (3, 3) holds the fill, (3, 5) the line, and (-1, 3), off
  // the panel, reads 0.
  EXPECT_EQ(printed[0], "0 0");
  EXPECT_EQ(printed[1], "255 65280 0");
  // Freed, foreign and missing panels do nothing.
  EXPECT_EQ(printed[2], "alive 255");
  // Scrolled by 30: the view's first 10 columns show the panel's last 10.
  EXPECT_EQ(Shown(100, 103), 0x0000FFu);
  EXPECT_EQ(Shown(105, 105), 0x00FF00u);
  // x = 140 is past the 40-pixel-wide view that starts at 100, so nothing of the panel is there.
  EXPECT_EQ(Shown(140, 103), 0u);
}

TEST_F(PlayerTest, AKeyTappedBetweenTwoStepsIsSeenDownForOneStep) {
  ASSERT_TRUE(player->OpenClassPage(
      Class("Keys",
            "extends classes.game.Char;\nwhile (1) { print(\"\" + getkey(65)); suspend(); }\n"),
      false))
      << Boxes();
  // Clears the output, runs n passes and returns what getkey printed, one line per step.
  auto steps = [&](int n) {
    printed.clear();
    Passes(n);
    return printed;
  };
  EXPECT_EQ(steps(1), std::vector<std::string>{"0"});
  // Pressed and released before the next step: seen for that step only.
  system->Keys.SetKeyDown(65, true);
  system->Keys.SetKeyDown(65, false);
  EXPECT_EQ(steps(2), (std::vector<std::string>{"1", "0"}));
  // Held, getkey counts as before.
  system->Keys.SetKeyDown(65, true);
  // While the key is held, getkey gives the number of steps it has been down.
  EXPECT_EQ(steps(3), (std::vector<std::string>{"1", "2", "3"}));
  system->Keys.SetKeyDown(65, false);
  // Once released, it reads 0 on the very next step.
  EXPECT_EQ(steps(1), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace kelvo::testing
