/*
 * Holds the result window's state. Show and SortClick both re-sort the shared analyzer and then
 * Fill, which rebuilds the titles and rows. So the table only changes on those calls. ButtonRect
 * reads rectangles the view recorded in the last frame.
 */
#include "app/TimeAnaResultWindow.h"

#include "app/TimeAnaResult.h"
#include "platform/Texts.h"

namespace kelvo {

const std::vector<TFormTimeAnaResult::TOrderButton>& TFormTimeAnaResult::OrderButtons() {
  using TOrder = TTimeAnalyzer::TOrder;
  static const std::vector<TOrderButton> kButtons = {
      {Caption(TText::TimeByNumber), TOrder::Number},
      {Caption(TText::TimeByTotal), TOrder::Total},
      {Caption(TText::TimeByAverage), TOrder::Average},
      {Caption(TText::TimeByPasses), TOrder::Passes}};
  return kButtons;
}

void TFormTimeAnaResult::Show() {
  analyzer_.SortBy(TTimeAnalyzer::TOrder::Number);
  Fill();
  open_ = true;
  focusRequest_ = true;
}

void TFormTimeAnaResult::SortClick(TTimeAnalyzer::TOrder order) {
  analyzer_.SortBy(order);
  Fill();
}

void TFormTimeAnaResult::Fill() {
  titles_ = ResultTitles();
  rows_ = ResultRows(analyzer_);
}

TRect TFormTimeAnaResult::ButtonRect(const std::string& caption) const {
  const auto it = buttons_.find(caption);
  // A caption not drawn in the last frame gives an empty TRect.
  return it == buttons_.end() ? TRect{} : it->second;
}

}  // namespace kelvo
