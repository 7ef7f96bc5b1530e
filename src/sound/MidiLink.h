#pragma once
// The system's side of the MIDI player link: the presence check, the start of the
// player program and the commands (a MIDI file path with the loop flag, "stop", "exit"). The
// null link has no player: nothing answers, and commands go nowhere, as with a
// player that cannot be started.
#include <string>

namespace kelvo {

class TMidiLink {
 public:
  virtual ~TMidiLink() = default;
  // True when a running player answered the presence check within `tries` attempts.
  virtual bool IsPlayerRunning(int tries) = 0;
  // Starts the player program (a system path), hidden, without waiting for it.
  virtual void StartPlayer(const std::string& programPath) = 0;
  virtual void SendPlayerCommand(const std::string& text, bool loop) = 0;
};

class TNullMidiLink : public TMidiLink {
 public:
  bool IsPlayerRunning(int) override { return false; }
  void StartPlayer(const std::string&) override {}
  void SendPlayerCommand(const std::string&, bool) override {}
};

}  // namespace kelvo
