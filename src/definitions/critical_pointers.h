#pragma once
// Critical pointers: per-shape pointer tables (".pnt") and colour/clarity combination lists
// (".pls") in "\Pointers\", and the check that sets the critical flags of the current plan.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class Station;

// One pointer row as the grid shows it: "Wgt. Min", "Wgt. Max", "Dia. Min", "Dia. Max",
// "Cut. Min", "Cut. Max".
using PointerRow = std::array<QString, 6>;
using PointerRows = std::vector<PointerRow>;
// One combination: colour list, clarity list.
using CombinationRow = std::array<QString, 2>;

// The twelve shapes of the window's shape lists ("Round" .. "Square Radiant").
const QStringList& PointerShapeNames();

// "<program folder>/Pointers/<suffix>.pls" and "<program folder>/Pointers/<name>.pnt".
QString CombinationFilePath(const Station& st, int shapeIndex);
QString PointerFilePath(const Station& st, const QString& name);
// The pointer file name of entry `entry` of a combination list of the shape: the suffix itself
// for entry 0, else the upper-cased combination followed by the suffix.
QString PointerFileName(const QString& suffix, const QString& entryText, int entry);
// True when a pointer file name is one plain file-name part.
bool IsPlainPointerName(const QString& name);

struct FileReadOutcome {
    bool Missing = false;  // no such file: an empty table, nothing to tell
    QString Problem;       // the file could not be read to its end ("" when it could)
};

// Reads six numbers a row until the end of the file; the cells show each number's usual text.
// A file cut inside a row or holding an item that is not a number keeps the rows read before it
// and names the problem.
FileReadOutcome ReadPointerFile(const QString& path, PointerRows& rows);
// The items of a combination file: the combination-list entries (upper-cased) and the grid rows
// (split at the first "~"). An item without "~" ends the grid rows there and is the problem.
FileReadOutcome ReadCombinationFile(const QString& path, QStringList& entries,
                                    std::vector<CombinationRow>& rows);

// Orders the rows ascending by "Wgt. Min" (the window's exchange sort) and gives every cell the
// usual decimal text of its number (a text that is not a number counts 0).
void SortPointerRows(PointerRows& rows);

// What adding a pointer row from the six boxes does.
enum class PointerAdd { Added, NotNumeric, Declined };
// Adds the row unless a box is empty or not a number; a row whose "Wgt. Min" text equals the
// first box exactly is replaced only when replace() says yes. The rows are sorted afterwards.
PointerAdd AddPointerRow(PointerRows& rows, const PointerRow& boxes, const std::function<bool()>& replace);

// The overlap test: some colour word of colours lies inside some row's colour cell and some
// clarity word of clarities inside some row's clarity cell.
bool CombinationOverlaps(const std::vector<CombinationRow>& rows, const QString& colours,
                         const QString& clarities);
// A combination names its pointer file, so "colours~clarities" must be one plain file-name part
// ("#" and "~" allowed).
enum class CombinationAdd { Added, Empty, NotPlain, CopyOfFirst, Overlaps };
CombinationAdd AddCombination(std::vector<CombinationRow>& rows, const QString& colours,
                              const QString& clarities);

// The combination-list entry that fits a stone's colour and clarity (entries as the list holds
// them, entry 0 the suffix): the first entry after which a colour hit and a clarity hit have both
// been seen, else 0.
int SepPntList(const QStringList& entries, const QString& colour, const QString& clarity);

// Writes the lines of a pointer or combination file whole ("\Pointers\" is made when missing);
// false with the reason.
bool WritePointerRows(const QString& path, const PointerRows& rows, QString* problem);
bool WriteCombinationRows(const QString& path, const std::vector<CombinationRow>& rows, QString* problem);

// The critical check of the current plan against the pointer rows (ascending "Wgt. Min"): sets
// the three CriticalFlags (weight, diameter, cut). Only the cut class 19 (IDEAL) counts as 5.
void badda(Station& st, const PointerRows& rows);
