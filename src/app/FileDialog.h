#pragma once
// The page file dialog (ORes): a modal window titled "ファイルを開く" that lists the folders and
// the files of one folder matching the chosen filter ("Kelvoリソースファイル|*.cmml|
// Kelvoスクリプトファイル|*.kelvo"), with a name field, OK and キャンセル. Choosing a folder
// goes into it; OK with a file name (listed or not: the page opener creates missing pages)
// answers its path.
#include <string>
#include <string_view>
#include <vector>

#include "app/ToolWindows.h"
#include "platform/Files.h"
#include "platform/Surface.h"
#include "platform/Texts.h"

namespace kelvo {

class TFileDialog : public TToolWindow {
 public:
  static constexpr const char* kPageFilter = Caption(TText::OpenFileFilter);

  struct TFilter {
    std::string Name;     // UTF-8
    std::string Pattern;  // "*.cmml"
  };

  TFileDialog();

  // The filter as "NAME|PATTERN|NAME|PATTERN…" (UTF-8); the first one is chosen.
  void SetFilter(std::string_view filter);
  const std::vector<TFilter>& Filters() const { return filters_; }
  // Opens the dialog on the folder (a system path), with an empty name and no answer yet.
  void Execute(const std::string& folder);
  // Cancelled or answered: closed.
  bool Done() const { return !open_; }
  // The chosen file (a system path); empty when cancelled.
  const std::string& FileName() const { return fileName_; }

  // ---- What the user does ----
  void SelectFilter(size_t index);
  // Clicks an entry: a folder is entered, a file's name goes into the name field.
  void Choose(size_t index);
  // Double-clicks an entry: a folder is entered, a file is answered.
  void Open(size_t index);
  void Up();
  // OK: a name naming a folder enters it; any other name is answered.
  void Ok();
  void Cancel();
  std::string Name;                                   // the name field (Shift-JIS)
  std::string Title = Caption(TText::OpenFileTitle);  // UTF-8

  const std::string& Folder() const { return folder_; }
  size_t FilterIndex() const { return filter_; }
  // The folders, then the files the filter lets through, each in name order.
  const std::vector<DirEntry>& Entries() const { return entries_; }
  // Where the buttons were drawn last, in picture pixels.
  TRect OkRect() const { return okButton_; }
  TRect CancelRect() const { return cancelButton_; }

  // ---- TToolWindow ----
  bool IsOpen() const override { return open_; }
  bool IsModal() const override { return true; }
  // Enter is OK, Escape キャンセル.
  bool KeyTyped(int virtualKey) override;
  void Draw(TUi& ui) override;

 private:
  void Enter(const std::string& folder);
  void List();

  std::vector<TFilter> filters_;
  size_t filter_ = 0;
  std::string folder_;
  std::vector<DirEntry> entries_;
  std::string fileName_;
  bool open_ = false;
  TRect okButton_, cancelButton_;
};

}  // namespace kelvo
