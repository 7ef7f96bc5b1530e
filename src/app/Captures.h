#pragma once
// Captures of the game area: GIF recordings of a stretch of passes (--gif), and the window's
// capture keys: F12 saves a screenshot, Shift+F12 starts and stops a recording, both into the
// folder "screenshots" beside the page (or beside the class played alone).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/GifFile.h"

namespace kelvo {

class TFormScr;
class TKelvoSystem;

// A GIF of the passes `from`, from + 1, … (`count` of them, or to the end when count < 0),
// each frame the game area as presented after its pass.
class TPassRecording {
 public:
  TPassRecording(std::string hostPath, int64_t from, int64_t count)
      : path_(std::move(hostPath)), from_(from), count_(count) {}

  // After pass `pass` (1-based): the frame, shown from `nowMs` on, when the pass is recorded.
  void AfterPass(int64_t pass, const TFormScr& screen, double nowMs);
  // Ends the file, its last frame shown until `nowMs` (called again, it does nothing). A run
  // that ended before the first pass to record is a failure: no file was written.
  void Finish(double nowMs);
  bool Recording() const { return writer_ != nullptr; }
  int64_t FramesWritten() const { return writer_ ? writer_->FramesWritten() : written_; }
  // Why the file could not be written; "" while it could. Recording stops at a failure.
  const std::string& Failure() const { return failure_; }

 private:
  std::string path_;
  int64_t from_, count_;
  std::unique_ptr<TGifWriter> writer_;
  bool done_ = false;
  int64_t written_ = 0;
  std::string failure_;
};

// A new file for a capture: "screenshots\DATE TIME.EXT" in the game's folder (the page's, or
// the class source's for a class played alone; the current folder before either), with "-2",
// "-3" … added when one of that name is there. The folder is made when missing. A system path;
// empty when the folder cannot be made or leads out of the game's folder (a game may ship
// "screenshots" as a symbolic link to anywhere): then EKelvoError says why.
std::string NewCaptureFile(const TKelvoSystem& system, const std::string& ext);

// Saves the presented game area as a PNG in a new capture file and says so in the log:
// "screenshot saved: FILE" (FILE as shown to the author) or "screenshot not saved: REASON".
// Answers that line.
std::string SaveScreenshot(TKelvoSystem& system, const TFormScr& screen);

// The window's capture keys. Each key answers the line it also writes to the log, for the
// status bar.
class TCaptureKeys {
 public:
  TCaptureKeys(TKelvoSystem& system, const TFormScr& screen) : system_(system), screen_(screen) {}
  ~TCaptureKeys();
  TCaptureKeys(const TCaptureKeys&) = delete;
  TCaptureKeys& operator=(const TCaptureKeys&) = delete;

  // F12 (a screenshot) or Shift+F12 (a recording starts, or the one running ends), at `nowMs`
  // of the frame clock.
  std::string Key(bool shift, double nowMs);
  // After each pass: the frame just presented joins a running recording.
  void AfterPass(double nowMs);
  bool Recording() const { return gif_ != nullptr; }

 private:
  std::string Stop(double nowMs);

  TKelvoSystem& system_;
  const TFormScr& screen_;
  std::unique_ptr<TGifWriter> gif_;
  std::string gifShown_;  // the recording's file as shown to the author
  double lastMs_ = 0;     // the time of the last frame recorded
};

}  // namespace kelvo
