#pragma once
// Class definers: per shape a class database (listed in "\DBases\Classes.txt") holds, per
// laboratory, the limits of nine classes for every grading parameter: minimum and maximum for
// the cut classes, deviation and limit for the symmetry classes.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class Station;
class SqliteFile;

enum class ClassKind { Cut = 1, Sym = 2 };

struct ClassKindNames {
    QString Kind;            // "Cut", "Sym": the include table is Kind + "_INCLUDE"
    QString Parameters;      // CutParameters, SymParameters
    QString Labs;            // CutLab, SymLab
    QString Include;         // CUT_INCLUDE, SYM_INCLUDE
    QStringList DataTables;  // the laboratory's tables' prefixes: "Cut"; "Sym", "DevA"
};
const ClassKindNames& NamesOf(ClassKind kind);

struct ClassDatabaseEntry {
    QString Shape;
    QString Path;  // as resolved
};
struct ClassListRead {
    std::vector<ClassDatabaseEntry> Entries;  // the lines before a bad line
    bool Missing = false;
    int BadLine = -1;  // the item (from 0) without "~", or -1
    QString Problem;   // a file that could not be read
};
// "\DBases\Classes.txt": "shape~path" a line. A path takes "\" as "/" and is relative to the
// program folder unless it is absolute; one that starts with a single "\" ("\DBases\x.mdb") is
// in the program folder too.
ClassListRead ReadClassDatabaseList(const Station& st);
QString ClassDatabasePath(const Station& st, const QString& text);

struct ClassParameter {
    QString Stem;     // column-name stem
    QString Caption;  // Display_Name
};
constexpr int ClassCount = 9;
using ClassTexts = std::array<QString, ClassCount>;
// What the boxes of a laboratory show.
struct ClassLabValues {
    std::vector<ClassTexts> First;   // per parameter: minimum (cut) or deviation (symmetry)
    std::vector<ClassTexts> Second;  // per parameter: maximum (cut) or limit (symmetry)
    std::vector<bool> Included;      // per parameter: its include flag
    ClassTexts Names;                // DISNAME of each class
    explicit ClassLabValues(size_t parameters = 0)
        : First(parameters), Second(parameters), Included(parameters, false) {}
};

// The parameters in ID order; a stem that cannot be a column name is a problem.
bool ReadClassParameters(const SqliteFile& db, ClassKind kind, std::vector<ClassParameter>& params,
                         QString* problem);
bool ReadLabNames(const SqliteFile& db, ClassKind kind, QStringList& labs, QString* problem);
// The laboratory's class rows (ID order) and include flags; a laboratory without rows gives
// empty boxes and no flags.
bool ReadLabValues(const SqliteFile& db, ClassKind kind, const std::vector<ClassParameter>& params,
                   const QString& lab, ClassLabValues& values, QString* problem);
// Replaces the laboratory's nine class rows and sets its include flags, in one transaction.
// Refused for a laboratory not listed and for a value over 7 characters (a class name over 15).
bool SaveLabValues(const SqliteFile& db, ClassKind kind, const std::vector<ClassParameter>& params,
                   const QString& lab, const ClassLabValues& values, QString* problem);
enum class LabCreate { Created, EmptyName, BadName, Exists, Failed };
// The laboratory's tables, its laboratory row and one include row per parameter (flags as
// given), in one transaction.
LabCreate CreateLab(const SqliteFile& db, ClassKind kind, const std::vector<ClassParameter>& params,
                    const QString& name, const std::vector<bool>& included, QString* problem);
// Removes a listed laboratory: its include rows, its row and its tables, in one transaction.
bool DeleteLab(const SqliteFile& db, ClassKind kind, const QString& lab, QString* problem);

// The information box "RIR CLASS Information" with a text (nothing calls it).
void ShowClassInformation(Station& st, const QString& text);
