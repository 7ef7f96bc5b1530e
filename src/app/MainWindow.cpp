#include "app/MainWindow.h"

#include <algorithm>

#include "app/Player.h"
#include "app/WindowLook.h"
#include "graphics/FormScr.h"
#include "graphics/Graphics.h"
#include "natives/InputNatives.h"
#include "platform/ShellOpen.h"
#include "resources/KelvoSystem.h"
#include "sound/SoundSystem.h"

namespace kelvo {

namespace {

constexpr int kF3 = 0x72;
constexpr int kF12 = 0x7B;
constexpr int kShift = 0x10;
constexpr int kEscape = 0x1B;
constexpr int32_t kTitlePadding = 8;
// Room left of an item's caption for its check mark, and right of it.
constexpr int32_t kCheckRoom = 22;
constexpr int32_t kItemRightRoom = 24;

// A caption as the menu shows it: the access key's "&" taken out.
std::string Shown(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i)
    if (utf8[i] != '&' || (i + 1 < utf8.size() && utf8[i + 1] == '&' && ++i)) out += utf8[i];
  return out;
}

bool Inside(TRect r, int32_t x, int32_t y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

}  // namespace

TMainWindow::TMainWindow(TGameWindow& window, TKelvoSystem& system, TPlayer& player,
                         TFormInput& inputBox, TSoundSystem* sound)
    : window_(window),
      system_(system),
      player_(player),
      screen_(TGraphics::Of(system)->Screen),
      inputView_(inputBox, fonts_),
      captures_(system, screen_) {
  TFormScr& screen = screen_;
  TMenu file{"ファイル(&F)", {{"終了(&X)", [this] { closed_ = true; }, {}, {}}}};
  TMenu options{"オプション(&O)", {}};
  if (sound)
    options.Items.push_back({"サウンド(&S)", [sound] { sound->SetSoundEnabled(!sound->SoundEnabled); },
                             [sound] { return sound->SoundEnabled; }, {}});
  TItem drawModes{"描画方法(&D)", {}, {}, {}};
  const std::pair<const char*, TDrawMode> modes[] = {
      {"&A方式", TDrawMode::A}, {"&B方式", TDrawMode::B}, {"&C方式", TDrawMode::C}};
  for (const auto& [caption, mode] : modes)
    drawModes.Sub.push_back({caption, [&screen, mode] { screen.Draw_AClick(mode); },
                             [&screen, mode] { return screen.DrawMode() == mode; }, {}});
  options.Items.push_back(drawModes);
  options.Items.push_back({"ステータスバーを表示(&B)", [&screen] { screen.B1Click(); },
                           [&screen] { return screen.StatusBarVisible(); }, {}});
  menus_ = {file, options};
  // The object menu's commands belong to the editor; here they only show.
  objectMenu_ = {"", {{"コピー(&C)\tCtrl+C", {}, {}, {}},
                      {"切り取り(&X)\tCtrl+X", {}, {}, {}},
                      {"貼り付け(&P)\tCtrl+V", {}, {}, {}},
                      {"削除(&D)\tDel", {}, {}, {}}}};
  screen_.PopupObjectMenu = [this] { OpenObjectMenu(); };
  screen_.Flip = [this] { Present(); };
  // Log lines come during long loads: each one blinks the busy mark while it is on.
  system_.Diagnostics.SetKeepAlive([this] { screen_.ShowBusy(false); });
}

TMainWindow::~TMainWindow() {
  screen_.PopupObjectMenu = nullptr;
  screen_.Flip = nullptr;
  system_.Diagnostics.SetKeepAlive(nullptr);
}

void TMainWindow::OpenUrl(const std::string& url) { ShellOpen(url); }

// ---- The cursor ----

bool TMainWindow::CursorPosition(int32_t& x, int32_t& y) {
  if (!window_.CursorPosition(x, y)) return false;
  y -= GameTop();
  return true;
}

void TMainWindow::MoveCursor(int32_t x, int32_t y) {
  window_.MoveCursor(x, static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + GameTop(),
                                                                 INT32_MIN, INT32_MAX)));
}

// ---- Drawing ----

void TMainWindow::Present() {
  const int32_t width = screen_.ClientWidth(), gameHeight = screen_.GameHeight();
  const int32_t height = GameTop() + screen_.ClientHeight();
  if (picture_.Width() != width || picture_.Height() != height) picture_ = TSurface(width, height);
  picture_.Font = WindowFont();
  DrawMenuBar();
  picture_.FillRect(0, GameTop(), width, GameTop() + gameHeight, 0);
  picture_.Copy(0, GameTop(), screen_.PresentedFrame(), TRect{0, 0, width, gameHeight}, false,
                false);
  if (screen_.StatusBarVisible()) DrawStatusBar(GameTop() + gameHeight);
  DrawOpenMenu();
  window_.Present(picture_, width, height);
  captures_.AfterPass(captureClock_.NowMs());
}

void TMainWindow::DrawMenuBar() {
  // The bar changes only with the width and the menu open: it is drawn once for each.
  if (menuBar_.Width() != picture_.Width() || menuBarOpen_ != open_) {
    menuBar_ = TSurface(picture_.Width(), kMenuBarHeight);
    menuBar_.Font = WindowFont();
    menuBarOpen_ = open_;
    DrawMenuTitles(menuBar_);
  }
  picture_.Copy(0, 0, menuBar_, menuBar_.ClientRect(), false, false);
}

void TMainWindow::DrawMenuTitles(TSurface& bar) {
  bar.Fill(kFaceColour);
  int32_t x = 0;
  for (size_t i = 0; i < menus_.size(); ++i) {
    TMenu& m = menus_[i];
    const std::string caption = Utf8ToSjis(Shown(m.Caption));
    const int32_t w = fonts_.Measure(bar, caption).Width + 2 * kTitlePadding;
    m.Left = x;
    m.Right = x + w;
    if (open_ == static_cast<int>(i)) bar.FillRect(m.Left, 0, m.Right, kMenuBarHeight, kSelectedColour);
    fonts_.DrawText(bar, x + kTitlePadding, 3, caption,
                    open_ == static_cast<int>(i) ? kHighlightColour : kTextColour);
    x += w;
  }
}

void TMainWindow::DrawStatusBar(int32_t top) {
  const int32_t bottom = top + TFormScr::kStatusBarHeight;
  picture_.FillRect(0, top, picture_.Width(), bottom, kFaceColour);
  picture_.FillRect(0, top, picture_.Width(), top + 1, kShadowColour);
  for (int32_t i = 0; i < kPanels; ++i) {
    const int32_t left = i * kPanelWidth;
    DrawSunken(picture_, TRect{left, top + 2, left + kPanelWidth - 2, bottom});
  }
}

const std::vector<TMainWindow::TItem>* TMainWindow::Items(int level) const {
  const TMenu* menu = open_ == kObjectMenu ? &objectMenu_
                      : open_ >= 0 && open_ < static_cast<int>(menus_.size()) ? &menus_[open_]
                                                                               : nullptr;
  if (!menu) return nullptr;
  if (level == 0) return &menu->Items;
  if (level == 1 && sub_ >= 0 && sub_ < static_cast<int>(menu->Items.size()))
    return &menu->Items[sub_].Sub;
  return nullptr;
}

TRect TMainWindow::ItemRect(int level, int i) const {
  const std::vector<TItem>* items = Items(level);
  if (!items || i < 0 || i >= static_cast<int>(items->size())) return {};
  // The box is as wide as its widest caption; a submenu opens beside its item.
  int32_t left = menuLeft_, top = menuTop_;
  if (level == 1) {
    const TRect parent = ItemRect(0, sub_);
    left = parent.Right;
    top = parent.Top - 2;
  }
  int32_t width = 0;
  TSurface measure(1, 1);
  measure.Font = WindowFont();
  for (const TItem& item : *items)
    width = std::max(width, fonts_.Measure(measure, Utf8ToSjis(Shown(item.Caption))).Width +
                                kCheckRoom + kItemRightRoom);
  return {left + 2, top + 2 + i * kItemHeight, left + 2 + width, top + 2 + (i + 1) * kItemHeight};
}

void TMainWindow::DrawOpenMenu() {
  DrawItems(0);
  DrawItems(1);
}

void TMainWindow::DrawItems(int level) {
  const std::vector<TItem>* items = Items(level);
  if (!items || items->empty()) return;
  const int count = static_cast<int>(items->size());
  const TRect first = ItemRect(level, 0), last = ItemRect(level, count - 1);
  const TRect box{first.Left - 2, first.Top - 2, first.Right + 2, last.Bottom + 2};
  picture_.FillRect(box.Left, box.Top, box.Right, box.Bottom, kFaceColour);
  picture_.FillRect(box.Left, box.Top, box.Right, box.Top + 1, kShadowColour);
  picture_.FillRect(box.Left, box.Bottom - 1, box.Right, box.Bottom, kShadowColour);
  picture_.FillRect(box.Left, box.Top, box.Left + 1, box.Bottom, kShadowColour);
  picture_.FillRect(box.Right - 1, box.Top, box.Right, box.Bottom, kShadowColour);
  for (int i = 0; i < count; ++i) {
    const TItem& item = (*items)[i];
    const TRect r = ItemRect(level, i);
    const bool active = item.Click || !item.Sub.empty();
    const bool lit = active && (hover_ == std::pair{level, i} || (level == 0 && sub_ == i));
    if (lit) picture_.FillRect(r.Left, r.Top, r.Right, r.Bottom, kSelectedColour);
    const uint32_t ink = lit ? kHighlightColour : (active ? kTextColour : kShadowColour);
    const int32_t textLeft = r.Left + kCheckRoom;
    std::string caption = Shown(item.Caption), keys;
    if (const size_t tab = caption.find('\t'); tab != std::string::npos) {
      keys = caption.substr(tab + 1);
      caption.resize(tab);
    }
    fonts_.DrawText(picture_, textLeft, r.Top + 4, Utf8ToSjis(caption), ink);
    if (!keys.empty()) {
      const std::string k = Utf8ToSjis(keys);
      fonts_.DrawText(picture_, r.Right - 8 - fonts_.Measure(picture_, k).Width, r.Top + 4, k,
                      ink);
    }
    if (!item.Sub.empty()) {
      // An arrow pointing to the submenu.
      const int32_t ax = r.Right - 12, ay = r.Top + kItemHeight / 2;
      for (int32_t d = 0; d < 4; ++d) picture_.FillRect(ax + d, ay - 3 + d, ax + d + 1, ay + 4 - d, ink);
    }
    if (item.Checked && item.Checked()) {
      // A check mark: a short stroke down, then a long one up.
      const int32_t cx = textLeft - 16, cy = r.Top + 10;
      for (int32_t d = 0; d < 2; ++d) {
        picture_.Line(cx, cy + d, cx + 3, cy + 3 + d, ink);
        picture_.Line(cx + 3, cy + 3 + d, cx + 9, cy - 3 + d, ink);
      }
    }
  }
}

// ---- Menus ----

std::pair<int, int> TMainWindow::ItemAt(int32_t x, int32_t y) const {
  for (int level = 1; level >= 0; --level)
    if (const std::vector<TItem>* items = Items(level))
      for (int i = 0; i < static_cast<int>(items->size()); ++i)
        if (Inside(ItemRect(level, i), x, y)) return {level, i};
  return {-1, -1};
}

void TMainWindow::Hover(int32_t x, int32_t y) {
  const std::pair<int, int> at = ItemAt(x, y);
  int sub = sub_;
  if (at.first == 0) {
    const TItem& item = (*Items(0))[at.second];
    sub = item.Sub.empty() ? kNone : at.second;
  }
  if (at == hover_ && sub == sub_) return;
  hover_ = at;
  sub_ = sub;
  Present();
}

void TMainWindow::OpenObjectMenu() {
  open_ = kObjectMenu;
  sub_ = kNone;
  hover_ = {-1, -1};
  menuLeft_ = lastX_;
  menuTop_ = lastY_;
  Present();
}

bool TMainWindow::MenuPress(int32_t x, int32_t y) {
  if (y >= 0 && y < kMenuBarHeight) {
    const int was = open_;
    open_ = kNone;
    for (size_t i = 0; i < menus_.size(); ++i)
      if (x >= menus_[i].Left && x < menus_[i].Right && was != static_cast<int>(i)) {
        open_ = static_cast<int>(i);
        menuLeft_ = menus_[i].Left;
        menuTop_ = kMenuBarHeight;
      }
    sub_ = kNone;
    hover_ = {-1, -1};
    Present();
    return true;
  }
  if (open_ == kNone) return false;
  // A press outside the open menus closes them and goes no further.
  if (ItemAt(x, y).first < 0) {
    open_ = sub_ = kNone;
    Present();
  }
  return true;
}

bool TMainWindow::MenuRelease(int32_t x, int32_t y) {
  if (open_ == kNone) return y >= 0 && y < kMenuBarHeight;
  const auto [level, i] = ItemAt(x, y);
  if (level < 0) return true;
  const TItem& item = (*Items(level))[i];
  if (!item.Sub.empty()) {
    sub_ = i;
    Present();
    return true;
  }
  if (!item.Click) return true;
  const std::function<void()> click = item.Click;
  open_ = sub_ = kNone;
  click();
  Present();
  return true;
}

// ---- Events ----

bool TMainWindow::InGame(int32_t x, int32_t y) const {
  return x >= 0 && x < screen_.ClientWidth() && y >= GameTop() &&
         y < GameTop() + screen_.GameHeight();
}

void TMainWindow::ApplicationActive(bool active) { player_.Active = active; }

void TMainWindow::KeyChanged(int virtualKey, bool down) {
  system_.Keys.SetKeyDown(virtualKey, down);
  // Escape closes an open menu.
  if (down && virtualKey == kEscape && open_ != kNone) {
    open_ = sub_ = kNone;
    Present();
  }
  // F3 pauses and resumes the game, except while booting and in design mode.
  if (down && virtualKey == kF3 && !system_.Boot.Booting && !screen_.DesignMode)
    player_.Loop.runSwitch = !player_.Loop.runSwitch;
  // F12 saves a screenshot of the game area; Shift+F12 starts and ends a recording.
  if (down && virtualKey == kF12) captures_.Key(system_.Keys.IsKeyDown(kShift), captureClock_.NowMs());
}

void TMainWindow::MouseMoved(int32_t x, int32_t y, bool left, bool right) {
  lastX_ = x;
  lastY_ = y;
  if (open_ != kNone) {
    Hover(x, y);
    return;
  }
  if (gameDrag_ || InGame(x, y)) screen_.SP1MapMouseMove({left, right}, x, y - GameTop());
}

void TMainWindow::MousePressed(int32_t x, int32_t y, bool left, bool right, bool rightButton) {
  lastX_ = x;
  lastY_ = y;
  if (MenuPress(x, y) || !InGame(x, y)) return;
  gameDrag_ = true;
  screen_.SP1MapMouseDown({left, right}, rightButton ? TMouseButton::Right : TMouseButton::Left,
                          x, y - GameTop());
}

void TMainWindow::MouseReleased(int32_t x, int32_t y, bool rightButton) {
  lastX_ = x;
  lastY_ = y;
  if (!gameDrag_) {
    MenuRelease(x, y);
    return;
  }
  screen_.SP1MapMouseUp(rightButton ? TMouseButton::Right : TMouseButton::Left, x,
                        y - GameTop());
  gameDrag_ = screen_.LeftDown || screen_.RightDown;  // the other button still holds it
}

}  // namespace kelvo
