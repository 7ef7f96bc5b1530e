#pragma once
// Text files as the resource side reads them: Shift-JIS lines ended by CR LF, LF or CR.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"

namespace kelvo {

class TDiagnostics;

// The host's file error: a file that cannot be opened or read.
class EInOutError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// The lines of a text; a last line without line end counts, an empty text has none.
std::vector<std::string> SplitTextLines(std::string_view text);

// The lines of the text joined with CR LF (no line end after the last): the text a class is
// compiled from, whatever line ends its file has.
std::string JoinTextLines(std::string_view text);
// Whether every line of the text ends in CR LF, the last one too: such a text is its lines
// joined with CR LF and a last CR LF, so it need not be joined again.
bool EndsEveryLineWithCrLf(std::string_view text);

// The file's lines, each followed by CR LF. A missing file shows path + "が見つかりません",
// a file above kMaxSourceBytes (64 MiB) path + "は大きすぎるため読み込めません", a pipe or a
// device path + "は通常のファイルではないため読み込めません" (it is never opened for reading),
// and each raises EInOutError.
std::string loadTextFile(TDiagnostics& diagnostics, const std::string& path);
// The file's lines joined with CR LF (no line end after the last); the same failure.
std::string LoadJoinedLines(TDiagnostics& diagnostics, const std::string& path);

}  // namespace kelvo
