/*
 * Writes a command's output to standard output and keeps track of how it failed. An EPIPE marks
 * the output closed and silences later writes. Any other error keeps the first errno, and Finish
 * reports that error once.
 */
#include "cli/CommandOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/TerminalText.h"

namespace kelvo::cli {

void TCommandOutput::NoteError() {
  // SIGPIPE is ignored (main), so a closed reader shows as EPIPE.
  if (errno == EPIPE) {
    closed_ = true;
    return;
  }
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void TCommandOutput::Write(std::string_view bytes) {
  if (closed_) return;
  // Cleared so that a short write which sets no errno is recorded as EIO, not as an older errno.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) NoteError();
}

void TCommandOutput::WriteUtf8Line(const std::string& sjis) { Write(TerminalLines(sjis) + "\n"); }

bool TCommandOutput::Finish() {
  if (!closed_) {
    errno = 0;
    if (std::fflush(stdout) != 0) NoteError();
    // A stream error flag with no failing call still counts, as EIO.
    if (!closed_ && error_ == 0 && std::ferror(stdout)) error_ = EIO;
  }
  if (error_ == 0) return true;
  std::fprintf(stderr, "kelvo %s: cannot write the output: %s\n", command_, std::strerror(error_));
  return false;
}

}  // namespace kelvo::cli
