/*
 * Window-side handlers of the debugger window. Each button delegates to TDebugger, while the
 * window keeps its own open state, focus and scroll requests, and the selected index of each list.
 * The view draws the rows of buttons as fixed index ranges of the Buttons table. Stopped ties a
 * stop to the listing by finding the next instruction's line in ListOpr. ButtonRect reports where
 * the last drawn frame placed a button.
 */
#include "app/DebugWindow.h"

#include <algorithm>

#include "app/Debugger.h"
#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo {

const std::vector<TFormDebug::TButton>& TFormDebug::Buttons() {
  // The order here is the layout: the view draws indexes 0–3, 4–9, 10–12 and 13 as separate rows,
  // so moving an entry moves it to another row.
  static const std::vector<TButton> kButtons = {
      {Caption(TText::DebugStep), &TFormDebug::Button1Click},
      {Caption(TText::DebugRun), &TFormDebug::Button2Click},
      {Caption(TText::DebugRunTo), &TFormDebug::Button3Click},
      {Caption(TText::DebugStop), &TFormDebug::Button4Click},
      {"Start", &TFormDebug::Button6Click},
      {"Stop", &TFormDebug::Button5Click},
      {"GC", &TFormDebug::BGCClick},
      {"FormScr.Test", &TFormDebug::Button8Click},
      {"BResume", &TFormDebug::BResumeClick},
      {"EvalCache", &TFormDebug::Button9Click},
      {"BDispCode", &TFormDebug::BDispCodeClick},
      {"Export", &TFormDebug::Button7Click},
      {"BPassCnt", &TFormDebug::BPassCntClick},
      {"mv usr.classes project.classes", &TFormDebug::BEvalClick},
  };
  return kButtons;
}

void TFormDebug::Show() {
  // Resource names are reread only when the window goes from closed to open. A Show while it is
  // already open only asks for focus.
  if (!open_) FormActivate();
  open_ = true;
  focusRequest_ = true;
}

void TFormDebug::FormActivate() { debugger_.RefreshFiles(); }

void TFormDebug::Stopped() {
  const std::string next = debugger_.NextInstructionLine();
  const std::vector<std::string>& lines = debugger_.ListOpr;
  // Matches the whole line text exactly. After a code dump or a markup test, ListOpr holds other
  // lines, so no line matches and nothing is selected.
  const auto it = std::find(lines.begin(), lines.end(), next);
  SelectedOpr = it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  // A scroll is requested only when a line was found, since there is nothing to bring into view
  // otherwise.
  scrollRequest_ = SelectedOpr >= 0;
}

void TFormDebug::Button1Click() { debugger_.Step(); }

void TFormDebug::Button2Click() { debugger_.RunOn(); }

void TFormDebug::Button3Click() {
  // Tell is optional: without it, an unreadable address is ignored silently.
  if (!debugger_.RunTo() && Tell) Tell(Say(TText::RunToNotAddress, debugger_.EBreak));
}

void TFormDebug::Button4Click() { debugger_.StopExecution(); }

void TFormDebug::BEvalClick() { debugger_.MoveUsrClasses(); }

void TFormDebug::Button6Click() { debugger_.StartAnalyzer(); }

void TFormDebug::Button5Click() { debugger_.ShowAnalyzerResult(); }

void TFormDebug::BGCClick() { debugger_.CollectGarbage(); }

void TFormDebug::Button8Click() {
  debugger_.MarkupTest();
  // The listing now holds other text, so the old selected index no longer points at a listing
  // line.
  SelectedOpr = -1;
}

void TFormDebug::BResumeClick() { debugger_.Resume(); }

void TFormDebug::BDispCodeClick() {
  // A class that is not found leaves the listing and its selection as they were.
  if (debugger_.DisplayCode()) SelectedOpr = -1;
}

void TFormDebug::Button9Click() {
  debugger_.ClearListing();
  SelectedOpr = -1;
}

void TFormDebug::ListOprClick(size_t index) {
  // The index comes from a click drawn in an earlier frame, and the list may have shrunk since
  // then.
  if (index >= debugger_.ListOpr.size()) return;
  SelectedOpr = static_cast<int>(index);
  debugger_.ListOprClick(index);
}

void TFormDebug::LFilesClick(size_t index) {
  if (index >= debugger_.LFiles.size()) return;
  SelectedFile = static_cast<int>(index);
  debugger_.LFilesClick(debugger_.LFiles[index]);
}

void TFormDebug::ListFuncClick(size_t index) {
  if (index >= debugger_.ListFunc.size()) return;
  SelectedFunc = static_cast<int>(index);
  // A line of the function list is looked up as a resource name, in the same way as a file name.
  debugger_.LFilesClick(debugger_.ListFunc[index]);
}

TRect TFormDebug::ButtonRect(const std::string& caption) const {
  const auto it = buttons_.find(caption);
  // A caption that the last frame did not draw gives an empty rect.
  return it == buttons_.end() ? TRect{} : it->second;
}

}  // namespace kelvo
