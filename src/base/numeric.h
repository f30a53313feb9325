#pragma once
// The one numeric module of the program: rounding, the fixed formats of stored and shown
// numbers, the lenient number reader and the integer arithmetic of the original language.
#include <QString>
#include <QStringView>
#include <cmath>
#include <cstdint>

namespace num {

// Degrees to radians: the station's one factor (pi to 14 decimals, over 180).
constexpr double DegreeFactor = 3.14159265358979 / 180;
// The tangent of an angle in degrees, through the degree factor.
inline double TanDeg(double degrees) { return std::tan(degrees * DegreeFactor); }

// Nearest whole number, halves to the even number (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double Nearest(double x);
// Nearest as a 32-bit integer (saturating at the ends of the range).
int32_t NearestInt(double x);
// Nearest(x * 10^decimals) / 10^decimals: "stored to two decimals".
double RoundTo(double x, int decimals);

// Fixed format with a pattern of '0' digits and at most one '.': "0", "0.00", "0.000", "000.00".
// Halves round away from zero on the decimal value (0.125 -> "0.13", 2.675 -> "2.68"), there is
// no negative zero, and the decimal point is always ".".
QString Format(double x, QStringView pattern);
// Format with `decimals` places and at least `intDigits` integer digits.
QString FormatFixed(double x, int decimals, int intDigits = 1);
// The general number text: up to 15 significant digits, no trailing zeros, "." always
// (90 -> "90", 12.345 -> "12.345", 1/3 -> "0.333333333333333").
QString GeneralText(double x);

// Lenient reader: leading blanks skipped, reads the longest prefix that forms a number
// ("  12.5abc" -> 12.5, "-3e2x" -> -300), 0 when none ("abc" -> 0).
double ReadNumber(QStringView text);
// The same, also telling whether any number was read.
double ReadNumber(QStringView text, bool* ok);

// Int(): the largest whole number not above x.
double Floor(double x);
// Fix(): x with its fraction dropped (toward zero).
double Trunc(double x);
// a \ b: both operands rounded to whole numbers (halves to even), then divided with the
// fraction dropped. b rounding to 0 gives 0 (callers guard where it matters).
int64_t IntDiv(double a, double b);
// a Mod b of the original language: operands rounded, remainder with the sign of a.
int64_t Mod(double a, double b);

// Conversions to 16-bit integers as the original did (nearest, halves to even); ok is false when
// the value lies outside -32768..32767.
int16_t ToInt16(double x, bool* ok = nullptr);

}  // namespace num

// The angle of the point (x, y) in radians, -pi..pi; (0, 0) gives -pi/2.
double AngleOf(float x, float y);
