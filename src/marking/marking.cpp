// The marking table's parameters, its position and the homing of the height and focus axes.
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "marking/marking_internal.h"
#include "marking/marking_services.h"

namespace marking {

int32_t BaseDelay(const Station& st) { return st.core.StepDelay[0]; }

void LetEventsThrough(Station& st) {
    if (QCoreApplication::instance()) {
        const bool looking = std::exchange(st.marking.Looking, true);
        const auto lookEnds = qScopeGuard([&st, looking] { st.marking.Looking = looking; });
        PassRunEvents(st);
    }
    Tell(st.seams.MarkingEventsLetThrough);
    if (StationEnding(st) || (LaserDeadmanTripped(st) && !st.marking.HomingRuns)) st.core.CancelFlag = -1;
}

bool CancelledBeforeLighting(Station& st) {
    LetEventsThrough(st);
    return st.core.CancelFlag == -1;
}

bool ReadPointFile(const QString& path, std::vector<Point3>& points, QString& error) {
    const QString name = QFileInfo(path).fileName();
    points.clear();
    if (!QFileInfo(path).isFile()) {
        error = "\"" + name + "\" is missing.";
        return false;
    }
    // Point files of a few hundred thousand points are a few megabytes.
    constexpr qint64 MaxPointFileBytes = 64 * 1024 * 1024;
    QByteArray bytes;
    QString why;
    if (!textfile::ReadRegularFile(path, bytes, MaxPointFileBytes, &why)) {
        error = "\"" + name + "\" cannot be read: " + why;
        return false;
    }
    static const QRegularExpression separators("[\\s,]+");
    const QStringList items = textfile::DecodeCp1252(bytes).split(separators, Qt::SkipEmptyParts);
    std::vector<double> numbers;
    numbers.reserve(items.size());
    for (const QString& item : items) {
        bool ok = false;
        const double v = item.toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            error = "\"" + name + "\" holds \"" + item.left(20) + "\" where a number belongs.";
            return false;
        }
        numbers.push_back(v);
    }
    if (numbers.size() % 3 != 0) {
        error = "\"" + name + "\" ends inside a point: it holds " + QString::number(numbers.size()) +
                " numbers, three to a point.";
        return false;
    }
    if (numbers.empty()) {
        error = "\"" + name + "\" holds no point.";
        return false;
    }
    points.reserve(numbers.size() / 3);
    for (size_t i = 0; i < numbers.size(); i += 3)
        points.push_back({numbers[i], numbers[i + 1], numbers[i + 2]});
    return true;
}

}  // namespace marking

using namespace marking;

bool LookDuringWait(Station& st) {
    if (st.marking.HoldDepth == 0 || st.marking.Looking) return false;
    // Once stopped, the activity makes no step more: no wait is left to keep.
    if (MarkingActivityStopped(st)) return true;
    LetEventsThrough(st);
    return MarkingActivityStopped(st);
}

namespace {

void ComputeStepsPerDegree(Station& st) {
    st.core.StepsPerDegree = st.definitions.StepsPer45Degrees * 8.0 / 360.0;
}

// The laser bit follows the polarity in force: off stays off when the polarity changes.
void HoldLaserState(Station& st) { SetLaserBit(st, st.marking.LaserOffFlag == 0); }

// Where the items of "\para.txt" go, by item number.
using ItemSetter = std::function<void(Station&, double)>;
const std::map<int, ItemSetter>& ParameterItems() {
    static const std::map<int, ItemSetter> items = {
        {1, [](Station& st, double v) { st.marking.Parameters.LaserOnDelay = v; }},
        {7, [](Station& st, double v) { st.core.StepDelay[1] = num::NearestInt(v); }},
        {9, [](Station& st, double v) { st.core.StepDelay[2] = num::NearestInt(v); }},
        {11, [](Station& st, double v) { st.marking.Parameters.HeightHomePosition = v; }},
        {13, [](Station& st, double v) { st.marking.Parameters.FocusHomePosition = v; }},
        {15, [](Station& st, double v) { st.marking.Parameters.HeightStepsPerMicron = v; }},
        {17,
         [](Station& st, double v) { st.marking.Parameters.FocusStepsPerMicron = static_cast<float>(v); }},
        // Items 19 and 21 both hold the height inversion; the later one counts.
        {19, [](Station& st, double v) { st.core.AxisInversion[1] = v == 1 ? 1 : 0; }},
        {21, [](Station& st, double v) { st.core.AxisInversion[1] = v == 1 ? 1 : 0; }},
        {23, [](Station& st, double v) { st.core.AxisInversion[2] = num::ToInt16(v); }},
        {25, [](Station& st, double v) { st.marking.Parameters.StartOffset = v; }},
        {27, [](Station& st, double v) { st.marking.Parameters.PointGap = v; }},
        {29, [](Station& st, double v) { st.core.LaserPolarity = v; }},
        {31, [](Station& st, double v) { st.marking.Parameters.AdjustEnable = v; }},
    };
    return items;
}

constexpr int ParameterItemCount = 32;

// An item of "\para.txt" and the line it stands on.
struct ParameterItem {
    QString Text;
    int Line;
};

bool ReadParameterItems(const QString& path, std::vector<ParameterItem>& items, QString* error) {
    QStringList lines;
    if (!textfile::ReadLines(path, lines, error)) return false;
    items.clear();
    for (int n = 0; n < lines.size(); ++n)
        for (const QString& item : textfile::SplitItems(lines[n])) items.push_back({item, n + 1});
    return true;
}

// The items that time a wait while the laser is lit: the laser-on wait (in units of 500 counts of
// Delay) and the waits after a height or a focus step (in counts).
struct LitWaitItem {
    int Item;
    const char* What;
    double CountsPerUnit;
};
constexpr LitWaitItem LitWaitItems[] = {
    {1, "the laser-on wait", 500},
    {7, "the wait after a height step", 1},
    {9, "the wait after a focus step", 1},
};

// The longest wait of the run's own while the laser is lit: half the deadman's bound, so that the
// wait with the steps and looks around it stays within the bound, on a busy machine too.
constexpr std::chrono::milliseconds LongestLitWait = LaserDeadmanBound / 2;

// The most counts of Delay that last at most LongestLitWait at the station's length of a count;
// none while a count takes no time.
std::optional<double> LongestLitWaitCounts(const Station& st) {
    const double nanosPerCount = st.core.DelayNanosPerCount;
    if (!(nanosPerCount > 0)) return std::nullopt;
    const double counts = std::floor(std::chrono::nanoseconds(LongestLitWait).count() / nanosPerCount);
    return std::min<double>(counts, INT32_MAX);
}

QString Seconds(double s, int digits = 3) { return QString::number(s, 'g', digits) + " s"; }

// A wait past `bound` seconds, in three digits unless they read as the bound: then in full
// (1.000025 s, not 1 s).
QString SecondsPast(double s, double bound) {
    const QString boundText = Seconds(bound);
    for (int digits : {3, 15})
        if (const QString t = Seconds(s, digits); t != boundText) return t;
    return "more than " + boundText;
}

// An item that times a lit wait is held to its bound, and a negative one, which is no wait, to 0:
// the value and its line are named, with the value used in its place.
double BoundLitWait(const Station& st, int k, const ParameterItem& item, double v, QStringList& told) {
    for (const LitWaitItem& w : LitWaitItems) {
        if (w.Item != k) continue;
        const QString named = QString("\"para.txt\": line %1, item %2 \"%3\" (%4")
                                  .arg(item.Line)
                                  .arg(k)
                                  .arg(item.Text.trimmed().left(40), w.What);
        if (v < 0) {
            told << named + ") is below 0: 0 is used, no wait";
            return 0;
        }
        const std::optional<double> counts = LongestLitWaitCounts(st);
        if (!counts || !(num::Nearest(v * w.CountsPerUnit) > *counts)) return v;
        const double bound = std::floor(*counts / w.CountsPerUnit);
        const double secondsPerUnit = st.core.DelayNanosPerCount * w.CountsPerUnit / 1e9;
        const double boundSeconds = bound * secondsPerUnit;
        told << named +
                    QString(", a wait of %1) would keep the laser lit longer than it may stay without a step: "
                            "%2 is used, a wait of %3")
                        .arg(SecondsPast(v * secondsPerUnit, boundSeconds), num::GeneralText(bound),
                             Seconds(boundSeconds));
        return bound;
    }
    return v;
}

// Stores the items of "\para.txt" in order up to the first that cannot be used; empty when every
// item was there, otherwise what stopped the reading. An item that times a lit wait past its bound
// is stored at the bound and told in `bounded`.
QString ApplyParameterItems(Station& st, const std::vector<ParameterItem>& items, QStringList& bounded) {
    const auto& setters = ParameterItems();
    const int count = static_cast<int>(items.size());
    for (int k = 1; k <= ParameterItemCount; ++k) {
        if (k > count) return QString("it holds only %1 of its %2 items").arg(count).arg(ParameterItemCount);
        const auto it = setters.find(k);
        if (it == setters.end()) continue;
        const ParameterItem& item = items[k - 1];
        bool ok = false;
        const double v = item.Text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) return QString("its item %1 (\"%2\") is not a number").arg(k).arg(item.Text);
        it->second(st, BoundLitWait(st, k, item, v, bounded));
    }
    return QString();
}

}  // namespace

void SetDefaultMarkingParameters(Station& st) {
    st.marking.Parameters = MarkingParameters{};
    st.core.StepDelay[1] = 10;
    st.core.StepDelay[2] = 10;
    st.core.AxisInversion[1] = 0;
    st.core.AxisInversion[2] = 0;
    st.core.LaserPolarity = 0;
    HoldLaserState(st);
    ComputeStepsPerDegree(st);
}

void LoadMarkingParameters(Station& st) {
    if (st.core.MarkingOption == 0) return;
    const QString path = st.FilePath("para.txt");
    QString problem;
    std::vector<ParameterItem> items;
    QStringList told;
    QString error;
    if (!QFileInfo::exists(path))
        problem = "\"para.txt\" is missing";
    else if (!ReadParameterItems(path, items, &error))
        problem = "\"para.txt\" cannot be read (" + error + ")";
    else
        problem = ApplyParameterItems(st, items, told);
    ComputeStepsPerDegree(st);
    HoldLaserState(st);
    Refresh(st);
    ShowMarkingStatus(st, "Resetting Parameters ");
    ShowMarkingPosition(st);
    if (!problem.isEmpty())
        told.prepend("The marking parameters were not all read: " + problem +
                     ".\r\nThe parameters it did not give keep their earlier values.");
    // Said once a run: every homing reads the file again.
    const QString text = told.join("\r\n");
    if (told.isEmpty() || st.marking.ParameterProblemsTold.contains(text)) return;
    st.marking.ParameterProblemsTold << text;
    ReportFileProblem(st, text, MessageTitle);
}

void ShowMarkingPosition(Station& st) {
    double& a = st.marking.Position.MarkAngle;
    if (a < 0) a += 360;
    if (a > 359) a -= 360;
    if (st.core.MarkingOption != 1) return;
    // The manual window's message line repeats the marking window's status line while that shows:
    // a hidden line (the caption an earlier run left) leaves the message line its own.
    if (st.marking.StatusShown) st.marking.Panel.Message = st.marking.StatusText;
    Refresh(st);
}

void ShowMarkingStatus(Station& st, const QString& text) {
    st.marking.StatusText = text;
    st.marking.StatusShown = true;
    Refresh(st);
}

void HideMarkingStatus(Station& st) {
    st.marking.StatusShown = false;
    Refresh(st);
}

bool WriteLastPositionFile(Station& st) {
    // One line in print zones of 14 characters; a value never set is written as nothing, and
    // nothing follows the last value that was set.
    const auto& m = st.marking;
    const std::optional<double> values[6] = {
        m.Position.MarkAngle,
        m.Position.MarkHeight,
        m.Position.MarkFocus,
        m.FocusOffset,
        m.MarkingDelay ? std::optional<double>(*m.MarkingDelay) : std::nullopt,
        m.MotorDelay ? std::optional<double>(*m.MotorDelay) : std::nullopt,
    };
    int last = 5;
    while (last >= 0 && !values[last]) --last;
    QString line;
    for (int i = 0; i <= last; ++i) {
        if (values[i]) {
            QString t = num::GeneralText(*values[i]);
            if (*values[i] >= 0) t.prepend(' ');
            line += t + ' ';
        }
        if (i == last) break;
        const int pad = 14 - (line.size() % 14);
        line += QString(pad, ' ');
    }
    return textfile::WriteLines(st.FilePath("last.txt"), {line});
}

void HomeTwice(Station& st) {
    if (RunRefused(st)) return;
    RunHold hold(st);
    HomeMarkingAxes(st);
    HomeMarkingAxes(st);
}

void HomeMarkingAxes(Station& st) {
    if (RunRefused(st)) return;
    RunScope run(st, MachineActor::Homing);
    auto& c = st.core;
    auto& m = st.marking;
    m.HomingRuns = true;
    const auto homingEnds = qScopeGuard([&m] { m.HomingRuns = false; });
    // A homing never lases: its sensor reads put the port byte on the real port.
    LaserOffBeforeMoving(st);
    // 1.-4.
    LoadMarkingParameters(st);
    double height = -5000, focus = 5000;
    ShowMarkingStatus(st, "Pl. Wait. ...  Initialising... ");
    int heightFound = 0, focusFound = 0;
    c.CancelFlag = 0;
    const int32_t d8 = 8 * BaseDelay(st);
    // 5. Back off both switches. A stop ends the back-off at its next step, and no seek follows.
    for (int i = 0; i < 51; ++i) {
        if (!StepMotor(st, 2, 0)) break;
        Delay(st, d8);
        if (!StepMotor(st, 3, 1)) break;
        Delay(st, d8);
    }
    // 6. Seek. The switches are active low; a flag once set stays set.
    int cycle = 0;
    while (!MarkingActivityStopped(st) && !(heightFound && focusFound)) {
        ++cycle;
        uint8_t sensor = 0;
        for (int k = 0; k < 3; ++k) sensor = ReadPortSensorByte(st);
        if (!(sensor & 1)) {
            heightFound = 1;
        } else {
            StepMotor(st, 2, 1);
            Delay(st, (heightFound + focusFound + 1) * d8);
        }
        if (!(sensor & 16)) {
            focusFound = 1;
        } else {
            StepMotor(st, 3, 0);
            Delay(st, (heightFound + focusFound + 1) * d8);
        }
        LetEventsThrough(st);
        if (c.CancelFlag == -1 || cycle > 2500) break;
    }
    // 7., 8.
    if (heightFound) height = m.Parameters.HeightHomePosition;
    m.Position.MarkHeight = height;
    if (focusFound) focus = m.Parameters.FocusHomePosition;
    m.Position.MarkFocus = focus;
    // 9.
    Delay(st, d8);
    Delay(st, d8);
    ShowMarkingPosition(st);
    m.StatusShown = true;
    if (c.CancelFlag == -1) LaserOffAtPort(st);
    // 10. Homed when both switches were found and no cancel came, in whatever cycle.
    const bool homed = heightFound && focusFound && c.CancelFlag == 0 && !MarkingActivityStopped(st);
    m.HomingState = homed ? HomingStates::Homed : HomingStates::Interrupted;
    ShowMarkingStatus(st, homed ? "Homing Done" : "Homing Interrupted - Stopped");
    // 11.
    ShowMarkingPosition(st);
}
