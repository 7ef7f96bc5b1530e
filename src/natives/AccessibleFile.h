#pragma once
// The accessible-file header: the 96 bytes at the start of a file that ResourceReader and
// ResourceWriter may use. Three lines of 30 characters, each ended by CR LF.
#include <string_view>

namespace kelvo {

inline constexpr std::string_view kAccessibleHeader =
    "KELVO_ACCESSIBLE_FILE_0001____\r\n"
    "READABLE_WRITEABLE____________\r\n"
    "MEMORYCARD_0001_______________\r\n";
static_assert(kAccessibleHeader.size() == 96);

// Whether the first bytes of a file mark it accessible.
inline bool IsAccessible(std::string_view head) {
  return head.starts_with("KELVO_ACCESSIBLE_FILE");
}

}  // namespace kelvo
