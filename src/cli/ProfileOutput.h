#pragma once
// --profile FILE: the performance analyzer measures the whole play run and its table is
// written to FILE when the run ends.
#include <string>

namespace kelvo {
class TTimeAnalyzer;
}

namespace kelvo::cli {

class TProfileOutput {
 public:
  // With a file, starts the measurement (the analyzer's Reset).
  TProfileOutput(TTimeAnalyzer& analyzer, std::string file);
  // Writes the table if Write was not called (a run that ended early).
  ~TProfileOutput();
  TProfileOutput(const TProfileOutput&) = delete;
  TProfileOutput& operator=(const TProfileOutput&) = delete;

  // Ends the measurement and writes the table; without a file, nothing. False (after a
  // message on standard error) when the file cannot be written.
  bool Write();

 private:
  TTimeAnalyzer& analyzer_;
  std::string file_;
  bool written_ = false;
};

}  // namespace kelvo::cli
