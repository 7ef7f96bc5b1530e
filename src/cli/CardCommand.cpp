#include <cstdio>
#include <optional>
#include <string>

#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "natives/MemCard.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "platform/Files.h"
#include "platform/ShiftJis.h"

namespace kelvo::cli {

namespace {

int Fail(const std::string& sjisMessage) {
  WriteTerminalMessage("kelvo card: ", sjisMessage);
  return 1;
}

}  // namespace

int RunCard(const char* file, const char* key, const char* value) {
  const std::string path = AbsoluteSystemPath(file);
  try {
    if (!FileExists(path)) {
      if (DirectoryExists(path)) return Fail(path + " is a folder");
      const std::string failure = ReplaceFileContents(path, tempCopyName(path), EmptyCardBytes());
      if (!failure.empty()) return Fail("cannot create " + path + ": " + failure);
    }
    if (key != nullptr) {
      setCardEntry(path, Utf8ToSjis(key), Utf8ToSjis(value));
      return 0;
    }
    bool tooLarge = false;
    std::optional<std::string> bytes = ReadFileBytes(path, kCardMaxFileBytes, &tooLarge);
    if (!bytes && tooLarge)
      return Fail(path + " is larger than a card may be (" + SizeLimitText(kCardMaxFileBytes) +
                  ")");
    if (!bytes) return Fail("cannot read " + path);
    try {
      const TCardImage card(std::move(*bytes));
      for (const TCardEntry& e : card.Entries())
        WriteTerminalLine(stdout, e.Key + "\t" + e.Value.substr(0, e.Value.find('\0')));
    } catch (const ECardDamaged& e) {
      // The listing names the damage itself; the card's other failures are the natives'.
      return Fail(path + ": damaged card (" + e.what() + ")");
    }
    return 0;
  } catch (...) {
    return Fail(CaughtErrorText());
  }
}

}  // namespace kelvo::cli
