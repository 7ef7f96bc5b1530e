#include <gtest/gtest.h>

#include <random>

#include "compiler/GrammarNodes.h"
#include "grammar/DefinitionReader.h"
#include "grammar/GrammarError.h"
#include "grammar/Lexer.h"
#include "grammar/GrammarTestSupport.h"
#include "grammar/Yup.h"

namespace kelvo {
namespace {

using testing::TokenText;

class ShippedLexer : public ::testing::Test {
 protected:
  std::string Lexed(const std::string& source) { return TokenText(*yup->Lex(source.c_str())); }
  Reporter reporter;
  std::unique_ptr<TYup> yup = CreateShippedYup(reporter);
};

TEST_F(ShippedLexer, TokenTable) {
  struct Case {
    const char* source;
    const char* tokens;
  };
  const Case cases[] = {
      // Keywords are definitions listed before SYMBOL: equal length wins, longer is a name.
      {"fork forks in int format ifx in2",
       "fork:fork SYMBOL:forks in:in SYMBOL:int "
       "SYMBOL:format SYMBOL:ifx SYMBOL:in2"},
      {"this super constructor", "SYMBOL:this SYMBOL:super constructor:constructor"},
      {"while break if is in else null for function destructor extends native new return var",
       "while:while break:break if:if is:is in:in else:else null:null for:for "
       "function:function destructor:destructor extends:extends native:native new:new "
       "return:return var:var"},
      // The longest operator wins.
      {"a+=b a++b a<=b a<b !== ||| &&&",
       "SYMBOL:a +=:+= SYMBOL:b SYMBOL:a ++:++ SYMBOL:b SYMBOL:a <=:<= SYMBOL:b SYMBOL:a <:< "
       "SYMBOL:b !=:!= =:= ||:|| |:| &&:&& &:&"},
      {"-- -= *= /= %= >= > ; ( ) . , { } * / % ! + -",
       "--:-- -=:-= *=:*= /=:/= %=:%= >=:>= >:> ;:; (:( ):) .:. ,:, {:{ }:} *:* /:/ %:% !:! "
       "+:+ -:-"},
      // Numbers: digits, optionally "." and digits; nothing else.
      {"1.5 1. .5 1.2.3", "NUM:1.5 NUM:1 .:. .:. NUM:5 NUM:1.2 .:. NUM:3"},
      {"12abc $ a$b 0x1F", "NUM:12 SYMBOL:abc SYMBOL:$ SYMBOL:a SYMBOL:$b NUM:0 SYMBOL:x1F"},
      // Bytes that start no token are dropped.
      {"x = a[1];", "SYMBOL:x =:= SYMBOL:a NUM:1 ;:;"},
      {"# @ [ ] : ? ' ~ ^ \\ \xB1", ""},
      {"a\xB1"
       "b",
       "SYMBOL:a SYMBOL:b"},
      {"", ""},
      {" \t\r\n  ", ""},
      // Line comments end before the first byte below 0x20.
      {"//x y\ty\nz", "COMM://x y SYMBOL:y SYMBOL:z"},
      {"//", "COMM://"},
      // Block comments: a "*" pairs with the byte after it.
      {"/**/ /* a\nb */", "COMM:/**/ COMM:/* a\nb */"},
      {"/***/", "/:/ *:* *:* *:* /:/"},
      {"/* a **/", "/:/ *:* SYMBOL:a *:* *:* /:/"},
      {"/* x", "/:/ *:* SYMBOL:x"},
      // Strings.
      {"\"a\\\"b\"", "STRING:\"a\\\"b\""},
      {"\"\" \"\\\\\"", "STRING:\"\" STRING:\"\\\\\""},
      {"\"ab\ncd\"", "SYMBOL:ab SYMBOL:cd"},
      {"\"a\tb\"", "SYMBOL:a SYMBOL:b"},
      // A double-byte character keeps a quote or backslash trail byte inside the string.
      {"\"\x95\\\"", "STRING:\"\x95\\\""},
      {"\"\x81\"\"", "STRING:\"\x81\"\""},
      // A lone lead byte before the closing quote takes it: the string runs on and, here,
      // never closes, so its quote is dropped; the name then takes the pair as well.
      {"\"a\x81\" b", "SYMBOL:a\x81\" SYMBOL:b"},
      // Names: double-byte characters with lead bytes 0x80-0x9F and 0xE0-0xFF.
      {"\x8a\xbf\x8e\x9a"
       "1 _x9 \xFF\x41",
       "SYMBOL:\x8a\xbf\x8e\x9a"
       "1 SYMBOL:_x9 SYMBOL:\xFF\x41"},
      // A lead byte at the end has no trail byte and is dropped.
      {"a\x81", "SYMBOL:a"},
      {"\"\x81", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Lexed(c.source), c.tokens) << c.source;
}

TEST_F(ShippedLexer, TokensReferIntoTheSourceAndStopAtTheTerminatingZero) {
  const char text[] = "ab\0cd";
  auto list = yup->Lex(text);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Item(0)->Start, text);
  EXPECT_EQ(list->Item(0)->End, text + 2);
  EXPECT_EQ(yup->Lex(nullptr)->Count(), 0);
}

TEST_F(ShippedLexer, AcceptTakesOnlyTheTokenOfThatDefinition) {
  const char text[] = "x = 1";
  auto list = yup->Lex(text);
  const TLexRule* symbol = list->Item(0)->Rule;
  const TLexRule* num = list->Item(2)->Rule;
  EXPECT_EQ(list->LastAccepted(), nullptr);
  EXPECT_EQ(list->Accept(num), nullptr);
  EXPECT_EQ(list->Position(), 0);
  EXPECT_EQ(list->Accept(symbol), list->Item(0));
  EXPECT_EQ(list->Position(), 1);
  EXPECT_EQ(list->LastAccepted(), text);
  list->SetPosition(2);
  EXPECT_EQ(list->Accept(num), list->Item(2));
  EXPECT_EQ(list->LastAccepted(), text + 4);
  // At the end nothing is accepted, and restoring Position leaves Last accepted alone.
  EXPECT_EQ(list->Accept(num), nullptr);
  list->SetPosition(0);
  EXPECT_EQ(list->LastAccepted(), text + 4);
}

// Nodes that match one byte of a set are tested by the byte instead of being walked. The
// tokens are those of walking every node: the same definitions at the same places, for
// sources, for the corners of each definition and for random bytes.
TEST(LexerOneByteNodes, GiveTheTokensOfWalkingEveryNode) {
  Reporter reporter;
  std::unique_ptr<TLexRule> marked = ReadLexTree(ShippedLexNode(), reporter);
  std::unique_ptr<TLexRule> walked = ReadLexTree(ShippedLexNode(), reporter);
  int oneByteNodes = 0;
  const auto unmark = [&](auto& self, TLexRule& node) -> void {
    oneByteNodes += node.OneByte;
    node.OneByte = false;
    for (auto& child : node.Children) self(self, *child);
  };
  unmark(unmark, *walked);
  EXPECT_GT(oneByteNodes, 10);
  const auto tokens = [](const TLexRule& root, const std::string& text) {
    std::vector<std::tuple<int32_t, ptrdiff_t, ptrdiff_t>> out;
    auto list = LexText(root, text.c_str());
    for (int32_t i = 0; i < list->Count(); ++i)
      out.emplace_back(list->Item(i)->Rule->Index, list->Item(i)->Start - text.c_str(),
                       list->Item(i)->End - text.c_str());
    return out;
  };
  std::vector<std::string> texts = {
      "x = a_1 + $g * 12.5 - 3. / .5; s = \"a\\\"b\\\\\"; // end\n/* a * b ** / */ y;",
      "\x82\xa0\x95\\ = \"\x95\\\"; _\x88\x9f"
      "1 = 0;",
      "\"unterminated",
      "/* open",
      "1..2 a.b..c",
      "\x80\x01 \xff\xfe \x7f\x1f",
      "09azAZ_$ \x9f\xe0",
  };
  std::mt19937 random(12345);
  const std::string alphabet = "aZ_$09.\"\\/*+-=<>!|&;(){},\n \t\x01\x7f\x80\x9f\xa0\xe0\xff";
  for (int n = 0; n < 3000; ++n) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  for (const std::string& text : texts)
    EXPECT_EQ(tokens(*marked, text), tokens(*walked, text)) << text;
}

}  // namespace
}  // namespace kelvo
