#pragma once
// What the analyzer's result window "測定結果" shows, without a display: its column titles and
// one row per slot with passes in the display order; and the profile table that play runs
// write with --profile.
#include <string>
#include <vector>

namespace kelvo {

class TTimeAnalyzer;

// "測定結果".
std::string ResultCaption();
// "No.", "通過回数", "合計ms", "%", "1回平均ms", and the microsecond column "合計us".
std::vector<std::string> ResultTitles();
// A number as the table shows it: the shortest general form, up to 15 significant digits.
std::string SlotValueText(double value);
// One row per slot with passes, walking the display order; each row holds the columns of
// ResultTitles.
std::vector<std::vector<std::string>> ResultRows(const TTimeAnalyzer& analyzer);
// The profile table: the header "slot passes total_ms percent average_ms total_us" and one
// line per slot with passes, slots ascending; tab-separated, each line ending in "\n".
std::string ProfileTable(const TTimeAnalyzer& analyzer);

}  // namespace kelvo
