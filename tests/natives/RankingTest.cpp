// The ranking: parameter lines, the signed URL, the limit of six openings a minute, and the
// System and Ranking natives on a headless host.
#include "natives/Ranking.h"

#include <gtest/gtest.h>

#include "natives/NativeLibrary.h"
#include "natives/SystemHost.h"
#include "natives/SystemNatives.h"
#include "platform/Clock.h"
#include "support/KernelFixture.h"

namespace kelvo::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(RankingTest, ParametersKeepTheirPlaceAndAnEmptyValueRemovesOne) {
  TSimulatedClock clock;
  TRanking ranking(clock);
  ranking.setParam("name", "kelvo");
  ranking.setParam("score", "10");
  ranking.setParam("name", "player");
  ranking.setParam("sc", "");
  EXPECT_EQ(ranking.Params(), (Lines{"name=player", "score=10"}));
  ranking.setParam("name", "");
  ranking.setParam("time", "3");
  EXPECT_EQ(ranking.Params(), (Lines{"score=10", "time=3"}));
  ranking.ClearParam();
  EXPECT_TRUE(ranking.Params().empty());
}

TEST(RankingTest, SignatureOfHandWorkedLines) {
  struct Case {
    Lines params;
    int32_t appHash, kernelHash, signature;
  } cases[] = {
      {{}, 0, 0, 0},
      {{"a=1"}, 0, 0, 58756},
      {{"score=100"}, 0, 0, 1400},
      // Lines are joined by XOR.
      {{"a=1", "score=100"}, 0, 0, 58756 ^ 1400},
      // The hashes change the key; a key of 0 signs everything 0.
      {{"a=1"}, 0x3B52F61C, 0, 0},
      {{"a=1"}, 0x0B52F61C, 0x30000000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TRanking::Signature(c.params, c.appHash, c.kernelHash), c.signature)
        << ::testing::PrintToString(c.params);
  EXPECT_NE(TRanking::Signature({"a=1"}, 1, 0), 58756);
}

TEST(RankingTest, UrlCarriesEveryLineAndTheSignature) {
  TSimulatedClock clock;
  TRanking ranking(clock);
  EXPECT_EQ(ranking.Url("http://r.example/rank", 0, 0), "http://r.example/rank?ID=0");
  ranking.setParam("a", "1");
  ranking.setParam("score", "100");
  EXPECT_EQ(ranking.Url("u", 0, 0), "u?a=1&score=100&ID=" + std::to_string(58756 ^ 1400));
}

TEST(RankingTest, SixOpeningsAMinute) {
  TSimulatedClock clock;
  TRanking ranking(clock);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(ranking.TakeOpening()) << i;
  EXPECT_FALSE(ranking.TakeOpening());
  clock.Advance(60000);  // exactly a minute is not more than a minute
  EXPECT_FALSE(ranking.TakeOpening());
  clock.Advance(1);
  EXPECT_TRUE(ranking.TakeOpening());

  // After one opening, a little more than 10 seconds gives all six back.
  TRanking once(clock);
  EXPECT_TRUE(once.TakeOpening());
  clock.Advance(10001);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(once.TakeOpening()) << i;
  EXPECT_FALSE(once.TakeOpening());
}

class SystemNativesTest : public KernelFixture {
 protected:
  SystemNativesTest() { Boot(); }
  const THeadlessSystemHost& Host() {
    return static_cast<TNativeLibrary&>(*system->Natives).HeadlessHost();
  }
  std::vector<std::string> BrowserLines() const {
    std::vector<std::string> lines;
    for (const std::string& l : logs)
      if (l.rfind("browser: ", 0) == 0) lines.push_back(l);
    return lines;
  }
};

TEST_F(SystemNativesTest, VersionAndExit) {
  EXPECT_EQ(
      Run("extends Object; s = new System(); print(s.version()); s.exit(); print(\"after\");"),
      (Lines{"1110", "after"}));
  EXPECT_TRUE(Host().CloseRequested());
}

TEST_F(SystemNativesTest, OpeningsUseTheParametersOnceAndTheSeventhInAMinuteIsRefused) {
  system->Boot.kernelHash = 0;
  EXPECT_EQ(Run("extends Object; r = new Ranking(); r.setParam(\"a\", 1);"
                "r.open(\"http://u\"); r.open(\"http://u\");"
                "i = 0; while (i < 5) { r.open(\"https://v\"); i++; }"),
            Lines{});
  Lines expected{"browser: http://u?a=1&ID=58756", "browser: http://u?ID=0"};
  expected.insert(expected.end(), 4, "browser: https://v?ID=0");
  EXPECT_EQ(BrowserLines(), expected);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(SjisToUtf8(boxes[0]), "ブラウザは1分間に6回しか開けません");
}

TEST_F(SystemNativesTest, OnlyWebAddressesGoToTheBrowser) {
  // A desktop file with a query, a page of the game's own folder that is not a document, and
  // a program started through another scheme: each refused with a message and a log line,
  // the parameters kept for the next opening, and no opening used.
  system->Boot.kernelHash = 0;
  EXPECT_EQ(Run("extends Object; r = new Ranking(); r.setParam(\"score\", 10);"
                "r.open(\"file:///home/me/Desktop/game.desktop#\");"
                "r.open(\"run.sh\"); r.open(\"javascript:alert(1)\");"
                "r.open(\"HTTPS://ranking.example/\");"),
            Lines{});
  // The lines up to the signature, which is the same in each.
  auto upToSignature = [](const Lines& lines) {
    Lines cut;
    for (const std::string& l : lines) cut.push_back(l.substr(0, l.find("&ID=")));
    return cut;
  };
  EXPECT_EQ(upToSignature(BrowserLines()), Lines{"browser: HTTPS://ranking.example/?score=10"});
  Lines refused;
  for (const std::string& l : logs)
    if (l.rfind("browser refused: ", 0) == 0) refused.push_back(l);
  EXPECT_EQ(
      upToSignature(refused),
      (Lines{"browser refused: file:///home/me/Desktop/game.desktop#?score=10",
             "browser refused: run.sh?score=10", "browser refused: javascript:alert(1)?score=10"}));
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(SjisToUtf8(boxes[0]).find("は開けません (only http and https addresses are opened)"),
            std::string::npos)
      << SjisToUtf8(boxes[0]);
}

}  // namespace
}  // namespace kelvo::testing
