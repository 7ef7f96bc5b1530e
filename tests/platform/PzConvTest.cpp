// Base64 both ways: padding, characters outside the alphabet, incomplete groups, and every
// byte value surviving a round trip.
#include "platform/PzConv.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvo {
namespace {

using namespace std::string_literals;

TEST(PzConvTest, EncodesGroupsAndPadsTheLastOne) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"\x01\0\0\0"s, "AQAAAA=="},
      {"M", "TQ=="},
      {"Ma", "TWE="},
      {"Man", "TWFu"},
      {"\xff\xfe\xfd", "//79"},
      {"\xfb\xef\xbe", "++++"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TPzConv::encodeB64(c.bytes), c.text);
    EXPECT_EQ(TPzConv::decodeB64(c.text), c.bytes + std::string((3 - c.bytes.size() % 3) % 3, '\0'))
        << c.text;
  }
}

TEST(PzConvTest, DecodingCountsStrangersAsZeroBitsAndDropsAnIncompleteGroup) {
  struct Case {
    std::string text, bytes;
  } cases[] = {
      {"TQ==", "M\0\0"s},  // padding decodes to zero bytes
      {"T!==", "L\0\0"s},  // "!" is six zero bits like "="
      {"TWFuTW", "Man"},   // the last two characters make no group
      {"TWF", ""},        {"\x80\xff\x00\x20"s, "\0\0\0"s},
  };
  for (const Case& c : cases) EXPECT_EQ(TPzConv::decodeB64(c.text), c.bytes) << c.text;
}

TEST(PzConvTest, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  all += "xy";  // a final group of two bytes
  EXPECT_EQ(TPzConv::decodeB64(TPzConv::encodeB64(all)).substr(0, all.size()), all);
}

}  // namespace
}  // namespace kelvo
