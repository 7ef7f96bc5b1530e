#include "cli/CommandOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/ShiftJis.h"

namespace kelvo::cli {

void TCommandOutput::NoteError() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void TCommandOutput::Write(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) NoteError();
}

void TCommandOutput::WriteUtf8Line(const std::string& sjis) { Write(SjisToUtf8(sjis) + "\n"); }

bool TCommandOutput::Finish() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) NoteError();
  if (error_ == 0) return true;
  std::fprintf(stderr, "kelvo %s: cannot write the output: %s\n", command_,
               std::strerror(error_));
  return false;
}

}  // namespace kelvo::cli
