/*
 * Splits definition texts into lines, and keeps each of the two shipped texts split once, on first
 * use, in a static list.
 */
#include "grammar/DefinitionText.h"

#include "embedded/GramNode.h"
#include "embedded/LexNode.h"

namespace kelvo {

TDefinitionLines SplitDefinitionLines(std::string_view text) {
  TDefinitionLines lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\n' && c != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF counts as one break, so "a\r\nb" gives "a" and "b" with no empty line between.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A trailing break leaves start at the end, so no empty last line is added.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

const TDefinitionLines& ShippedLexNode() {
  static const TDefinitionLines lines = SplitDefinitionLines(embedded::LexNode);
  return lines;
}

const TDefinitionLines& ShippedGramNode() {
  static const TDefinitionLines lines = SplitDefinitionLines(embedded::GramNode);
  return lines;
}

}  // namespace kelvo
