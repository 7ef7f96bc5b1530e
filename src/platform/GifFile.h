#pragma once
// Writing GIF animations (giflib): the recordings of the game area, one frame per pass.
//
// Each frame has a palette of its own: a frame of 256 colours or fewer keeps every colour
// exactly; a frame of more keeps its 256 most frequent ones, every other colour shown as the
// nearest of them (anti-aliased text is the usual cause). Only the rectangle
// that changed since the frame written before is written (the rest stays on the screen), and a
// frame the same as the one before only makes that one last longer.
//
// Times are hundredths of a second in a GIF, and viewers show a frame of less than 2 of them
// for a tenth: a frame that would last less than 2 is left out, the next one taking its place
// and its time, so the recording keeps the game's pace and ends on the last picture.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace kelvo {

class TSurface;

class EGifError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

class TGifWriter {
 public:
  // Creates the file (a host path, UTF-8) for frames of width x height pixels, played in a
  // loop. EGifError when it cannot be written.
  TGifWriter(const std::string& hostPath, int32_t width, int32_t height);
  // Finishes the file when Finish was not called (errors are then lost).
  ~TGifWriter();
  TGifWriter(const TGifWriter&) = delete;
  TGifWriter& operator=(const TGifWriter&) = delete;

  // The frame: the surface's rectangle (0, 0)-(width, height), shown from `timeMs` on (times
  // of one recording, rising). EGifError when it cannot be written.
  void AddFrame(const TSurface& surface, double timeMs);
  // Writes the last frame, shown until `endMs`, and closes the file. EGifError when it cannot
  // be written.
  void Finish(double endMs);

  // How many frames the file holds so far.
  int64_t FramesWritten() const { return written_; }

 private:
  void Write(int32_t delayCs);

  struct TState;
  TState* state_;  // giflib's file, kept out of this header
  std::string path_;
  int32_t width_, height_;
  std::vector<uint32_t> pending_;  // the frame waiting for its time to be known
  int64_t pendingStartCs_ = -1;    // -1: no frame waits
  std::vector<uint32_t> shown_;    // the picture as the file shows it so far
  std::vector<uint8_t> indexes_;   // one row of palette indexes
  int64_t written_ = 0;
};

}  // namespace kelvo
