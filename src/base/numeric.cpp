#include "base/numeric.h"

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

namespace num {

double Nearest(double x) {
    if (!std::isfinite(x)) return x;
    // nearbyint honours the current rounding mode, which the program never changes from
    // round-to-nearest-even.
    return std::nearbyint(x);
}

int32_t NearestInt(double x) {
    const double r = Nearest(x);
    if (std::isnan(r)) return 0;
    if (r >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (r <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

double RoundTo(double x, int decimals) {
    const double f = std::pow(10.0, decimals);
    return Nearest(x * f) / f;
}

namespace {

// Decimal digits of |x| with 15 significant digits: digits and the decimal exponent of the first.
struct Decimal {
    QString digits;    // no leading zeros (unless the value is 0)
    int pointPos = 0;  // number of digits before the decimal point (may be <= 0 or > size)
};

Decimal ToDecimal15(double ax) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", ax);  // d.dddddddddddddde[+-]xx
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf('e');
    QString mant = s.left(e);
    const int exp = s.mid(e + 1).toInt();
    mant.remove('.');
    Decimal d;
    d.digits = mant;
    d.pointPos = exp + 1;
    return d;
}

// Rounds the decimal digits to `decimals` places, halves away from zero.
QString RoundDigits(const Decimal& d, int decimals, int& pointPos) {
    QString digits = d.digits;
    pointPos = d.pointPos;
    // Make sure there are digits for every integer place.
    if (pointPos <= 0) {
        digits = QString(1 - pointPos, '0') + digits;
        pointPos = 1;
    }
    const int keep = pointPos + decimals;
    if (keep < digits.size()) {
        const bool up = digits[keep] >= '5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0) {
                if (digits[i] == '9') {
                    digits[i] = '0';
                    --i;
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0) {
                digits.prepend('1');
                ++pointPos;
            }
        }
    } else {
        digits += QString(keep - digits.size(), '0');
    }
    return digits;
}

}  // namespace

QString FormatFixed(double x, int decimals, int intDigits) {
    if (!std::isfinite(x)) x = 0;
    const bool neg = x < 0;
    int pointPos = 0;
    const QString digits = RoundDigits(ToDecimal15(std::fabs(x)), decimals, pointPos);
    QString intPart = digits.left(pointPos);
    QString fracPart = digits.mid(pointPos, decimals);
    // Drop leading zeros, then pad to the wanted integer digits.
    int nz = 0;
    while (nz < intPart.size() - 1 && intPart[nz] == '0') ++nz;
    intPart = intPart.mid(nz);
    if (intPart == "0" && intDigits == 0) intPart.clear();
    while (intPart.size() < intDigits) intPart.prepend('0');
    QString out = intPart;
    if (decimals > 0) out += '.' + fracPart;
    bool allZero = true;
    for (QChar c : out)
        if (c != '0' && c != '.') allZero = false;
    if (neg && !allZero) out.prepend('-');
    return out;
}

QString Format(double x, QStringView pattern) {
    const int dot = pattern.indexOf('.');
    int intDigits = 0, decimals = 0;
    if (dot < 0) {
        intDigits = pattern.count('0');
    } else {
        intDigits = pattern.left(dot).count('0');
        decimals = pattern.mid(dot + 1).count('0');
    }
    return FormatFixed(x, decimals, intDigits);
}

QString GeneralText(double x) {
    if (!std::isfinite(x)) return "0";
    if (x == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf('e');
    if (e >= 0) {
        // 1e+20 -> 1E+20
        QString mant = s.left(e), ex = s.mid(e + 1);
        const bool negExp = ex.startsWith('-');
        ex.remove(0, 1);
        while (ex.size() > 2 && ex.startsWith('0')) ex.remove(0, 1);
        return mant + "E" + (negExp ? "-" : "+") + ex;
    }
    return s;
}

double ReadNumber(QStringView text, bool* ok) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string buf;
    if (i < n && (text[i] == '+' || text[i] == '-')) buf += static_cast<char>(text[i++].unicode());
    bool digits = false;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        buf += static_cast<char>(text[i++].unicode());
        digits = true;
    }
    if (i < n && text[i] == '.') {
        int j = i + 1;
        std::string frac;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            frac += static_cast<char>(text[j++].unicode());
        if (!frac.empty() || digits) {
            buf += '.';
            buf += frac;
            digits = digits || !frac.empty();
            i = j;
        }
    }
    if (!digits) {
        if (ok) *ok = false;
        return 0;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        int j = i + 1;
        std::string ex = "e";
        if (j < n && (text[j] == '+' || text[j] == '-')) ex += static_cast<char>(text[j++].unicode());
        bool exDigits = false;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) {
            ex += static_cast<char>(text[j++].unicode());
            exDigits = true;
        }
        if (exDigits) buf += ex;
    }
    if (ok) *ok = true;
    double v = std::strtod(buf.c_str(), nullptr);
    if (!std::isfinite(v)) v = 0;
    return v;
}

double ReadNumber(QStringView text) { return ReadNumber(text, nullptr); }

double Floor(double x) { return std::floor(x); }
double Trunc(double x) { return std::trunc(x); }

int64_t IntDiv(double a, double b) {
    const double ra = Nearest(a), rb = Nearest(b);
    if (rb == 0 || !std::isfinite(ra) || !std::isfinite(rb)) return 0;
    return static_cast<int64_t>(ra) / static_cast<int64_t>(rb);
}

int64_t Mod(double a, double b) {
    const double ra = Nearest(a), rb = Nearest(b);
    if (rb == 0 || !std::isfinite(ra) || !std::isfinite(rb)) return 0;
    return static_cast<int64_t>(ra) % static_cast<int64_t>(rb);
}

int16_t ToInt16(double x, bool* ok) {
    const double r = Nearest(x);
    const bool inRange = std::isfinite(r) && r >= -32768.0 && r <= 32767.0;
    if (ok) *ok = inRange;
    if (!inRange) return r > 0 ? 32767 : (r < 0 ? -32768 : 0);
    return static_cast<int16_t>(r);
}

}  // namespace num

double AngleOf(float x, float y) {
    const double d2r = num::DegreeFactor;
    double a = 0;
    if (x != 0)
        a = std::atan(static_cast<double>(y) / static_cast<double>(x));
    else
        a = (y > 0 ? 90 : -90) * d2r;
    if (x < 0 && y >= 0) a += 180 * d2r;
    if (x < 0 && y < 0) a -= 180 * d2r;
    return a;
}
