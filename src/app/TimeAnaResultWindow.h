#pragma once
// The analyzer's result window (TFormTimeAnaResult), "測定結果": the table of the measurement
// (app/TimeAnaResult.h) as it stood when the result was shown, one row per slot with passes,
// and the four order buttons, each of which sorts the slots again and fills the table anew.
#include <map>
#include <string>
#include <vector>

#include "app/ToolWindows.h"
#include "platform/Surface.h"
#include "platform/TimeAnalyzer.h"

namespace kelvo {

class TFormTimeAnaResult : public TToolWindow {
 public:
  // An order button: its caption (UTF-8) and its order.
  struct TOrderButton {
    const char* Caption;
    TTimeAnalyzer::TOrder Order;
  };
  // "番号順", "合計時間順", "平均時間順", "通過回数順".
  static const std::vector<TOrderButton>& OrderButtons();

  explicit TFormTimeAnaResult(TTimeAnalyzer& analyzer) : analyzer_(analyzer) {}

  // Shows the result: the table filled in number order.
  void Show();
  void Close() { open_ = false; }
  // An order button: sorts and fills the table again.
  void SortClick(TTimeAnalyzer::TOrder order);

  // The column titles and the rows as the table shows them (Shift-JIS).
  const std::vector<std::string>& Titles() const { return titles_; }
  const std::vector<std::vector<std::string>>& Rows() const { return rows_; }
  // Where the last frame drew an order button, in picture pixels.
  TRect ButtonRect(const std::string& caption) const;

  // ---- TToolWindow ----
  bool IsOpen() const override { return open_; }
  void Draw(TUi& ui) override;

 private:
  void Fill();

  TTimeAnalyzer& analyzer_;
  bool open_ = false;
  bool focusRequest_ = false;
  std::vector<std::string> titles_;
  std::vector<std::vector<std::string>> rows_;
  std::map<std::string, TRect> buttons_;
};

}  // namespace kelvo
