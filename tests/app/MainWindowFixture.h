#pragma once
// The main window over a window that only records what it was asked to show, on a simulated
// clock: the player's windows are drawn with ImGui into the recorded pictures, and events are
// handed in as the window would hand them (or by a script run while a modal window waits).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/Player.h"
#include "graphics/Graphics.h"
#include "natives/InputNatives.h"
#include "support/KernelFixture.h"

namespace kelvo::testing {

class TRecordingWindow : public TGameWindow {
 public:
  void Present(const TSurface& picture, int32_t width, int32_t height) override {
    shown = TSurface(width, height);
    shown.Copy(0, 0, picture, TRect{0, 0, width, height}, false, false);
    ++presents;
  }
  void SetCaption(const std::string& utf8) override { caption = utf8; }
  // Each pump runs the next scripted step, if any; a modal loop waits on it.
  bool PumpEvents(TWindowEvents& sink, double) override {
    ++pumps;
    if (script.empty()) {
      // Nothing more will ever come: a test that waits here forever has gone wrong.
      if (pumps > 10000) sink.Closed();
      return false;
    }
    const std::function<void(TWindowEvents&)> step = std::move(script.front());
    script.erase(script.begin());
    step(sink);
    return true;
  }
  bool CursorPosition(int32_t& x, int32_t& y) override { return cursor.CursorPosition(x, y); }
  void MoveCursor(int32_t x, int32_t y) override { cursor.MoveCursor(x, y); }
  void ShowCursor(bool visible) override { cursor.ShowCursor(visible); }
  void SetTextInput(bool on, TRect) override { textInput = on; }
  std::string ClipboardText() override { return clipboard; }
  void SetFullscreen(bool on) override { fullscreen = on; }
  bool Fullscreen() const override { return fullscreen; }

  TSurface shown{1, 1};
  int presents = 0;
  int pumps = 0;
  std::string caption;
  bool textInput = false;
  bool fullscreen = false;
  std::string clipboard;
  TRecordedCursor cursor;
  std::vector<std::function<void(TWindowEvents&)>> script;
};

class MainWindowFixture : public KernelFixture {
 protected:
  static constexpr int32_t kTop = TMainWindow::kMenuBarHeight;

  MainWindowFixture() {
    startProject(NewSystem());
    graphics = TGraphics::Of(*system);
    graphics->Screen.CreateBackBuffer();
    player = std::make_unique<TPlayer>(*system, *graphics, clock);
    main = std::make_unique<TMainWindow>(window, *system, *player, Devices().InputBox, nullptr,
                                         clock, timers);
    main->Opener = [this](const std::string& target) {
      opened.push_back(target);
      return true;
    };
  }
  ~MainWindowFixture() override {
    // Hooks a test gave the system to the main window go with it.
    if (system) {
      system->Diagnostics.SetKeepAlive(nullptr);
      system->Messages.SetSink(Collect());
      system->Diagnostics.SetPrintSink([this](const std::string& t) { printed.push_back(t); });
    }
    main.reset();
    player.reset();
  }
  TInputDevices& Devices() { return static_cast<TNativeLibrary&>(*system->Natives).Input(); }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(TFrameLoop::kStepMs);
      player->Pass();
    }
  }
  // The picture after the events so far, with the commands they chose carried out.
  void Settle() { main->HandleEvents(0); }
  // A left click at a point of the window's picture.
  void Click(int32_t x, int32_t y, bool right = false) {
    main->MouseMoved(x, y, false, false);
    main->MousePressed(x, y, !right, right, right);
    main->MouseReleased(x, y, right);
    Settle();
  }
  void ClickIn(TRect r) { Click((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }
  void MoveTo(TRect r) {
    main->MouseMoved((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, false, false);
    main->Present();
  }
  void Key(int virtualKey) {
    main->KeyChanged(virtualKey, true);
    main->KeyTyped(virtualKey);
    main->KeyChanged(virtualKey, false);
    Settle();
  }
  void Chord(int modifier, int virtualKey) {
    main->KeyChanged(modifier, true);
    Key(virtualKey);
    main->KeyChanged(modifier, false);
  }
  // The index of the item whose caption begins with `caption`.
  static int IndexOf(const std::vector<TMenuItem>& items, const std::string& caption) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].Caption.rfind(caption, 0) == 0) return static_cast<int>(i);
    ADD_FAILURE() << "no item " << caption;
    return 0;
  }
  // Opens the menu bar's menu `menu` and clicks its item whose caption begins with `item`;
  // with `subItem`, moves onto the item to open its submenu and clicks the submenu's item.
  void ChooseMenuItem(int menu, const std::string& item, const std::string& subItem = "") {
    main->Present();
    ClickIn(main->MenuLayout().Titles.at(menu));
    ASSERT_EQ(main->MenuLayout().Open, menu);
    const TMenu& m = main->Menus()[menu];
    const int i = IndexOf(m.Items, item);
    if (!subItem.empty()) {
      MoveTo(main->MenuLayout().Items.at(i));
      MoveTo(main->MenuLayout().Items.at(i));
      ASSERT_EQ(main->MenuLayout().OpenSub, i);
      ClickIn(main->MenuLayout().SubItems.at(IndexOf(m.Items[i].Sub, subItem)));
    } else {
      ClickIn(main->MenuLayout().Items.at(i));
    }
    EXPECT_EQ(main->MenuLayout().Open, -1);
  }
  // The next message box, once it waits, is read into `told` and closed with Enter.
  void AnswerTheNextBox() {
    window.script.push_back([this](TWindowEvents& events) {
      told = SjisToUtf8(main->MessageBoxes().TopText());
      events.KeyTyped(0x0D);
    });
  }
  // Whether any pixel of the rectangle of the shown picture is dark: text was drawn there.
  bool AnyInk(TRect r) const {
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x) {
        const uint32_t p = window.shown.Pixel(x, y);
        if ((p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && ((p >> 16) & 0xFF) < 0x60) return true;
      }
    return false;
  }
  // Whether any pixel of the rectangle of the shown picture has the colour.
  bool AnyPixel(TRect r, uint32_t colour) const {
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x)
        if ((window.shown.Pixel(x, y) & 0xFFFFFF) == colour) return true;
    return false;
  }

  TSimulatedClock clock;
  TTimers timers;
  TGraphics* graphics = nullptr;
  std::unique_ptr<TPlayer> player;
  TRecordingWindow window;
  std::unique_ptr<TMainWindow> main;
  std::vector<std::string> opened;  // what went to the desktop's opener
  std::string told;                 // the text of the last box AnswerTheNextBox answered
};

}  // namespace kelvo::testing
