#include "platform/sdl/WindowManager.h"

#include <dlfcn.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace kelvo {

namespace {

// A function of a library the process has loaded already (SDL, and the X library SDL's X11
// video opened): nothing is linked or opened for it.
template <typename F>
F Loaded(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return nullptr;
  F f = reinterpret_cast<F>(dlsym(handle, name));
  dlclose(handle);
  return f;
}

}  // namespace

bool WithoutWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto wmInfo =
      Loaded<decltype(&SDL_GetWindowWMInfo)>("libSDL2-2.0.so.0", "SDL_GetWindowWMInfo");
  const auto internAtom = Loaded<decltype(&XInternAtom)>("libX11.so.6", "XInternAtom");
  const auto getProperty =
      Loaded<decltype(&XGetWindowProperty)>("libX11.so.6", "XGetWindowProperty");
  const auto free = Loaded<decltype(&XFree)>("libX11.so.6", "XFree");
  if (!wmInfo || !internAtom || !getProperty || !free) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!wmInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // A window manager of today names its check window in this property of the root window.
  const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int result = getProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                 &type, &format, &count, &after, &data);
  const bool managed = result == Success && data && count == 1;
  if (data) free(data);
  return !managed;
#else
  (void)window;
  return false;
#endif
}

}  // namespace kelvo
