// kelvo-midiplay: the MIDI player the Kelvo player starts for ".mid" music, built on
// FluidSynth with Debian's General MIDI sound font. It creates the shared block
// "KelvoMidiShare", publishes its handle (its process id) at offset 0, answers the presence
// check with w + 17, and on a command notice reads the block's command text: a MIDI file path
// to play (looping when the flag at offset 4 is 1), "stop" or "exit".
//
// Without a sound font or an audio device it exits quietly at once. Environment (for tests and
// for authors): KELVO_MIDIPLAY_SOUNDFONT names another sound font; KELVO_MIDIPLAY_AUDIO=file:PATH
// writes the sound to a file instead of the sound card.
#include <fluidsynth.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/MidiShare.h"

namespace {

using kelvo::kMidiShareName;
using kelvo::kMidiShareSize;
using kelvo::kMidiShareTextOffset;

bool Readable(const char* path) {
  return path != nullptr && *path != '\0' && access(path, R_OK) == 0;
}

const char* SoundFont() {
  const char* fonts[] = {std::getenv("KELVO_MIDIPLAY_SOUNDFONT"),
                         "/usr/share/sounds/sf2/default-GM.sf2",
                         "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
  for (const char* f : fonts)
    if (Readable(f)) return f;
  return nullptr;
}

class TMidiPlayer {
 public:
  explicit TMidiPlayer(fluid_synth_t* synth) : synth_(synth) {}
  ~TMidiPlayer() { Stop(); }

  void Play(const std::string& path, bool loop) {
    Stop();
    player_ = new_fluid_player(synth_);
    if (player_ == nullptr) return;
    if (fluid_player_add(player_, path.c_str()) != FLUID_OK) {
      delete_fluid_player(player_);
      player_ = nullptr;
      return;
    }
    fluid_player_set_loop(player_, loop ? -1 : 1);
    fluid_player_play(player_);
  }

  void Stop() {
    if (player_ == nullptr) return;
    fluid_player_stop(player_);
    fluid_player_join(player_);
    delete_fluid_player(player_);
    player_ = nullptr;
    fluid_synth_all_notes_off(synth_, -1);
    fluid_synth_all_sounds_off(synth_, -1);
  }

 private:
  fluid_synth_t* synth_;
  fluid_player_t* player_ = nullptr;
};

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  for (int level = 0; level < LAST_LOG_LEVEL; ++level)
    fluid_set_log_function(level, nullptr, nullptr);
  const char* font = SoundFont();
  if (font == nullptr) return 0;

  fluid_settings_t* settings = new_fluid_settings();
  const char* audio = std::getenv("KELVO_MIDIPLAY_AUDIO");
  if (audio != nullptr && std::strncmp(audio, "file:", 5) == 0) {
    fluid_settings_setstr(settings, "audio.driver", "file");
    fluid_settings_setstr(settings, "audio.file.name", audio + 5);
  }
  fluid_synth_t* synth = new_fluid_synth(settings);
  fluid_audio_driver_t* driver = synth ? new_fluid_audio_driver(settings, synth) : nullptr;
  if (driver == nullptr) {
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return 0;
  }

  int status = 0;
  {
    kelvo::TShareMem block(kMidiShareName, kMidiShareSize);
    kelvo::TMidiPlayerEndpoint endpoint;
    const uint32_t handle = static_cast<uint32_t>(getpid());
    if (block.Ok() && endpoint.Listen(handle)) {
      block.Set32(0, handle);
      if (fluid_synth_sfload(synth, font, 1) != FLUID_FAILED) {
        TMidiPlayer player(synth);
        bool running = true;
        while (running) {
          endpoint.Serve(250, [&](uint32_t message, uint32_t w) -> uint32_t {
            if (message == kelvo::kMidiPresenceMessage) return w + 17;
            if (message != kelvo::kMidiCommandMessage) return 0;
            char text[kMidiShareSize - kMidiShareTextOffset];
            std::memcpy(text, block.View() + kMidiShareTextOffset, sizeof text);
            text[sizeof text - 1] = '\0';
            const std::string command = text;
            if (command == "exit") {
              running = false;
            } else if (command == "stop") {
              player.Stop();
            } else if (!command.empty()) {
              player.Play(command, block.Get32(4) == 1);
            }
            return 0;
          });
          // Another player took over the block: this one is no longer reachable.
          if (block.Get32(0) != handle) running = false;
        }
      } else {
        status = 0;  // no usable sound font: quietly
      }
      if (block.Get32(0) == handle) {
        block.Set32(0, 0);
        kelvo::TShareMem::Unlink(kMidiShareName);
      }
    }
  }
  delete_fluid_audio_driver(driver);
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return status;
}
