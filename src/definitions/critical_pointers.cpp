/*
 * Keeps the per-shape tables of critical weights, diameters and cuts, and tests the current plan
 * against them. Files are read into rows of text, changed through the add functions, and written
 * back whole. A combination of colours and clarities is both a line of the shape's list file and
 * the front part of a pointer file's name, so the list has to be read before SepPntList can pick
 * the entry whose pointer file applies. badda then reads the loaded rows and leaves its result in
 * the station's three critical flags and the alarm event.
 */
#include "definitions/critical_pointers.h"

#include <QDir>
#include <QFileInfo>

#include "base/numeric.h"
#include "base/text_files.h"
#include "core/station.h"
#include "definitions/definitions_services.h"

const QStringList& PointerShapeNames() {
    static const QStringList names = {"Round",    "Marquise", "Pear",     "Oval",
                                      "Heart",    "Princess", "Buguette", "Emerald",
                                      "Triangle", "Radiant",  "Trillian", "Square Radiant"};
    return names;
}

QString CombinationFilePath(const Station& st, int shapeIndex) {
    return st.FilePath(QStringLiteral("Pointers/") + st.core.ShapeSuffixes[shapeIndex] +
                       QStringLiteral(".pls"));
}

QString PointerFilePath(const Station& st, const QString& name) {
    return st.FilePath(QStringLiteral("Pointers/") + name + QStringLiteral(".pnt"));
}

// The combination is put in front of the suffix: entry text "d#e~vs1" with suffix "R" gives
// "D#E~VS1R".
QString PointerFileName(const QString& suffix, const QString& entryText, int entry) {
    return entry <= 0 ? suffix : entryText.toUpper() + suffix;
}

bool IsPlainPointerName(const QString& name) { return IsPlainFileName(name); }

namespace {
// A number item of a pointer file: blanks around it allowed, an empty item counts 0.
bool NumberItem(const QString& item, double& value) {
    const QString t = item.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

bool NonEmptyNumber(const QString& text) { return !text.trimmed().isEmpty() && IsNumberText(text); }
}  // namespace

FileReadOutcome ReadPointerFile(const QString& path, PointerRows& rows) {
    FileReadOutcome out;
    rows.clear();
    if (!QFileInfo::exists(path)) {
        out.Missing = true;
        return out;
    }
    QStringList items;
    QString why;
    if (!textfile::ReadItems(path, items, &why)) {
        out.Problem = why;
        return out;
    }
    // A row is stored after all six items have converted, so no half-filled row gets in. With 14
    // items two rows are read, and the two left over are reported below.
    for (int i = 0; i + 6 <= items.size(); i += 6) {
        PointerRow row;
        for (int k = 0; k < 6; ++k) {
            double v = 0;
            if (!NumberItem(items[i + k], v)) {
                out.Problem =
                    QStringLiteral("item %1 (\"%2\") is not a number").arg(i + k + 1).arg(items[i + k]);
                return out;
            }
            row[k] = num::GeneralText(v);
        }
        rows.push_back(row);
    }
    if (items.size() % 6 != 0)
        out.Problem = QStringLiteral("it ends inside a row (%1 numbers, six to a row)").arg(items.size());
    return out;
}

FileReadOutcome ReadCombinationFile(const QString& path, QStringList& entries,
                                    std::vector<CombinationRow>& rows) {
    FileReadOutcome out;
    entries.clear();
    rows.clear();
    if (!QFileInfo::exists(path)) {
        out.Missing = true;
        return out;
    }
    QStringList items;
    QString why;
    if (!textfile::ReadItems(path, items, &why)) {
        out.Problem = why;
        return out;
    }
    // Every item becomes a list entry, even those after an item without "~" that ends the grid
    // rows. After such an item the two outputs differ in length, so an entry number is not a row
    // number.
    for (const QString& item : items) entries << item.toUpper();
    for (int i = 0; i < items.size(); ++i) {
        const int tilde = items[i].indexOf(QLatin1Char('~'));
        if (tilde < 0) {
            out.Problem = QStringLiteral("item %1 (\"%2\") has no \"~\" between its colours and clarities")
                              .arg(i + 1)
                              .arg(items[i]);
            break;
        }
        rows.push_back({items[i].left(tilde), items[i].mid(tilde + 1)});
    }
    return out;
}

void SortPointerRows(PointerRows& rows) {
    std::vector<std::array<double, 6>> v(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (int k = 0; k < 6; ++k) v[r][k] = num::ReadNumber(rows[r][k]);
    // Both loops run over the whole table, and the comparison still gives ascending order: the
    // first pass brings the largest value to the front, and later passes insert one row each.
    // Minimums 1, 3, 2 become 3, 1, 2, then 1, 3, 2, then 1, 2, 3.
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = 0; j < v.size(); ++j)
            if (v[i][0] < v[j][0]) std::swap(v[i], v[j]);
    for (size_t r = 0; r < rows.size(); ++r)
        for (int k = 0; k < 6; ++k) rows[r][k] = num::GeneralText(v[r][k]);
}

PointerAdd AddPointerRow(PointerRows& rows, const PointerRow& boxes, const std::function<bool()>& replace) {
    for (const QString& b : boxes)
        if (!NonEmptyNumber(b)) return PointerAdd::NotNumeric;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r][0] != boxes[0]) continue;
        // A missing callback counts as a refusal. Nothing has been changed by then, so the table
        // stays as it was.
        if (!replace || !replace()) return PointerAdd::Declined;
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
        break;
    }
    rows.push_back(boxes);
    SortPointerRows(rows);
    return PointerAdd::Added;
}

// Words are separated by "#" and matched as case-sensitive substrings. With a row "D#E",
// "VS1#VS2", adding "E#F", "VS1" overlaps, since "E" and "VS1" are both found. The colour hit and
// the clarity hit may come from different rows.
bool CombinationOverlaps(const std::vector<CombinationRow>& rows, const QString& colours,
                         const QString& clarities) {
    auto anyInside = [&rows](const QString& list, int column) {
        for (const QString& word : list.split(QLatin1Char('#')))
            for (const CombinationRow& row : rows)
                if (row[column].contains(word)) return true;
        return false;
    };
    return anyInside(colours, 0) && anyInside(clarities, 1);
}

CombinationAdd AddCombination(std::vector<CombinationRow>& rows, const QString& colours,
                              const QString& clarities) {
    if (colours.isEmpty() || clarities.isEmpty()) return CombinationAdd::Empty;
    if (!IsPlainPointerName(colours + QLatin1Char('~') + clarities)) return CombinationAdd::NotPlain;
    if (!rows.empty()) {
        // Only the first row has its own result for an exact copy. A copy of a later row is caught
        // by the overlap test, as its words lie inside that row's cells.
        if (rows.front()[0] == colours && rows.front()[1] == clarities) return CombinationAdd::CopyOfFirst;
        if (CombinationOverlaps(rows, colours, clarities)) return CombinationAdd::Overlaps;
    }
    rows.push_back({colours, clarities});
    return CombinationAdd::Added;
}

int SepPntList(const QStringList& entries, const QString& colour, const QString& clarity) {
    const QString c = colour.toUpper(), q = clarity.toUpper();
    // An empty string is contained in every string, so without this return a stone with no colour
    // or clarity would count as a hit.
    if (c.isEmpty() || q.isEmpty()) return 0;
    bool colourHit = false, clarityHit = false;
    // Entry 0 is skipped because it holds the suffix. The hits carry over from entry to entry:
    // with "D~VS1" at 1 and "F~SI1" at 2, colour F and clarity VS1 give 2.
    for (int i = 1; i < entries.size(); ++i) {
        const int tilde = entries[i].indexOf(QLatin1Char('~'));
        const QString colours = (tilde < 0 ? entries[i] : entries[i].left(tilde)) + QLatin1Char(',');
        const QString clarities = (tilde < 0 ? QString() : entries[i].mid(tilde + 1)) + QLatin1Char(',');
        if (colours.contains(c)) colourHit = true;
        if (clarities.contains(q)) clarityHit = true;
        if (colourHit && clarityHit) return i;
    }
    return 0;
}

namespace {
bool WriteLinesMakingFolder(const QString& path, const QStringList& lines, QString* problem) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder is already there, so this can run before every save.
    if (!QDir().mkpath(folder)) {
        if (problem)
            *problem = QStringLiteral("the folder ") + QDir::toNativeSeparators(folder) +
                       QStringLiteral(" cannot be made");
        return false;
    }
    return textfile::WriteLines(path, lines, problem);
}
}  // namespace

bool WritePointerRows(const QString& path, const PointerRows& rows, QString* problem) {
    QStringList lines;
    for (const PointerRow& r : rows) lines << QStringList(r.begin(), r.end()).join(QLatin1Char(','));
    return WriteLinesMakingFolder(path, lines, problem);
}

bool WriteCombinationRows(const QString& path, const std::vector<CombinationRow>& rows, QString* problem) {
    QStringList lines;
    for (const CombinationRow& r : rows) lines << r[0] + QLatin1Char('~') + r[1];
    return WriteLinesMakingFolder(path, lines, problem);
}

// A weight inside a band, ends included, sets the first flag and skips the other tests. Otherwise
// the last band below the weight supplies the diameter and cut ranges. With bands 1.00-1.05 and
// 1.50-1.55, a weight of 1.20 stops at the second row and is judged by the first; a weight above
// all bands uses the last row.
void badda(Station& st, const PointerRows& rows) {
    auto& flags = st.core.CriticalFlags;
    // Flags and alarm are reset before any early return, so nothing is left over from an earlier
    // plan.
    flags = {0, 0, 0};
    st.core.CriticalFlagsChecked = true;
    Tell(st.events.CriticalAlarmWanted, false);
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double w = p.Weight[k];
    // The plan's diameter is in pixels, while the table's limits are compared in millimetres.
    const double d = p.Diameter[k] / st.definitions.PixelsPerMm;
    size_t stop = rows.size();
    for (size_t r = 0; r < rows.size(); ++r) {
        const double wMin = num::ReadNumber(rows[r][0]), wMax = num::ReadNumber(rows[r][1]);
        if (wMin <= w && w <= wMax) {
            flags[0] = 1;
            Tell(st.events.CriticalAlarmWanted, true);
            return;
        }
        if (w < wMin) {
            stop = r;
            break;
        }
    }
    if (stop == 0) return;  // below every band, or no rows
    const PointerRow& row = rows[stop - 1];
    if (!(num::ReadNumber(row[2]) <= d && d <= num::ReadNumber(row[3]))) flags[1] = 1;
    int c = st.stonemodel.OverallCutClass;
    if (c == CutCodes::Ideal) c = 5;
    if (!(num::ReadNumber(row[4]) <= c && c <= num::ReadNumber(row[5]))) flags[2] = 1;
    if (flags[1] == 1 || flags[2] == 1) Tell(st.events.CriticalAlarmWanted, true);
}
