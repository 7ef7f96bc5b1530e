#include <cstdio>
#include <optional>
#include <string>

#include "cli/CommandOutput.h"
#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "natives/MemCard.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "platform/Files.h"
#include "platform/ShiftJis.h"
#include "platform/TerminalText.h"

namespace kelvo::cli {

namespace {

int Fail(const std::string& sjisMessage) {
  WriteTerminalMessage("kelvo card: ", sjisMessage);
  return 1;
}

// A key or value as the listing shows it: UTF-8, with the backslash, the tab and the line
// ends written as \\, \t, \n and \r, so that every entry is one line of KEY TAB VALUE.
std::string ListingText(const std::string& sjis) {
  std::string out;
  for (char c : TerminalLines(sjis)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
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
    TReadProblem problem = TReadProblem::None;
    std::optional<std::string> bytes = ReadFileBytes(path, kCardMaxFileBytes, &problem);
    if (!bytes && problem == TReadProblem::TooLarge)
      return Fail(path + " is larger than a card may be (" + SizeLimitText(kCardMaxFileBytes) +
                  ")");
    if (!bytes) return Fail(path + ": " + ReadProblemText(problem));
    TCommandOutput out("card");
    try {
      const TCardImage card(std::move(*bytes));
      for (const TCardEntry& e : card.Entries()) {
        if (out.Closed()) break;
        out.Write(ListingText(e.Key) + "\t" + ListingText(e.Value.substr(0, e.Value.find('\0'))) +
                  "\n");
      }
    } catch (const ECardDamaged& e) {
      // The listing names the damage itself; the card's other failures are the natives'.
      return Fail(path + ": damaged card (" + e.what() + ")");
    }
    return out.Finish() ? 0 : 1;
  } catch (...) {
    return Fail(CaughtErrorText());
  }
}

}  // namespace kelvo::cli
