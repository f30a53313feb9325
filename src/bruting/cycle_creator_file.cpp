/*
 * Reads a cycle file into rows of text, builds the lines that write rows of numbers back, and
 * works out microns and times from feed steps. Reader and writer share one layout, four header
 * lines and then seven lines a row, so a change to one needs the same change in the other. An
 * empty result of FeedMicrons can go straight into StretchTime, which then gives none too.
 */
#include "bruting/cycle_creator_file.h"

#include <cmath>

#include "base/numeric.h"
#include "base/text_files.h"

namespace cyclecreator {

namespace {

// A line as an item: leading blanks dropped.
QString Item(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return line.mid(i);
}

// The value of a value line: the text after its first "~" (the whole text without one),
// trailing blanks removed.
QString ValueOf(const QString& item) {
    const qsizetype tilde = item.indexOf('~');
    QString v = tilde < 0 ? item : item.mid(tilde + 1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t')) v.chop(1);
    return v;
}

}  // namespace

bool ReadCycleFile(const QString& path, FileContent& content, QString* error) {
    content = {};
    QStringList lines;
    if (!textfile::ReadLines(path, lines, error)) return false;
    qsizetype at = 0;
    const qsizetype n = lines.size();
    auto next = [&](QString& item) {
        if (at >= n) return false;
        item = Item(lines[at++]);
        return true;
    };
    QString item;
    for (int i = 0; i < 4; ++i) {
        if (!next(item)) {
            content.EndedEarly = true;
            return true;
        }
    }
    while (next(item)) {
        // Looked for only where a heading may stand; inside a block the same text would be taken
        // as a value.
        if (item == "End Cycle") break;
        FileRow row;
        for (int v = 0; v < 5; ++v) {
            if (!next(item)) {
                content.EndedEarly = true;
                break;
            }
            row.Values.push_back(ValueOf(item));
        }
        content.Rows.push_back(row);
        if (content.EndedEarly) break;
        // A full row without its separator line still counts as ended early, while a file that
        // stops after the separator does not.
        if (!next(item)) {
            content.EndedEarly = true;
            break;
        }
    }
    return true;
}

QStringList CycleFileLines(const std::vector<std::array<double, 5>>& rows) {
    static const char* const Labels[5] = {"Microns    ~", "N/A        ~", "Total_Time ~", "OffTime   ~",
                                          "Feed_Step ~"};
    // Two rows make 4 + 2 x 7 + 1 = 19 lines.
    QStringList lines{"Start Bruting Cycles", "", "Total Cycles ~ " + QString::number(rows.size()), ""};
    for (size_t r = 0; r < rows.size(); ++r) {
        lines << "Cycle No ~" + QString::number(r + 1);
        for (int v = 0; v < 5; ++v) lines << Labels[v] + num::GeneralText(rows[r][v]);
        lines << "";
    }
    lines << "End Cycle";
    return lines;
}

QString WithCycleExtension(const QString& path) { return path.contains(".CYS") ? path : path + ".CYS"; }

std::optional<double> FeedMicrons(double steps, const MachineSettings& m) {
    if (m.PulsesPerStep == 0) return std::nullopt;
    // Rounded before the multiplier is applied: 10 steps at 3 pulses per step are 3.333, and times
    // 2 give 6.666.
    const double v = num::RoundTo(steps / m.PulsesPerStep, 3) * m.StepMultiplier;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> StretchTime(double feedTime, double span, std::optional<double> microns) {
    if (!microns || *microns == 0) return std::nullopt;
    // At 2 seconds a feed of 4 microns, a span of 100 microns takes 2 x 100 / 4 = 50 seconds.
    const double t = feedTime * span / *microns;
    if (!std::isfinite(t)) return std::nullopt;
    return t;
}

}  // namespace cyclecreator
