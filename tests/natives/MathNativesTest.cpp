// The math natives of classes.lang.Object: rnd, sin, cos, angle, dist, trunc, floor, valueOf,
// and getkey's key-hold counters.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "natives/CoreNativesFixture.h"
#include "natives/MathNatives.h"
#include "vm/ScriptRandom.h"

namespace kelvo {
namespace {

using testing::CoreNativesFixture;

class MathNativesTest : public CoreNativesFixture {};

TEST(ScriptRandomTest, DrawsFollowTheThirtyBitGenerator) {
  TScriptRandom random;
  // 123459876 × 48828125 and its successor, reduced to 30 bits (worked out by hand).
  EXPECT_EQ(random.Draw(), 166620180u);
  EXPECT_EQ(random.Draw(), 586179908u);
  // Seeding with 0 gives the starting state back.
  random.Seed(0);
  EXPECT_EQ(random.Draw(), 166620180u);
  random.Seed(123459876);  // x XOR 123459876 = 0: the generator stays at 0
  EXPECT_EQ(random.Draw(), 0u);
}

TEST_F(MathNativesTest, RndWithoutArgumentIsTheDrawOverTwoToThe30) {
  const TScriptValue v = Obj("rnd");
  ASSERT_EQ(v.Tag, vkFloat);
  EXPECT_EQ(v.Float, static_cast<float>(166620180.0 / 1073741824.0));
}

TEST_F(MathNativesTest, RndOfNStaysInRangeAndSpreadsOverIt) {
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(Obj("rnd", {IntValue(1)}).Int, 0);
    EXPECT_EQ(Obj("rnd", {IntValue(0)}).Int, 0);
    EXPECT_EQ(Obj("rnd", {IntValue(-3)}).Int, 0);
  }
  int32_t low = INT32_MAX, high = INT32_MIN;
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const TScriptValue v = Obj("rnd", {IntValue(100000)});
    ASSERT_EQ(v.Tag, vkInt);
    ASSERT_GE(v.Int, 0);
    ASSERT_LT(v.Int, 100000);
    low = std::min(low, v.Int);
    high = std::max(high, v.Int);
    seen.insert(v.Int);
  }
  EXPECT_LT(low, 1000);
  EXPECT_GT(high, 99000);
  EXPECT_GT(seen.size(), 1900u);
  // A float limit is truncated: rnd(2.9) draws from 0 and 1.
  for (int i = 0; i < 50; ++i) EXPECT_LT(Obj("rnd", {FloatValue(2.9f)}).Int, 2);
}

TEST_F(MathNativesTest, RndOfHugeLimitsEnds) {
  // Limits above 2^30 would divide by a zero step; every draw is below them.
  const TScriptValue v = Obj("rnd", {IntValue(INT32_MAX)});
  EXPECT_GE(v.Int, 0);
  EXPECT_LT(v.Int, 1 << 30);
  // The state 3·2^28 maps onto itself; its quotient for this limit is out of range for ever.
  random.Seed((3u << 28) ^ TScriptRandom::kSeedMask);
  const TScriptValue stuck = Obj("rnd", {IntValue(400000000)});
  EXPECT_GE(stuck.Int, 0);
  EXPECT_LT(stuck.Int, 400000000);
}

TEST_F(MathNativesTest, SinAndCosReadTheTableAtTheWholeDegree) {
  struct Case {
    const char* native;
    TScriptValue degree;
    float expected;
  } cases[] = {
      {"sin", IntValue(30), 0.5f},
      {"sin", IntValue(-30), -0.5f},
      {"sin", IntValue(390), 0.5f},
      {"sin", FloatValue(30.9f), 0.5f},
      {"sin", IntValue(90), 1.0f},
      {"sin", IntValue(-360), 0.0f},
      {"cos", IntValue(0), 1.0f},
      {"cos", IntValue(60), static_cast<float>(std::cos(60 * M_PI / 180))},
      {"cos", FloatValue(30.9f), static_cast<float>(std::cos(30 * M_PI / 180))},
      {"cos", IntValue(180), -1.0f},
      {"cos", IntValue(-90), static_cast<float>(std::cos(270 * M_PI / 180))},
  };
  for (const Case& c : cases) {
    const TScriptValue v = Obj(c.native, {c.degree});
    ASSERT_EQ(v.Tag, vkFloat) << c.native << " " << Text(c.degree);
    EXPECT_EQ(v.Float, c.expected) << c.native << " " << Text(c.degree);
  }
}

TEST_F(MathNativesTest, SinCosAndAngleLogTheirErrorsAndLeaveTheResult) {
  // A receiver nobody counted: storing the result releases it, and that release fails.
  TInstance* loose = MakeClass("Loose")->NewInstance();
  for (const std::string native : {"sin", "cos", "angle"}) {
    TScriptValue cells[3] = {IntValue(1), IntValue(1), UncountedObjectValue(loose)};
    byName[&objectNatives][native].Callback(cells[2], 2);
    EXPECT_EQ(cells[2].Tag, vkObject) << native;
    EXPECT_EQ(cells[2].Object, loose) << native;
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().rfind(native + ": ", 0), 0u) << logs.back();
    loose->RefCount = 0;
  }
  // Other natives let the error end the calling process.
  TScriptValue cells[3] = {IntValue(1), IntValue(1), UncountedObjectValue(loose)};
  EXPECT_NE(testing::ErrorOf([&] { byName[&objectNatives]["dist"].Callback(cells[2], 2); }),
            "(no error)");
  loose->RefCount = 0;
}

TEST(DegreeIndexTest, BringsEveryDegreeIntoTheTable) {
  struct Case {
    int32_t degree, index;
  } cases[] = {{0, 0},    {359, 359},  {360, 0},         {719, 359},      {-1, 359},
               {-360, 0}, {-361, 359}, {INT32_MAX, 127}, {INT32_MIN, 232}};
  for (const Case& c : cases) EXPECT_EQ(DegreeIndex(c.degree), c.index) << c.degree;
}

TEST_F(MathNativesTest, AngleIsLinearWithinEachSector) {
  struct Case {
    float x, y, degrees;
  } cases[] = {
      {1, 0, 0},          {0, 1, 90},       {-1, 0, 180},       {0, -1, -90},
      {1, 1, 45},         {1, 0.5f, 22.5f}, {0, 0, 0},          {0.5f, 1, 67.5f},
      {-1, 0.5f, 157.5f}, {-1, -1, -135},   {-0.5f, 1, 112.5f}, {0.00005f, -0.00005f, -0.00225f},
  };
  for (const Case& c : cases) {
    const TScriptValue v = Obj("angle", {FloatValue(c.x), FloatValue(c.y)});
    ASSERT_EQ(v.Tag, vkFloat);
    EXPECT_NEAR(v.Float, c.degrees, 1e-4) << c.x << "," << c.y;
  }
}

TEST_F(MathNativesTest, DistTruncAndFloor) {
  EXPECT_EQ(Obj("dist", {IntValue(3), IntValue(4)}).Float, 5.0f);
  EXPECT_EQ(Obj("dist", {FloatValue(-1.5f), IntValue(2)}).Float, 2.5f);
  struct Case {
    const char* native;
    TScriptValue x;
    int32_t expected;
  } cases[] = {
      {"floor", FloatValue(-2.5f), -3},
      {"trunc", FloatValue(-2.5f), -2},
      {"floor", IntValue(3), 3},
      {"floor", FloatValue(2.5f), 2},
      {"floor", FloatValue(-3.0f), -3},
      {"trunc", FloatValue(2.99f), 2},
      {"trunc", IntValue(-7), -7},
      {"floor", NullValue(), 0},
      // An int goes through single precision first.
      {"trunc", IntValue(16777217), 16777216},
  };
  for (const Case& c : cases) {
    const TScriptValue v = Obj(c.native, {c.x});
    ASSERT_EQ(v.Tag, vkInt);
    EXPECT_EQ(v.Int, c.expected) << c.native << " " << Text(c.x);
  }
}

TEST_F(MathNativesTest, ValueOfAcceptsDigitsWithAnOptionalFraction) {
  struct Case {
    const char* text;
    uint8_t tag;
    double value;
  } cases[] = {
      {"12", vkInt, 12},
      {".5", vkFloat, 0.5},
      {"3.25", vkFloat, 3.25},
      {"007", vkInt, 7},
      {"2147483647", vkInt, 2147483647.0},
      {"1.", vkNull, 0},
      {"-1", vkNull, 0},
      {"1e3", vkNull, 0},
      {"", vkNull, 0},
      {" 1", vkNull, 0},
      {"1 ", vkNull, 0},
      {"+1", vkNull, 0},
      {"1.2.3", vkNull, 0},
      {"abc", vkNull, 0},
  };
  for (const Case& c : cases) {
    const TScriptValue v = Obj("valueOf", {Keep(Str(c.text))});
    ASSERT_EQ(v.Tag, c.tag) << '"' << c.text << '"';
    if (c.tag == vkInt) {
      EXPECT_EQ(v.Int, static_cast<int32_t>(c.value)) << c.text;
    } else if (c.tag == vkFloat) {
      EXPECT_EQ(v.Float, static_cast<float>(c.value)) << c.text;
    }
  }
  // The argument's text form counts, so a number reads back as itself.
  EXPECT_EQ(Obj("valueOf", {IntValue(42)}).Int, 42);
  for (const char* tooLarge : {"2147483648", "99999999999999999999999"})
    EXPECT_EQ(testing::ErrorOf([&] { Obj("valueOf", {Keep(Str(tooLarge))}); }),
              std::string("'") + tooLarge + "' is not a valid integer value");
}

TEST_F(MathNativesTest, GetkeyCountsConsecutiveCallsThatFindTheKeyDown) {
  keys.SetKeyDown(65, true);
  EXPECT_EQ(Obj("getkey", {IntValue(65)}).Int, 1);
  EXPECT_EQ(Obj("getkey", {IntValue(65)}).Int, 2);
  EXPECT_EQ(Obj("getkey", {FloatValue(65.9f)}).Int, 3);  // reads key 65
  EXPECT_EQ(Obj("getkey", {IntValue(66)}).Int, 0);       // other keys count apart
  keys.SetKeyDown(65, false);
  keys.EndStep();  // a press is seen for the step after it, however short it was
  EXPECT_EQ(Obj("getkey", {IntValue(65)}).Int, 0);
  keys.SetKeyDown(65, true);
  EXPECT_EQ(Obj("getkey", {IntValue(65)}).Int, 1);  // counting starts over
  // Codes outside 0 … 255 read key 0.
  keys.SetKeyDown(0, true);
  EXPECT_EQ(Obj("getkey", {IntValue(300)}).Int, 1);
  EXPECT_EQ(Obj("getkey", {IntValue(-5)}).Int, 2);
  EXPECT_EQ(Obj("getkey", {IntValue(0)}).Int, 3);
  EXPECT_EQ(natives.KeyHoldCount(0), 3);
}

}  // namespace
}  // namespace kelvo
