/*
 * Decides whether a target a game supplies may be opened, checking in order: an empty address,
 * control characters, an http or https address with a host, any other scheme, a document
 * extension, confinement to the game's folder, and existence as a regular file. The first check
 * that fails gives the refusal reason. A web address passes through unchanged, while a document
 * becomes a host path.
 */
#include "platform/OpenPolicy.h"

#include <algorithm>
#include <array>

#include "platform/Confinement.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace kelvo {
namespace {

constexpr std::array<std::string_view, 5> kDocumentExtensions = {".html", ".htm", ".txt", ".md",
                                                                 ".pdf"};

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes 0x80 and up pass, so Shift-JIS text is not refused here.
    return b < 0x20 || b == 0x7F;
  });
}

// The length of the scheme "http://" or "https://" that begins `address`, or 0.
size_t WebSchemeLength(std::string_view address) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
    if (StartsWithNoCase(address, scheme)) return scheme.size();
  return 0;
}

// Whether the text begins like an address with a scheme ("file:", "mailto:", "C:" aside).
bool HasScheme(std::string_view address) {
  const size_t colon = address.find(':');
  // A colon at index 0 or 1 is no scheme, so "C:\help.txt" goes on to the document checks, while
  // "file:" and "mailto:" (colon at 4 and 6) are refused.
  if (colon == std::string_view::npos || colon < 2) return false;
  // Only letters, digits, "+", "-" and "." may come before the colon; "a b:c.txt" holds a space
  // and so is not taken for a scheme.
  return std::all_of(address.begin(), address.begin() + colon, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
  });
}

}  // namespace

bool IsWebAddress(std::string_view address) { return WebSchemeLength(address) != 0; }

namespace {

TOpenDecision Refused(std::string reason) { return {TOpenKind::Refused, {}, std::move(reason)}; }

}  // namespace

TOpenDecision JudgeOpenTarget(std::string_view address, std::string_view gameDir) {
  if (address.empty()) return Refused("an empty address");
  if (HasControlCharacter(address)) return Refused("it holds a control character");
  if (const size_t scheme = WebSchemeLength(address)) {
    if (address.size() == scheme || address[scheme] == '/')
      return Refused("a web address without a host");
    return {TOpenKind::WebPage, std::string(address), {}};
  }
  if (HasScheme(address)) return Refused("only http and https addresses are opened");
  // Slashes become backslashes first, so "docs/Help.TXT" gives ".txt" after lower-casing.
  const std::string ext = LowerCaseSjis(ExtractFileExt(WithBackslashes(address)));
  if (std::find(kDocumentExtensions.begin(), kDocumentExtensions.end(), ext) ==
      kDocumentExtensions.end())
    return Refused(
        "neither an http or https address nor a document (.html, .htm, .txt, .md, "
        ".pdf) of the game");
  std::string why;
  const std::string path = ConfinedPath(gameDir, address, &why);
  // An empty path means confinement refused the name, with `why` telling why.
  if (path.empty()) return Refused("a document outside the game's folder: " + why);
  if (!IsRegularFile(path)) return Refused("no such document in the game's folder");
  return {TOpenKind::Document, ToPosixPath(path), {}};
}

}  // namespace kelvo
