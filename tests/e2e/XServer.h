#pragma once
// A bare X server of the test's own (Xvfb, no window manager), programs run on it, and
// screenshots of its screen read from xwd's dumps.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Surface.h"

namespace kelvo::testing {

// A child process with its own environment additions; killed (only it) when it goes.
class TChild {
 public:
  TChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
         const std::string& stderrFile = "/dev/null") {
    pid_ = fork();
    if (pid_ != 0) return;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  ~TChild() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  pid_t Pid() const { return pid_; }
  // Waits up to `ms` for the child to end; its exit status, or -1 when it did not end.
  int Wait(int ms) {
    for (int waited = 0; !exited_ && waited <= ms; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exited_ ? status_ : -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
};

// The output of a shell command (run with the environment additions), or "" when it failed.
inline std::string Capture(const std::string& command, const std::string& env = "") {
  FILE* pipe = popen((env + " " + command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : "";
}

class TXServer {
 public:
  // Starts Xvfb with an 800 x 600 screen; Started() tells whether it runs.
  TXServer() {
    if (Capture("command -v Xvfb").empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number when it is ready.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~TXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }
  std::string Env() const { return "DISPLAY=" + display_; }

  // A shell command's output on this display.
  std::string Run(const std::string& command) const { return Capture(command, Env()); }

  // The whole screen, in the system's colours (red in the low byte); nullptr when xwd failed.
  std::unique_ptr<TSurface> Screenshot() const {
    const std::string dump = Run("xwd -root -silent");
    if (dump.size() < 100) return nullptr;
    auto word = [&](size_t i) {
      const auto* b = reinterpret_cast<const unsigned char*>(dump.data()) + 4 * i;
      return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    };
    const uint32_t headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7);
    const uint32_t bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
    const uint32_t redMask = word(14), greenMask = word(15), blueMask = word(16);
    const size_t start = headerSize + size_t{colours} * 12;
    const uint32_t bytes = bitsPerPixel / 8;
    if ((bytes != 3 && bytes != 4) || dump.size() < start + size_t{bytesPerLine} * height)
      return nullptr;
    auto shift = [](uint32_t mask) {
      int s = 0;
      while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
      }
      return s;
    };
    auto screen = std::make_unique<TSurface>(width, height);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const auto* p = reinterpret_cast<const unsigned char*>(dump.data()) + start +
                        size_t{y} * bytesPerLine + size_t{x} * bytes;
        uint32_t v = 0;
        for (uint32_t k = 0; k < bytes; ++k)
          v |= byteOrder == 0 ? uint32_t{p[k]} << (8 * k) : uint32_t{p[k]} << (8 * (bytes - 1 - k));
        const uint32_t r = (v & redMask) >> shift(redMask), g = (v & greenMask) >> shift(greenMask),
                       b = (v & blueMask) >> shift(blueMask);
        screen->SetPixel(x, y, r | (g << 8) | (b << 16));
      }
    return screen;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace kelvo::testing
