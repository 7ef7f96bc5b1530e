#pragma once
// The player: the frame loop's host over one system and its graphics, and the host of its
// project manager's pages (their root process, busy mark and page changes). It opens pages,
// or a class source as the one game object of an empty page, runs frame-loop passes, delivers input
// through the main window's handlers and writes the presented frame. Runs with a window and
// headless runs share it; a headless run drives it with a simulated clock, one 17 ms step per pass.
#include <functional>
#include <memory>
#include <string>

#include "app/InputScript.h"
#include "platform/Clock.h"
#include "values/ScriptValue.h"
#include "graphics/FormScr.h"
#include "resources/ProjectManager.h"
#include "vm/FrameLoop.h"

namespace kelvo {

class TGraphics;
class TKelvoSystem;
class TProcess;
class TRTTI;

class TPlayer : public TFrameHost, public TPageHost {
 public:
  TPlayer(TKelvoSystem& system, TGraphics& graphics, TClock& clock);
  ~TPlayer() override;
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;

  // Runs the class source FILE (a system path) as the only game object of an empty page:
  // the class is compiled as "usr.classes.NAME" (NAME the file's base name), the page's
  // generation appears one object of it, and the root process runs Boot's "execute" (or
  // "design"). The page then counts as loaded: frames are filled with "$bgcolor". False when
  // the class did not compile or the page could not start (the reason is reported).
  bool OpenClassPage(const std::string& file, bool design);

  // One frame-loop pass.
  void Pass() { Loop.Main(); }
  // Delivers one scripted event through the window's handlers and the key state.
  void Deliver(const TInputEvent& event);
  // Runs the handling of window events (or of scripted ones). It is a boundary: an error that
  // escapes a handler goes to the application error handler (a drawing surface that cannot
  // work stops frame presentation; anything else is reported in a box) and the run goes on.
  void HandleEvents(const std::function<void()>& handle);

  TFrameLoop Loop;
  // What other parts of the player plug in: the sequencer pump, stopping every sound effect,
  // and whether the player's window is the active one.
  std::function<void()> PumpSequencerHook;
  std::function<void()> StopAllEffectsHook;
  bool Active = true;
  // While this answers true a page that starts leaves the run switch off: the loader window
  // ticks it once it hides.
  std::function<bool()> HoldStart;
  // Shows the loader window again (after an error escaped a frame-loop pass).
  std::function<void()> ShowLoaderWindowHook;

  // ---- TFrameHost ----
  bool HasRootProcess() override { return root_ != nullptr; }
  void RunRootProcess(int32_t budget) override;
  void FreeRootProcess() override;
  bool DebugStopped() override;
  bool Preempted() override;
  void ClearPreempted() override;
  void SetDoDraw(int32_t value) override;
  void ClearSprites() override;
  void PumpSequencer() override;
  void StopAllEffects() override;
  bool IsActiveApplication() override { return Active; }
  bool SkipDraw() override;
  void SetSkipDraw() override;
  void DrawAll() override;
  void CarryOutPageChange() override;
  void ShowLoaderWindow() override {
    if (ShowLoaderWindowHook) ShowLoaderWindowHook();
  }
  void ReportError(const std::string& text, bool showDialog) override;
  int64_t HeldBlocks() override;
  int64_t LiveStacks() override;
  int64_t ListCells() override;
  void CollectGarbageIfDue() override;

  // ---- TPageHost ----
  void StopGame() override { Loop.StopGame(); }
  void PageStarting() override;
  void StartBoot(TRTTI& bootClass, bool design) override;
  void RunImmediateFrame() override { Loop.RunDrawStep(); }
  void ShowBusy() override;
  void EndBusy() override;

 private:
  TKelvoSystem& system_;
  TGraphics& graphics_;
  TClock& clock_;
  TProcess* root_ = nullptr;
  TScriptValue bootObject_{};  // counted: the root process's Boot object
  TMouseShift buttons_;
};

}  // namespace kelvo
