#pragma once
// Hash maps keyed by text and looked up by views of text, without a string made for each
// lookup; and the maps of names that ignore letter case, keyed by LowerCaseSjis of the name.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Paths.h"

namespace kelvo {

// Hashes a std::string key and a string_view of the same text alike.
struct TTextKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

template <class T>
using TTextKeyMap = std::unordered_map<std::string, T, TTextKeyHash, std::equal_to<>>;

// The entry of LowerCaseSjis(name) in a map keyed by lower-cased names. A name without
// capital ASCII letters (in trail bytes neither) is its own lower-cased form and is looked up
// as it is.
template <class Map>
auto FindFolded(Map& map, std::string_view name) {
  const bool lower =
      std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  return lower ? map.find(name) : map.find(LowerCaseSjis(name));
}

}  // namespace kelvo
