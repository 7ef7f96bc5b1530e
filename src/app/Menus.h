#pragma once
// The main window's menus as data: each item's caption with its access key ("終了(&X)"), the
// keys it shows, what choosing it does, its check mark, whether it can be chosen now, and its
// submenu. The view draws them; tests and the keyboard choose items through the same data.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

struct TMenuItem {
  static constexpr const char* kSeparator = "-";
  std::string Caption;            // UTF-8, "&" before the access key; "-" for a separator
  std::string Keys;               // the keys shown beside it ("F1"); empty when none
  std::function<void()> Click;    // empty: the item only shows, greyed
  std::function<bool()> Checked;  // empty: no check mark
  std::function<bool()> Enabled;  // empty: enabled whenever it has a Click
  std::vector<TMenuItem> Sub;     // a submenu, opened from the item

  bool IsSeparator() const { return Caption == kSeparator; }
  bool CanChoose() const { return Click && (!Enabled || Enabled()); }
};

struct TMenu {
  std::string Caption;
  std::vector<TMenuItem> Items;
};

// The caption as shown: "ファイル(&F)" becomes "ファイル(F)"; "&&" stands for one "&".
std::string ShownCaption(std::string_view caption);
// The access key of a caption, an upper-case letter or digit ('F' for "ファイル(&F)"); 0 when
// it has none.
char AccessKey(std::string_view caption);

// The index of the menu or item whose access key is the virtual key (letters and digits are
// their own codes), or -1.
int MenuWithAccessKey(const std::vector<TMenu>& menus, int virtualKey);
int ItemWithAccessKey(const std::vector<TMenuItem>& items, int virtualKey);

}  // namespace kelvo
