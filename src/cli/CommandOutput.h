#pragma once
// The standard output of a command, checked: output that cannot be written (a full disk, a
// closed descriptor) makes the command fail with a message instead of being lost silently.
// A reader that went away (a closed pipe, as in `kelvo eval X | head -1`) is no failure: the
// output has simply ended, and the command stops writing and ends quietly.
#include <string>
#include <string_view>

namespace kelvo::cli {

class TCommandOutput {
 public:
  explicit TCommandOutput(const char* command) : command_(command) {}

  void Write(std::string_view bytes);
  // The Shift-JIS text as one UTF-8 line.
  void WriteUtf8Line(const std::string& sjis);
  // Whether the reader closed the output; nothing more is written then.
  bool Closed() const { return closed_; }
  // Flushes standard output. When anything written was lost for another reason than a
  // closed reader, writes "kelvo COMMAND: cannot write the output: REASON" on standard error
  // and answers false.
  bool Finish();

 private:
  void NoteError();

  const char* command_;
  int error_ = 0;  // errno of the first write that failed
  bool closed_ = false;
};

}  // namespace kelvo::cli
