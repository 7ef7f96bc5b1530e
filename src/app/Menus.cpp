/*
 * Reads the "&" markers of menu captions: it strips them for display, finds a caption's access
 * key, and finds the first menu or item whose access key is a pressed virtual key.
 */
#include "app/Menus.h"

#include <cctype>

namespace kelvo {

// "A&&B(&C)" becomes "A&B(C)"; a lone "&" at the end is dropped.
std::string ShownCaption(std::string_view caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += caption[++i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

// The first single "&" decides: a letter or digit after it is the key, upper-cased, and anything
// else gives 0 without looking further.
char AccessKey(std::string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(caption[i + 1]);
    return std::isalnum(c) ? static_cast<char>(std::toupper(c)) : 0;
  }
  return 0;
}

namespace {

template <typename T>
int WithAccessKey(const std::vector<T>& entries, int virtualKey) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const char key = AccessKey(entries[i].Caption);
    // Captions without a key give 0, which never matches; with duplicate keys the first entry
    // wins.
    if (key && key == virtualKey) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int MenuWithAccessKey(const std::vector<TMenu>& menus, int virtualKey) {
  return WithAccessKey(menus, virtualKey);
}

int ItemWithAccessKey(const std::vector<TMenuItem>& items, int virtualKey) {
  return WithAccessKey(items, virtualKey);
}

}  // namespace kelvo
