// The catalogue of texts shown to people: every row can be shown in the system's Shift-JIS, says
// in English what it means, and numbers its places from %1 without gaps; filling places in.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo::testing {
namespace {

// The numbers of the places (%1 … %9) a text holds.
std::set<int> PlacesOf(const std::string& text) {
  std::set<int> places;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
      places.insert(text[i + 1] - '0');
  return places;
}

TEST(Texts, EveryRowCanBeShownAndSaysWhatItMeansInEnglish) {
  std::set<std::string> names;
  for (const TTextRow& row : kTextRows) {
    SCOPED_TRACE(row.Name);
    EXPECT_TRUE(names.insert(row.Name).second);
    const std::string text = row.Utf8;
    // Every character has a Shift-JIS form: the round trip gives the text back.
    EXPECT_EQ(SjisToUtf8(Utf8ToSjis(text)), text);
    const std::string note = row.Note;
    EXPECT_FALSE(note.empty());
    for (unsigned char c : note) EXPECT_LT(c, 0x80) << "the note is not plain English: " << note;
    // Places are numbered from 1 without gaps, and the note tells what goes in each.
    const std::set<int> places = PlacesOf(text);
    int expected = 1;
    for (int n : places) EXPECT_EQ(n, expected++) << text;
    for (int n : places) EXPECT_NE(note.find("%" + std::to_string(n)), std::string::npos) << note;
  }
}

TEST(Texts, SayGivesTheShiftJisTextWithItsPlacesFilled) {
  EXPECT_EQ(Say(TText::StackOverflow), Utf8ToSjis("スタックがあふれました"));
  EXPECT_EQ(Say(TText::NotObjectForMember, "3", "x"),
            Utf8ToSjis("3はオブジェクトではないため、メンバ変数xを参照できません"));
  EXPECT_STREQ(Caption(TText::MenuFile), "ファイル(&F)");
}

TEST(Texts, FillingPlaces) {
  struct TCase {
    const char* text;
    std::initializer_list<std::string_view> args;
    const char* filled;
  };
  const TCase cases[] = {
      {"%1 then %2", {"a", "b"}, "a then b"},
      {"%2 before %1", {"a", "b"}, "b before a"},
      {"%1 and %1", {"a"}, "a and a"},
      {"%1 of %3", {"a"}, "a of %3"},             // a place without an argument stays
      {"%1!", {"%2"}, "%2!"},                     // what is filled in is not searched again
      {"100% sure, %x", {"a"}, "100% sure, %x"},  // a % that is no place stays
      {"%1", {""}, ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(FillText(c.text, c.args), c.filled) << c.text;
  // A double-byte character is copied whole, and a place right after it is still found.
  const std::string sjis = Utf8ToSjis("表%1");
  EXPECT_EQ(FillText(sjis, {"x"}), Utf8ToSjis("表x"));
}

}  // namespace
}  // namespace kelvo::testing
