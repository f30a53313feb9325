#include "records/values_statements.h"

#include <QStringList>
#include <algorithm>
#include <functional>

#include "records/stone_key.h"

namespace records {

// Values0 in the order the row is written. Entry box 13 (captioned "Girdle Description") goes to
// CULET_DESC and box 14 to GIRDLE_DESC: the row displays put them back into the same boxes.
const std::array<Column, 78> Columns = {{
    {"RECORDNO", From::RowNumber},
    {"COMPANY", From::Entry, 0},
    {"MACHINE", From::Entry, 1},
    {"operator", From::Entry, 2},
    {"FILE_NO", From::Entry, 3},
    {"KAPAN_NO", From::Entry, 4},
    {"lot_no", From::Entry, 5},
    {"SERIAL_NO", From::Entry, 6},
    {"Date", From::Date},
    {"time", From::Time},
    {"START_TIME", From::StartTime},
    {"END_TIME", From::EndTime},
    {"ACTUAL_TIME", From::ActualTime},
    {"TOTAL_TIME", From::TotalTime},
    {"Weight", From::Panel, -1, "ScWeight"},
    {"WEIGHT_USER", From::Entry, 7},
    {"WEIGHT_EXP", From::Entry, 8},
    {"WEIGHT_EXP_PC", From::Entry, 9},
    {"Spread", From::Panel, -1, "ScSpread"},
    {"Deduction", From::Panel, -1, "ScDeduc"},
    {"Charni", From::Panel, -1, "ScCharni"},
    {"Size", From::Panel, -1, "ScSize"},
    {"Color", From::Entry, 10},
    {"Clarity", From::Entry, 11},
    {"FLOURASANCE", From::Entry, 12},
    {"CULET_DESC", From::Entry, 13},
    {"GIRDLE_DESC", From::Entry, 14},
    {"SHAPE_ID", From::ShapeId},
    {"Shape", From::ShapeName},
    {"DIAMETER_REQ", From::Panel, -1, "ScMainP(0)"},
    {"DIAMETER_AVG", From::Panel, -1, "ScDia"},
    {"DIAMETER_MAX", From::Panel, -1, "ScDiaMax"},
    {"DIAMETER_MIN", From::Panel, -1, "ScDiaMin"},
    {"DIAMETER_DEV", From::Panel, -1, "ScDiaDev"},
    {"pixels", From::Pixels, -1, "ScDiaDev"},
    {"TOTAL_HEIGHT_PC", From::Panel, -1, "ScTht"},
    {"TOTAL_HEIGHT_MM", From::Panel, -1, "ScThtMm"},
    {"ACTUAL_HEIGHT_PC", From::Panel, -1, "ScActH"},
    {"ACTUAL_HEIGHT_MM", From::Panel, -1, "ScActHMm"},
    {"ACTUAL_HEIGHT_DASH_PC", From::Panel, -1, "ScActHDash"},
    {"ACTUAL_HEIGHT_DASH_MM", From::Panel, -1, "ScActHDashmm"},
    {"TABLE_PC", From::Panel, -1, "ScTbl"},
    {"TABLE_MM", From::Panel, -1, "ScTblMm"},
    {"CROWN_ANGLE", From::Panel, -1, "ScCrnA"},
    {"CROWN_HEIGHT_PC", From::Panel, -1, "ScCrnH"},
    {"CROWN_HEIGHT_MM", From::Panel, -1, "ScCrnHMm"},
    {"PAVILION_ANGLE", From::Panel, -1, "ScBotA"},
    {"PAVILION_HEIGHT_PC", From::Panel, -1, "ScBotH"},
    {"PAVILION_HEIGHT_MM", From::Panel, -1, "ScBotHMm"},
    {"GIRDLE_PC", From::Panel, -1, "ScGrd"},
    {"GIRDLE_MM", From::Panel, -1, "ScGrdMm"},
    {"STAR_PC", From::Panel, -1, "ScStar"},
    {"STAR_MM", From::Millimetres, -1, "ScStar"},
    {"UPPER_PC", From::Panel, -1, "ScUpper"},
    {"UPPER_MM", From::Millimetres, -1, "ScUpper"},
    {"HALVES_PC", From::Panel, -1, "ScHalves"},
    {"HALVES_MM", From::Millimetres, -1, "ScHalves"},
    {"CULET_OPEN", From::Panel, -1, "ScCuletO"},
    {"TL_VALUE", From::Panel, -1, "ScTL"},
    {"CL_VALUE", From::Panel, -1, "ScCL"},
    {"CL_DASH_VALUE", From::Panel, -1, "ScCLDash"},
    {"LG", From::Panel, -1, "ScLG"},
    {"LG_16", From::Panel, -1, "ScLGSix"},
    {"UG", From::Panel, -1, "ScUG"},
    {"UG_16", From::Panel, -1, "ScUGSix"},
    {"KNIFE", From::Panel, -1, "ScKnife"},
    {"Tilt", From::Panel, -1, "ScTilt"},
    {"CLASS_PAVILION_ANGLE", From::Panel, -1, "ScBotACut"},
    {"CLASS_PAVILION_HEIGHT", From::Panel, -1, "ScBotHCut"},
    {"CLASS_CROWN_ANGLE", From::Panel, -1, "ScCrnACut"},
    {"CLASS_CROWN_HEIGHT", From::Panel, -1, "ScCrnHCut"},
    {"CLASS_GIRDLE", From::Panel, -1, "ScGrdCut"},
    {"CLASS_TOTAL_HEIGHT", From::Panel, -1, "ScThtCut"},
    {"CLASS_TABLE", From::Panel, -1, "ScTblCut"},
    {"CLASS_OVER", From::Panel, -1, "ScCutOver"},
    {"SYM_DIAMETER", From::Panel, -1, "ScDiaSym"},
    {"CYCLE_FILE", From::CycleFile},
    {"PROGRAM_FILE", From::ProgramFile},
}};

namespace {

QString Quoted(const char* name) { return QString("\"%1\"").arg(QLatin1String(name)); }

// The key of each of kapan, lot and serial and the file name of the row of a stone, by `key`.
QString KeyColumns(const std::function<QString(const QString&)>& key) {
    return "lower(\"FILE_NO\"), " + key("\"KAPAN_NO\"") + ", " + key("\"lot_no\"") + ", " +
           key("\"SERIAL_NO\"");
}

}  // namespace

QString KeyMarksOf(const QString& operand, bool postgres) {
    // chr(223) and char(223): a sharp s where the database reads characters (none where it reads
    // bytes, whose sharp s is two bytes that are each a mark). No other character beyond ASCII is
    // named.
    if (postgres)
        return "rtrim(upper(regexp_replace(substr(replace(ltrim(" + operand +
               ", ' '), chr(223), 'SS'), 1, 7) COLLATE \"C\", '[^ -~]', '*', 'g')), ' ')";
    // SQLite has no regular expression: each of the 7 characters on its own.
    const QString text = "replace(ltrim(" + operand + ", ' '), char(223), 'SS')";
    QStringList characters;
    for (int i = 1; i <= 7; ++i) {
        const QString c = QString("substr(%1, %2, 1)").arg(text).arg(i);
        // A missing value (NULL) has no outline, as on PostgreSQL.
        characters << QString(
                          "CASE WHEN unicode(%1) BETWEEN 32 AND 126 THEN upper(%1) WHEN %1 = '' THEN '' "
                          "WHEN %1 IS NOT NULL THEN '*' END")
                          .arg(c);
    }
    return "rtrim(" + characters.join(" || ") + ", ' ')";
}

QString KeyStartOf(const QString& operand, bool postgres) {
    const QString first7 = "substr(ltrim(" + operand + ", ' '), 1, 7)";
    // The characters ReadAlike takes: ' ' to '~'.
    if (postgres) return "rtrim(upper(substring(" + first7 + " COLLATE \"C\" from '^[ -~]*')), ' ')";
    // SQLite has no regular expression: the characters up to the first other one are those that
    // ltrim() takes away, looked for only where another one stands.
    QString readAlike;
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        if (ReadAlike(QChar(c))) readAlike += QChar(c);
    readAlike.replace("'", "''");
    return QString(
               "rtrim(upper(substr(%1, 1, CASE WHEN %1 GLOB '*[^ -~]*' "
               "THEN length(%1) - length(ltrim(%1, '%2')) ELSE 7 END)), ' ')")
        .arg(first7, readAlike);
}

QString EveryLetterKeyOf(const QString& operand, bool postgres) {
    // Exactly as the earlier version wrote its index, so that a look-up can use it.
    const QString sharpS = QString(QChar(0xDF));
    if (postgres) {
        // ASCII's upper case whatever the database's locale, then the letters beyond it.
        const QString folded = "replace(translate(upper(" + operand + " COLLATE \"C\"), '" + FoldedFrom +
                               "', '" + FoldedTo + "'), '" + sharpS + "', 'SS')";
        return "rtrim(substr(ltrim(" + folded + ", ' '), 1, 7), ' ')";
    }
    // Each of the first 7 characters folded on its own (SQLite has no translate()).
    const QString trimmed = "ltrim(" + operand + ", ' ')";
    QStringList characters;
    for (int i = 1; i <= 7; ++i) {
        const QString c = QString("substr(%1, %2, 1)").arg(trimmed).arg(i);
        characters << QString(
                          "CASE WHEN %1 <> '' AND instr('%2', %1) > 0 THEN substr('%3', instr('%2', %1), 1) "
                          "ELSE upper(%1) END")
                          .arg(c, FoldedFrom, FoldedTo);
    }
    return "rtrim(substr(replace(" + characters.join(" || ") + ", '" + sharpS + "', 'SS'), 1, 7), ' ')";
}

QString AsciiKeyOf(const QString& operand) {
    return "rtrim(upper(substr(ltrim(" + operand + ", ' '), 1, 7)), ' ')";
}

QString RowStatement() { return "SELECT * FROM " + TableName + " WHERE \"RECORDNO\" = ?"; }
QString HighestStatement() { return "SELECT max(\"RECORDNO\") FROM " + TableName; }
QString OwnHighestStatement() { return HighestStatement() + " WHERE " + StationColumnName + " = ?"; }
// Two lone aggregates: each one reads a single end of the key.
QString RangeStatement() {
    return "SELECT (SELECT max(\"RECORDNO\") FROM " + TableName + "), (SELECT min(\"RECORDNO\") FROM " +
           TableName + ")";
}

namespace {

// The key of a field as the rule's index holds it, of a column or a value.
QString KeyOf(KeyRule rule, const QString& operand, bool postgres) {
    switch (rule) {
    case KeyRule::Marks: return KeyMarksOf(operand, postgres);
    case KeyRule::Start: return KeyStartOf(operand, postgres);
    case KeyRule::EveryLetter: return EveryLetterKeyOf(operand, postgres);
    case KeyRule::AsciiOnly: return AsciiKeyOf(operand);
    }
    return {};
}

// How many values the rule binds for a field.
int ValuesOfAField(KeyRule rule) {
    switch (rule) {
    case KeyRule::Marks: return KeyMarksBound;
    case KeyRule::Start: return KeyStartsBound;
    default: return 1;
    }
}

// The values of a field's key by the rule: none where the field is looked for without it.
QStringList FieldValues(KeyRule rule, bool bytewise, const QString& typed) {
    const QString key = RowKeyText(typed);
    switch (rule) {
    case KeyRule::Marks: {
        const QStringList marks = KeyMarks(key, bytewise);
        return marks.size() <= KeyMarksBound ? marks : QStringList();
    }
    case KeyRule::Start: return KeyStarts(key);
    case KeyRule::EveryLetter:
        // Where the database reads bytes its fold of a letter beyond ASCII is not the station's.
        if (bytewise)
            for (const QChar c : key)
                if (c.unicode() >= 0x80) return {};
        return {key};
    case KeyRule::AsciiOnly: return {typed};
    }
    return {};
}

}  // namespace

QString KeyStatement(bool postgres, KeyRule rule, std::array<bool, 3> keyed) {
    QString condition = "lower(\"FILE_NO\") = lower(?)";
    const char* const columns[] = {"\"KAPAN_NO\"", "\"lot_no\"", "\"SERIAL_NO\""};
    for (int i = 0; i < 3; ++i) {
        if (!keyed[i]) continue;
        // The ASCII rule folds the value in SQL as it folds the column; the others bind the key as
        // the station makes it.
        if (rule == KeyRule::AsciiOnly) {
            condition += " AND " + AsciiKeyOf(columns[i]) + " = " + AsciiKeyOf("?");
            continue;
        }
        QStringList marks;
        for (int k = 0; k < ValuesOfAField(rule); ++k) marks << "?";
        condition += " AND " + KeyOf(rule, columns[i], postgres) +
                     (marks.size() == 1 ? " = ?" : " IN (" + marks.join(", ") + ")");
    }
    return "SELECT \"RECORDNO\", \"KAPAN_NO\", \"lot_no\", \"SERIAL_NO\" FROM " + TableName + " WHERE " +
           condition + (postgres ? " AND " + StationColumnName + " = ?" : QString()) +
           " ORDER BY \"RECORDNO\"";
}

KeyLookUp KeyLookUpOf(bool postgres, KeyRule rule, bool bytewise, const QVariantList& typed) {
    QVariantList values{typed.value(0)};
    std::array<bool, 3> keyed{true, true, true};
    for (int i = 0; i < 3; ++i) {
        const QStringList field = FieldValues(rule, bytewise, typed.value(i + 1).toString());
        keyed[i] = !field.isEmpty();
        // As many as the statement names: the first again where it has fewer.
        for (int k = 0; keyed[i] && k < ValuesOfAField(rule); ++k) values << field.value(k, field[0]);
    }
    return {KeyStatement(postgres, rule, keyed), values};
}

bool SameStone(const QStringList& stored, const QVariantList& typed) {
    for (qsizetype i = 0; i < 3; ++i)
        if (RowKeyText(stored.value(i)) != RowKeyText(typed.value(i + 1).toString())) return false;
    return true;
}

QString LockStatement() { return "LOCK TABLE " + TableName + " IN SHARE ROW EXCLUSIVE MODE"; }

QString FindStatement(bool postgres, std::array<bool, 3> keyed) {
    const char* const columns[] = {"\"KAPAN_NO\"", "\"lot_no\"", "\"SERIAL_NO\""};
    QStringList marks;
    for (int k = 0; k < KeyMarksBound; ++k) marks << "?";
    QStringList conditions;
    for (int i = 0; i < 3; ++i)
        if (keyed[i]) conditions << KeyMarksOf(columns[i], postgres) + " IN (" + marks.join(", ") + ")";
    return "SELECT \"RECORDNO\", \"KAPAN_NO\", \"lot_no\", \"SERIAL_NO\" FROM " + TableName + " WHERE " +
           conditions.join(" AND ") + " ORDER BY \"RECORDNO\"";
}

QString FindPartStatement() {
    return "SELECT \"RECORDNO\", \"KAPAN_NO\", \"lot_no\", \"SERIAL_NO\" FROM " + TableName +
           " WHERE \"RECORDNO\" > ? ORDER BY \"RECORDNO\" LIMIT ?";
}

FindLookUp FindLookUpOf(bool postgres, bool bytewise, const QStringList& given) {
    QVariantList values;
    std::array<bool, 3> keyed{};
    for (int i = 0; i < 3; ++i) {
        if (given.value(i).isEmpty()) continue;
        const QStringList marks = KeyMarks(RowKeyText(given[i]), bytewise);
        keyed[i] = marks.size() <= KeyMarksBound;
        // As many as the statement names: the first again where it has fewer.
        for (int k = 0; keyed[i] && k < KeyMarksBound; ++k) values << marks.value(k, marks[0]);
    }
    if (std::none_of(keyed.begin(), keyed.end(), [](bool k) { return k; })) return {};
    return {FindStatement(postgres, keyed), values};
}

QString FindText(const QString& text) {
    const QString folded = UpperCaseAsStored(text);
    qsizetype i = 0;
    while (i < folded.size() && folded[i] == QLatin1Char(' ')) ++i;
    return folded.mid(i);
}

bool SameFindTexts(const QStringList& stored, const QStringList& given) {
    for (qsizetype i = 0; i < 3; ++i)
        if (!given.value(i).isEmpty() && FindText(stored.value(i)) != FindText(given[i])) return false;
    return true;
}

QString InsertStatement(bool shared) {
    QStringList names, marks;
    for (const Column& c : Columns) {
        names << Quoted(c.Name);
        marks << "?";
    }
    if (shared) {
        names << StationColumnName;
        marks << "?";
    }
    return "INSERT INTO " + TableName + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
}

QString UpdateStatement(bool shared) {
    QStringList sets;
    for (size_t i = 1; i < Columns.size(); ++i) sets << Quoted(Columns[i].Name) + " = ?";
    return "UPDATE " + TableName + " SET " + sets.join(", ") + " WHERE \"RECORDNO\" = ?" +
           (shared ? " AND " + StationColumnName + " = ?" : QString());
}

std::vector<ValuesIndex> ValuesIndexes(bool postgres) {
    std::vector<ValuesIndex> indexes{
        {KeyMarksIndex, "(" + KeyColumns([&](const QString& c) { return KeyMarksOf(c, postgres); }) + ")"},
        {FindIndexes[0], "(" + KeyMarksOf("\"KAPAN_NO\"", postgres) + ")"},
        {FindIndexes[1], "(" + KeyMarksOf("\"lot_no\"", postgres) + ", " + KeyMarksOf("\"SERIAL_NO\"", postgres) + ")"},
        {FindIndexes[2], "(" + KeyMarksOf("\"SERIAL_NO\"", postgres) + ")"},
    };
    // A station's own rows (its newest, where its Entry Window opens) on a shared table.
    if (postgres) indexes.push_back({StationIndex, "(" + StationColumnName + ", \"RECORDNO\")"});
    return indexes;
}

QString CreateIndexStatement(const ValuesIndex& index) {
    return QString("CREATE INDEX \"%1\" ON %2 %3").arg(index.Name, TableName, index.Definition);
}

}  // namespace records
