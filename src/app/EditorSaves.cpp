/*
 * Saves a file as an editor would for scripted input: it reads the file's current time first, so a
 * missing file fails before anything is written. For a copy event it then writes From's bytes over
 * the file. Last, it sets the file's time to the later of now and one second past the old time.
 * Each failure is thrown as an EInputScriptError that names the step.
 */
#include "app/EditorSaves.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kelvo {

void SaveAsAnEditorWould(const TInputEvent& event) {
  namespace fs = std::filesystem;
  const fs::path file = event.Text;
  std::error_code ec;
  const fs::file_time_type before = fs::last_write_time(file, ec);
  if (ec) throw EInputScriptError("touch: " + file.string() + ": " + ec.message());
  if (event.Kind == TInputEvent::TKind::Copy) {
    std::ifstream in(event.From, std::ios::binary);
    if (!in) throw EInputScriptError("copy: cannot read " + event.From);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!(out << bytes) || !out.flush())
      throw EInputScriptError("copy: cannot write " + event.Text);
  }
  const fs::file_time_type now = fs::file_time_type::clock::now();
  // For example, an old time of 10:00:05 and a clock at 10:00:05.2 give 10:00:06, so even a file
  // system with coarse times sees a change.
  fs::last_write_time(file, std::max(now, before + std::chrono::seconds(1)), ec);
  if (ec) throw EInputScriptError("touch: " + file.string() + ": " + ec.message());
}

}  // namespace kelvo
