#include "records/values_statements.h"

#include <QStringList>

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

// A kapan, lot or serial by the data file's key rule (RecordKey): upper case, leading blanks
// dropped, the first 7 characters, blanks at the end of no account. Both engines run the same
// text functions on the column and on the value, so a row's key is its record's key.
QString StoneKeyOf(const QString& operand) {
    return "rtrim(upper(substr(ltrim(" + operand + ", ' '), 1, 7)), ' ')";
}

// The row of a stone: its data file (file name) and its kapan, lot and serial by the key rule.
QString KeyCondition() {
    return "lower(\"FILE_NO\") = lower(?) AND " + StoneKeyOf("\"KAPAN_NO\"") + " = " + StoneKeyOf("?") +
           " AND " + StoneKeyOf("\"lot_no\"") + " = " + StoneKeyOf("?") + " AND " +
           StoneKeyOf("\"SERIAL_NO\"") + " = " + StoneKeyOf("?");
}

}  // namespace

QString RowStatement() { return "SELECT * FROM " + TableName + " WHERE \"RECORDNO\" = ?"; }
QString HighestStatement() { return "SELECT max(\"RECORDNO\") FROM " + TableName; }
// Two lone aggregates: each one reads a single end of the key.
QString RangeStatement() {
    return "SELECT (SELECT max(\"RECORDNO\") FROM " + TableName + "), (SELECT min(\"RECORDNO\") FROM " +
           TableName + ")";
}

QString KeyStatement(bool shared) {
    return "SELECT \"RECORDNO\" FROM " + TableName + " WHERE " + KeyCondition() +
           (shared ? " AND " + StationColumnName + " = ?" : QString()) + " ORDER BY \"RECORDNO\" LIMIT 1";
}

QString LockStatement() { return "LOCK TABLE " + TableName + " IN SHARE ROW EXCLUSIVE MODE"; }

QString FindStatement(bool kapan, bool lot, bool serial) {
    QStringList conditions;
    if (kapan) conditions << "lower(\"KAPAN_NO\") = lower(?)";
    if (lot) conditions << "lower(\"lot_no\") = lower(?)";
    if (serial) conditions << "lower(\"SERIAL_NO\") = lower(?)";
    return "SELECT \"RECORDNO\" FROM " + TableName + " WHERE " + conditions.join(" AND ") +
           " ORDER BY \"RECORDNO\"";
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

const std::array<ValuesIndex, 4>& ValuesIndexes() {
    static const std::array<ValuesIndex, 4> indexes = {{
        {"Values0_StoneKey", "(lower(\"FILE_NO\"), " + StoneKeyOf("\"KAPAN_NO\"") + ", " +
                                 StoneKeyOf("\"lot_no\"") + ", " + StoneKeyOf("\"SERIAL_NO\"") + ")"},
        {"Values0_Kapan", "(lower(\"KAPAN_NO\"))"},
        {"Values0_Lot", "(lower(\"lot_no\"), lower(\"SERIAL_NO\"))"},
        {"Values0_Serial", "(lower(\"SERIAL_NO\"))"},
    }};
    return indexes;
}

}  // namespace records
