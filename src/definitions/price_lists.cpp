// The price list files as they are read: the index "Price\Price.txt", the price lists and the
// discount files, and the lookup of a price and a discount in their grids.
#include <QDir>
#include <QRegularExpression>

#include "base/numeric.h"
#include "base/text_files.h"
#include "definitions/pricing_services.h"

namespace {

const QString PriceTitle = QStringLiteral("Price List");

// The text after the first occurrence of sep, or the whole text when there is none.
QString After(const QString& line, QChar sep) {
    const int at = line.indexOf(sep);
    return at < 0 ? line : line.mid(at + 1);
}

// A multiplier or colour selector: the whole text after the first colon, without blanks, tabs
// and "#" (nothing when there is no colon).
QString ColonValue(const QString& line) {
    const int at = line.indexOf(':');
    if (at < 0) return QString();
    QString v = line.mid(at + 1);
    v.remove(' ').remove('\t').remove('#');
    return v;
}

// A text that reads as a number as a whole.
bool IsNumber(const QString& text, double* value = nullptr) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && value) *value = v;
    return ok && !text.trimmed().isEmpty();
}

// The weight of the box as the block test takes it: two decimals, a half to the even neighbour.
double TestWeight(const QString& box) { return num::RoundTo(num::ReadNumber(box), 2); }

// GetPointer and the test: the low and high bound of a "Mass" line hold the weight.
bool BlockHolds(const QString& massLine, double weight) {
    const QStringList words = SqueezedWords(RemoveSpace(massLine));
    if (words.size() < 3) return false;
    double low = 0, high = 0;
    if (!IsNumber(words[1], &low) || !IsNumber(words[2], &high)) return false;
    return low <= weight && weight <= high;
}

// The end of a block's rows.
bool EndsRows(const QString& item) { return item.isEmpty() || item.startsWith(' ') || item.startsWith('\t'); }

// Tells a problem with a price file once while the calculator stays loaded.
void TellOnce(Station& st, const QString& text) {
    auto& told = st.definitions.Price.ToldProblems;
    if (!told.insert(text).second) return;
    st.Ask().Message(text, PriceTitle, PromptIcon::Warning);
}

// Reads the items of a file that the index names; false (told) when it cannot be.
bool ReadNamedFile(Station& st, const QString& name, QStringList& items) {
    QString problem;
    const QString path = PriceFilePath(st, name, &problem);
    if (path.isEmpty()) {
        TellOnce(st, problem);
        return false;
    }
    QString error;
    if (!ReadPriceItems(path, items, &error)) {
        TellOnce(st, QStringLiteral("The price file \"%1\" cannot be read: %2").arg(name, error));
        return false;
    }
    return true;
}

// Position of the first entry equal to text (999 when none).
int FirstEqual(const QStringList& entries, const QString& text) {
    const int at = entries.indexOf(text);
    return at < 0 ? 999 : at;
}

// A range label "X-Y" over a list: the last X up to the first Y, and that Y (999: not found).
void LabelRange(const QStringList& entries, const QString& label, int& start, int& end) {
    const int dash = label.indexOf('-');
    const QString x = label.left(dash), y = label.mid(dash + 1);
    end = FirstEqual(entries, y);
    start = 999;
    for (int i = 0; i < entries.size() && i <= end; ++i)
        if (entries[i] == x) start = i;
}

bool LabelMatches(const QString& label, const PriceChoice& list) {
    if (label.contains('-')) {
        int start = 0, end = 0;
        LabelRange(list.Entries, label, start, end);
        return start <= list.Selected && list.Selected <= end;
    }
    return label == list.SelectedText();
}

}  // namespace

QString RemoveSpace(const QString& text) {
    QString out;
    out.reserve(text.size() + 1);
    for (QChar c : text) {
        if (c == ' ' || c == '\t' || c == '#') {
            if (!out.endsWith('#')) out += '#';
        } else {
            out += c;
        }
    }
    if (!out.endsWith('#')) out += '#';
    return out;
}

QStringList SqueezedWords(const QString& squeezed) {
    QStringList words = squeezed.split('#');
    // The text ends with "#": nothing follows the last one.
    if (!words.isEmpty() && words.back().isEmpty()) words.removeLast();
    return words;
}

void FillDataCombo(const QString& squeezed, PriceChoice& list) {
    list.Clear();
    list.Entries = SqueezedWords(squeezed);
}

void SetClarityList(const QString& line, PriceGrid& grid) {
    grid.clear();
    QStringList row0{QString()};
    row0 += SqueezedWords(RemoveSpace(line));
    grid.push_back(row0);
}

void SetColorPrice(const QString& line, PriceGrid& grid) {
    if (grid.empty()) grid.push_back({QString()});
    const int columns = grid[0].size();
    const QStringList words = SqueezedWords(RemoveSpace(line));
    QStringList row;
    for (int k = 0; k < columns; ++k) row << (k < words.size() ? words[k] : QString());
    grid.push_back(row);
}

QString GetCellData(const PriceGrid& grid, const PriceChoice& rows, const PriceChoice& columns) {
    if (grid.empty()) return QString();
    int row = 0, column = 0;
    for (int r = 1; r < static_cast<int>(grid.size()) && row == 0; ++r)
        if (LabelMatches(grid[r].value(0), rows)) row = r;
    for (int c = 1; c < grid[0].size() && column == 0; ++c)
        if (LabelMatches(grid[0][c], columns)) column = c;
    return grid[row].value(column);
}

bool ReadPriceItems(const QString& path, QStringList& items, QString* error) {
    QStringList lines;
    if (!textfile::ReadLines(path, lines, error)) return false;
    items.clear();
    for (const QString& line : lines) {
        const QStringList parts = textfile::SplitItems(line);
        if (parts.isEmpty())
            items << QString();
        else
            items += parts;
    }
    return true;
}

QString PriceFilePath(const Station& st, const QString& name, QString* problem) {
    QString n = name;
    n.replace('\\', '/');
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    QString why;
    if (n.trimmed().isEmpty())
        why = QStringLiteral("\"Price\\Price.txt\" names no file for a price list.");
    else if (n.startsWith('/') && !name.startsWith('\\'))
        why =
            QStringLiteral("\"Price\\Price.txt\" names the file \"%1\" by an absolute path; it is not read.");
    else if (drive.match(n).hasMatch())
        why = QStringLiteral("\"Price\\Price.txt\" names the file \"%1\" on a drive; it is not read.");
    else if (n.split('/').contains(QStringLiteral("..")))
        why = QStringLiteral(
            "\"Price\\Price.txt\" names the file \"%1\" outside the program folder; it is not read.");
    if (!why.isEmpty()) {
        if (problem) *problem = why.contains("%1") ? why.arg(name) : why;
        return QString();
    }
    return st.FilePath(n);
}

void PriceFile(Station& st) {
    auto& P = st.definitions.Price;
    P.Colours.Clear();
    P.Clarities.Clear();
    P.ListEntries.clear();
    P.Shapes.Clear();
    QStringList items;
    QString error;
    const QString name = QStringLiteral("Price\\Price.txt");
    if (!ReadPriceItems(st.FilePath(name), items, &error)) {
        TellOnce(st, QStringLiteral("The price index \"%1\" cannot be read: %2").arg(name, error));
        return;
    }
    bool entries = false;
    for (int i = 0; i < items.size(); ++i) {
        const QString& line = items[i];
        if (!entries) {
            if (line.contains(QStringLiteral("Color")))
                FillDataCombo(RemoveSpace(After(line, ':')), P.Colours);
            else if (line.contains(QStringLiteral("Clarity")))
                FillDataCombo(RemoveSpace(After(line, ':')), P.Clarities);
            else if (line.contains(QStringLiteral("Price Lists:")))
                entries = true;
        } else if (line.contains(QStringLiteral("Cut"))) {
            PriceListEntry e;
            e.Name = After(line, '=');
            e.PriceFile = i + 1 < items.size() ? After(items[i + 1], '=') : QString();
            e.DiscountFile = i + 2 < items.size() ? After(items[i + 2], '=') : QString();
            i += 2;
            P.ListEntries.push_back(e);
            P.Shapes.Entries << e.Name;
        }
    }
}

void ReadPrice(Station& st) {
    auto& P = st.definitions.Price;
    if (!P.Shapes.HasSelection() || P.Shapes.Selected >= static_cast<int>(P.ListEntries.size())) return;
    const PriceListEntry& entry = P.ListEntries[P.Shapes.Selected];
    // A weight in no block, or a file that cannot be read, keeps no earlier block's prices.
    P.PriceCells.clear();
    P.Multiplier.clear();
    QStringList items;
    if (!ReadNamedFile(st, entry.PriceFile, items)) return;
    const double w = TestWeight(P.Weight);
    int i = 0;
    while (i < items.size() && !(items[i].startsWith(QStringLiteral("Mass")) && BlockHolds(items[i], w))) ++i;
    if (i >= items.size()) return;
    if (++i < items.size()) P.Multiplier = ColonValue(items[i]);
    if (++i < items.size()) SetClarityList(items[i], P.PriceCells);
    if (!P.Clarities.Entries.isEmpty() && !P.Clarities.HasSelection()) P.Clarities.Selected = 0;
    for (++i; i < items.size() && !EndsRows(items[i]); ++i) SetColorPrice(items[i], P.PriceCells);
    if (!P.Colours.Entries.isEmpty() && !P.Colours.HasSelection()) P.Colours.Selected = 0;
}

void ReadDiscount(Station& st) {
    auto& P = st.definitions.Price;
    if (!P.Shapes.HasSelection() || P.Shapes.Selected >= static_cast<int>(P.ListEntries.size()) ||
        P.ListEntries[P.Shapes.Selected].DiscountFile == QStringLiteral("#")) {
        P.CutClasses.Clear();
        P.Discount = QStringLiteral("0");
        return;
    }
    const PriceListEntry& entry = P.ListEntries[P.Shapes.Selected];
    QStringList items;
    if (!ReadNamedFile(st, entry.DiscountFile, items)) {
        P.CutClasses.Clear();
        return;
    }
    const QString cuts = RemoveSpace(After(items.value(0), ':'));
    FillDataCombo(cuts, P.CutClasses);
    if (P.Weight.isEmpty() || num::ReadNumber(P.Weight) == 0) return;
    P.CutClasses.Clear();
    const double w = TestWeight(P.Weight);
    const int colour = P.Colours.Selected;
    // The colours the discount just read holds for: the range of the block that applies, or only
    // the chosen colour when none does. A colour within it is not read again; a range of a block
    // that did not apply is never kept, or a colour moved into it would keep no discount.
    P.ColourRangeStart = P.ColourRangeEnd = colour;
    for (int i = 1; i < items.size(); ++i) {
        if (!items[i].startsWith(QStringLiteral("Mass")) || !BlockHolds(items[i], w)) continue;
        const QString selector = ColonValue(items.value(i + 1));
        bool applies = false;
        if (selector.contains('-')) {
            const double a = num::Trunc(num::ReadNumber(selector.left(selector.indexOf('-'))));
            const double b = num::Trunc(num::ReadNumber(selector.mid(selector.indexOf('-') + 1)));
            int end = 999;
            for (int k = 0; k < P.Colours.Entries.size(); ++k) {
                double v = 0;
                if (IsNumber(P.Colours.Entries[k], &v) && v == b) {
                    end = k;
                    break;
                }
            }
            int start = 999;
            for (int k = 0; k < P.Colours.Entries.size() && k <= end; ++k) {
                double v = 0;
                if (IsNumber(P.Colours.Entries[k], &v) && v == a) start = k;
            }
            applies = start <= colour && colour <= end;
            if (applies) {
                P.ColourRangeStart = start;
                P.ColourRangeEnd = end;
            }
        } else {
            applies = P.Colours.HasSelection() && P.Colours.SelectedText() == selector;
        }
        if (!applies) continue;
        FillDataCombo(cuts, P.CutClasses);
        i += 2;
        if (i < items.size()) SetClarityList(items[i], P.DiscountCells);
        for (++i; i < items.size() && !EndsRows(items[i]); ++i) SetColorPrice(items[i], P.DiscountCells);
        if (!P.CutClasses.Entries.isEmpty()) P.CutClasses.Selected = 0;
        break;
    }
}

void GetDPrice(Station& st) {
    auto& P = st.definitions.Price;
    const double w = num::ReadNumber(P.Weight);
    if (P.Weight.isEmpty() || w == 0) return;
    for (const PriceChoice* list : {&P.Colours, &P.Clarities, &P.CutClasses})
        if (!list->Entries.isEmpty() && !list->HasSelection()) return;
    P.Discount = P.CutClasses.Entries.isEmpty() ? QStringLiteral("0")
                                                : GetCellData(P.DiscountCells, P.CutClasses, P.Clarities);
    if (P.Multiplier.isEmpty() || num::ReadNumber(P.Multiplier) == 0) P.Multiplier = QStringLiteral("1");
    double cell = 0;
    if (!IsNumber(GetCellData(P.PriceCells, P.Colours, P.Clarities), &cell)) {
        // No price for this colour and clarity: no earlier price stands for it.
        P.PricePerCarat.clear();
        P.Total.clear();
        return;
    }
    const double ppc = cell * num::ReadNumber(P.Multiplier);
    P.PricePerCarat = num::GeneralText(ppc);
    const double t = num::ReadNumber(P.PricePerCarat) * w;
    P.Total = num::GeneralText(num::Nearest(t - t * num::ReadNumber(P.Discount) / 100));
}
