#include "resources/TextFile.h"

#include "platform/Files.h"
#include "platform/ShiftJis.h"
#include "vm/Diagnostics.h"

namespace kelvo {

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

namespace {

std::string ReadOrFail(TDiagnostics& diagnostics, const std::string& path) {
  TReadProblem problem = TReadProblem::None;
  std::optional<std::string> bytes = ReadFileBytes(path, kMaxSourceBytes, &problem);
  if (bytes) return *bytes;
  switch (problem) {
    case TReadProblem::TooLarge:
      diagnostics.ReportError(path + SJ("は大きすぎるため読み込めません"));
      break;
    case TReadProblem::NotRegularFile:
      diagnostics.ReportError(path + SJ("は通常のファイルではないため読み込めません"));
      break;
    default:
      diagnostics.ReportError(path + SJ("が見つかりません"));
      break;
  }
  throw EInOutError(path + ": " + ReadProblemText(problem, kMaxSourceBytes));
}

}  // namespace

std::string loadTextFile(TDiagnostics& diagnostics, const std::string& path) {
  std::string text;
  for (const std::string& line : SplitTextLines(ReadOrFail(diagnostics, path)))
    text += line + "\r\n";
  return text;
}

std::string JoinTextLines(std::string_view text) {
  std::string joined;
  bool first = true;
  for (const std::string& line : SplitTextLines(text)) {
    if (!first) joined += "\r\n";
    joined += line;
    first = false;
  }
  return joined;
}

std::string loadJoinedLines(TDiagnostics& diagnostics, const std::string& path) {
  return JoinTextLines(ReadOrFail(diagnostics, path));
}

}  // namespace kelvo
