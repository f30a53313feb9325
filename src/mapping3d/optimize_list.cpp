/*
 * Builds alternative plans from the proportion sets of a database table and puts a chosen one back
 * into plan 0. FillOptimizeList reads the table row by row, writes each set into the current plan,
 * has the plan refreshed and sized, and then calls the caller's addRow. OptimizeRowCells turns
 * plan 0 into fifteen texts, and ApplyOptimizeRow reads such texts back by column number, so the
 * order and units of the cells must change in both together. AbortFlag is the shared stop signal,
 * tested once per row.
 */
#include "mapping3d/optimize_list.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "platform/sqlite_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

QString F(double x, const char16_t* pattern) { return num::Format(x, pattern); }

// The entry of folder whose name matches name in any case (name itself when there is none).
QString EntryAnyCase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    // Finds the entry where file names are case sensitive and the stored spelling differs. With no
    // match the path keeps the requested spelling, so a missing folder or file still gives a full
    // path for the operator's message.
    for (const QString& e : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return dir.filePath(name);
}

// The shortcut keys' change check (and the refresh); without the key dispatcher
// the refresh itself.
void ShortcutRefresh(Station& st) {
    if (st.events.Commands.CommandWanted)
        st.events.Commands.CommandWanted(KeyCommand::ShortcutChangeCheck);
    else
        RefreshProportions(st);
}

// A numeric field read by name; false when the row has no such field or it is not a number.
bool ReadField(const QSqlQuery& q, const QString& name, double& value) {
    const QSqlRecord rec = q.record();
    const int i = rec.indexOf(name);
    if (i < 0) return false;
    const QVariant v = q.value(i);
    // Without this test a null field could convert to 0 and count as a proportion that was read.
    if (v.isNull()) return false;
    bool ok = false;
    // Text fields are trimmed first, so " 57.5 " reads as 57.5, while empty text fails. The
    // conversion also accepts words such as "nan" and "inf", which the finite test below rejects;
    // value stays untouched on every failure.
    const double x =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(x)) return false;
    value = x;
    return true;
}

}  // namespace

const std::array<QString, 15>& OptimizeHeaders() {
    // Built at the first call and kept, so the returned reference stays valid. The order is that
    // of the cells from OptimizeRowCells.
    static const std::array<QString, 15> headers = {"Sr.No.", "Shape",  "carat",  "  Dia",  "Tothgt",
                                                    "  Grd",  "CrnHgt", "BotAng", "CrnAng", " Table",
                                                    "Length", "   Pos", "Tilt_Z", "Tilt_Y", "Tilt_X"};
    return headers;
}

QString OptimizeDatabasePath(const Station& st) {
    return EntryAnyCase(EntryAnyCase(st.ProgramFolder(), QStringLiteral("DBases")),
                        QStringLiteral("Optimize.mdb"));
}

QStringList OptimizeRowCells(const Station& st, int n) {
    const auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const double K = st.definitions.PixelsPerMm;
    // Lengths are held in pixels and shown in mm: at 100 pixels per mm a diameter of 650 becomes
    // "6.500". The shape's number stands before its name because ApplyOptimizeRow reads the code
    // back from that cell. The texts are rounded, so a row applied later restores the rounded
    // values.
    return {QString::number(n),
            QString::number(p.ShapeType[0]) + st.definitions.CurrentShapeName,
            F(p.Weight[0], u"0.000"),
            F(p.Diameter[0] / K, u"0.000"),
            F(static_cast<double>(p.TotalDepth[0]), u"0.000"),
            F(p.Girdle[0], u"0.00"),
            F(p.CrownHeight[0], u"0.00"),
            F(p.BottomAngle[0], u"0.00"),
            F(static_cast<double>(p.TopAngle[0]), u"0.00"),
            F(static_cast<double>(sm.TablePercent), u"0.00"),
            F(p.Diameter[0] * p.AspectRatio[0] / K, u"0.000"),
            F(p.Obj_Pos_y[0], u"0"),
            num::GeneralText(p.Obj_Rot_x[0]),
            num::GeneralText(p.Obj_Rot_y[0]),
            num::GeneralText(p.Obj_Rot_z[0])};
}

// The crown height changes only when crown and table were both read; the table value itself is not
// stored. Crown 34.5 and table 57 give tan(34.5 x 3.14 / 180) x 43 x 0.5, about 14.77.
void SetPlanFromOptimizeRow(Station& st, const OptimizeProportions& row) {
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    if (row.PavilionRead) p.BottomAngle[k] = row.Pavilion;
    if (row.CrownRead) p.TopAngle[k] = static_cast<float>(row.Crown);
    // The crown height of the crown angle over the table's overhang (pi taken as 3.14).
    if (row.CrownRead && row.TableRead)
        p.CrownHeight[k] = std::tan(row.Crown * 3.14 / 180) * (100 - row.Table) * 0.5;
    if (row.GirdleRead) p.Girdle[k] = row.Girdle;
}

OptimizeFillOutcome FillOptimizeList(Station& st, const std::function<void()>& addRow,
                                     const std::function<void()>& letEventsThrough) {
    OptimizeFillOutcome out;
    // A stop left over from an earlier run would otherwise end this one at its first row.
    st.core.AbortFlag = 0;
    const QString path = OptimizeDatabasePath(st);
    {
        // The block closes the query and then the database before the message below waits for the
        // operator; q is declared after db so that it is destroyed first.
        SqliteFile db(path, SqliteFile::Access::ReadOnly);
        QSqlQuery q(db.Db());
        if (!db.IsOpen()) {
            out.Problem = QStringLiteral("The optimize database \"%1\" could not be opened: %2")
                              .arg(path, db.Problem());
        } else if (const QString table = db.FindTable(QStringLiteral("OPTIMIZE")); table.isEmpty()) {
            out.Problem = QStringLiteral("The optimize database \"%1\" has no table OPTIMIZE.").arg(path);
        } else if (q.setForwardOnly(true);
                   !q.exec(QStringLiteral("SELECT * FROM ") + sqlname::Quoted(table))) {
            out.Problem = QStringLiteral("The table OPTIMIZE of \"%1\" could not be read: %2")
                              .arg(path, q.lastError().text());
        } else {
            while (q.next()) {
                // Events are handled just before the flag is tested, so a stop asked for meanwhile
                // takes effect before the plan is touched. Rows already added stay.
                if (letEventsThrough) letEventsThrough();
                if (st.core.AbortFlag == -1) {
                    out.Stopped = true;
                    break;
                }
                // A fresh object per record keeps the read marks of one record from reaching the
                // next. The plan itself is not reset, so a field that is not read keeps what the
                // previous record put there.
                OptimizeProportions row;
                row.TableRead = ReadField(q, QStringLiteral("table"), row.Table);
                row.CrownRead = ReadField(q, QStringLiteral("crown"), row.Crown);
                row.PavilionRead = ReadField(q, QStringLiteral("Pavilion"), row.Pavilion);
                row.GirdleRead = ReadField(q, QStringLiteral("Girdle"), row.Girdle);
                SetPlanFromOptimizeRow(st, row);
                // The first refresh takes in the new proportions before the fit, and the second
                // takes in the fitted size before addRow is called.
                ShortcutRefresh(st);
                FitPlanToSilhouette(st);
                ShortcutRefresh(st);
                if (addRow) addRow();
                ++out.Rows;
            }
        }
    }
    if (!out.Problem.isEmpty())
        st.Ask().Message(out.Problem, QStringLiteral("Optimize"), PromptIcon::Warning);
    // Sent after a problem or a stop as well, not just after a full run.
    Tell(st.events.Commands.CommandWanted, KeyCommand::ChangeCheck);
    return out;
}

void ApplyOptimizeRow(Station& st, const QStringList& cells) {
    if (cells.size() < 15) return;
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const double K = st.definitions.PixelsPerMm;
    auto cell = [&](int c) { return num::ReadNumber(cells[c]); };
    // 1. The shape, and its tables when it changes.
    const double code = cell(1);
    // The tables are reloaded only for a different shape. This step precedes the cell values, so
    // nothing it sets in the plan can replace them.
    if (code != p.ShapeType[0]) {
        p.ShapeType[0] = num::ToInt16(code);
        ApplyPlanShape(st);
        LoadShapeClassTables(st);
        DefinitionProblems problems;
        LoadStandardsTable(st, problems);
        problems.Tell(st);
    }
    // 2. Plan 0, whatever plan is current.
    p.Weight[0] = cell(2);
    p.Diameter[0] = cell(3) * K;
    p.Girdle[0] = cell(5);
    p.CrownHeight[0] = cell(6);
    p.BottomAngle[0] = cell(7);
    p.TopAngle[0] = static_cast<float>(cell(8));
    p.Obj_Rot_x[0] = cell(12);
    p.Obj_Rot_y[0] = cell(13);
    p.Obj_Rot_z[0] = cell(14);
    // Needs the diameter stored above. A length of 9.750 and a diameter of 6.500 give 1.5 at any
    // scale; with a diameter of 0 the old ratio stays.
    if (p.Diameter[0] != 0) p.AspectRatio[0] = cell(10) * K / p.Diameter[0];
    p.Obj_Pos_y[0] = cell(11);
    // 3. The plan shown again.
    RefreshProportions(st);
}
