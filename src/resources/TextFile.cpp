#include "resources/TextFile.h"

#include <cstring>

#include "platform/Files.h"
#include "platform/ShiftJis.h"
#include "vm/Diagnostics.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// Calls `line` with each line of the text, without its end (CR LF, CR or LF); a last line
// without an end counts, an empty text has none.
template <class F>
void ForEachTextLine(std::string_view text, F&& line) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    line(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) line(text.substr(start));
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  ForEachTextLine(text, [&lines](std::string_view l) { lines.emplace_back(l); });
  return lines;
}

namespace {

std::string ReadOrFail(TDiagnostics& diagnostics, const std::string& path) {
  TReadProblem problem = TReadProblem::None;
  std::optional<std::string> bytes = ReadFileBytes(path, kMaxSourceBytes, &problem);
  if (bytes) return *bytes;
  switch (problem) {
    case TReadProblem::TooLarge:
      diagnostics.ReportError(Say(TText::TooLargeToRead, path));
      break;
    case TReadProblem::NotRegularFile:
      diagnostics.ReportError(Say(TText::NotRegularFile, path));
      break;
    default:
      diagnostics.ReportError(Say(TText::NotFound, path));
      break;
  }
  throw EInOutError(path + ": " + ReadProblemText(problem, kMaxSourceBytes));
}

}  // namespace

// The lines are copied one by one into a text of the final size: a file of megabytes is not
// held again as a list of its lines.
std::string loadTextFile(TDiagnostics& diagnostics, const std::string& path) {
  const std::string bytes = ReadOrFail(diagnostics, path);
  std::string text;
  text.reserve(bytes.size() + 2);
  ForEachTextLine(bytes, [&text](std::string_view line) {
    text += line;
    text += "\r\n";
  });
  return text;
}

std::string JoinTextLines(std::string_view text) {
  std::string joined;
  joined.reserve(text.size() + 2);
  bool first = true;
  ForEachTextLine(text, [&](std::string_view line) {
    if (!first) joined += "\r\n";
    joined += line;
    first = false;
  });
  return joined;
}

bool EndsEveryLineWithCrLf(std::string_view text) {
  if (!text.ends_with("\r\n")) return false;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // Every LF follows a CR, and there are as many CRs as LFs: no CR stands alone.
  size_t lineFeeds = 0;
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));
       ++p, ++lineFeeds)
    if (p == begin || p[-1] != '\r') return false;
  size_t returns = 0;
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\r', end - p))); ++p)
    ++returns;
  return returns == lineFeeds;
}

std::string LoadJoinedLines(TDiagnostics& diagnostics, const std::string& path) {
  return JoinTextLines(ReadOrFail(diagnostics, path));
}

}  // namespace kelvo
