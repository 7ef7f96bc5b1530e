# The Debian package of the installed player, kelvo_1.11_amd64.deb, made by CPack from the
# install rules (scripts/package.sh, or `cpack --config build/CPackConfig.cmake -G DEB`).
#
# Its dependencies:
# - the shared libraries the installed programs link, found by dpkg-shlibdeps;
# - the libraries the player opens itself on first use (SDL2, SDL2_image, SDL2_ttf): their
#   names are read from src/platform/SdlLibrary.cpp and the package that holds each here is
#   asked of dpkg;
# - the font of the default face, read from src/platform/Fonts.cpp, as a dependency, and the
#   package of every other face the player maps as a recommendation, with the sound font the
#   MIDI player uses and xdg-utils, which opens help files and web addresses.

# Without dpkg (not a Debian system) there is no package to make; the install rules stand.
find_program(KELVO_DPKG_QUERY dpkg-query)
if(NOT KELVO_DPKG_QUERY)
  message(STATUS "No dpkg-query: the Debian package is not configured")
  return()
endif()

# "PACKAGE (>= UPSTREAM-VERSION)" of the installed Debian package holding `file`, into `out`;
# KELVO_DEB_INCOMPLETE is set when no package holds it.
function(kelvo_debian_package_of file out)
  execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE failed
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR owner STREQUAL "")
    message(WARNING "No Debian package holds ${file} (run scripts/install-deps.sh): "
                    "the Debian package is not configured")
    set(KELVO_DEB_INCOMPLETE ON PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE ":.*" "" package "${owner}")
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}:${CMAKE_LIBRARY_ARCHITECTURE}
                  OUTPUT_VARIABLE version ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR version STREQUAL "")
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${package} OUTPUT_VARIABLE version)
  endif()
  string(REGEX REPLACE "^[0-9]+:" "" version "${version}")  # the epoch
  string(REGEX REPLACE "-[^-]*$" "" version "${version}")   # the Debian revision
  set(${out} "${package} (>= ${version})" PARENT_SCOPE)
endfunction()

set(KELVO_DEB_DEPENDS)
file(STRINGS ${CMAKE_SOURCE_DIR}/src/platform/SdlLibrary.cpp sdl_lines REGEX "\"lib[^\"]+\\.so\\.[0-9]+\"")
foreach(line ${sdl_lines})
  string(REGEX MATCH "lib[^\"]+\\.so\\.[0-9]+" soname "${line}")
  find_file(KELVO_DLOPEN_${soname} ${soname}
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib
            NO_DEFAULT_PATH)
  kelvo_debian_package_of(${KELVO_DLOPEN_${soname}} dependency)
  list(APPEND KELVO_DEB_DEPENDS "${dependency}")
endforeach()

file(STRINGS ${CMAKE_SOURCE_DIR}/src/platform/Fonts.cpp font_lines REGEX "= \"/usr/share/fonts/")
file(STRINGS ${CMAKE_SOURCE_DIR}/src/platform/Fonts.cpp default_line REGEX "kDefaultFile = ")
string(REGEX MATCH "= (k[A-Za-z]+)" unused "${default_line}")
set(default_font ${CMAKE_MATCH_1})
set(KELVO_DEB_RECOMMENDS fluid-soundfont-gm xdg-utils)
foreach(line ${font_lines})
  string(REGEX MATCH "(k[A-Za-z]+) = \"([^\"]+)\"" unused "${line}")
  set(face ${CMAKE_MATCH_1})
  kelvo_debian_package_of(${CMAKE_MATCH_2} font_package)
  string(REGEX REPLACE " .*" "" font_package "${font_package}")
  if(face STREQUAL default_font)
    list(APPEND KELVO_DEB_DEPENDS ${font_package})
  else()
    list(APPEND KELVO_DEB_RECOMMENDS ${font_package})
  endif()
endforeach()
if(KELVO_DEB_INCOMPLETE)
  return()
endif()
list(REMOVE_DUPLICATES KELVO_DEB_DEPENDS)
list(REMOVE_DUPLICATES KELVO_DEB_RECOMMENDS)
list(REMOVE_ITEM KELVO_DEB_RECOMMENDS ${KELVO_DEB_DEPENDS})
list(JOIN KELVO_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN KELVO_DEB_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "The Kelvo player's developers <kelvo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player of games made with the Kelvo System")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Plays games made with the Kelvo System: projects of pages, pattern sheets,\n songs and classes in its own script language. Comes with the game Star Kelvo\n and the authoring tools kelvo-paint, kelvo-sheetmaker and kelvo-songc.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The player runs games' scripts: Debian's section for packages of games is for programs in
# /usr/games, which the authoring tools beside it are not.
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)

# What Debian asks of every package's documentation folder: the copyright and a compressed
# changelog (packaging/).
set(KELVO_DEB_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${KELVO_DEB_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${KELVO_DEB_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(kelvo_deb_changelog ALL DEPENDS ${KELVO_DEB_CHANGELOG})
add_dependencies(kelvo_installable kelvo_deb_changelog)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${KELVO_DEB_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvo)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
