# The web player: the system compiled to WebAssembly with emscripten (configured by
# scripts/build-web.sh through emcmake). The core is built without PCRE2 (its own regular
# expression engine), without giflib, SDL or ImGui: pictures and text through the stb headers,
# the page's canvas, keyboard, mouse, gamepads, WebAudio and the browser's storage through
# src/platform/web/. The program is web/kelvo.js and web/kelvo.wasm of the build folder.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "KELVO_WEB needs emscripten's toolchain: run scripts/build-web.sh")
endif()

find_path(KELVO_STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)

file(GLOB_RECURSE KELVO_WEB_CORE_SOURCES CONFIGURE_DEPENDS
  src/platform/*.cpp src/values/*.cpp src/code/*.cpp src/vm/*.cpp
  src/grammar/*.cpp src/compiler/*.cpp
  src/resources/*.cpp src/graphics/*.cpp src/sound/*.cpp src/natives/*.cpp)
# The native libraries' seams, replaced by their web kinds in src/platform/web/.
list(FILTER KELVO_WEB_CORE_SOURCES EXCLUDE REGEX
  "/src/platform/(sdl/|web/|SdlLibrary|ImageCodecSdl|FontRendererSdl|GifFile|PcreRegex|VirtualKeys)")
list(APPEND KELVO_WEB_CORE_SOURCES
  src/platform/web/ImageCodecStb.cpp src/platform/web/FontRendererStb.cpp
  src/platform/web/WebText.cpp)
add_library(kelvo_core STATIC ${KELVO_WEB_CORE_SOURCES})
target_include_directories(kelvo_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
# Only the stb folder: the host's other headers are not for WebAssembly.
set_source_files_properties(src/platform/web/ImageCodecStb.cpp src/platform/web/FontRendererStb.cpp
  PROPERTIES INCLUDE_DIRECTORIES ${KELVO_STB_INCLUDE_DIR})
target_compile_options(kelvo_core PUBLIC -fexceptions)

file(GLOB KELVO_LANG_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/grammar/lang/*.txt)
foreach(lang_file ${KELVO_LANG_FILES})
  kelvo_embed_text(kelvo_core ${lang_file})
endforeach()

# The player of app/ without its windows: the frame loop's host and the input it delivers.
add_library(kelvo_web_app STATIC
  src/app/Player.cpp src/app/PlayBoot.cpp src/app/EditorSaves.cpp src/app/ScriptedDevices.cpp
  src/app/InputScript.cpp)
target_link_libraries(kelvo_web_app PUBLIC kelvo_core)

file(GLOB KELVO_WEB_SOURCES CONFIGURE_DEPENDS src/cli/web/*.cpp src/platform/web/Web*.cpp)
list(REMOVE_ITEM KELVO_WEB_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/web/WebText.cpp)
add_executable(kelvo_web ${KELVO_WEB_SOURCES})
target_link_libraries(kelvo_web PRIVATE kelvo_web_app)
set_target_properties(kelvo_web PROPERTIES OUTPUT_NAME kelvo SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web)
target_link_options(kelvo_web PRIVATE
  -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=8MB
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXIT_RUNTIME=0 -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,addRunDependency,removeRunDependency]
  --pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/pre.js)
set_property(TARGET kelvo_web APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/pre.js)
# The page around it, kept beside the program.
add_custom_command(TARGET kelvo_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/src/platform/web/index.html
          ${CMAKE_BINARY_DIR}/web/index.html)
