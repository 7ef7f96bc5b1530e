#pragma once
// The maker's web page, which the homepage item of the help menu, the About window's address
// label and a click on the splash open: the player's own documentation, the guides of docs/
// that the build puts beside the program (their index, docs/README.md).
#include <string>
#include <string_view>

#include "platform/Paths.h"

namespace kelvo {

inline constexpr const char* kMakerPage = "docs\\README.md";
// The shown form of the address, for the About window's label.
inline constexpr const char* kMakerPageLabel = "docs/README.md";

// The page as the opener gets it: a web address as it is, a file of the program directory as
// its system path.
inline std::string MakerPage(std::string_view programDir) {
  const std::string_view page = kMakerPage;
  return page.find("://") != std::string_view::npos ? std::string(page)
                                                    : ResolvePath(page, programDir);
}

}  // namespace kelvo
