# Installing the player in the usual layout, `cmake --install build --prefix P`:
#   P/bin                      kelvo and the authoring tools
#   P/share/kelvo              the program directory: kernel/, tones.wdt, the bundled game Usr/,
#                              docs/ (the guides the help menu opens, a link to the docs below)
#   P/share/doc/kelvo          the guides (docs/)
#   P/share/applications, P/share/icons, P/share/mime
#                              the desktop's menu entry, its icon, the .cmml file type
# kelvo finds P/share/kelvo from P/bin by itself. The program directory is not written when it
# is installed: class files and settings go to the user's folders (platform/WritablePlaces.h).
# The Debian package is made from the same rules by CPack (scripts/package.sh).
include(GNUInstallDirs)
# Installing (and CPack) takes the build as it is, without building everything first: the
# tests and benchmarks are not installed. Build the target kelvo_installable before.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(KELVO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kelvo)
set(KELVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kelvo)

# The desktop icon, painted from its pixel-art text as the player's other pictures are.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/desktop/kelvo.png
  COMMAND kelvo_paint ${CMAKE_SOURCE_DIR}/desktop/icon.txt ${CMAKE_BINARY_DIR}/desktop
  DEPENDS kelvo_paint ${CMAKE_SOURCE_DIR}/desktop/icon.txt
  COMMENT "Painting the desktop icon kelvo.png")
add_custom_target(kelvo_desktop_icon ALL DEPENDS ${CMAKE_BINARY_DIR}/desktop/kelvo.png)

install(TARGETS kelvo kelvo_paint kelvo_sheetmaker kelvo_songc kelvo_maketones
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A link in the install tree, made under DESTDIR as CPack installs there.
function(kelvo_install_link target link)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    get_filename_component(dir \"\${link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${dir}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Link: \${link} -> ${target}\")")
endfunction()

# The MIDI player is started from the program directory: there it is a link to the program.
if(TARGET kelvo_midiplay)
  install(TARGETS kelvo_midiplay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kelvo_install_link(../../${CMAKE_INSTALL_BINDIR}/kelvo-midiplay ${KELVO_DATA_DIR}/kelvo-midiplay)
endif()

# The kernel: its sources and images, the pictures the build paints, the module libraries.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/kernel/ DESTINATION ${KELVO_DATA_DIR}/kernel
        PATTERN art EXCLUDE)
install(FILES ${CMAKE_BINARY_DIR}/kernel/splash.png ${CMAKE_BINARY_DIR}/kernel/banner.bmp
        DESTINATION ${KELVO_DATA_DIR}/kernel)
install(TARGETS kelvo_example_module LIBRARY DESTINATION ${KELVO_DATA_DIR}/kernel/modules/example)
install(FILES ${CMAKE_BINARY_DIR}/tones.wdt DESTINATION ${KELVO_DATA_DIR})
# The web player, when scripts/build-web.sh has put it beside the program: kelvo export-web
# finds it in the program directory.
install(DIRECTORY ${CMAKE_BINARY_DIR}/web/ DESTINATION ${KELVO_DATA_DIR}/web OPTIONAL)

# The bundled game: its sources, and the pictures, songs and sounds the build made of them.
# The build's own memory card may hold scores of test runs: an empty one is made instead.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Usr/ DESTINATION ${KELVO_DATA_DIR}/Usr)
install(DIRECTORY ${CMAKE_BINARY_DIR}/Usr/images DESTINATION ${KELVO_DATA_DIR}/Usr
        FILES_MATCHING PATTERN "*.png")
install(DIRECTORY ${CMAKE_BINARY_DIR}/Usr/music DESTINATION ${KELVO_DATA_DIR}/Usr
        FILES_MATCHING PATTERN "*.svo")
install(DIRECTORY ${CMAKE_BINARY_DIR}/Usr/sounds DESTINATION ${KELVO_DATA_DIR}/Usr
        FILES_MATCHING PATTERN "*.wav")
install(CODE "
  set(card \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KELVO_DATA_DIR}/Usr/files/scores.dat\")
  get_filename_component(dir \"\${card}\" DIRECTORY)
  file(MAKE_DIRECTORY \"\${dir}\")
  file(REMOVE \"\${card}\")
  execute_process(COMMAND \"$<TARGET_FILE:kelvo>\" card \"\${card}\" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"kelvo card could not make \${card}\")
  endif()
  message(STATUS \"Made: \${card}\")")

# The guides, and the program directory's link to them (the help menu opens docs/README.md).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${KELVO_DOC_DIR})
kelvo_install_link(../doc/kelvo ${KELVO_DATA_DIR}/docs)

# The desktop: the menu entry, its icon, and the type of .cmml pages that it opens.
install(FILES ${CMAKE_SOURCE_DIR}/desktop/kelvo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/kelvo.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/kelvo-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kelvo.xml)

# Everything the rules above install, for what installs the build (the install test).
add_custom_target(kelvo_installable)
add_dependencies(kelvo_installable kelvo kelvo_paint kelvo_sheetmaker kelvo_songc kelvo_maketones
                 kelvo_example_module kelvo_game_assets kelvo_desktop_icon)
if(TARGET kelvo_midiplay)
  add_dependencies(kelvo_installable kelvo_midiplay)
endif()

include(cmake/Package.cmake)
