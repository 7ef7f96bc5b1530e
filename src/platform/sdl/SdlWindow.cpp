#include "platform/sdl/SdlWindow.h"

#include "platform/SdlLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/VirtualKeys.h"
#include "platform/sdl/WindowManager.h"

namespace kelvo {

namespace {

constexpr int kStartWidth = 560;
// The client area at the start: the menu bar above the game area and the status bar.
constexpr int kStartHeight = 20 + 403;
// The most events one PumpEvents hands on.
constexpr int kEventBatch = 64;

// SDL's video drivers that show nothing: a window on them would play invisibly.
bool ShowsNothing(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

class TSdlWindow : public TGameWindow {
 public:
  ~TSdlWindow() override {
    if (!library_) return;
    Sdl().StopTextInput();
    if (hand_) Sdl().FreeCursor(hand_);
    if (texture_) Sdl().DestroyTexture(texture_);
    if (renderer_) Sdl().DestroyRenderer(renderer_);
    if (window_) Sdl().DestroyWindow(window_);
    if (videoStarted_) Sdl().QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(int scale, bool fullscreen, std::string& error) {
    scale_ = std::clamp(scale, 1, 8);
    // No X display, no Wayland display and no video asked for: nothing to show a window on.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER")) {
      error = kNoDisplayMessage;
      return false;
    }
    if (!SdlAvailable(&error)) return false;
    library_ = true;
    Sdl().SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = Sdl().GetError();
      return false;
    }
    videoStarted_ = true;
    // Without a display SDL falls back to a video that shows nothing, unless asked for it.
    if (ShowsNothing(Sdl().GetCurrentVideoDriver()) && !std::getenv("SDL_VIDEODRIVER")) {
      error = kNoDisplayMessage;
      return false;
    }
    Sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    windowedWidth_ = kStartWidth * scale_;
    windowedHeight_ = kStartHeight * scale_;
    window_ = Sdl().CreateWindow("Kelvo System", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 windowedWidth_, windowedHeight_, 0);
    if (!window_ || !(renderer_ = Sdl().CreateRenderer(window_, -1, 0))) {
      error = Sdl().GetError();
      return false;
    }
    // Text comes only while one of the player's windows asks for it.
    Sdl().StopTextInput();
    Size(kStartWidth, kStartHeight);
    Redraw();
    if (fullscreen) SetFullscreen(true);
    return true;
  }

  void SetCaption(const std::string& utf8) override { Sdl().SetWindowTitle(window_, utf8.c_str()); }

  void Present(const TSurface& picture, int32_t width, int32_t height) override {
    Size(width, height);
    void* pixels = nullptr;
    int pitch = 0;
    if (texture_ && Sdl().LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
      const int32_t w = std::min(width_, picture.Width()), h = std::min(height_, picture.Height());
      for (int32_t y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int32_t x = 0; x < width_; ++x)
          row[x] = (x < w && y < h) ? (picture.Row(y)[x] | 0xFF000000u) : 0xFF000000u;
      }
      Sdl().UnlockTexture(texture_);
    }
    Redraw();
  }

  bool PumpEvents(TWindowEvents& sink, double timeoutMs) override {
    SDL_Event e;
    bool any = false;
    // Rounded up: a wait of a fraction of a millisecond still waits, so the loop does not spin.
    int wait = static_cast<int>(std::ceil(std::clamp(timeoutMs, 0.0, 1000.0)));
    // At most a batch at a time: events that handling makes (a redraw's exposure) never keep
    // the player from its frame loop or from seeing the window close.
    for (int handled = 0; handled < kEventBatch &&
                          (wait > 0 ? Sdl().WaitEventTimeout(&e, wait) : Sdl().PollEvent(&e));
         ++handled) {
      wait = 0;
      any = true;
      Handle(e, sink);
    }
    return any;
  }

  // ---- The cursor ----

  bool CursorPosition(int32_t& x, int32_t& y) override {
    int wx = 0, wy = 0, mx = 0, my = 0;
    Sdl().GetGlobalMouseState(&mx, &my);
    Sdl().GetWindowPosition(window_, &wx, &wy);
    float lx = 0, ly = 0;
    Sdl().RenderWindowToLogical(renderer_, mx - wx, my - wy, &lx, &ly);
    x = static_cast<int32_t>(lx >= 0 ? lx : lx - 1);  // toward minus infinity
    y = static_cast<int32_t>(ly >= 0 ? ly : ly - 1);
    return true;
  }

  void MoveCursor(int32_t x, int32_t y) override {
    int wx = 0, wy = 0;
    Sdl().RenderLogicalToWindow(renderer_, static_cast<float>(x) + 0.5f,
                                static_cast<float>(y) + 0.5f, &wx, &wy);
    Sdl().WarpMouseInWindow(window_, wx, wy);
  }

  void ShowCursor(bool visible) override { Sdl().ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

  void SetHandPointer(bool hand) override {
    if (hand == handShown_) return;
    handShown_ = hand;
    if (hand && !hand_) hand_ = Sdl().CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    if (hand && hand_)
      Sdl().SetCursor(hand_);
    else
      Sdl().SetCursor(Sdl().GetDefaultCursor());
  }

  // ---- Text input ----

  void SetTextInput(bool on, TRect caret) override {
    if (on) {
      // The candidate window goes below the caret, in window pixels.
      int left = 0, top = 0, right = 0, bottom = 0;
      Sdl().RenderLogicalToWindow(renderer_, static_cast<float>(caret.Left),
                                  static_cast<float>(caret.Top), &left, &top);
      Sdl().RenderLogicalToWindow(renderer_, static_cast<float>(caret.Right),
                                  static_cast<float>(caret.Bottom), &right, &bottom);
      SDL_Rect rect{left, top, std::max(1, right - left), std::max(1, bottom - top)};
      Sdl().SetTextInputRect(&rect);
      if (!Sdl().IsTextInputActive()) Sdl().StartTextInput();
    } else if (Sdl().IsTextInputActive()) {
      Sdl().StopTextInput();
    }
  }

  std::string ClipboardText() override {
    std::string text;
    if (char* clip = Sdl().GetClipboardText()) {
      text = clip;
      Sdl().free(clip);
    }
    return text;
  }

  // ---- Full screen ----

  void SetFullscreen(bool on) override {
    if (on == Fullscreen()) return;
    if (on) {
      Sdl().GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
      Sdl().GetWindowPosition(window_, &windowedX_, &windowedY_);
      placed_ = true;
      // Without a window manager the window covers the desktop itself.
      SDL_Rect desktop;
      if (WithoutWindowManager(window_) &&
          Sdl().GetDisplayBounds(std::max(0, Sdl().GetWindowDisplayIndex(window_)), &desktop) ==
              0) {
        ownFullscreen_ = true;
        Sdl().SetWindowBordered(window_, SDL_FALSE);
        Sdl().SetWindowPosition(window_, desktop.x, desktop.y);
        Sdl().SetWindowSize(window_, desktop.w, desktop.h);
      } else {
        Sdl().SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
    } else {
      if (ownFullscreen_) {
        ownFullscreen_ = false;
        Sdl().SetWindowBordered(window_, SDL_TRUE);
      } else {
        Sdl().SetWindowFullscreen(window_, 0);
      }
      // Without a window manager nothing gives the window its size and place back.
      Sdl().SetWindowSize(window_, windowedWidth_, windowedHeight_);
      if (placed_)
        Sdl().SetWindowPosition(window_, windowedX_, windowedY_);
      else
        Sdl().SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    Redraw();
  }

  bool Fullscreen() const override {
    return ownFullscreen_ || (Sdl().GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

 private:
  // The picture's size becomes the logical size; the window follows it at the scale unless it
  // fills the screen.
  void Size(int32_t width, int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_ && texture_) return;
    width_ = width;
    height_ = height;
    windowedWidth_ = width_ * scale_;
    windowedHeight_ = height_ * scale_;
    if (!Fullscreen()) Sdl().SetWindowSize(window_, windowedWidth_, windowedHeight_);
    Sdl().RenderSetLogicalSize(renderer_, width_, height_);
    if (texture_) Sdl().DestroyTexture(texture_);
    texture_ = Sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                   width_, height_);
  }

  // Shows the last picture again (the window was uncovered or changed its size).
  void Redraw() {
    Sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    Sdl().RenderClear(renderer_);
    if (texture_) Sdl().RenderCopy(renderer_, texture_, nullptr, nullptr);
    Sdl().RenderPresent(renderer_);
  }

  void Handle(const SDL_Event& e, TWindowEvents& sink) {
    auto reportKey = [&sink](int code, bool down) { sink.KeyChanged(code, down); };
    switch (e.type) {
      case SDL_QUIT:
        sink.Closed();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          sink.Closed();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          Redraw();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          keys_.ReleaseAll(reportKey);
          sink.ApplicationActive(false);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          sink.ApplicationActive(true);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Keycode key = e.key.keysym.sym;
        if (!e.key.repeat) keys_.Change(key, down, reportKey);
        if (down)
          if (const int code = VirtualKeysOf(key).Code) sink.KeyTyped(code);
        break;
      }
      case SDL_TEXTINPUT:
        sink.TextTyped(e.text.text);
        break;
      case SDL_TEXTEDITING:
        sink.TextComposing(e.edit.text);
        break;
      case SDL_MOUSEMOTION: {
        const uint32_t b = e.motion.state;
        sink.MouseMoved(e.motion.x, e.motion.y, b & SDL_BUTTON_LMASK, b & SDL_BUTTON_RMASK);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
        const bool right = e.button.button == SDL_BUTTON_RIGHT;
        const uint32_t b = Sdl().GetMouseState(nullptr, nullptr);
        if (e.type == SDL_MOUSEBUTTONDOWN)
          sink.MousePressed(e.button.x, e.button.y, b & SDL_BUTTON_LMASK, b & SDL_BUTTON_RMASK,
                            right);
        else
          sink.MouseReleased(e.button.x, e.button.y, right);
        break;
      }
      case SDL_MOUSEWHEEL: {
        const int32_t notches =
            e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (notches) sink.MouseWheel(notches);
        break;
      }
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Cursor* hand_ = nullptr;
  bool handShown_ = false;
  bool videoStarted_ = false;
  int32_t width_ = 0;  // the picture's size: the logical size of the renderer
  int32_t height_ = 0;
  // The window as it was before full screen (its size follows the picture meanwhile).
  int windowedWidth_ = 0, windowedHeight_ = 0, windowedX_ = 0, windowedY_ = 0;
  bool placed_ = false;
  bool ownFullscreen_ = false;  // covering the desktop without a window manager's help
  bool library_ = false;        // SDL was opened: there is something to close
  TKeyTracker keys_;
  int scale_ = 1;
};

}  // namespace

std::unique_ptr<TGameWindow> CreateSdlWindow(int scale, bool fullscreen, std::string& error) {
  auto window = std::make_unique<TSdlWindow>();
  if (!window->Open(scale, fullscreen, error)) return nullptr;
  return window;
}

}  // namespace kelvo
