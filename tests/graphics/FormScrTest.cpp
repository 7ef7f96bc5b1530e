/*
 * Tests the window screen object: how client, game-area and back-buffer sizes follow resizes and
 * reach the size globals, the status bar toggle, full redraws in each draw mode, the first paint
 * that starts the system, the blinking busy mark, and mouse handling with its design-mode object
 * menu. The fixture installs graphics on the test system and marks the system ready and running.
 * It swaps the screen's flip, popup, draw-step, frame and clock hooks for counters and a settable
 * clock, so each test can see what ran without a real window. Tests then change the boot flags to
 * reach the gated paths.
 */
#include "graphics/FormScr.h"

#include <gtest/gtest.h>

#include "graphics/Graphics.h"
#include "support/SystemFixture.h"

namespace kelvo::testing {
namespace {

class FormScrTest : public SystemFixture {
 protected:
  // screen is bound from graphics, so graphics must stay declared before screen, because members
  // initialise in declaration order.
  FormScrTest() : graphics(InstallGraphics(*system)), screen(graphics.Screen) {
    system->Boot.SystemReady = true;
    system->Boot.Stopped = false;
    screen.Flip = [this] { ++flips; };
    screen.PopupObjectMenu = [this] { ++popups; };
    screen.RunDrawStep = [this] { ++drawSteps; };
    screen.RunFrame = [this] { ++frames; };
    // The clock returns now, so a test moves time forward by adding to it.
    screen.ClockMs = [this] { return now; };
  }
  int32_t Int(const std::string& name) { return ValToInt(*GlobalCell(system->Tree, name)); }
  void SetInt(const std::string& name, int32_t v) {
    kelvo::SetInt(*GlobalCell(system->Tree, name), v);
  }

  TGraphics& graphics;
  TFormScr& screen;
  int flips = 0, popups = 0, drawSteps = 0, frames = 0;
  double now = 5000;
};

TEST_F(FormScrTest, ResizingPublishesTheGameAreaAndKeepsTheBackBuffer) {
  screen.FormResize(false);
  EXPECT_EQ(Global("$ScreenWidth"), "560");
  EXPECT_EQ(Global("$ScreenHeight"), "384");  // never the status bar

  screen.CreateBackBuffer();
  // The status bar takes 19 pixels, so a client height of 419 leaves a game height of 400. The
  // back buffer is then 50 larger each way: 650 x 450.
  screen.SetClientSize(600, 419);
  EXPECT_EQ(Global("$screenWidth"), "600");
  EXPECT_EQ(Global("$screenHeight"), "400");
  ASSERT_NE(screen.BackBuffer(), nullptr);
  EXPECT_EQ(screen.BackBuffer()->Width(), 650);
  EXPECT_EQ(screen.BackBuffer()->Height(), 450);
  const TSurface* kept = screen.BackBuffer();
  // A client size the buffer still covers keeps the same buffer object, which the test checks by
  // pointer.
  screen.SetClientSize(590, 400);  // smaller: the buffer stays
  EXPECT_EQ(screen.BackBuffer(), kept);

  // With publishing off, SetGameHeight still sizes the window (300 + 19 = 319), but the global
  // keeps 381, which is 400 - 19 from the resize above.
  screen.PublishSize = false;
  screen.SetGameHeight(300);
  EXPECT_EQ(screen.ClientHeight(), 319);
  EXPECT_EQ(Global("$screenHeight"), "381");  // not written

  // Sizes stay within what the window's surfaces can have.
  screen.SetGameHeight(INT32_MAX);
  // A game height too large for the window's surfaces is capped at the largest client side.
  EXPECT_EQ(screen.ClientHeight(), TFormScr::kMaxClientSide);
  screen.SetClientSize(INT32_MAX, -5);
  EXPECT_EQ(screen.ClientWidth(), TFormScr::kMaxClientSide);
  // A client height of -5 still leaves a game height of 1, and DrawAll must cope with these
  // extreme sizes before the size is put back.
  EXPECT_EQ(screen.GameHeight(), 1);
  screen.DrawAll();
  screen.SetClientSize(590, 400);

  // Before the system is ready, resizes from the window are ignored.
  system->Boot.SystemReady = false;
  screen.PublishSize = true;
  // This resize is ignored because SystemReady is false, so the width stays 590 from the earlier
  // resize.
  screen.SetClientSize(500, 300);
  EXPECT_EQ(Global("$screenWidth"), "590");
}

// Each B1Click toggles the status bar. The client height drops from 403 to 384 and then returns,
// the game height stays 384, and the choice is saved as the statusBar setting.
TEST_F(FormScrTest, HidingTheStatusBarKeepsTheGameHeight) {
  EXPECT_EQ(screen.GameHeight(), 384);
  screen.B1Click();
  EXPECT_FALSE(screen.StatusBarVisible());
  EXPECT_EQ(screen.ClientHeight(), 384);
  EXPECT_EQ(screen.GameHeight(), 384);
  EXPECT_EQ(system->Settings.getSetting("statusBar"), "0");
  screen.B1Click();
  EXPECT_EQ(screen.ClientHeight(), 403);
  EXPECT_EQ(system->Settings.getSetting("statusBar"), "1");
}

// One rect sprite over 10..20 puts its colour at (15, 15) while both corners show $bgcolor. flips
// is reset for each mode, so each DrawAll must present exactly once.
TEST_F(FormScrTest, DrawAllFillsWithTheBackgroundAndPresentsInEachMode) {
  SetInt("$bgcolor", 0x123456);
  auto rect = std::make_unique<TRectSprite>(graphics.Context);
  rect->X = 10, rect->Y = 10, rect->X2 = 20, rect->Y2 = 20, rect->Color = 0xFF;
  graphics.Sprites.Add(std::move(rect));
  for (TDrawMode mode : {TDrawMode::A, TDrawMode::B, TDrawMode::C}) {
    screen.Draw_AClick(mode);
    flips = 0;
    screen.DrawAll();
    const TSurface& frame = screen.PresentedFrame();
    EXPECT_EQ(frame.Width(), 560);
    EXPECT_EQ(frame.Height(), 384);
    EXPECT_EQ(frame.Pixel(0, 0), 0x123456u) << static_cast<int>(mode);
    EXPECT_EQ(frame.Pixel(559, 383), 0x123456u);
    EXPECT_EQ(frame.Pixel(15, 15), 0xFFu);
    EXPECT_EQ(flips, 1);
  }
  // While the system boots (or no page runs) the background is not filled.
  screen.Draw_AClick(TDrawMode::A);
  SetInt("$bgcolor", 0x654321);
  // With Stopped set the fill is skipped, so the frame keeps the last mode's fill colour rather
  // than the new $bgcolor.
  system->Boot.Stopped = true;
  screen.DrawAll();
  EXPECT_EQ(screen.PresentedFrame().Pixel(0, 0), 0x123456u);
}

TEST_F(FormScrTest, TheFirstPaintStartsTheSystemAndLaterOnesRedraw) {
  system->Boot.SystemReady = false;
  system->Settings.SetText("env:statusBar=0");
  int starts = 0;
  uint32_t shownAtStart = 0;
  // Stands in for startup: it checks that Booting is set, samples the frame shown at that moment,
  // then marks the system ready so the next paint takes the redraw path.
  screen.StartSystem = [&] {
    ++starts;
    EXPECT_TRUE(system->Boot.Booting);
    shownAtStart = screen.PresentedFrame().Pixel(100, 100);
    system->Boot.Booting = false;
    system->Boot.SystemReady = true;
  };
  screen.FormPaint();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(shownAtStart, 0xFFFFFFu);  // a white frame while the system starts
  EXPECT_TRUE(system->Boot.Stopped);
  EXPECT_FALSE(screen.StatusBarVisible());
  EXPECT_EQ(screen.SavedWidth, 560);
  EXPECT_EQ(screen.SavedHeight, 384);
  ASSERT_NE(screen.BackBuffer(), nullptr);

  // A later paint with SkipDraw set does not start the system again; it clears the flag and
  // presents one frame.
  screen.SkipDraw = true;
  flips = 0;
  screen.FormPaint();
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(screen.SkipDraw);
  EXPECT_EQ(flips, 1);
}

TEST_F(FormScrTest, TheBusyMarkBlinks) {
  screen.ShowBusy(false);
  EXPECT_EQ(screen.BusyCount, 0);  // not forced, not on
  screen.ShowBusy(true);
  // The mark sits 24 and 16 pixels in from the game area's lower right corner, at (536, 368).
  EXPECT_EQ(screen.CurrentSurface().Pixel(560 - 24, 384 - 16), 0x11FF11u);
  // Drawn on the back buffer in draw mode A, the mark still reaches the window.
  EXPECT_EQ(screen.PresentedFrame().Pixel(560 - 24, 384 - 16), 0x11FF11u);
  screen.ShowBusy(false);
  EXPECT_EQ(screen.CurrentSurface().Pixel(560 - 9, 384 - 9), 0x001100u);
  EXPECT_EQ(screen.CurrentSurface().Pixel(560 - 8, 384 - 8), 0u);
  // The count steps by one and stays within 0..7, so 1001 becomes 1002 & 7 = 2.
  screen.BusyCount = 1001;
  screen.ShowBusy(false);
  EXPECT_EQ(screen.BusyCount, 1002 & 7);
  screen.EndBusy();
  EXPECT_FALSE(screen.BusyOn);
}

TEST_F(FormScrTest, MouseMovesWriteTheGlobalsOnlyWhileAButtonIsHeld) {
  for (const char* g : {"$mouseX", "$mouseY", "$mouseSX", "$mouseSY", "$leftButton"}) SetInt(g, -1);
  // With no button held, the globals and the frame hook are untouched, but the position is kept in
  // RightPressX.
  screen.SP1MapMouseMove({}, 30, 40);
  EXPECT_EQ(Int("$mouseX"), -1);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(screen.RightPressX, 30);
  now += 10;
  // Ten milliseconds later, with the left button held, the new position goes to $mouseX and
  // $mouseY, the old one to $mouseSX and $mouseSY, and a frame runs at once.
  screen.SP1MapMouseMove({true, false}, 35, 41);
  EXPECT_EQ(Int("$mouseX"), 35);
  EXPECT_EQ(Int("$mouseY"), 41);
  EXPECT_EQ(Int("$mouseSX"), 30);  // the previous position
  EXPECT_EQ(Int("$mouseSY"), 40);
  EXPECT_EQ(Int("$leftButton"), 1);
  EXPECT_EQ(frames, 1);  // a frame at once
  EXPECT_EQ(screen.RightPressX, -10);
  screen.SP1MapMouseMove({true, false}, 35, 41);  // no change of place: nothing runs
  EXPECT_EQ(frames, 1);
  screen.SP1MapMouseUp(TMouseButton::Left, 35, 41);  // a released button reads 0
  EXPECT_EQ(Int("$leftButton"), 0);

  // In design mode positions snap to multiples of 8, and two drawing steps run.
  screen.DesignMode = true;
  // 13 and 22 snap down to 8 and 16.
  screen.SP1MapMouseMove({}, 13, 22);
  EXPECT_EQ(Int("$mouseX"), 8);
  EXPECT_EQ(Int("$mouseY"), 16);
  // A right-held move to (30, 30) snaps to 24 and runs two drawing steps.
  screen.SP1MapMouseMove({false, true}, 30, 30);
  EXPECT_EQ(drawSteps, 2);
  EXPECT_EQ(screen.LastX, 24);

  system->Boot.Stopped = true;  // no page: ignored
  screen.SP1MapMouseMove({true, false}, 100, 100);
  EXPECT_EQ(Int("$mouseX"), 24);
}

// The release points fit a limit of 8 on the sum of the x and y distances: 8 + 0 and 5 + 3 open
// the menu, while 9 + 0 and 5 + 4 do not. The pending flag ends cleared every time.
TEST_F(FormScrTest, ARightClickInDesignModeOpensTheObjectMenuUnlessDragged) {
  screen.DesignMode = true;
  struct Case {
    int32_t dx, dy;
    int menus;
  };
  for (const Case& c : {Case{8, 0, 1}, Case{5, 3, 1}, Case{9, 0, 0}, Case{-5, -4, 0}}) {
    popups = 0;
    screen.SP1MapMouseDown({false, true}, TMouseButton::Right, 100, 100);
    screen.SP1MapMouseUp(TMouseButton::Right, 100 + c.dx, 100 + c.dy);
    EXPECT_EQ(popups, c.menus) << c.dx << "," << c.dy;
    EXPECT_FALSE(screen.PopupPending);
  }
  screen.DesignMode = false;
  popups = 0;
  screen.SP1MapMouseDown({false, true}, TMouseButton::Right, 100, 100);
  screen.SP1MapMouseUp(TMouseButton::Right, 100, 100);
  EXPECT_EQ(popups, 0);
}

}  // namespace
}  // namespace kelvo::testing
