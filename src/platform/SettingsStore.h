#pragma once
// The settings store: lines "env:NAME=VALUE" read once at start from Kernel\Cookies.ini below
// the program directory. Changes stay in memory; the file is never written.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

class TSettingsStore {
 public:
  // The largest settings file read: a few lines of settings fit many times over.
  static constexpr size_t kMaxSettingsBytes = size_t{1} << 20;

  // Replaces the lines with those of the file (LF or CR LF line ends); a file that cannot be
  // read, or holds more than kMaxSettingsBytes, leaves the store empty. Answers false for the
  // last case, so that the caller can say why.
  bool loadSettings(std::string_view path);
  // Replaces the lines with those of the text.
  void SetText(std::string_view text);

  // The value of the first line whose name equals `name` ignoring the case of ASCII letters;
  // "" when there is none.
  std::string getSetting(std::string_view name) const;
  // Removes every line of that name (compared as getSetting compares, so a name that holds
  // pattern characters is only a name) and appends "env:NAME=VALUE".
  void setSetting(std::string_view name, std::string_view value);

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace kelvo
