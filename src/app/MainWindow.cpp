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
constexpr int32_t kSeparatorHeight = 8;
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
      inputView_(inputBox, fonts_) {
  TFormScr& screen = screen_;
  TMenu file{"ファイル(&F)", {{"終了(&X)", [this] { closed_ = true; }, {}}}};
  TMenu options{"オプション(&O)", {}};
  if (sound)
    options.Items.push_back({"サウンド(&S)", [sound] { sound->SetSoundEnabled(!sound->SoundEnabled); },
                             [sound] { return sound->SoundEnabled; }});
  options.Items.push_back({"描画方法(&D)", {}, {}});
  const std::pair<const char*, TDrawMode> modes[] = {
      {"&A方式", TDrawMode::A}, {"&B方式", TDrawMode::B}, {"&C方式", TDrawMode::C}};
  for (const auto& [caption, mode] : modes)
    options.Items.push_back({caption, [&screen, mode] { screen.Draw_AClick(mode); },
                             [&screen, mode] { return screen.DrawMode() == mode; }, 1});
  options.Items.push_back({"ステータスバーを表示(&B)", [&screen] { screen.B1Click(); },
                           [&screen] { return screen.StatusBarVisible(); }});
  menus_ = {file, options};
  // The object menu's commands belong to the editor; here they only show.
  objectMenu_ = {"", {{"コピー(&C)\tCtrl+C", {}, {}},
                      {"切り取り(&X)\tCtrl+X", {}, {}},
                      {"貼り付け(&P)\tCtrl+V", {}, {}},
                      {"削除(&D)\tDel", {}, {}}}};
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
}

void TMainWindow::DrawMenuBar() {
  picture_.FillRect(0, 0, picture_.Width(), kMenuBarHeight, kFaceColour);
  int32_t x = 0;
  for (size_t i = 0; i < menus_.size(); ++i) {
    TMenu& m = menus_[i];
    const std::string caption = Utf8ToSjis(Shown(m.Caption));
    const int32_t w = fonts_.Measure(picture_, caption).Width + 2 * kTitlePadding;
    m.Left = x;
    m.Right = x + w;
    if (open_ == static_cast<int>(i))
      picture_.FillRect(m.Left, 0, m.Right, kMenuBarHeight, kSelectedColour);
    fonts_.DrawText(picture_, x + kTitlePadding, 3, caption,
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

const TMainWindow::TMenu* TMainWindow::Open() const {
  if (open_ == kObjectMenu) return &objectMenu_;
  if (open_ >= 0 && open_ < static_cast<int>(menus_.size())) return &menus_[open_];
  return nullptr;
}

TRect TMainWindow::ItemRect(int i) const {
  const TMenu* m = Open();
  if (!m || i < 0 || i >= static_cast<int>(m->Items.size())) return {};
  // The box is as wide as its widest caption.
  int32_t width = 0;
  TSurface measure(1, 1);
  measure.Font = WindowFont();
  for (const TItem& item : m->Items)
    width = std::max(width, fonts_.Measure(measure, Utf8ToSjis(Shown(item.Caption))).Width +
                                kCheckRoom * (1 + item.Indent) + kItemRightRoom);
  int32_t top = menuTop_ + 2;
  for (int k = 0; k < i; ++k)
    top += m->Items[k].Caption == "-" ? kSeparatorHeight : kItemHeight;
  const int32_t h = m->Items[i].Caption == "-" ? kSeparatorHeight : kItemHeight;
  return {menuLeft_ + 2, top, menuLeft_ + 2 + width, top + h};
}

void TMainWindow::DrawOpenMenu() {
  const TMenu* m = Open();
  if (!m || m->Items.empty()) return;
  const TRect first = ItemRect(0), last = ItemRect(static_cast<int>(m->Items.size()) - 1);
  const TRect box{first.Left - 2, first.Top - 2, first.Right + 2, last.Bottom + 2};
  picture_.FillRect(box.Left, box.Top, box.Right, box.Bottom, kFaceColour);
  picture_.FillRect(box.Left, box.Top, box.Right, box.Top + 1, kShadowColour);
  picture_.FillRect(box.Left, box.Bottom - 1, box.Right, box.Bottom, kShadowColour);
  picture_.FillRect(box.Left, box.Top, box.Left + 1, box.Bottom, kShadowColour);
  picture_.FillRect(box.Right - 1, box.Top, box.Right, box.Bottom, kShadowColour);
  for (int i = 0; i < static_cast<int>(m->Items.size()); ++i) {
    const TItem& item = m->Items[i];
    const TRect r = ItemRect(i);
    if (item.Caption == "-") {
      picture_.FillRect(r.Left + 2, r.Top + 3, r.Right - 2, r.Top + 4, kShadowColour);
      continue;
    }
    const bool active = static_cast<bool>(item.Click);
    const bool lit = i == hover_ && active;
    if (lit) picture_.FillRect(r.Left, r.Top, r.Right, r.Bottom, kSelectedColour);
    const uint32_t ink = lit ? kHighlightColour : (active ? kTextColour : kShadowColour);
    const int32_t textLeft = r.Left + kCheckRoom * (1 + item.Indent);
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

int TMainWindow::ItemAt(int32_t x, int32_t y) const {
  const TMenu* m = Open();
  if (!m) return -1;
  for (int i = 0; i < static_cast<int>(m->Items.size()); ++i)
    if (Inside(ItemRect(i), x, y)) return i;
  return -1;
}

void TMainWindow::OpenObjectMenu() {
  open_ = kObjectMenu;
  hover_ = -1;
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
    hover_ = -1;
    Present();
    return true;
  }
  if (open_ == kNone) return false;
  // A press outside the open menu closes it and goes no further.
  if (ItemAt(x, y) < 0) {
    open_ = kNone;
    Present();
  }
  return true;
}

bool TMainWindow::MenuRelease(int32_t x, int32_t y) {
  if (open_ == kNone) return y >= 0 && y < kMenuBarHeight;
  const int i = ItemAt(x, y);
  if (i < 0) return true;
  const TItem& item = Open()->Items[i];
  if (!item.Click) return true;
  const std::function<void()> click = item.Click;
  open_ = kNone;
  click();
  Present();
  return true;
}

// ---- Events ----

bool TMainWindow::InGame(int32_t x, int32_t y) const {
  return x >= 0 && x < screen_.ClientWidth() && y >= GameTop() &&
         y < GameTop() + screen_.GameHeight();
}

void TMainWindow::KeyChanged(int virtualKey, bool down) {
  system_.Keys.SetKeyDown(virtualKey, down);
  // F3 pauses and resumes the game, except while booting and in design mode.
  if (down && virtualKey == kF3 && !system_.Boot.Booting && !screen_.DesignMode)
    player_.Loop.runSwitch = !player_.Loop.runSwitch;
}

void TMainWindow::MouseMoved(int32_t x, int32_t y, bool left, bool right) {
  lastX_ = x;
  lastY_ = y;
  if (open_ != kNone) {
    const int item = ItemAt(x, y);
    if (item != hover_) {
      hover_ = item;
      Present();
    }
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
