#include "platform/SdlLibrary.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace kelvo {

namespace {

// Opens the library (by its run-time name, as the SDL packages install it) once; its
// functions stay for the rest of the run. The table is filled once and never changes after,
// so it is shared by everything in the process, as the functions themselves are.
void* Open(const char* soname) {
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    throw ESdlLibraryMissing(std::string(soname) + " cannot be opened" +
                             (why ? std::string(": ") + why : std::string()));
  }
  return lib;
}

// The table of the library: every function of the list looked up by its prefixed name.
template <class TTable, class BindEach>
TTable LoadTable(const char* soname, const char* prefix, BindEach bindEach) {
  void* lib = Open(soname);
  TTable table{};
  bindEach(table, [lib, soname, prefix](const char* name, auto& function) {
    const std::string symbol = std::string(prefix) + name;
    void* address = dlsym(lib, symbol.c_str());
    if (!address) throw ESdlLibraryMissing(std::string(soname) + " has no " + symbol);
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
  });
  return table;
}

#define KELVO_SDL_BIND(name) bind(#name, table.name);

}  // namespace

const TSdlFunctions& Sdl() {
  static const TSdlFunctions functions = LoadTable<TSdlFunctions>(
      "libSDL2-2.0.so.0", "SDL_",
      [](TSdlFunctions& table, auto bind) { KELVO_SDL_FUNCTIONS(KELVO_SDL_BIND) });
  return functions;
}

bool SdlAvailable(std::string* why) {
  try {
    Sdl();
    return true;
  } catch (const ESdlLibraryMissing& e) {
    if (why) *why = e.what();
    return false;
  }
}

const TSdlImageFunctions& SdlImage() {
  static const TSdlImageFunctions functions = LoadTable<TSdlImageFunctions>(
      "libSDL2_image-2.0.so.0", "IMG_",
      [](TSdlImageFunctions& table, auto bind) { KELVO_SDL_IMAGE_FUNCTIONS(KELVO_SDL_BIND) });
  return functions;
}

const TSdlTtfFunctions& SdlTtf() {
  static const TSdlTtfFunctions functions = LoadTable<TSdlTtfFunctions>(
      "libSDL2_ttf-2.0.so.0", "TTF_",
      [](TSdlTtfFunctions& table, auto bind) { KELVO_SDL_TTF_FUNCTIONS(KELVO_SDL_BIND) });
  return functions;
}

}  // namespace kelvo
