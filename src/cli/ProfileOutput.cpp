/*
 * Ties a time analyzer to an optional output file. The constructor resets the analyzer only when a
 * file is named. Write calls Leave(0), renders the table with ProfileTable and writes it once. The
 * destructor calls Write when nobody did.
 */
#include "cli/ProfileOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/TimeAnaResult.h"
#include "platform/TimeAnalyzer.h"

namespace kelvo::cli {

TProfileOutput::TProfileOutput(TTimeAnalyzer& analyzer, std::string file)
    : analyzer_(analyzer), file_(std::move(file)) {
  if (!file_.empty()) analyzer_.Reset();
}

TProfileOutput::~TProfileOutput() {
  if (!written_) Write();
}

bool TProfileOutput::Write() {
  if (written_ || file_.empty()) return true;
  // Set before the file is opened, so a failed write is not tried again by the destructor and its
  // message is printed once.
  written_ = true;
  analyzer_.Leave(0);
  const std::string table = ProfileTable(analyzer_);
  errno = 0;
  std::FILE* f = std::fopen(file_.c_str(), "w");
  bool ok = f && std::fwrite(table.data(), 1, table.size(), f) == table.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok)
    std::fprintf(stderr, "kelvo: cannot write %s: %s\n", file_.c_str(),
                 std::strerror(errno ? errno : EIO));
  return ok;
}

}  // namespace kelvo::cli
