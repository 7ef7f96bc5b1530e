#include "platform/sdl/SdlWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

namespace kelvo {

namespace {

constexpr int kGameWidth = 560;
constexpr int kGameHeight = 384;
constexpr int kStatusBarHeight = 19;

// SDL key codes and the Windows virtual-key codes games test with getkey.
struct TKeyRow {
  SDL_Keycode Sdl;
  int Vk;
};
constexpr TKeyRow kKeyTable[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},     {SDLK_RETURN, 0x0D},   {SDLK_KP_ENTER, 0x0D},
    {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10},  {SDLK_LCTRL, 0x11},    {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12},      {SDLK_RALT, 0x12},    {SDLK_PAUSE, 0x13},    {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},   {SDLK_PAGEUP, 0x21},   {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23},       {SDLK_HOME, 0x24},    {SDLK_LEFT, 0x25},     {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27},     {SDLK_DOWN, 0x28},    {SDLK_INSERT, 0x2D},   {SDLK_DELETE, 0x2E},
    {SDLK_KP_0, 0x60},      {SDLK_KP_1, 0x61},    {SDLK_KP_2, 0x62},     {SDLK_KP_3, 0x63},
    {SDLK_KP_4, 0x64},      {SDLK_KP_5, 0x65},    {SDLK_KP_6, 0x66},     {SDLK_KP_7, 0x67},
    {SDLK_KP_8, 0x68},      {SDLK_KP_9, 0x69},    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},
    {SDLK_KP_MINUS, 0x6D},  {SDLK_KP_PERIOD, 0x6E}, {SDLK_KP_DIVIDE, 0x6F}, {SDLK_F1, 0x70},
    {SDLK_F2, 0x71},        {SDLK_F3, 0x72},      {SDLK_F4, 0x73},       {SDLK_F5, 0x74},
    {SDLK_F6, 0x75},        {SDLK_F7, 0x76},      {SDLK_F8, 0x77},       {SDLK_F9, 0x78},
    {SDLK_F10, 0x79},       {SDLK_F11, 0x7A},     {SDLK_F12, 0x7B},      {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},    {SDLK_COMMA, 0xBC},   {SDLK_MINUS, 0xBD},    {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF},     {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

class TSdlWindow : public TGameWindow {
 public:
  ~TSdlWindow() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(int scale, bool fullscreen, std::string& error) {
    scale_ = std::clamp(scale, 1, 8);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window_ = SDL_CreateWindow("Kelvo System", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kGameWidth * scale_, (kGameHeight + kStatusBarHeight) * scale_,
                               fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
      error = SDL_GetError();
      return false;
    }
    SetGameSize(kGameWidth, kGameHeight);
    Clear();
    SDL_RenderPresent(renderer_);
    return true;
  }

  void SetCaption(const std::string& utf8) override { SDL_SetWindowTitle(window_, utf8.c_str()); }

  void SetGameSize(int32_t width, int32_t height) override {
    if (width == gameWidth_ && height == gameHeight_) return;
    gameWidth_ = std::max(width, 1);
    gameHeight_ = std::max(height, 1);
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
      SDL_SetWindowSize(window_, gameWidth_ * scale_, (gameHeight_ + kStatusBarHeight) * scale_);
    SDL_RenderSetLogicalSize(renderer_, gameWidth_, gameHeight_ + kStatusBarHeight);
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                 gameWidth_, gameHeight_);
  }

  void Present(const TSurface& frame, int32_t width, int32_t height) override {
    SetGameSize(width, height);
    if (!texture_) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    const int32_t w = std::min(width, frame.Width()), h = std::min(height, frame.Height());
    for (int32_t y = 0; y < gameHeight_; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      for (int32_t x = 0; x < gameWidth_; ++x)
        row[x] = (x < w && y < h) ? (frame.Row(y)[x] | 0xFF000000u) : 0xFF000000u;
    }
    SDL_UnlockTexture(texture_);
    Clear();
    const SDL_Rect game{0, 0, gameWidth_, gameHeight_};
    SDL_RenderCopy(renderer_, texture_, nullptr, &game);
    SDL_RenderPresent(renderer_);
  }

  bool PumpEvents(TWindowEvents& sink, double timeoutMs) override {
    SDL_Event e;
    bool any = false;
    int wait = static_cast<int>(std::clamp(timeoutMs, 0.0, 1000.0));
    while (wait > 0 ? SDL_WaitEventTimeout(&e, wait) : SDL_PollEvent(&e)) {
      wait = 0;
      any = true;
      Handle(e, sink);
    }
    return any;
  }

 private:
  void Clear() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }

  void Handle(const SDL_Event& e, TWindowEvents& sink) {
    switch (e.type) {
      case SDL_QUIT: sink.Closed(); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        if (down && e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
          const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          break;
        }
        if (const int vk = VirtualKeyOf(e.key.keysym.sym)) sink.KeyChanged(vk, down);
        break;
      }
      case SDL_MOUSEMOTION: {
        const uint32_t b = e.motion.state;
        sink.MouseMoved(e.motion.x, e.motion.y, b & SDL_BUTTON_LMASK, b & SDL_BUTTON_RMASK);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
        const bool right = e.button.button == SDL_BUTTON_RIGHT;
        const uint32_t b = SDL_GetMouseState(nullptr, nullptr);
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

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int scale_ = 1;
  int32_t gameWidth_ = 0;
  int32_t gameHeight_ = 0;
};

}  // namespace

int VirtualKeyOf(int sdlKeycode) {
  if (sdlKeycode >= 'a' && sdlKeycode <= 'z') return sdlKeycode - 'a' + 'A';
  if (sdlKeycode >= '0' && sdlKeycode <= '9') return sdlKeycode;
  for (const TKeyRow& row : kKeyTable)
    if (row.Sdl == sdlKeycode) return row.Vk;
  return 0;
}

std::unique_ptr<TGameWindow> CreateSdlWindow(int scale, bool fullscreen, std::string& error) {
  auto window = std::make_unique<TSdlWindow>();
  if (!window->Open(scale, fullscreen, error)) return nullptr;
  return window;
}

}  // namespace kelvo
