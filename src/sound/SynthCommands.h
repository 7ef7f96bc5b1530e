#pragma once
// The commands of the synthesizer's music streams, defined once. The synthesizer
// (sound/Enveloper.cpp) runs them, the song compiler (tools/songc) writes them and the sound
// tests build streams of them, all from this table.
//
// A command is its byte followed by its operands. X(name, byte, operand bytes, text): `text`
// says that a zero-terminated text comes first, before the operand bytes (Label and Text are
// the text alone; LoadInstrument is a file name, then the slot). A note is its number
// (0 .. kSynthLastNote) followed by a two-byte length, as a rest is.
//
// This header needs nothing but the standard library: the song compiler includes it alone.
#include <array>
#include <cstdint>

#define KELVO_SYNTH_COMMANDS(X)      \
  X(Rest, 0x63, 2, false)            \
  X(Volume, 0x64, 1, false)          \
  X(EnvSpeed, 0x65, 1, false)        \
  X(Wave, 0x66, 1, false)            \
  X(Tempo, 0x67, 2, false)           \
  X(Jump, 0x68, 4, false)            \
  X(Tie, 0x69, 0, false)             \
  X(Slide, 0x6A, 4, false)           \
  X(Envelope, 0x6B, 1, false)        \
  X(Sync, 0x6C, 0, false)            \
  X(Label, 0x6D, 0, true)            \
  X(Detune, 0x6E, 1, false)          \
  X(Text, 0x6F, 0, true)             \
  X(Nop, 0x70, 0, false)             \
  X(DefineWave, 0x71, 33, false)     \
  X(DefineEnvelope, 0x72, 33, false) \
  X(Vibrato, 0x73, 3, false)         \
  X(OneShot, 0x74, 1, false)         \
  X(LoadInstrument, 0x75, 1, true)   \
  X(End, 0xFF, 0, false)

namespace kelvo {

#define KELVO_SYNTH_COMMAND_ENUM(name, byte, operands, text) name = byte,
enum class TSynthCommand : uint8_t { KELVO_SYNTH_COMMANDS(KELVO_SYNTH_COMMAND_ENUM) };
#undef KELVO_SYNTH_COMMAND_ENUM

// The highest note number; its length follows as a rest's does.
constexpr uint8_t kSynthLastNote = 0x5F;

// What follows a command byte.
struct TSynthCommandShape {
  bool known = false;
  bool text = false;         // a zero-terminated text first
  uint8_t operandBytes = 0;  // then this many bytes
};

// The shape of every byte a stream may hold at a command's place.
constexpr std::array<TSynthCommandShape, 256> kSynthCommandShapes = [] {
  std::array<TSynthCommandShape, 256> shapes{};
  for (int note = 0; note <= kSynthLastNote; ++note) shapes[note] = {true, false, 2};
#define KELVO_SYNTH_COMMAND_SHAPE(name, byte, operands, text) shapes[byte] = {true, text, operands};
  KELVO_SYNTH_COMMANDS(KELVO_SYNTH_COMMAND_SHAPE)
#undef KELVO_SYNTH_COMMAND_SHAPE
  return shapes;
}();

// The command's byte, for writers of streams.
constexpr uint8_t SynthByte(TSynthCommand command) { return static_cast<uint8_t>(command); }
// The number of operand bytes the command has (after its text, for one with a text).
constexpr int SynthOperandBytes(TSynthCommand command) {
  return kSynthCommandShapes[SynthByte(command)].operandBytes;
}

}  // namespace kelvo
