#pragma once
// The debugger window (TFormDebug): the debugger's lists, edits and buttons over the main
// window. What it shows and does is the debugger's (app/Debugger.h); this class adds what
// belongs to the window: whether it is open, the selected line of each list, the handlers
// named as the window's, and where the last frame drew its buttons and listing lines.
//
// It opens with Ctrl+F10, at a debugger stop (breakExec(), 停止, a step) and when the leak
// check lists an object. During a stop the main window's loop runs inside the stop: the game
// waits while the window takes clicks, and a button that gives the machine its allowance again
// (ステップ実行, 実行, まで実行) lets the stop end.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/ToolWindows.h"
#include "platform/Surface.h"
#include "platform/Texts.h"

namespace kelvo {

class TDebugger;

class TFormDebug : public TToolWindow {
 public:
  // A button: its caption (UTF-8) and its handler.
  struct TButton {
    const char* Caption;
    void (TFormDebug::*Click)();
  };
  // Every button, in the order the window lays them out.
  static const std::vector<TButton>& Buttons();
  // The captions above the lists.
  static constexpr const char* kFuncCaption = Caption(TText::DebugFunctions);
  static constexpr const char* kVarCaption = Caption(TText::DebugVariables);
  static constexpr const char* kOprCaption = Caption(TText::DebugMachineCode);
  static constexpr const char* kStackCaption = Caption(TText::DebugStack);
  static constexpr const char* kExecCaption = Caption(TText::DebugAutoRun);

  explicit TFormDebug(TDebugger& debugger) : debugger_(debugger) {}

  TDebugger& Debugger() { return debugger_; }
  // Opens the window; it becomes active, so the resource names are read again.
  void Show();
  void Close() { open_ = false; }
  // The window became active: the resource names are read again.
  void FormActivate();
  // A stop began: the listing's line of the held process's next instruction is selected and
  // scrolled into view.
  void Stopped();

  // ---- Buttons, by handler ----
  void Button1Click();     // ステップ実行
  void Button2Click();     // 実行
  void Button3Click();     // まで実行
  void Button4Click();     // 停止
  void BEvalClick();       // mv usr.classes project.classes
  void Button6Click();     // Start
  void Button5Click();     // Stop
  void BGCClick();         // GC
  void Button8Click();     // FormScr.Test
  void BResumeClick();     // BResume
  void BDispCodeClick();   // BDispCode
  void Button9Click();     // EvalCache
  void Button7Click() {}   // Export: no effect
  void BPassCntClick() {}  // BPassCnt: no effect
  // A message for the user (Shift-JIS): まで実行 with an address it cannot read.
  std::function<void(const std::string&)> Tell;

  // ---- Lists ----
  void ListOprClick(size_t index);
  // A click on a resource name, or on a line of 関数.
  void LFilesClick(size_t index);
  void ListFuncClick(size_t index);
  // The selected line of each list (-1: none).
  int SelectedOpr = -1;
  int SelectedFile = -1;
  int SelectedFunc = -1;

  // ---- What the last frame drew, in picture pixels ----
  TRect ButtonRect(const std::string& caption) const;
  // The listing lines that were visible, by their index in 機械語.
  const std::map<size_t, TRect>& OprLineRects() const { return oprLines_; }
  TRect CheckExecRect() const { return checkExec_; }
  // The caption the window showed (UTF-8).
  const std::string& ShownCaption() const { return shownCaption_; }

  // ---- TToolWindow ----
  bool IsOpen() const override { return open_; }
  void Draw(TUi& ui) override;

 private:
  void DrawButtons(TUi& ui, size_t first, size_t count);
  void DrawEdit(TUi& ui, const char* id, std::string& sjis, float width);
  // A list with a selection; `clicked` gets the index of a line clicked in this frame. With
  // `scroll` the selected line is scrolled into the middle.
  void DrawList(TUi& ui, const char* id, const std::vector<std::string>& lines, int& selected,
                float width, float height, const std::function<void(size_t)>& clicked,
                std::map<size_t, TRect>* rects, bool scroll = false);

  TDebugger& debugger_;
  bool open_ = false;
  bool focusRequest_ = false;    // Show brings the window to the front
  bool scrollRequest_ = false;   // the next frame scrolls the listing to its selected line
  size_t oprLinesMeasured_ = 0;  // the lines of the listing the last frame drew
  bool wasFocused_ = false;
  std::map<std::string, TRect> buttons_;
  std::map<size_t, TRect> oprLines_;
  TRect checkExec_;
  std::string shownCaption_;
};

}  // namespace kelvo
