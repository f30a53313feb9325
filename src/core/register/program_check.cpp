/*
 * Turns the text values of a bruting program into numbers and holds each checked one against its
 * range, without applying anything. CheckProgramValues reads the speed limits first, because later
 * ranges are built from them, then walks the 16-bit lines, the off time and the table of text
 * lines. The first line that fails ends the walk and becomes the returned sentence. Both number
 * readers are strict about the text as a whole and leave the caller's variable alone when they
 * fail.
 */
#include "core/register/program_check.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "core/register/register_services.h"

namespace reg {

// Fractions pass: " 2.5 " gives 2.5, while "2.5 mm", an empty text or an infinity is refused. The
// C locale keeps the decimal point the same on every system.
bool WholeNumber(const QString& text, double& value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ToInt16Value(const QString& text, int16_t& value) {
    const QString t = text.trimmed();
    if (t.compare("True", Qt::CaseInsensitive) == 0) {
        value = -1;
        return true;
    }
    if (t.compare("False", Qt::CaseInsensitive) == 0) {
        value = 0;
        return true;
    }
    double v = 0;
    if (!WholeNumber(t, v)) return false;
    bool ok = false;
    const int16_t r = num::ToInt16(v, &ok);
    if (!ok) return false;
    value = r;
    return true;
}

}  // namespace reg

namespace program {

namespace {

// Control characters become blanks so that the quoted value cannot break the message into lines.
// Exactly 40 characters stay whole; 41 are cut to 40 and "...".
QString Short(const QString& text) {
    QString t = text;
    for (QChar& ch : t)
        if (ch.unicode() < 0x20) ch = QChar(' ');
    return t.size() <= 40 ? t : t.left(40) + QStringLiteral("...");
}

// Maximum of a time scroll bar from its limit line (as the editor's limit boxes set it).
int TimeLimit(const QString& text, int current, int notANumber, bool zeroIsOne) {
    // Tested before the strict parse, so a limit that reads as 0 gives 1 and not the notANumber
    // value.
    if (zeroIsOne && num::ReadNumber(text) == 0) return 1;
    double v = 0;
    if (!reg::WholeNumber(text, v)) return notANumber;
    bool ok = false;
    const int16_t n = num::ToInt16(v, &ok);
    // "32001" fits 16 bits but still falls back to the current maximum.
    return ok && v <= 32000 ? n : current;
}

// Text lines that hold numbers: each with its range; whole numbers where a count is meant.
struct TextRange {
    int Line;
    double Min, Max;
    bool Whole;
};
// Line is an index into the values and must not pass LastAppliedLine, the highest index the size
// check covers. Both bounds are inclusive.
const TextRange TextRanges[] = {
    {19, 0, 1, true},              // feed direction signal
    {20, 0, 100000, true},         // feed steps of one click
    {21, 0, MaxFeedDelay, true},   // feed pulse delay
    {52, 0, 100000, true},         // feed steps
    {53, 0, 1000, false},          // off-time multiplier
    {115, 0.0001, 100000, false},  // microns per feed step
    {124, 0, 10000, true},         // photo number
    {125, 0, 32767, false},        // photo taking time
    {126, 0, 100000, true},
    {127, 0, 100000, true},  // SV1, SV2
    {128, 0, 100000, true},
    {129, 0, 100000, true},
    {130, 0, 100000, true},  // lifts
    {131, 0, 1000, false},
    {132, 0, 1000, false},  // speed multipliers
    {133, 0, 32767, true},
    {134, 0, 32767, true},
    {135, 0, 32767, true},   // move steps
    {139, 0, 60000, true},   // M1 stop delay
    {145, 0, 100000, true},  // M2 move back
    {151, 0, 32000, true},
    {152, 0, 32000, true},  // time maxima
};

}  // namespace

QString CheckProgramValues(const QStringList& v, const Limits& limits) {
    // 199 values end at index 198 and are refused; values after index 199 are not looked at.
    if (v.size() <= LastAppliedLine)
        return QString("The file has %1 lines; a bruting program has at least %2.")
            .arg(v.size())
            .arg(LastAppliedLine + 1);
    // Value and reason go in with one arg call, so a "%3" inside the quoted value stays plain
    // text.
    auto bad = [&](int line, const QString& why) {
        return QString("Line %1 \"%2\": %3.").arg(line).arg(Short(v[line]), why);
    };
    int16_t n[LastAppliedLine + 1] = {};
    // Fills n[line] on success; until then the entry is 0.
    auto number = [&](int line) { return reg::ToInt16Value(v[line], n[line]); };
    for (int line : {RegisterLine::M1SpeedMin, RegisterLine::M1SpeedMax, RegisterLine::M2SpeedMin,
                     RegisterLine::M2SpeedMax})
        if (!number(line)) return bad(line, "not a whole number");
    struct Range {
        int Line, Min, Max;
    };
    const int feedUp = number(RegisterLine::FeedRateUp) ? n[RegisterLine::FeedRateUp] : 0;
    // A speed maximum below its minimum is raised to it: 50 and 30 give 50..50. Option lists allow
    // -1 up to the last entry, so 3 entries give -1..2.
    const Range ranges[] = {
        {0, n[RegisterLine::M1SpeedMin], std::max(n[RegisterLine::M1SpeedMin], n[RegisterLine::M1SpeedMax])},
        {1, n[RegisterLine::M2SpeedMin], std::max(n[RegisterLine::M2SpeedMin], n[RegisterLine::M2SpeedMax])},
        {2, 0, 20},
        {3, 0, feedUp > 0 ? feedUp - 1 : 0},
        {4, 0, 1000},
        {5, 0, 100},
        {6, limits.ZoetMin, TimeLimit(v[RegisterLine::MaximumZoetTime], limits.ZoetMax, 2000, true)},
        {8, 0, 2},
        {9, 0, 2},
        {10, 0, 2},
        {11, -1, limits.AutoOptions - 1},
        {12, -1, limits.CutOptions - 1},
        {13, -1, limits.ZoetOptions - 1},
        {18, -1, limits.MoveSteps - 1},
        {140, 0, 2},
        {141, 0, 2},
        {142, 0, 2},
        {146, 0, 2},
        {147, 0, 2},
        {148, 0, 2},
        {199, 0, 2},
    };
    for (const Range& r : ranges) {
        if (!number(r.Line)) return bad(r.Line, "not a number");
        if (n[r.Line] < r.Min || n[r.Line] > r.Max)
            return bad(r.Line, QString("outside %1..%2").arg(r.Min).arg(r.Max));
    }
    // The off time is taken as a number directly.
    double off = 0;
    // WholeNumber refuses "True", which number() alone would take as -1; number() then fills n for
    // the range test.
    if (!reg::WholeNumber(v[RegisterLine::OffTime], off) || !number(RegisterLine::OffTime))
        return bad(RegisterLine::OffTime, "not a number");
    const int offMax = TimeLimit(v[RegisterLine::MaximumOffTime], limits.OffMax, 60, false);
    if (n[RegisterLine::OffTime] < limits.OffMin || n[RegisterLine::OffTime] > offMax)
        return bad(RegisterLine::OffTime, QString("outside %1..%2").arg(limits.OffMin).arg(offMax));
    for (const TextRange& r : TextRanges) {
        double x = 0;
        // Compared as doubles, since limits such as 100000 do not fit 16 bits.
        if (!reg::WholeNumber(v[r.Line], x)) return bad(r.Line, "not a number");
        if (r.Whole && x != std::floor(x)) return bad(r.Line, "not a whole number");
        if (x < r.Min || x > r.Max)
            return bad(r.Line,
                       QString("outside %1..%2").arg(num::GeneralText(r.Min), num::GeneralText(r.Max)));
    }
    return QString();
}

}  // namespace program
