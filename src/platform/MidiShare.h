#pragma once
// The link between the player and the MIDI player program on Linux: the shared
// block "KelvoMidiShare" is POSIX shared memory of 1024 bytes in the player's layout, and the
// two window messages travel over a local socket. The player program publishes at offset 0 its
// handle (its process id), and listens on the abstract local socket named after it; a message
// is sent and its answer waited for, as a window message is.
//
// Block layout (little-endian): 0 the player's handle; 4 the loop flag of a play command;
// 8 cleared before every command; 12 cleared by the presence check; 16 the command text,
// zero-terminated (at most 1008 bytes): a MIDI file path, "stop" or "exit".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

inline constexpr const char* kMidiShareName = "KelvoMidiShare";
inline constexpr size_t kMidiShareSize = 1024;
inline constexpr size_t kMidiShareTextOffset = 16;
inline constexpr uint32_t kMidiPresenceMessage = 0x0204;  // answered with w + 17
inline constexpr uint32_t kMidiCommandMessage = 0x0201;   // the command is in the block

// A named shared memory block, created or opened, read-write, mapped whole. Destroying it
// unmaps it; the block itself lives on until Unlink (the MIDI player unlinks it when it ends).
class TShareMem {
 public:
  TShareMem(const std::string& name, size_t size);
  ~TShareMem();
  TShareMem(const TShareMem&) = delete;
  TShareMem& operator=(const TShareMem&) = delete;

  bool Ok() const { return view_ != nullptr; }
  uint8_t* View() const { return view_; }
  size_t Size() const { return size_; }
  uint32_t Get32(size_t at) const;
  void Set32(size_t at, uint32_t value);
  static void Unlink(const std::string& name);

 private:
  uint8_t* view_ = nullptr;
  size_t size_ = 0;
};

// Sends a message to the player with the handle and waits for its answer (at most
// `timeoutMs`); nothing when no player with that handle answers.
std::optional<uint32_t> SendMidiPlayerMessage(uint32_t handle, uint32_t message, uint32_t wparam,
                                              int timeoutMs);

// The player's end: a listening socket named after its handle.
class TMidiPlayerEndpoint {
 public:
  TMidiPlayerEndpoint() = default;
  ~TMidiPlayerEndpoint();
  TMidiPlayerEndpoint(const TMidiPlayerEndpoint&) = delete;
  TMidiPlayerEndpoint& operator=(const TMidiPlayerEndpoint&) = delete;

  bool Listen(uint32_t handle);
  // Waits up to `timeoutMs` for one message; `answer` gives the value sent back.
  template <class F>
  bool Serve(int timeoutMs, F answer) {
    uint32_t message = 0, wparam = 0;
    int client = Accept(timeoutMs, message, wparam);
    if (client < 0) return false;
    Reply(client, answer(message, wparam));
    return true;
  }

 private:
  int Accept(int timeoutMs, uint32_t& message, uint32_t& wparam);
  static void Reply(int client, uint32_t value);
  int fd_ = -1;
};

}  // namespace kelvo
