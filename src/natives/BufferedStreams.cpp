/*
 * Implements the buffered file streams. Opening goes through OpenRegularFile with O_NOFOLLOW
 * added, reading refills a 4096-byte buffer with read(), and writing fills a buffer that Flush
 * drains with write(). Open and Create answer nullptr when the file cannot be opened, so callers
 * choose how to report it; later failures raise EScriptError with the path. The output stream's
 * Close and destructor share fd_: Close sets it to -1, so the destructor then neither flushes nor
 * closes again.
 */
#include "natives/BufferedStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Texts.h"
#include "platform/Files.h"
#include "values/ScriptError.h"

namespace kelvo {
namespace {

// A regular file, never through a symbolic link in the last component and never waiting on a
// pipe or a device; -1 otherwise.
int OpenRegular(std::string_view path, int flags) {
  return OpenRegularFile(ToPosixPath(path), flags | O_NOFOLLOW);
}

}  // namespace

std::unique_ptr<TBufferedInputStream> TBufferedInputStream::Open(THostRegistry& hosts,
                                                                 std::string_view path) {
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return nullptr;
  return std::unique_ptr<TBufferedInputStream>(
      new TBufferedInputStream(hosts, fd, std::string(path)));
}

TBufferedInputStream::~TBufferedInputStream() { ::close(fd_); }

int TBufferedInputStream::Read() {
  // atEnd_ keeps later calls from reading the file again once it has answered end, until Rewind
  // clears it.
  if (available_ == 0) {
    if (atEnd_) return -1;
    ssize_t got;
    // A read interrupted by a signal is retried rather than reported.
    do got = ::read(fd_, buffer_.data(), buffer_.size());
    while (got < 0 && errno == EINTR);
    if (got < 0) throw EScriptError(Say(TText::FileCannotRead, path_));
    if (got == 0) {
      atEnd_ = true;
      return -1;
    }
    position_ = 0;
    available_ = static_cast<size_t>(got);
  }
  --available_;
  return buffer_[position_++];
}

void TBufferedInputStream::Rewind() {
  if (::lseek(fd_, 0, SEEK_SET) < 0) throw EScriptError(Say(TText::FileCannotRead, path_));
  position_ = available_ = 0;
  atEnd_ = false;
}

std::unique_ptr<TBufferedOutputStream> TBufferedOutputStream::Create(THostRegistry& hosts,
                                                                     std::string_view path) {
  const int fd = OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<TBufferedOutputStream>(
      new TBufferedOutputStream(hosts, fd, std::string(path)));
}

TBufferedOutputStream::~TBufferedOutputStream() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const EScriptError&) {
    // Nobody is left to tell.
  }
  ::close(fd_);
}

void TBufferedOutputStream::Write(unsigned char byte) {
  if (fill_ == buffer_.size()) Flush();
  buffer_[fill_++] = byte;
}

void TBufferedOutputStream::Write(std::string_view bytes) {
  for (char c : bytes) Write(static_cast<unsigned char>(c));
}

void TBufferedOutputStream::Flush() {
  size_t done = 0;
  while (done < fill_) {
    // write may take only part of the bytes; done advances by what it took and the loop sends the
    // rest.
    const ssize_t wrote = ::write(fd_, buffer_.data() + done, fill_ - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A write that takes none of the bytes counts as a failure, so the loop cannot spin forever.
    if (wrote <= 0) {
      fill_ = 0;  // the bytes are lost either way; do not report them twice
      throw EScriptError(Say(TText::FileCannotWrite, path_));
    }
    done += static_cast<size_t>(wrote);
  }
  fill_ = 0;
}

void TBufferedOutputStream::Close() {
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw EScriptError(Say(TText::FileCannotWrite, path_));
}

}  // namespace kelvo
