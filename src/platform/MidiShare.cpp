/*
 * Implements the Linux link to the MIDI player. TShareMem maps a named POSIX shared memory block
 * and reads or writes little-endian 32-bit words in it. SendMidiPlayerMessage and
 * TMidiPlayerEndpoint exchange one two-word message and a one-word answer over an abstract local
 * stream socket named after the player's handle. Each message uses a connection of its own: the
 * sender connects, writes message and wparam, waits for four bytes and closes, while the player
 * accepts, reads eight bytes, replies and closes.
 */
#include "platform/MidiShare.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kelvo {

namespace {

std::string ShmName(const std::string& name) { return "/" + name; }

// The abstract socket address of a player ("\0kelvo-midiplay-HANDLE").
socklen_t SocketAddress(uint32_t handle, sockaddr_un& addr) {
  // The zeroing leaves sun_path[0] as the zero byte that makes the address abstract, so no file
  // appears in the file system.
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string name = "kelvo-midiplay-" + std::to_string(handle);
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  // The length counts the leading zero and the name with no terminator, and both ends must agree
  // on it: handle 42 gives the 17-byte name "kelvo-midiplay-42" and a length of the sun_path
  // offset plus 18.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  // A timeout or a poll error gives false.
  return poll(&p, 1, timeoutMs) == 1 && (p.revents & events) != 0;
}

bool ReadAll(int fd, void* data, size_t size, int timeoutMs) {
  auto* bytes = static_cast<uint8_t*>(data);
  size_t got = 0;
  while (got < size) {
    // The timeout bounds each wait, not the whole read, so a peer sending in small pieces can take
    // longer in total.
    if (!WaitFor(fd, POLLIN, timeoutMs)) return false;
    const ssize_t n = read(fd, bytes + got, size - got);
    // Zero means the peer closed before all the bytes came.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TShareMem::TShareMem(const std::string& name, size_t size) {
  const int fd = shm_open(ShmName(name).c_str(), O_CREAT | O_RDWR, 0600);
  if (fd < 0) return;
  struct stat st {};
  // The block is only ever grown: an existing block at least `size` long keeps its length, and a
  // failed fstat skips the resize and goes on to map.
  if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) < size &&
      ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return;
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  // On failure view_ stays null, so Ok() is false, Get32 returns 0 and Set32 does nothing.
  if (view == MAP_FAILED) return;
  view_ = static_cast<uint8_t*>(view);
  size_ = size;
}

TShareMem::~TShareMem() {
  if (view_ != nullptr) munmap(view_, size_);
}

uint32_t TShareMem::Get32(size_t at) const {
  // The bound keeps all four bytes inside the mapping: with size 1024, offset 1020 reads bytes
  // 1020 to 1023, while offset 1021 gives 0.
  if (view_ == nullptr || at + 4 > size_) return 0;
  return static_cast<uint32_t>(view_[at]) | (static_cast<uint32_t>(view_[at + 1]) << 8) |
         (static_cast<uint32_t>(view_[at + 2]) << 16) |
         (static_cast<uint32_t>(view_[at + 3]) << 24);
}

void TShareMem::Set32(size_t at, uint32_t value) {
  if (view_ == nullptr || at + 4 > size_) return;
  for (int i = 0; i < 4; ++i) view_[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void TShareMem::Unlink(const std::string& name) { shm_unlink(ShmName(name).c_str()); }

std::optional<uint32_t> SendMidiPlayerMessage(uint32_t handle, uint32_t message, uint32_t wparam,
                                              int timeoutMs) {
  // A zero handle is refused without a connection attempt.
  if (handle == 0) return std::nullopt;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_un addr;
  const socklen_t len = SocketAddress(handle, addr);
  std::optional<uint32_t> answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
    const uint32_t out[2] = {message, wparam};
    uint32_t in = 0;
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and a send that writes fewer than
    // eight bytes counts as no answer.
    if (send(fd, out, sizeof out, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof out) &&
        ReadAll(fd, &in, sizeof in, timeoutMs))
      answer = in;
  }
  close(fd);
  return answer;
}

TMidiPlayerEndpoint::~TMidiPlayerEndpoint() {
  if (fd_ >= 0) close(fd_);
}

bool TMidiPlayerEndpoint::Listen(uint32_t handle) {
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_un addr;
  const socklen_t len = SocketAddress(handle, addr);
  // Binding fails when a socket with the same name is already bound.
  return bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(fd_, 8) == 0;
}

int TMidiPlayerEndpoint::Accept(int timeoutMs, uint32_t& message, uint32_t& wparam) {
  if (fd_ < 0 || !WaitFor(fd_, POLLIN, timeoutMs)) return -1;
  const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return -1;
  uint32_t in[2] = {0, 0};
  // The eight bytes get a fixed one-second bound, separate from timeoutMs, which covers only the
  // wait for a connection.
  if (!ReadAll(client, in, sizeof in, 1000)) {
    close(client);
    return -1;
  }
  message = in[0];
  wparam = in[1];
  // The returned descriptor belongs to the caller until Reply closes it.
  return client;
}

void TMidiPlayerEndpoint::Reply(int client, uint32_t value) {
  // The send result is not checked; the descriptor is closed either way.
  send(client, &value, sizeof value, MSG_NOSIGNAL);
  close(client);
}

}  // namespace kelvo
