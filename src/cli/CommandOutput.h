#pragma once
// The standard output of a command, checked: output that cannot be written (a full disk, a
// closed descriptor) makes the command fail with a message instead of being lost silently.
#include <string>
#include <string_view>

namespace kelvo::cli {

class TCommandOutput {
 public:
  explicit TCommandOutput(const char* command) : command_(command) {}

  void Write(std::string_view bytes);
  // The Shift-JIS text as one UTF-8 line.
  void WriteUtf8Line(const std::string& sjis);
  // Flushes standard output. When anything written was lost, writes "kelvo COMMAND: cannot
  // write the output: REASON" on standard error and answers false.
  bool Finish();

 private:
  void NoteError();

  const char* command_;
  int error_ = 0;  // errno of the first write that failed
};

}  // namespace kelvo::cli
