#include "natives/MathNatives.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/BRegExp.h"
#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/ScriptRandom.h"

namespace kelvo {

TTrigTables::TTrigTables() {
  for (int i = 0; i < 360; ++i) {
    const double radians = i * std::numbers::pi / 180.0;
    Sin[i] = std::sin(radians);
    Cos[i] = std::cos(radians);
  }
}

int32_t DegreeIndex(int32_t degree) {
  // In 64 bits, so that the most negative degree is brought in like every other.
  int64_t d = degree;
  if (d < 0) d = 360 - ((-d) % 360);
  return static_cast<int32_t>(d % 360);
}

float RandomFraction(TScriptRandom& random) {
  return static_cast<float>(static_cast<double>(random.Draw()) / TScriptRandom::kRange);
}

int32_t RandomBelow(TScriptRandom& random, int32_t m) {
  if (m < 1) return 0;
  const uint32_t limit = static_cast<uint32_t>(m);
  // Above 2^30 the quotient would be 0; every draw is already below such a limit.
  uint32_t step = TScriptRandom::kRange / limit;
  if (step == 0) step = 1;
  uint32_t previous = random.State();
  for (;;) {
    const uint32_t draw = random.Draw();
    const uint32_t q = draw / step;
    if (q < limit) return static_cast<int32_t>(q);
    // A state the multiplier maps onto itself (3·2^28, reachable only by seeding) would give
    // the same too-large quotient for ever; fold it into range instead of hanging.
    if (draw == previous) return static_cast<int32_t>(q % limit);
    previous = draw;
  }
}

double Angle(double x, double y) {
  if (std::fabs(x) < 0.0001 && std::fabs(y) < 0.0001) x = 1.0;
  double sign = 1.0;
  if (y < 0 || std::isnan(y)) {
    y = std::fabs(y);
    sign = -1.0;
  }
  double r;
  if (x > 0)
    r = x > y ? y / x * 45 : 90 - x / y * 45;
  else
    r = -x > y ? 180 - y / (-x) * 45 : (-x) / y * 45 + 90;
  return r * sign;
}

int32_t TruncToInt(double x) { return static_cast<int32_t>(static_cast<uint32_t>(TruncTo64(x))); }

int32_t FloorToInt(double x) {
  const int64_t t = TruncTo64(x);
  // Unsigned, so that the out-of-range result of a NaN or a huge value wraps like the rest.
  uint64_t result = static_cast<uint64_t>(t);
  if (!(x - static_cast<double>(t) >= 0)) result -= 1;
  return static_cast<int32_t>(static_cast<uint32_t>(result));
}

TScriptValue ValueOfDigits(TBRegExp& regExp, const std::string& text) {
  if (text.empty()) return NullValue();
  if (regExp.Match("/^[0-9]*\\.[0-9]+$/", text))
    return FloatValue(std::strtof(text.c_str(), nullptr));
  if (regExp.Match("/^[0-9]+$/", text)) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT32_MAX)
      throw EScriptError("'" + text + "' is not a valid integer value");
    return IntValue(static_cast<int32_t>(value));
  }
  return NullValue();
}

}  // namespace kelvo
