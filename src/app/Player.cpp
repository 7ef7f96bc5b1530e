/*
 * Connects a frame loop to one system and its graphics. The constructor plugs the loop's pass,
 * draw step and the player's clock into the screen, makes the root process and its Boot object
 * roots of the collector, and registers the player as the project manager's host; the destructor
 * clears those hooks again before freeing the process. StartBoot, called by OpenClassPage and by
 * the project manager, replaces the root process that the loop then runs through RunRootProcess.
 * Deliver routes scripted input to the key state, the screen's mouse handlers and the scripted
 * devices, and most frame-host methods forward to the VM, the screen or a hook.
 */
#include "app/Player.h"

#include <exception>

#include "app/EditorSaves.h"
#include "app/ScriptedDevices.h"

#include "graphics/Graphics.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "resources/ClassResource.h"
#include "resources/Globals.h"
#include "resources/KelvoSystem.h"
#include "resources/Resource.h"
#include "resources/SGML.h"
#include "vm/Collector.h"
#include "vm/Process.h"
#include "vm/Rtti.h"

namespace kelvo {

TPlayer::TPlayer(TKelvoSystem& system, TGraphics& graphics, TClock& clock)
    : Loop(*this, clock), system_(system), graphics_(graphics), clock_(clock) {
  Loop.Analyzer = &system_.Tm1;
  graphics_.DrawStepFlag = &Loop.drawStep;
  TFormScr& screen = graphics_.Screen;
  // The screen reads time through the player's clock, so a headless run's simulated clock reaches
  // drawing as well.
  screen.RunFrame = [this] { Loop.Main(); };
  screen.RunDrawStep = [this] { Loop.RunDrawStep(); };
  screen.ClockMs = [this] { return clock_.NowMs(); };
  // The root process's stack, and the Boot object it runs on, are roots of the collector.
  system_.GcRoots.HasProcess = [this] { return root_ != nullptr; };
  // Marking bootObject_ alongside the stack keeps the Boot object alive while only the player's
  // counted cell refers to it.
  system_.GcRoots.MarkProcess = [this](TCollector& collector) {
    MarkProcess(collector, root_);
    collector.MarkValue(bootObject_);
  };
  system_.Projects.SetHost(this);
  system_.Diagnostics.SetSkipDrawHook([this] { SetSkipDraw(); });
}

// The hooks capture this, so they are cleared first and the system cannot call back into a
// destroyed player; the process is freed last.
TPlayer::~TPlayer() {
  system_.Diagnostics.SetSkipDrawHook(nullptr);
  system_.Projects.SetHost(nullptr);
  system_.GcRoots.HasProcess = nullptr;
  system_.GcRoots.MarkProcess = nullptr;
  graphics_.Screen.RunFrame = nullptr;
  graphics_.Screen.RunDrawStep = nullptr;
  graphics_.Screen.ClockMs = nullptr;
  graphics_.DrawStepFlag = nullptr;
  graphics_.Sprites.ClearSprites();
  FreeRootProcess();
}

bool TPlayer::OpenClassPage(const std::string& file, bool design) {
  TResourceTree& tree = system_.Tree;
  const std::string name = ExtractBaseName(file);
  // From here on the game is the class's: its messages, its captures.
  system_.Boot.classPageFile = file;
  try {
    TResource* root = tree.Root();
    if (!root) throw EResourceError("no kernel");
    // Dropping the old "usr" list keeps a reload from attaching a second one beside it.
    if (TResource* old = tree.Lookup("usr")) root->removeChild(old);
    // escapeAttr keeps a quote or angle bracket in the name or path from breaking the generated
    // markup.
    TResource* usr = root->addChild(tree.parseResource(
        "<resourcelist name=\"usr\"><resourcelist name=\"classes\"><class name=\"" +
        TSGML::escapeAttr(name) + "\" src=\"" + TSGML::escapeAttr(file) +
        "\"/></resourcelist></resourcelist>"));
    if (!usr) throw EResourceError("the page's resources could not be attached");
    usr->init();
    TRTTI* cls = ClassOf(tree.Lookup("usr.classes." + name));
    // A class that failed to compile returns false here without throwing, so the catch below
    // reports nothing more.
    if (!cls || !cls->Compiled || cls->CompileFailed) return false;

    // The page's generation: one object of the class, appeared.
    TRTTI* bootClass = ClassOf(tree.Lookup("classes.lang.Boot"));
    if (!bootClass) throw EResourceError("the kernel has no classes.lang.Boot");
    const std::string fullName = "usr.classes." + name;
    // The lambda outlives this call, so it holds the system by reference and the full name by
    // value; each generation evaluates a script that appears one new object of the class.
    bootClass->BindNative("generate", [&system = system_, fullName](TScriptValue&, int32_t) {
      system.Evaluator.Eval("extends classes.lang.Object; appear(new " + fullName + "());");
    });

    StartBoot(*bootClass, design);
    // Stopped is cleared only once the Boot process exists.
    system_.Boot.Stopped = false;
    return true;
  } catch (...) {
    // A page load is a boundary: whatever went wrong is reported, and the page is not open.
    system_.Diagnostics.ReportError(CaughtErrorText());
    return false;
  }
}

// Clears a failure left by the previous page, and stops size publishing until StartBoot turns it
// on again for design mode.
void TPlayer::PageStarting() {
  Loop.loopFailed = false;
  graphics_.Screen.PublishSize = false;
}

void TPlayer::StartBoot(TRTTI& bootClass, bool design) {
  system_.Projects.DesignMode = design;
  graphics_.Screen.DesignMode = design;
  graphics_.Screen.PublishSize = design;
  // A page that never set the background colour gets 0, so frames have a value to fill with.
  if (TScriptValue* cell = GlobalCell(system_.Tree, globals::kBgColor); cell && cell->Tag == vkNull)
    SetInt(*cell, 0);
  // The old process and its Boot object go first; FreeRootProcess also nulls bootObject_ before
  // the new instance is stored.
  FreeRootProcess();
  SetObject(bootObject_, bootClass.NewInstance());
  root_ = CreateProcess(system_.Vm, GetObject(bootObject_), design ? "design" : "execute");
  Loop.loopFailed = false;
  // Design mode, or a loader still holding the start, leaves the loop idle until the run switch is
  // turned on.
  Loop.runSwitch = !design && !(HoldStart && HoldStart());
  // Frame timing counts from this moment, not from the previous page's start.
  Loop.frameBase = clock_.NowMs();
}

void TPlayer::ShowBusy() { graphics_.Screen.ShowBusy(true); }
void TPlayer::EndBusy() { graphics_.Screen.EndBusy(); }

void TPlayer::Deliver(const TInputEvent& e) {
  TFormScr& screen = graphics_.Screen;
  const TMouseButton button = e.Right ? TMouseButton::Right : TMouseButton::Left;
  using K = TInputEvent::TKind;
  switch (e.Kind) {
    case K::KeyDown:
    case K::KeyUp:
      // Key events only change the key state; the scripted devices ignore them.
      system_.Keys.SetKeyDown(e.Key, e.Kind == K::KeyDown);
      break;
    case K::MouseMove:
      DeliverToDevices(system_, e);
      screen.SP1MapMouseMove(buttons_, e.X, e.Y);
      break;
    case K::MouseDown:
      DeliverToDevices(system_, e);
      (e.Right ? buttons_.Right : buttons_.Left) = true;
      screen.SP1MapMouseDown(buttons_, button, e.X, e.Y);
      break;
    case K::MouseUp:
      DeliverToDevices(system_, e);
      (e.Right ? buttons_.Right : buttons_.Left) = false;
      screen.SP1MapMouseUp(button, e.X, e.Y);
      break;
    case K::JoyAxis:
    case K::JoyButtonDown:
    case K::JoyButtonUp:
    case K::Text:
    case K::InputBoxOk:
    case K::InputBoxCancel:
      DeliverToDevices(system_, e);
      break;
    case K::Touch:
    case K::Copy:
      SaveAsAnEditorWould(e);
      break;
  }
}

void TPlayer::HandleEvents(const std::function<void()>& handle) {
  try {
    handle();
  } catch (...) {
    // The exception is handed on whole, and the run goes on after it.
    system_.Diagnostics.HandleApplicationError(std::current_exception());
  }
}

// ---- TFrameHost ----

void TPlayer::RunRootProcess(int32_t budget) {
  // The budget limits how much the root process runs in this step.
  Run(root_, budget);
  // A key pressed and released since the last step has now been seen down for one step.
  system_.Keys.EndStep();
}

void TPlayer::FreeRootProcess() {
  if (root_) {
    FreeProcess(root_);
    root_ = nullptr;
  }
  // The Boot object goes with its process: a project switch forgets every object of the
  // classes it unloads, and one the player still counted would be counted down again later.
  SetNull(bootObject_);
}

bool TPlayer::DebugStopped() { return system_.Vm.RunState().DebugStopped; }
bool TPlayer::Preempted() { return system_.Vm.RunState().Preempted; }
void TPlayer::ClearPreempted() { system_.Vm.RunState().Preempted = false; }

void TPlayer::SetDoDraw(int32_t value) {
  if (TScriptValue* cell = GlobalCell(system_.Tree, globals::kDoDraw)) SetInt(*cell, value);
}

void TPlayer::ClearSprites() { graphics_.Sprites.ClearSprites(); }
// A run that sets no hook makes these calls do nothing.
void TPlayer::PumpSequencer() {
  if (PumpSequencerHook) PumpSequencerHook();
}
void TPlayer::StopAllEffects() {
  if (StopAllEffectsHook) StopAllEffectsHook();
}
bool TPlayer::SkipDraw() { return graphics_.Screen.SkipDraw; }
void TPlayer::SetSkipDraw() { graphics_.Screen.SkipDraw = true; }
void TPlayer::DrawAll() { graphics_.Screen.DrawAll(); }
void TPlayer::CarryOutPageChange() { system_.Projects.processRequest(); }
void TPlayer::ReportError(const std::string& text, bool showDialog) {
  system_.Diagnostics.ReportError(text, showDialog);
}
int64_t TPlayer::HeldBlocks() { return system_.Vm.Allocator().BlocksHeld(); }
int64_t TPlayer::LiveStacks() { return system_.Vm.RunState().LiveStacks; }
int64_t TPlayer::ListCells() { return system_.Vm.RunState().LiveListCells; }
void TPlayer::CollectGarbageIfDue() { system_.Vm.Collector().CollectIfDue(); }

}  // namespace kelvo
