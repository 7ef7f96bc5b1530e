/*
 * Keeps the settings as raw text lines in memory and looks up lines of the form "env:NAME=VALUE"
 * by case-folded name. Loading replaces every line. A set removes all lines of that name, then
 * appends the new one at the end.
 */
#include "platform/SettingsStore.h"

#include "platform/Files.h"
#include "platform/Paths.h"

namespace kelvo {
namespace {

constexpr std::string_view kPrefix = "env:";

// Whether the line is "env:" + name + "=" ..., the prefix and the name compared ignoring case.
// A name holding "=" names no line: a line's name ends at its first "=".
bool LineNames(std::string_view line, std::string_view name) {
  // This rejects such a name outright, so getSetting answers "" for it and setSetting erases no
  // line for it.
  if (name.find('=') != std::string_view::npos) return false;
  const size_t nameEnd = kPrefix.size() + name.size();
  // The "=" must sit exactly after prefix plus name, so "env:ab=1" does not name "a". For example,
  // name "Vol" gives nameEnd 7, and "ENV:vol=3" has "=" at 7 and matches after case folding.
  if (line.size() <= nameEnd || line[nameEnd] != '=') return false;
  return LowerCaseSjis(line.substr(0, nameEnd)) ==
         LowerCaseSjis(std::string(kPrefix) + std::string(name));
}

}  // namespace

bool TSettingsStore::loadSettings(std::string_view path) {
  // Clearing first means a file that cannot be read leaves the store empty rather than stale.
  lines_.clear();
  bool tooLarge = false;
  if (std::optional<std::string> text = ReadFileBytes(path, kMaxSettingsBytes, &tooLarge))
    SetText(*text);
  return !tooLarge;
}

void TSettingsStore::SetText(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  // A text ending in "\n" yields no empty final line, since the loop ends when start reaches the
  // size. For example, "a\r\nb\n" yields "a" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    start = end + 1;
  }
}

std::string TSettingsStore::getSetting(std::string_view name) const {
  for (const std::string& line : lines_)
    if (LineNames(line, name)) return line.substr(kPrefix.size() + name.size() + 1);
  return {};
}

void TSettingsStore::setSetting(std::string_view name, std::string_view value) {
  // Every earlier line of the name goes before appending, so the new line is the only one with
  // that name and is last.
  std::erase_if(lines_, [name](const std::string& line) { return LineNames(line, name); });
  lines_.push_back(std::string(kPrefix) + std::string(name) + "=" + std::string(value));
}

}  // namespace kelvo
