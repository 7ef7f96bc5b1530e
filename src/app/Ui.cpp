#include "app/Ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>

#include "platform/Fonts.h"
#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

// The look of the player's windows: the system's face grey, black text, square corners and
// one-pixel frames, the selection blue of menus.
void UseWindowsLook(ImGuiStyle& style) {
  ImGui::StyleColorsLight(&style);
  style.WindowRounding = 0;
  style.ChildRounding = 0;
  style.FrameRounding = 0;
  style.PopupRounding = 0;
  style.ScrollbarRounding = 0;
  style.GrabRounding = 0;
  style.WindowBorderSize = 1;
  style.PopupBorderSize = 1;
  style.FrameBorderSize = 1;
  style.WindowPadding = ImVec2(8, 8);
  // The menu bar is the font's height and twice this: 20 pixels, as the game area expects.
  style.FramePadding = ImVec2(6, 4);
  style.ItemSpacing = ImVec2(6, 4);
  style.WindowTitleAlign = ImVec2(0, 0.5f);
  // Sharp edges on whole pixels, as the system's own controls are drawn.
  style.AntiAliasedLines = false;
  style.AntiAliasedLinesUseTex = false;
  style.AntiAliasedFill = false;
  ImVec4* c = style.Colors;
  const ImVec4 face(0xF0 / 255.f, 0xF0 / 255.f, 0xF0 / 255.f, 1);
  const ImVec4 selection(0x00 / 255.f, 0x78 / 255.f, 0xD7 / 255.f, 1);
  c[ImGuiCol_Text] = ImVec4(0, 0, 0, 1);
  c[ImGuiCol_TextDisabled] = ImVec4(0xA0 / 255.f, 0xA0 / 255.f, 0xA0 / 255.f, 1);
  c[ImGuiCol_WindowBg] = face;
  c[ImGuiCol_PopupBg] = face;
  c[ImGuiCol_MenuBarBg] = face;
  c[ImGuiCol_ChildBg] = ImVec4(1, 1, 1, 1);
  c[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
  c[ImGuiCol_Border] = ImVec4(0xA0 / 255.f, 0xA0 / 255.f, 0xA0 / 255.f, 1);
  c[ImGuiCol_TitleBg] = ImVec4(1, 1, 1, 1);
  c[ImGuiCol_TitleBgActive] = ImVec4(1, 1, 1, 1);
  c[ImGuiCol_TitleBgCollapsed] = ImVec4(1, 1, 1, 1);
  c[ImGuiCol_Header] = selection;
  c[ImGuiCol_HeaderHovered] = selection;
  c[ImGuiCol_HeaderActive] = selection;
  c[ImGuiCol_Button] = ImVec4(0xE1 / 255.f, 0xE1 / 255.f, 0xE1 / 255.f, 1);
  c[ImGuiCol_ButtonHovered] = ImVec4(0xE5 / 255.f, 0xF1 / 255.f, 0xFB / 255.f, 1);
  c[ImGuiCol_ButtonActive] = ImVec4(0xCC / 255.f, 0xE4 / 255.f, 0xF7 / 255.f, 1);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.2f);
}

// The virtual-key codes of the keys ImGui's own fields and lists use.
void MapKeys(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = 0x09;
  io.KeyMap[ImGuiKey_LeftArrow] = 0x25;
  io.KeyMap[ImGuiKey_RightArrow] = 0x27;
  io.KeyMap[ImGuiKey_UpArrow] = 0x26;
  io.KeyMap[ImGuiKey_DownArrow] = 0x28;
  io.KeyMap[ImGuiKey_PageUp] = 0x21;
  io.KeyMap[ImGuiKey_PageDown] = 0x22;
  io.KeyMap[ImGuiKey_Home] = 0x24;
  io.KeyMap[ImGuiKey_End] = 0x23;
  io.KeyMap[ImGuiKey_Insert] = 0x2D;
  io.KeyMap[ImGuiKey_Delete] = 0x2E;
  io.KeyMap[ImGuiKey_Backspace] = 0x08;
  io.KeyMap[ImGuiKey_Space] = 0x20;
  io.KeyMap[ImGuiKey_Enter] = 0x0D;
  io.KeyMap[ImGuiKey_Escape] = 0x1B;
  io.KeyMap[ImGuiKey_A] = 'A';
  io.KeyMap[ImGuiKey_C] = 'C';
  io.KeyMap[ImGuiKey_V] = 'V';
  io.KeyMap[ImGuiKey_X] = 'X';
  io.KeyMap[ImGuiKey_Y] = 'Y';
  io.KeyMap[ImGuiKey_Z] = 'Z';
}

constexpr int kShift = 0x10, kControl = 0x11, kAlt = 0x12;

// The code points of a UTF-8 text (malformed bytes are skipped).
std::vector<uint32_t> CodePoints(std::string_view utf8) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > utf8.size()) {
      ++i;
      continue;
    }
    uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

}  // namespace

// Makes the player's ImGui context the current one for its lifetime.
class TUi::TCurrent {
 public:
  explicit TCurrent(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~TCurrent() { ImGui::SetCurrentContext(previous_); }
  TCurrent(const TCurrent&) = delete;
  TCurrent& operator=(const TCurrent&) = delete;

 private:
  ImGuiContext* previous_;
};

TUi::TUi() {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  TCurrent current(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the windows start where the player puts them, every run
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.ConfigWindowsMoveFromTitleBarOnly = true;
  MapKeys(io);
  UseWindowsLook(ImGui::GetStyle());
  BuildFonts();
}

TUi::~TUi() { ImGui::DestroyContext(context_); }

void TUi::BuildFonts() {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  ImFontGlyphRangesBuilder ranges;
  ranges.AddRanges(io.Fonts->GetGlyphRangesJapanese());
  for (uint32_t c : extraGlyphs_) ranges.AddChar(static_cast<ImWchar>(c));
  ImVector<ImWchar> built;
  ranges.BuildRanges(&built);
  glyphRanges_.assign(built.begin(), built.end());
  ImFontConfig config;
  // Whole pixels, no oversampling: small text as crisp as the window's own font.
  config.OversampleH = 1;
  config.OversampleV = 1;
  config.PixelSnapH = true;
  const std::string file = FontFileOf("MS PGothic");
  std::error_code ec;
  windowFont_ = loaderFont_ = nullptr;
  if (std::filesystem::is_regular_file(file, ec)) {
    windowFont_ = io.Fonts->AddFontFromFileTTF(
        file.c_str(), kFontPixels, &config, reinterpret_cast<const ImWchar*>(glyphRanges_.data()));
    static const ImWchar kLatin[] = {0x0020, 0x00FF, 0};
    loaderFont_ = io.Fonts->AddFontFromFileTTF(file.c_str(), kLoaderFontPixels, &config, kLatin);
  }
  // Without the font file ImGui's own font stands in (Latin only).
  if (!windowFont_) windowFont_ = io.Fonts->AddFontDefault();
  if (!loaderFont_) loaderFont_ = windowFont_;
  io.Fonts->Build();
  unsigned char* alpha = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsAlpha8(&alpha, &width, &height);
  fontTexture_ = {alpha, nullptr, width, height};
  io.Fonts->SetTexID(&fontTexture_);
  fontsStale_ = false;
}

void TUi::NeedGlyphs(std::string_view utf8) {
  for (uint32_t c : CodePoints(utf8)) {
    if (c < 0x20 || c > 0xFFFF || !windowFont_) continue;
    if (windowFont_->FindGlyphNoFallback(static_cast<ImWchar>(c))) continue;
    // Asked for once: a glyph the font file does not have stays missing.
    if (extraGlyphs_.insert(c).second) fontsStale_ = true;
  }
}

void* TUi::Texture(const std::shared_ptr<const TSurface>& picture) {
  if (!picture) return nullptr;
  for (const TPictureTexture& t : textures_)
    if (t.Picture.lock() == picture) return t.Texture.get();
  // Textures of pictures that are gone go first.
  std::erase_if(textures_, [](const TPictureTexture& t) { return t.Picture.expired(); });
  textures_.push_back({picture, std::make_unique<TUiTexture>(TUiTexture{
                                    nullptr, picture.get(), picture->Width(), picture->Height()})});
  return textures_.back().Texture.get();
}

void TUi::Frame(TSurface& picture, double nowMs, const std::function<void()>& build) {
  TCurrent current(context_);
  ImGuiIO& io = ImGui::GetIO();
  // A text that needed glyphs the atlas lacked is drawn again with them at once, and so is a
  // window that appeared (ImGui hides it for one frame while it measures it) and a view that
  // asked for it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (fontsStale_) BuildFonts();
    buildAgain_ = false;
    io.DisplaySize =
        ImVec2(static_cast<float>(picture.Width()), static_cast<float>(picture.Height()));
    const double elapsed = lastFrameMs_ < 0 ? 16.0 : nowMs - lastFrameMs_;
    io.DeltaTime = static_cast<float>(std::max(elapsed, 0.1) / 1000.0);
    lastFrameMs_ = nowMs;
    ImGui::NewFrame();
    ImGui::PushFont(windowFont_);
    build();
    ImGui::PopFont();
    ImGui::Render();
    bool measuring = false;
    for (ImGuiWindow* w : GImGui->Windows)
      measuring |= w->Active && w->Hidden && !w->IsFallbackWindow;
    if (!fontsStale_ && !measuring && !buildAgain_) break;
  }
  RenderUi(*ImGui::GetDrawData(), picture);
  NoteWhatTheFrameLeft();
}

void TUi::NoteWhatTheFrameLeft() {
  ImGuiContext& g = *GImGui;
  windowRects_.clear();
  for (ImGuiWindow* w : g.Windows)
    if (w->Active && !w->Hidden && !w->IsFallbackWindow)
      windowRects_.push_back({static_cast<int32_t>(w->Pos.x), static_cast<int32_t>(w->Pos.y),
                              static_cast<int32_t>(w->Pos.x + w->Size.x),
                              static_cast<int32_t>(w->Pos.y + w->Size.y)});
  popupOpen_ = false;
  for (const ImGuiPopupData& popup : g.OpenPopupStack)
    popupOpen_ |= popup.Window && popup.Window->Active;
  editingText_ = g.WantTextInputNextFrame == 1;
  const ImVec2 caret = g.PlatformImePos;
  textCaret_ =
      caret.x == FLT_MAX
          ? TRect{}
          : TRect{static_cast<int32_t>(caret.x), static_cast<int32_t>(caret.y),
                  static_cast<int32_t>(caret.x) + 1, static_cast<int32_t>(caret.y + kFontPixels)};
  hand_ = ImGui::GetMouseCursor() == ImGuiMouseCursor_Hand;
}

bool TUi::TakesMouseAt(int32_t x, int32_t y) const {
  if (popupOpen_) return true;
  for (const TRect& r : windowRects_)
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
  return false;
}

// ---- Input ----

void TUi::MouseMoved(int32_t x, int32_t y) {
  TCurrent current(context_);
  ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

void TUi::MouseButton(int button, bool down) {
  TCurrent current(context_);
  if (button < 0 || button >= 2) return;
  buttons_[button] = down;
  ImGui::GetIO().MouseDown[button] = down;
}

void TUi::MouseWheel(int32_t notches) {
  TCurrent current(context_);
  ImGui::GetIO().MouseWheel += static_cast<float>(notches);
}

void TUi::KeyChanged(int virtualKey, bool down) {
  TCurrent current(context_);
  ImGuiIO& io = ImGui::GetIO();
  if (virtualKey >= 0 && virtualKey < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[virtualKey] = down;
  io.KeyShift = io.KeysDown[kShift];
  io.KeyCtrl = io.KeysDown[kControl];
  io.KeyAlt = io.KeysDown[kAlt];
}

void TUi::TextTyped(const std::string& utf8) {
  TCurrent current(context_);
  ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
}

}  // namespace kelvo
