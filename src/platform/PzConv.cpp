/*
 * Base64 encoding and decoding over a 64-character alphabet. The encoder uses the alphabet
 * directly, and the decoder uses a 256-entry reverse table built from it at compile time.
 */
#include "platform/PzConv.h"

#include <array>
#include <cstdint>

namespace kelvo {
namespace {

// Position in this string is the six-bit value, so index 0 is "A" and index 63 is "/"; kValues is
// built from this order.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six-bit value of every byte; 0 for bytes outside the alphabet.
constexpr std::array<uint8_t, 256> kValues = [] {
  std::array<uint8_t, 256> values{};
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return values;
}();

}  // namespace

std::string TPzConv::encodeB64(std::string_view bytes) {
  std::string text;
  // This is the exact output length: for example, 4 bytes round up to 2 groups, giving 8
  // characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    // The group holds up to three bytes big-endian in 24 bits, and missing bytes stay zero. For
    // example, the single byte 0x01 gives 0x010000, whose top two six-bit fields are 0 and 16, so
    // the output is "AQ==".
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (left > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

std::string TPzConv::decodeB64(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  // The loop stops as soon as fewer than four characters remain.
  for (size_t i = 0; i + 4 <= text.size(); i += 4) {
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k)
      group = group << 6 | kValues[static_cast<unsigned char>(text[i + k])];
    // This splits the 24-bit group back into three bytes, high byte first.
    bytes += static_cast<char>(group >> 16);
    bytes += static_cast<char>(group >> 8 & 0xFF);
    bytes += static_cast<char>(group & 0xFF);
  }
  return bytes;
}

}  // namespace kelvo
