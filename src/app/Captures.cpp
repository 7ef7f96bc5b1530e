/*
 * Writes captures of the presented game area. TPassRecording feeds a GIF writer from AfterPass for
 * a range of passes and seals it in Finish. TCaptureKeys turns F12 into a PNG and Shift+F12 into a
 * GIF that AfterPass extends and Stop seals. Both drop the writer at the first EGifError. Each key
 * outcome is logged and returned, and NewCaptureFile names both key captures, refusing a folder
 * that leads outside the game's.
 */
#include "app/Captures.h"

#include <ctime>
#include <exception>

#include "graphics/FormScr.h"
#include "platform/Confinement.h"
#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "platform/Paths.h"
#include "resources/KelvoSystem.h"
#include "vm/FrameLoop.h"

namespace kelvo {

void TPassRecording::AfterPass(int64_t pass, const TFormScr& screen, double nowMs) {
  // Passes before from_ are ignored, as is every pass once the recording has ended or failed.
  if (done_ || pass < from_) return;
  // With from_ = 10 and count_ = 3, passes 10, 11 and 12 are recorded and pass 13 finishes the
  // file; a negative count never finishes here.
  if (count_ >= 0 && pass >= from_ + count_) {
    Finish(nowMs);
    return;
  }
  try {
    // The writer is opened at the first recorded pass, sized to the screen at that moment.
    if (!writer_)
      writer_ = std::make_unique<TGifWriter>(path_, screen.ClientWidth(), screen.GameHeight());
    writer_->AddFrame(screen.PresentedFrame(), nowMs);
  } catch (const EGifError& e) {
    failure_ = e.what();
    done_ = true;
    // After a failure, done_ keeps later passes and Finish from touching the file.
    writer_.reset();
  }
}

void TPassRecording::Finish(double nowMs) {
  if (done_) return;
  done_ = true;
  if (!writer_) {
    failure_ = "the run ended before pass " + std::to_string(from_) + ": nothing recorded";
    return;
  }
  // Moving the writer out makes Recording() false from here on, and FramesWritten then answers
  // written_.
  std::unique_ptr<TGifWriter> writer = std::move(writer_);
  try {
    writer->Finish(nowMs);
  } catch (const EGifError& e) {
    failure_ = e.what();
  }
  // The frame count is kept even when Finish threw.
  written_ = writer->FramesWritten();
}

namespace {

std::string GameDir(const TKelvoSystem& system) {
  std::string folder = system.Boot.GameFolder();
  return folder.empty() ? CurrentDir() : folder;
}

}  // namespace

std::string NewCaptureFile(const TKelvoSystem& system, const std::string& ext) {
  const std::string gameDir = GameDir(system);
  const std::string dir = ResolvePath("screenshots", gameDir);
  std::string why;
  // Resolving "screenshots" can follow a link, so the resolved folder is checked against the game
  // folder and why says what failed.
  if (!StaysInsideFolder(gameDir, dir, &why))
    throw EKelvoError("the folder screenshots is refused: " + why);
  if (!ForceDirectories(dir)) throw EKelvoError("the folder screenshots cannot be made");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  // The stamp uses dots between hour, minute and second, in the form YYYY-MM-DD HH.MM.SS.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
  std::string file = dir + "\\" + stamp + ext;
  // Counts up from 2 until a name is free: when STAMP.png and STAMP-2.png both exist, STAMP-3.png
  // is returned.
  for (int n = 2; FileExists(file); ++n) file = dir + "\\" + stamp + "-" + std::to_string(n) + ext;
  return file;
}

std::string SaveScreenshot(TKelvoSystem& system, const TFormScr& screen) {
  std::string line;
  try {
    const std::string file = NewCaptureFile(system, ".png");
    WritePngFile(screen.PresentedFrame(), screen.ClientWidth(), screen.GameHeight(),
                 ToPosixPath(file));
    line = "screenshot saved: " + PathForPeople(file, GameDir(system));
  } catch (const std::exception& e) {
    line = "screenshot not saved: " + std::string(e.what());
  }
  system.Diagnostics.LogLine(line);
  return line;
}

TCaptureKeys::~TCaptureKeys() {
  // A recording still running at destruction is sealed, its last frame lasting one frame step past
  // the last frame added.
  if (gif_) Stop(lastMs_ + TFrameLoop::kStepMs);
}

std::string TCaptureKeys::Key(bool shift, double nowMs) {
  if (!shift) return SaveScreenshot(system_, screen_);
  // With shift, a running recording is stopped instead of a new one being started.
  if (gif_) return Stop(nowMs);
  std::string line;
  try {
    const std::string file = NewCaptureFile(system_, ".gif");
    gif_ = std::make_unique<TGifWriter>(ToPosixPath(file), screen_.ClientWidth(),
                                        screen_.GameHeight());
    // The first frame is added at once, so the recording starts with the frame on screen when the
    // key was pressed.
    gif_->AddFrame(screen_.PresentedFrame(), nowMs);
    lastMs_ = nowMs;
    gifShown_ = PathForPeople(file, GameDir(system_));
    line = "recording: " + gifShown_ + " (Shift+F12 ends it)";
  } catch (const std::exception& e) {
    // Drops a writer made before AddFrame threw, so no recording is left running.
    gif_.reset();
    line = "recording not started: " + std::string(e.what());
  }
  system_.Diagnostics.LogLine(line);
  return line;
}

void TCaptureKeys::AfterPass(double nowMs) {
  if (!gif_) return;
  try {
    gif_->AddFrame(screen_.PresentedFrame(), nowMs);
    lastMs_ = nowMs;
  } catch (const EGifError& e) {
    // A frame that fails ends the recording without Finish, so nothing is sealed or counted.
    gif_.reset();
    system_.Diagnostics.LogLine("recording stopped: " + std::string(e.what()));
  }
}

std::string TCaptureKeys::Stop(double nowMs) {
  // gif_ must be set here; moving it out leaves Recording() false whether Finish succeeds or
  // throws.
  std::unique_ptr<TGifWriter> gif = std::move(gif_);
  std::string line;
  try {
    gif->Finish(nowMs);
    line =
        "recording saved: " + gifShown_ + " (" + std::to_string(gif->FramesWritten()) + " frames)";
  } catch (const EGifError& e) {
    line = "recording not saved: " + std::string(e.what());
  }
  system_.Diagnostics.LogLine(line);
  return line;
}

}  // namespace kelvo
