/*
 * Lexes a class source with the shipped grammar and prints each token as its rule name, a tab and
 * its text, both passed through TerminalText so a token stays on one line. The listing is built in
 * memory and written at once; a read or output failure gives status 1.
 */
#include <cstdio>
#include <string>

#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/SourceFile.h"
#include "compiler/GrammarNodes.h"
#include "grammar/LexRule.h"
#include "grammar/Yup.h"
#include "platform/Reporter.h"
#include "platform/TerminalText.h"

namespace kelvo::cli {

int RunTokens(const TOptions&, const char* path) {
  std::string source;
  if (!ReadSourceFile("tokens", path, source)) return 1;
  Reporter reporter;
  reporter.SetSink(TerminalReportSink());
  std::unique_ptr<TYup> yup = CreateShippedYup(reporter);
  std::unique_ptr<TLexList> tokens = yup->Lex(source.c_str());
  std::string out;
  for (int32_t i = 0; i < tokens->Count(); ++i) {
    const TLexElem& token = *tokens->Item(i);
    out += TerminalText(token.Rule->Name);
    out += '\t';
    out += TerminalText(token.Text());
    out += '\n';
  }
  TCommandOutput output("tokens");
  output.Write(out);
  return output.Finish() ? 0 : 1;
}

}  // namespace kelvo::cli
