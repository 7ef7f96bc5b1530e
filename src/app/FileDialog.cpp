/*
 * Keeps the state of a modal file dialog: the filter list, the current folder, its listed entries,
 * the name field and the answer. Execute opens the dialog and enters a folder. Enter sets the
 * folder and calls List, which rebuilds the entries: folders first, then the files matching the
 * chosen filter. Choose, Open, Up and Ok move between folders; Ok and Cancel end the dialog by
 * setting fileName_ and clearing open_.
 */
#include "app/FileDialog.h"

#include "platform/Paths.h"
#include "platform/ShiftJis.h"

namespace kelvo {

TFileDialog::TFileDialog() { SetFilter(kPageFilter); }

void TFileDialog::SetFilter(std::string_view filter) {
  std::vector<std::string> parts;
  // Splits at every "|": "A|*.a|B|*.b" gives four parts, and the pair loop below drops a last part
  // that has no pattern.
  for (size_t at = 0;;) {
    const size_t bar = filter.find('|', at);
    parts.emplace_back(filter.substr(at, bar == std::string_view::npos ? bar : bar - at));
    if (bar == std::string_view::npos) break;
    at = bar + 1;
  }
  filters_.clear();
  for (size_t i = 0; i + 1 < parts.size(); i += 2) filters_.push_back({parts[i], parts[i + 1]});
  filter_ = 0;
  // Only an open dialog lists again; a closed one lists on its next Execute.
  if (open_) List();
}

void TFileDialog::Execute(const std::string& folder) {
  open_ = true;
  fileName_.clear();
  Name.clear();
  Enter(folder);
}

void TFileDialog::Enter(const std::string& folder) {
  folder_ = StripTrailingBackslash(folder);
  // A folder that strips to nothing is listed as "\".
  if (folder_.empty()) folder_ = "\\";
  List();
}

void TFileDialog::List() {
  entries_.clear();
  for (DirEntry& e : ListDirectory(folder_))
    if (e.isDirectory) entries_.push_back(std::move(e));
  // The pattern is turned into Shift-JIS to match the listed names; with no filter, every file is
  // listed.
  const std::string pattern =
      filter_ < filters_.size() ? Utf8ToSjis(filters_[filter_].Pattern) : std::string("*");
  for (DirEntry& e : ListDirectory(folder_, pattern))
    if (!e.isDirectory) entries_.push_back(std::move(e));
}

void TFileDialog::SelectFilter(size_t index) {
  if (index >= filters_.size()) return;
  filter_ = index;
  List();
}

void TFileDialog::Choose(size_t index) {
  if (index >= entries_.size()) return;
  if (entries_[index].isDirectory) {
    Enter(ResolvePath(entries_[index].name, folder_));
    Name.clear();
  } else {
    Name = entries_[index].name;
  }
}

void TFileDialog::Open(size_t index) {
  if (index >= entries_.size()) return;
  // Read before Choose, because entering a folder lists entries_ again and index would then name
  // another entry.
  const bool file = !entries_[index].isDirectory;
  Choose(index);
  if (file) Ok();
}

void TFileDialog::Up() {
  const std::string parent = ExtractFileDir(folder_);
  // At the top the parent is empty or the same folder, so Up stays where it is.
  if (!parent.empty() && parent != folder_) Enter(parent);
}

void TFileDialog::Ok() {
  if (Name.empty()) return;
  const std::string path = ResolvePath(Name, folder_);
  // A typed name that resolves to a folder is entered rather than answered.
  if (DirectoryExists(path)) {
    Enter(path);
    Name.clear();
    return;
  }
  fileName_ = path;
  open_ = false;
}

void TFileDialog::Cancel() {
  fileName_.clear();
  open_ = false;
}

bool TFileDialog::KeyTyped(int virtualKey) {
  if (virtualKey == 0x0D)
    Ok();
  else if (virtualKey == 0x1B)
    Cancel();
  else
    return false;
  return true;
}

}  // namespace kelvo
