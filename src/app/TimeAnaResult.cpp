/*
 * Turns the analyzer's slot values into text for the result window and the profile table. SlotRow
 * formats every analyzer column of one slot with SlotValueText. ResultRows walks analyzer.Order(),
 * so its rows follow the last sort. ProfileTable walks slots 0 to kSlots-1 whatever the order.
 * Both skip slots whose passes column is not above zero.
 */
#include "app/TimeAnaResult.h"

#include <cstdio>

#include "platform/ShiftJis.h"
#include "platform/TimeAnalyzer.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

std::vector<std::string> SlotRow(const TTimeAnalyzer& analyzer, int slot) {
  std::vector<std::string> row;
  for (int column = 0; column < TTimeAnalyzer::kColumns; ++column)
    row.push_back(SlotValueText(analyzer.SlotValue(slot, column)));
  return row;
}

bool HasPasses(const TTimeAnalyzer& analyzer, int slot) {
  return analyzer.SlotValue(slot, TTimeAnalyzer::kPassesColumn) > 0;
}

}  // namespace

std::string ResultCaption() { return Say(TText::TimeResultCaption); }

std::vector<std::string> ResultTitles() {
  return {"No.", Say(TText::TimePasses),    Say(TText::TimeTotalMs),
          "%",   Say(TText::TimeAverageMs), Say(TText::TimeTotalUs)};
}

std::string SlotValueText(double value) {
  char text[32];
  // %.15g drops trailing zeros: 2.5 gives "2.5" and 1500.0 gives "1500".
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::vector<std::vector<std::string>> ResultRows(const TTimeAnalyzer& analyzer) {
  std::vector<std::vector<std::string>> rows;
  for (int slot : analyzer.Order())
    if (HasPasses(analyzer, slot)) rows.push_back(SlotRow(analyzer, slot));
  return rows;
}

std::string ProfileTable(const TTimeAnalyzer& analyzer) {
  std::string table = "slot\tpasses\ttotal_ms\tpercent\taverage_ms\ttotal_us\n";
  for (int slot = 0; slot < TTimeAnalyzer::kSlots; ++slot) {
    if (!HasPasses(analyzer, slot)) continue;
    const std::vector<std::string> row = SlotRow(analyzer, slot);
    // The tab goes before every cell but the first, so no line ends in a tab.
    for (size_t i = 0; i < row.size(); ++i) table += (i ? "\t" : "") + row[i];
    table += '\n';
  }
  return table;
}

}  // namespace kelvo
