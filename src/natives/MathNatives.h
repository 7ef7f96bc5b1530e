#pragma once
// The arithmetic behind the math natives of classes.lang.Object (rnd, sin, cos, angle, dist,
// trunc, floor, valueOf), as plain functions over host numbers.
#include <array>
#include <cstdint>
#include <string>

#include "values/ScriptValue.h"

namespace kelvo {

class TBRegExp;
class TScriptRandom;

// Sine and cosine of whole degrees 0 … 359, filled once.
struct TTrigTables {
  TTrigTables();
  std::array<double, 360> Sin;
  std::array<double, 360> Cos;
};

// A degree brought into 0 … 359: a negative d becomes 360 − ((−d) mod 360), then mod 360.
int32_t DegreeIndex(int32_t degree);

// rnd(): one draw ÷ 2^30, rounded to single precision (in rare cases exactly 1.0).
float RandomFraction(TScriptRandom& random);
// rnd(n): 0 when m < 1; otherwise draws until draw div (2^30 div m) is below m.
int32_t RandomBelow(TScriptRandom& random, int32_t m);

// The direction of (x, y) in degrees, −180 … 180, linear within each 45-degree sector.
double Angle(double x, double y);
// Truncation toward zero and the greatest integer not above x, as 32-bit results (the low 32
// bits of the 64-bit value, like every float-to-int conversion of the machine).
int32_t TruncToInt(double x);
int32_t FloorToInt(double x);

// valueOf: null for the empty text and for anything but digits with an optional fraction
// (".5", "12"); a float for a fraction, an int for digits alone. Digits beyond the 32-bit
// range raise the conversion error.
TScriptValue ValueOfDigits(TBRegExp& regExp, const std::string& text);

}  // namespace kelvo
