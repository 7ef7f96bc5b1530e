#include "sound/MidiPlayerLink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/Files.h"
#include "platform/MidiShare.h"

namespace kelvo {

namespace {

// How long a message waits for the player's answer (a window message waits until handled).
constexpr int kAnswerTimeoutMs = 5000;

uint32_t TickCount() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Before every use: offsets 4 and 8 and the byte at 16 are cleared.
void Clear(TShareMem& block) {
  block.Set32(4, 0);
  block.Set32(8, 0);
  block.View()[kMidiShareTextOffset] = 0;
}

class TSharedMemoryMidiLink : public TMidiLink {
 public:
  bool IsPlayerRunning(int tries) override {
    TShareMem block(kMidiShareName, kMidiShareSize);
    if (!block.Ok()) return false;
    Clear(block);
    block.Set32(12, 0);
    for (int i = 0; i < tries; ++i) {
      const uint32_t w = TickCount() & 0xFFFF;
      const std::optional<uint32_t> answer =
          SendMidiPlayerMessage(block.Get32(0), kMidiPresenceMessage, w, kAnswerTimeoutMs);
      if (answer && *answer == w + 17) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  void StartPlayer(const std::string& programPath) override {
    const std::string program = ToPosixPath(programPath);
    if (program.empty() || access(program.c_str(), X_OK) != 0) return;
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    // Detached: a child of a child in a session of its own, its output to /dev/null, so it
    // never becomes a zombie of the player and outlives it only until told to exit.
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      if (fork() == 0) {
        signal(SIGPIPE, SIG_DFL);  // the player ignores it; the program started gets the default
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      }
      _exit(0);
    }
    close(null);
    if (child > 0) waitpid(child, nullptr, 0);
  }

  void SendPlayerCommand(const std::string& text, bool loop) override {
    std::string command = text;
    if (text != "stop" && text != "exit") {
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(ToPosixPath(text), ec);
      if (!ec) command = absolute.string();
    }
    uint32_t handle = 0;
    {
      TShareMem block(kMidiShareName, kMidiShareSize);
      if (!block.Ok()) return;
      Clear(block);
      block.Set32(4, loop ? 1 : 0);
      handle = block.Get32(0);
      const size_t room = kMidiShareSize - kMidiShareTextOffset - 1;
      const size_t n = command.size() < room ? command.size() : room;
      std::memcpy(block.View() + kMidiShareTextOffset, command.data(), n);
      block.View()[kMidiShareTextOffset + n] = 0;
    }
    SendMidiPlayerMessage(handle, kMidiCommandMessage, 0, kAnswerTimeoutMs);
  }
};

}  // namespace

std::unique_ptr<TMidiLink> MakeMidiPlayerLink() {
  return std::make_unique<TSharedMemoryMidiLink>();
}

}  // namespace kelvo
