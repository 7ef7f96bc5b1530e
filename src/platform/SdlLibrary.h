#pragma once
// The SDL libraries (SDL2, SDL2_image, SDL2_ttf), opened the first time something needs them.
//
// The program is not linked against them: a run that draws no text, decodes no picture and
// opens no window (kelvo eval, dump, most tests) never loads them, and starts without the
// dozens of libraries they bring along (X11, Wayland, PulseAudio, image codecs, FreeType ...).
// The first call of Sdl(), SdlImage() or SdlTtf() opens the library with dlopen and looks up
// every function this program uses; later calls answer the same table. The functions are
// those of the SDL headers, reached as members without their prefix: Sdl().CreateWindow(...)
// is SDL_CreateWindow(...), SdlImage().SavePNG_RW(...) is IMG_SavePNG_RW(...).
//
// A library that cannot be opened, or lacks a function, raises ESdlLibraryMissing naming it.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <string>

#include "platform/Errors.h"

namespace kelvo {

class ESdlLibraryMissing : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// The functions used, by library, without their prefix.
// clang-format off
#define KELVO_SDL_FUNCTIONS(X)                                                                \
  X(CloseAudioDevice) X(ConvertSurfaceFormat) X(CreateRGBSurfaceWithFormat) X(CreateRenderer) \
  X(CreateSystemCursor) X(CreateTexture) X(CreateWindow) X(DestroyRenderer) X(DestroyTexture) \
  X(DestroyWindow) X(FreeCursor) X(FreeSurface) X(GameControllerClose)                        \
  X(GameControllerGetAxis) X(GameControllerGetButton) X(GameControllerGetJoystick)            \
  X(GameControllerOpen) X(GameControllerUpdate) X(GetClipboardText) X(GetCurrentVideoDriver)  \
  X(GetDefaultCursor) X(GetDisplayBounds) X(GetError) X(GetGlobalMouseState) X(GetMouseState) \
  X(GetWindowDisplayIndex) X(GetWindowFlags) X(GetWindowPosition) X(GetWindowSize)            \
  X(InitSubSystem) X(IsGameController) X(IsTextInputActive)                \
  X(JoystickClose) X(JoystickGetAttached) X(JoystickGetAxis) X(JoystickGetButton)             \
  X(JoystickGetHat) X(JoystickNumAxes) X(JoystickNumButtons) X(JoystickNumHats)               \
  X(JoystickOpen) X(JoystickUpdate) X(LoadBMP_RW) X(LockTexture) X(NumJoysticks)              \
  X(OpenAudioDevice) X(PauseAudioDevice) X(PollEvent) X(QuitSubSystem) X(RWFromConstMem)      \
  X(RWclose) X(RenderClear) X(RenderCopy) X(RenderLogicalToWindow) X(RenderPresent)           \
  X(RenderSetLogicalSize) X(RenderWindowToLogical) X(SetCursor) X(SetHint)                    \
  X(SetRenderDrawColor) X(SetTextInputRect) X(SetWindowBordered) X(SetWindowFullscreen)       \
  X(SetWindowPosition) X(SetWindowSize) X(SetWindowTitle) X(ShowCursor) X(StartTextInput)     \
  X(StopTextInput) X(UnlockTexture) X(WaitEventTimeout) X(WarpMouseInWindow) X(free)
// clang-format on
#define KELVO_SDL_IMAGE_FUNCTIONS(X) X(LoadPNG_RW) X(SavePNG_RW)
// clang-format off
#define KELVO_SDL_TTF_FUNCTIONS(X)                                                          \
  X(CloseFont) X(GetFontStyle) X(Init) X(OpenFont) X(Quit) X(RenderUTF8_Blended)           \
  X(SetFontStyle) X(SizeUTF8)
// clang-format on

struct TSdlFunctions {
#define KELVO_SDL_MEMBER(name) decltype(&::SDL_##name) name;
  KELVO_SDL_FUNCTIONS(KELVO_SDL_MEMBER)
#undef KELVO_SDL_MEMBER
};
struct TSdlImageFunctions {
#define KELVO_SDL_MEMBER(name) decltype(&::IMG_##name) name;
  KELVO_SDL_IMAGE_FUNCTIONS(KELVO_SDL_MEMBER)
#undef KELVO_SDL_MEMBER
};
struct TSdlTtfFunctions {
#define KELVO_SDL_MEMBER(name) decltype(&::TTF_##name) name;
  KELVO_SDL_TTF_FUNCTIONS(KELVO_SDL_MEMBER)
#undef KELVO_SDL_MEMBER
};

const TSdlFunctions& Sdl();
// Whether SDL2 itself can be opened (opening it if not yet); `why` gets the reason if not.
bool SdlAvailable(std::string* why = nullptr);
const TSdlImageFunctions& SdlImage();
const TSdlTtfFunctions& SdlTtf();

}  // namespace kelvo
