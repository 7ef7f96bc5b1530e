#include "platform/sdl/SdlWindow.h"

#include "platform/SdlLibrary.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/VirtualKeys.h"

namespace kelvo {

namespace {

constexpr int kStartWidth = 560;
// The client area at the start: the game area with the status bar below and the menu bar above.
constexpr int kStartHeight = 20 + 403;

// One SDL window showing pictures through a streaming texture of their size.
struct TPictureWindow {
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Texture = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;

  ~TPictureWindow() { Destroy(); }
  void Destroy() {
    if (Texture) Sdl().DestroyTexture(Texture);
    if (Renderer) Sdl().DestroyRenderer(Renderer);
    if (Window) Sdl().DestroyWindow(Window);
    Texture = nullptr;
    Renderer = nullptr;
    Window = nullptr;
  }
  uint32_t Id() const { return Window ? Sdl().GetWindowID(Window) : 0; }

  // The picture's size becomes the logical size; the window follows it at `scale` unless it
  // fills the screen.
  void Size(int32_t width, int32_t height, int scale) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == Width && height == Height && Texture) return;
    Width = width;
    Height = height;
    if (!(Sdl().GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP))
      Sdl().SetWindowSize(Window, Width * scale, Height * scale);
    Sdl().RenderSetLogicalSize(Renderer, Width, Height);
    if (Texture) Sdl().DestroyTexture(Texture);
    Texture = Sdl().CreateTexture(Renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                Width, Height);
  }

  void Show(const TSurface& picture, int32_t width, int32_t height, int scale) {
    Size(width, height, scale);
    void* pixels = nullptr;
    int pitch = 0;
    if (Texture && Sdl().LockTexture(Texture, nullptr, &pixels, &pitch) == 0) {
      const int32_t w = std::min(Width, picture.Width()), h = std::min(Height, picture.Height());
      for (int32_t y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int32_t x = 0; x < Width; ++x)
          row[x] = (x < w && y < h) ? (picture.Row(y)[x] | 0xFF000000u) : 0xFF000000u;
      }
      Sdl().UnlockTexture(Texture);
    }
    Redraw();
  }

  // Shows the last picture again (the window was uncovered).
  void Redraw() {
    Sdl().SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    Sdl().RenderClear(Renderer);
    if (Texture) Sdl().RenderCopy(Renderer, Texture, nullptr, nullptr);
    Sdl().RenderPresent(Renderer);
  }
};

class TSdlWindow : public TGameWindow {
 public:
  ~TSdlWindow() override {
    if (!library_) return;
    Sdl().StopTextInput();
    dialog_.Destroy();
    main_.Destroy();
    Sdl().QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(int scale, bool fullscreen, std::string& error) {
    scale_ = std::clamp(scale, 1, 8);
    if (!SdlAvailable(&error)) return false;
    library_ = true;
    Sdl().SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = Sdl().GetError();
      return false;
    }
    Sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    main_.Window = Sdl().CreateWindow("Kelvo System", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kStartWidth * scale_, kStartHeight * scale_,
                                    fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!main_.Window || !(main_.Renderer = Sdl().CreateRenderer(main_.Window, -1, 0))) {
      error = Sdl().GetError();
      return false;
    }
    // Text comes only while the input box asks for it.
    Sdl().StopTextInput();
    main_.Show(TSurface(1, 1), kStartWidth, kStartHeight, scale_);
    return true;
  }

  void SetCaption(const std::string& utf8) override {
    Sdl().SetWindowTitle(main_.Window, utf8.c_str());
  }

  void Present(const TSurface& picture, int32_t width, int32_t height) override {
    main_.Show(picture, width, height, scale_);
  }

  bool PumpEvents(TWindowEvents& sink, double timeoutMs) override {
    SDL_Event e;
    bool any = false;
    // Rounded up: a wait of a fraction of a millisecond still waits, so the loop does not spin.
    int wait = static_cast<int>(std::ceil(std::clamp(timeoutMs, 0.0, 1000.0)));
    while (wait > 0 ? Sdl().WaitEventTimeout(&e, wait) : Sdl().PollEvent(&e)) {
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
    Sdl().GetWindowPosition(main_.Window, &wx, &wy);
    float lx = 0, ly = 0;
    Sdl().RenderWindowToLogical(main_.Renderer, mx - wx, my - wy, &lx, &ly);
    x = static_cast<int32_t>(lx >= 0 ? lx : lx - 1);  // toward minus infinity
    y = static_cast<int32_t>(ly >= 0 ? ly : ly - 1);
    return true;
  }

  void MoveCursor(int32_t x, int32_t y) override {
    int wx = 0, wy = 0;
    Sdl().RenderLogicalToWindow(main_.Renderer, static_cast<float>(x) + 0.5f,
                              static_cast<float>(y) + 0.5f, &wx, &wy);
    Sdl().WarpMouseInWindow(main_.Window, wx, wy);
  }

  void ShowCursor(bool visible) override { Sdl().ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

  // ---- The dialog ----

  void ShowDialog(const TSurface& picture, const std::string& captionUtf8,
                  TRect textCursor) override {
    if (!dialog_.Window) {
      int mx = 0, my = 0, mw = 0, mh = 0;
      Sdl().GetWindowPosition(main_.Window, &mx, &my);
      Sdl().GetWindowSize(main_.Window, &mw, &mh);
      dialog_.Window = Sdl().CreateWindow(
          captionUtf8.c_str(), mx + (mw - picture.Width()) / 2, my + (mh - picture.Height()) / 2,
          picture.Width(), picture.Height(), SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
      if (!dialog_.Window) return;
      dialog_.Renderer = Sdl().CreateRenderer(dialog_.Window, -1, 0);
      if (!dialog_.Renderer) {
        dialog_.Destroy();
        return;
      }
    }
    Sdl().SetWindowTitle(dialog_.Window, captionUtf8.c_str());
    if (!(Sdl().GetWindowFlags(dialog_.Window) & SDL_WINDOW_SHOWN)) {
      Sdl().ShowWindow(dialog_.Window);
      Sdl().RaiseWindow(dialog_.Window);
      Sdl().StartTextInput();
    }
    SDL_Rect rect{textCursor.Left, textCursor.Top, textCursor.Width(), textCursor.Height()};
    Sdl().SetTextInputRect(&rect);
    dialog_.Show(picture, picture.Width(), picture.Height(), 1);
  }

  void HideDialog() override {
    if (!dialog_.Window || !(Sdl().GetWindowFlags(dialog_.Window) & SDL_WINDOW_SHOWN)) return;
    Sdl().StopTextInput();
    Sdl().HideWindow(dialog_.Window);
  }

 private:
  bool InDialog(uint32_t windowId) const { return dialog_.Window && windowId == dialog_.Id(); }

  void Handle(const SDL_Event& e, TWindowEvents& sink) {
    auto reportKey = [&sink](int code, bool down) { sink.KeyChanged(code, down); };
    switch (e.type) {
      case SDL_QUIT: sink.Closed(); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          if (InDialog(e.window.windowID)) sink.DialogClosed();
          else sink.Closed();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          (InDialog(e.window.windowID) ? dialog_ : main_).Redraw();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          keys_.ReleaseAll(reportKey);
          // Moving the focus between our own windows loses it here and gains it in the next
          // event, before the frame loop runs again.
          sink.ApplicationActive(false);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          sink.ApplicationActive(true);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Keycode key = e.key.keysym.sym;
        if (down && key == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) &&
            !InDialog(e.key.windowID)) {
          const bool full = Sdl().GetWindowFlags(main_.Window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          Sdl().SetWindowFullscreen(main_.Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          break;
        }
        if (!e.key.repeat) keys_.Change(key, down, reportKey);
        if (down && InDialog(e.key.windowID)) {
          // Ctrl+V pastes the clipboard's text as if typed.
          if (key == SDLK_v && (e.key.keysym.mod & KMOD_CTRL)) {
            if (char* text = Sdl().GetClipboardText()) {
              sink.DialogText(text);
              Sdl().free(text);
            }
          } else if (const int code = VirtualKeysOf(key).Code) {
            sink.DialogKey(code);
          }
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (InDialog(e.text.windowID)) sink.DialogText(e.text.text);
        break;
      case SDL_TEXTEDITING:
        if (InDialog(e.edit.windowID)) sink.DialogComposition(e.edit.text);
        break;
      case SDL_MOUSEMOTION: {
        if (InDialog(e.motion.windowID)) break;
        const uint32_t b = e.motion.state;
        sink.MouseMoved(e.motion.x, e.motion.y, b & SDL_BUTTON_LMASK, b & SDL_BUTTON_RMASK);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
        if (InDialog(e.button.windowID)) {
          if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT)
            sink.DialogClicked(e.button.x, e.button.y);
          break;
        }
        const bool right = e.button.button == SDL_BUTTON_RIGHT;
        const uint32_t b = Sdl().GetMouseState(nullptr, nullptr);
        if (e.type == SDL_MOUSEBUTTONDOWN)
          sink.MousePressed(e.button.x, e.button.y, b & SDL_BUTTON_LMASK, b & SDL_BUTTON_RMASK,
                            right);
        else
          sink.MouseReleased(e.button.x, e.button.y, right);
        break;
      }
      default: break;
    }
  }

  TPictureWindow main_;
  TPictureWindow dialog_;
  TKeyTracker keys_;
  int scale_ = 1;
  bool library_ = false;  // SDL was opened: there is something to close
};

}  // namespace

std::unique_ptr<TGameWindow> CreateSdlWindow(int scale, bool fullscreen, std::string& error) {
  auto window = std::make_unique<TSdlWindow>();
  if (!window->Open(scale, fullscreen, error)) return nullptr;
  return window;
}

}  // namespace kelvo
