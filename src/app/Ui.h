#pragma once
// The toolkit of the player's own windows: Dear ImGui drawing over the picture the main window
// shows. One ImGui context; the window font (the face of "ＭＳ Ｐゴシック", IPA P Gothic, 12
// pixels, with the Japanese glyphs and any other glyph a text shown needs) and the loader's
// 24-pixel font; ImGui's triangles drawn straight onto the picture (UiRenderer.h); pictures
// as textures; the user's input handed to ImGui. None of it needs a display: the pictures a
// test draws are the pictures the window shows.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/UiRenderer.h"
#include "platform/Surface.h"

struct ImFont;
struct ImGuiContext;

namespace kelvo {

class TUi {
 public:
  // The window font's pixel height, and the loader's.
  static constexpr float kFontPixels = 12.0f;
  static constexpr float kLoaderFontPixels = 24.0f;

  TUi();
  ~TUi();
  TUi(const TUi&) = delete;
  TUi& operator=(const TUi&) = delete;

  // Draws one frame of the player's windows over the picture: `build` makes the ImGui calls.
  // `nowMs` is the clock, for ImGui's timing (double clicks).
  void Frame(TSurface& picture, double nowMs, const std::function<void()>& build);

  // ---- Input, in picture pixels ----
  void MouseMoved(int32_t x, int32_t y);
  // Button 0 is the left one, 1 the right one.
  void MouseButton(int button, bool down);
  void MouseWheel(int32_t notches);
  bool AnyButtonDown() const { return buttons_[0] || buttons_[1]; }
  void KeyChanged(int virtualKey, bool down);
  void TextTyped(const std::string& utf8);

  // ---- What the last frame left ----
  // Whether the mouse at the point belongs to ImGui: a popup (a menu, a modal window) is
  // open, or one of the player's windows lies under it.
  bool TakesMouseAt(int32_t x, int32_t y) const;
  bool AnyPopupOpen() const { return popupOpen_; }
  // Whether an ImGui text field is being edited, and where its caret is.
  bool EditingText() const { return editingText_; }
  TRect TextCaret() const { return textCaret_; }
  // Whether the pointer is over something that asked for the hand.
  bool WantsHandPointer() const { return hand_; }

  // ---- Commands chosen in a frame ----
  // A view's command that may open windows or wait (a menu item, a link) runs after the
  // frame: the main window takes them once the picture is drawn.
  void Later(std::function<void()> command) { later_.push_back(std::move(command)); }
  std::vector<std::function<void()>> TakeLater() { return std::move(later_); }

  // ---- Drawing helpers for the views ----
  ImFont* WindowFont() const { return windowFont_; }
  ImFont* LoaderFont() const { return loaderFont_; }
  // A text (UTF-8) about to be shown: a glyph the atlas lacks makes the frame be drawn again
  // with it.
  void NeedGlyphs(std::string_view utf8);
  // The picture as a texture (an ImTextureID); nullptr for no picture.
  void* Texture(const std::shared_ptr<const TSurface>& picture);

 private:
  class TCurrent;
  struct TPictureTexture {
    std::weak_ptr<const TSurface> Picture;
    std::unique_ptr<TUiTexture> Texture;
  };
  void BuildFonts();
  void NoteWhatTheFrameLeft();

  ImGuiContext* context_ = nullptr;
  TUiTexture fontTexture_;
  std::vector<TPictureTexture> textures_;
  ImFont* windowFont_ = nullptr;
  ImFont* loaderFont_ = nullptr;
  std::set<uint32_t> extraGlyphs_;  // asked for beyond the Japanese ranges
  std::vector<uint16_t> glyphRanges_;
  bool fontsStale_ = false;
  double lastFrameMs_ = -1;
  std::vector<TRect> windowRects_;
  bool popupOpen_ = false;
  bool editingText_ = false;
  TRect textCaret_;
  bool hand_ = false;
  bool buttons_[2] = {false, false};
  std::vector<std::function<void()>> later_;
};

}  // namespace kelvo
