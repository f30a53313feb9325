/*
 * Picks the four table files that belong to a plan's shape and turns their 100-slot records into
 * the tables the station works with. A load first brings the current plan's shape into 1..12,
 * builds the file name from it, reads record 1 without writing, and hands the record to an apply
 * function that fills part of st.definitions. Applying is separate from loading, so a record with
 * edited boxes can be applied just as well. The derived-column functions work on box texts alone
 * and leave the station untouched.
 */
#include <cmath>

#include "base/numeric.h"
#include "base/result_record.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"

namespace {
struct ShapeRow {
    const char* CutClass;
    const char* Symmetry;
    const char* Standards;
    const char* AutoPlan;
    const char* Name;
    GeneralSlot GirdleSlot;
};
// Indexed by shape number minus 1, so the order of the rows is part of the file format of the
// plans. Shapes 8 and 10 share "clas_w" and "mxmn_w", so a change to either file affects both;
// their standards and auto-plan files differ.
const ShapeRow ShapeRows[12] = {
    {"clas", "mxmn1", "set0", "pet0", "Brilliant", GeneralSlot::GirdleRound},
    {"clas_m", "mxmn_m", "set0_m", "pet0_m", "Marquise", GeneralSlot::GirdleMarquise},
    {"clas_p", "mxmn_p", "set0_p", "pet0_p", "Pear", GeneralSlot::GirdlePear},
    {"clas_o", "mxmn_o", "set0_o", "pet0_o", "Oval", GeneralSlot::GirdleOval},
    {"clas_h", "mxmn_h", "set0_h", "pet0_h", "Heart", GeneralSlot::GirdleHeart},
    {"clas_r", "mxmn_r", "set0_r", "pet0_r", "Prince", GeneralSlot::GirdlePrincess},
    {"clas_b", "mxmn_b", "set0_b", "pet0_b", "Baguette", GeneralSlot::GirdleBaguette},
    {"clas_w", "mxmn_w", "set0_w", "pet0_w", "Emerald", GeneralSlot::GirdleEmerald},
    {"clas_t", "mxmn_t", "set0_t", "pet0_t", "Triangle", GeneralSlot::GirdleTriangle},
    {"clas_w", "mxmn_w", "set0_n", "pet0_n", "Radiant", GeneralSlot::GirdleRadiant},
    {"clas_l", "mxmn_l", "set0_l", "pet0_l", "Trilliant", GeneralSlot::GirdleTrilliant},
    {"clas_s", "mxmn_s", "set0_s", "pet0_s", "SqrRad", GeneralSlot::GirdleSquareRadiant},
};
// Any shape outside 1..12 gets the first row, so 0 and 13 both read as shape 1.
const ShapeRow& Row(int shape) { return ShapeRows[(shape >= 1 && shape <= 12 ? shape : 1) - 1]; }

// Slot of a shape's weight adjustment in the symmetry record.
int WeightAdjustSlot(int shape) { return shape <= 8 ? 9 * shape - 1 : 81 + shape; }

// The shape is prepared before the name is built, because the name depends on the corrected shape.
// The apply step runs after a failed load too, so that the values of the previously loaded shape
// do not stay in effect.
void LoadTable(Station& st, ShapeTableKind kind, const RecordSpec& spec, bool setGirdleAndName,
               DefinitionProblems& problems, void (*apply)(Station&, const EditorRecord&)) {
    const int shape = PrepareShapeTableOpen(st, setGirdleAndName);
    const QString name = ShapeTableFileName(st, kind, shape);
    EditorRecord rec(spec);
    QString why;
    const RecordLoad r = rec.Load(st, name, EditorRecord::Mode::ReadOnly, &why);
    // Loading is read-only, so a missing, empty, short or unreadable file is reported here and not
    // created.
    if (r != RecordLoad::Loaded) {
        problems.Add(name, why);
        rec.SetStored(QByteArray());  // a new table: zeros
    }
    apply(st, rec);
}
}  // namespace

QString ShapeTableBaseName(ShapeTableKind kind, int shape) {
    const ShapeRow& r = Row(shape);
    switch (kind) {
    case ShapeTableKind::CutClass: return QString::fromLatin1(r.CutClass);
    case ShapeTableKind::Symmetry: return QString::fromLatin1(r.Symmetry);
    case ShapeTableKind::Standards: return QString::fromLatin1(r.Standards);
    case ShapeTableKind::AutoPlan: return QString::fromLatin1(r.AutoPlan);
    }
    return QString();
}

// The prefix goes straight before the base name with no separator added, so it must bring its own:
// "\co\" and shape 2 give "\co\clas_m" for the cut class.
QString ShapeTableFileName(const Station& st, ShapeTableKind kind, int shape) {
    return (st.definitions.LanFolderPrefix + ShapeTableBaseName(kind, shape)).trimmed();
}

QString ShapeName(int shape) { return QString::fromLatin1(Row(shape).Name); }
GeneralSlot GirdleAllowanceSlot(int shape) { return Row(shape).GirdleSlot; }

// Needs sm.PlanSlot to point at the plan in question. The weight adjustment comes from the array
// that ApplySymmetryRecord fills, so it reflects the symmetry record applied before this call.
// With the flag false, the girdle allowance and shape name stay as they were.
int PrepareShapeTableOpen(Station& st, bool setGirdleAndName) {
    auto& sm = st.stonemodel;
    // A reference, so the correction on the next line is stored in the plan itself and also keeps
    // the index shape - 1 within the array.
    int16_t& shape = sm.Plans.ShapeType[sm.PlanSlot];
    if (shape < 1 || shape > 12) shape = 1;
    sm.CurrentWeightAdjust = st.definitions.ShapeWeightAdjust[shape - 1];
    if (setGirdleAndName) {
        sm.CurrentGirdleAllowance = static_cast<float>(Setting(st, GirdleAllowanceSlot(shape)));
        st.definitions.CurrentShapeName = ShapeName(shape);
    }
    return shape;
}

void SetCurrentShapeValues(Station& st) { PrepareShapeTableOpen(st, true); }

void ApplyPlanShape(Station& st) {
    auto& sm = st.stonemodel;
    // The shape in 1..12 with its weight adjustment, girdle allowance and name.
    SetCurrentShapeValues(st);
    // Read after the call above, which may have changed it; shape 3 then opens "STD3.dpf".
    const int shape = sm.Plans.ShapeType[sm.PlanSlot];

    // The standards file of the shape, read-only; a missing file leaves none open.
    if (sm.StandardsFile) sm.StandardsFile->Close();
    sm.StandardsFileName = "STD" + QString::number(shape) + ".dpf";
    // Zeroed before the attempt, so a failed open leaves length 0 together with a null file
    // pointer.
    sm.StandardsFileLength = 0;
    auto file = std::make_shared<RecordFile>();
    if (file->Open(st.FilePath(sm.StandardsFileName), resultrec::RecordLength, RecordFile::Mode::ReadOnly)) {
        sm.StandardsFileLength = file->Count() * resultrec::RecordLength;
        sm.StandardsFile = std::move(file);
    } else {
        sm.StandardsFile.reset();
    }

    // During start-up only the state above is set; the menus, the fitting workspace and the
    // command lock are left alone.
    if (!st.core.StartupDoneFlag) return;
    st.View().StateChanged(MainViewPart::SettingsMenus);
    // The fitting workspace takes the calibration and density again.
    if (Setting(st, GeneralSlot::Ghat) == 0) Tell(st.events.Fitting.DensityCheck);
    ReleaseCommandLock(st);
}

// The record holds nine columns of nine rows, slot = 9 * column + row: the crown angle (column 2)
// of row 4 is slot 22.
void ApplyCutClassRecord(Station& st, const EditorRecord& rec) {
    auto& t = st.definitions.CutClassTable;
    for (int r = 0; r < 9; ++r) {
        t.Rank[r] = rec.Value(r);
        t.PavilionAngle[r] = rec.Value(9 + r);
        t.CrownAngle[r] = rec.Value(18 + r);
        t.TotalHeight[r] = rec.Value(27 + r);
        t.Table[r] = rec.Value(36 + r);
        t.Girdle[r] = rec.Value(45 + r);
        t.LWRatio[r] = static_cast<float>(rec.Value(54 + r));
        t.PavilionHeight[r] = rec.Value(63 + r);
        t.CrownHeight[r] = rec.Value(72 + r);
    }
    // Widen the bands: flat rows (0..4) down, strong rows (5..8) up; the table the other way.
    for (int r = 0; r < 9; ++r) {
        // With s = -1 in row 2, an angle of 40 becomes 39.98 and a table of 57 becomes 57.02; in
        // row 6 they become 40.02 and 56.98. The margins do not add up over repeated calls, since
        // the loop above refills the rows from the record, which keeps the plain values.
        const double s = r <= 4 ? -1 : 1;
        t.PavilionAngle[r] += s * 0.02;
        t.CrownAngle[r] += s * 0.02;
        t.TotalHeight[r] += s * 0.02;
        t.Girdle[r] += s * 0.02;
        t.PavilionHeight[r] += s * 0.02;
        t.CrownHeight[r] += s * 0.02;
        t.Table[r] -= s * 0.02;
        t.LWRatio[r] = static_cast<float>(t.LWRatio[r] + s * 0.004);
    }
}

// Columns are nine slots apart but only eight rows are read: the ninth slot of the first eight
// columns holds a shape's weight adjustment instead.
void ApplySymmetryRecord(Station& st, const EditorRecord& rec) {
    auto& d = st.definitions;
    auto& t = d.SymmetryClassTable;
    for (int r = 0; r < 8; ++r) {
        t.Diameter[r] = rec.Value(r);
        t.PavilionAngle[r] = rec.Value(9 + r);
        t.CrownAngle[r] = rec.Value(18 + r);
        t.CrownHeight[r] = rec.Value(27 + r);
        t.TotalHeight[r] = rec.Value(36 + r);
        t.Table[r] = rec.Value(45 + r);
        t.Girdle[r] = rec.Value(54 + r);
        t.Tkout[r] = rec.Value(63 + r);
        t.Tkopn[r] = rec.Value(72 + r);
        t.TableOffCentre[r] = static_cast<float>(rec.Value(81 + r));
        // Slots 94 to 98 hold just five pavilion heights, so rows 5 to 7 get 0 instead of reading
        // on past them.
        t.PavilionHeight[r] = r <= 4 ? rec.Value(94 + r) : 0;
    }
    // Shapes 1 to 8 use slots 8, 17, up to 71, and shapes 9 to 12 use slots 90 to 93. All twelve
    // are taken, whichever shape's file was read.
    for (int shape = 1; shape <= 12; ++shape)
        d.ShapeWeightAdjust[shape - 1] = rec.Value(WeightAdjustSlot(shape));
}

// Columns here are twelve slots apart. Slots 48 to 71, the derived total height and table, are not
// read.
void ApplyHotKeyRecord(Station& st, const EditorRecord& rec) {
    for (int j = 0; j < 12; ++j) {
        auto& row = st.definitions.StandardsTable[j];
        row.PavilionAngle = rec.Value(j);
        row.CrownAngle = rec.Value(12 + j);
        row.CrownHeight = rec.Value(24 + j);
        row.Girdle = rec.Value(36 + j);
    }
}

void ApplyAutoPlanRecord(Station& st, const EditorRecord& rec) {
    auto& a = st.definitions.AutoPlanPresets;
    for (int j = 0; j < 12; ++j) {
        a.Rows[j].PavilionAngle = rec.Value(j);
        a.Rows[j].CrownAngle = rec.Value(12 + j);
        a.Rows[j].CrownHeight = static_cast<float>(rec.Value(24 + j));
        a.Rows[j].Girdle = rec.Value(36 + j);
    }
    a.MinLength = rec.Value(72);
    a.MaxLength = static_cast<float>(rec.Value(73));
    const auto& sm = st.stonemodel;
    // Set after the slots are read, so for this shape the limits in the file have no effect; the
    // record itself is unchanged.
    if (sm.Plans.ShapeType[sm.PlanSlot] == Shapes::Brilliant) {
        a.MinLength = 1;
        a.MaxLength = 1;
    }
}

// The pavilion depth is half the width of 100 times the tangent of its angle: 45 degrees, crown
// height 15 and girdle 3 give 50 + 15 + 3 = "68.0". A text that is no number counts as 0.
QString DerivedTotalHeightText(const EditorRecord& rec, int row) {
    const double pav = BoxNumber(rec.Text(row));
    const double ch = BoxNumber(rec.Text(24 + row));
    const double g = BoxNumber(rec.Text(36 + row));
    return num::Format(50 * std::tan(pav * num::DegreeFactor) + ch + g, u"0.0");
}

QString DerivedTableText(const EditorRecord& rec, int row) {
    const double ca = BoxNumber(rec.Text(12 + row));
    // A crown angle of 0 would divide by a tangent of 0; the empty text tells the caller there is
    // no value. Otherwise 45 degrees and crown height 20 give 100 - 40 = "60.0".
    if (ca == 0) return QString();
    const double ch = BoxNumber(rec.Text(24 + row));
    return num::Format(100 - 2 * ch / std::tan(ca * num::DegreeFactor), u"0.0");
}

// Works from the texts now in the boxes, so it has to run after the edits it should reflect.
void RecomputeDerivedColumns(EditorRecord& rec) {
    for (int j = 0; j < 12; ++j) {
        // A derived box counts as edited only if one of its row's four source boxes was. Otherwise
        // the new text is merely shown and the slot keeps its stored bytes, so opening a file
        // changes nothing in it.
        const bool rowEdited =
            rec.Edited(j) || rec.Edited(12 + j) || rec.Edited(24 + j) || rec.Edited(36 + j);
        const QString total = DerivedTotalHeightText(rec, j);
        rec.ShowText(48 + j, total);
        if (rowEdited) rec.MarkEdited(48 + j);
        const QString table = DerivedTableText(rec, j);
        // With no table value the box keeps both its previous text and its edited state.
        if (!table.isEmpty()) {
            rec.ShowText(60 + j, table);
            if (rowEdited) rec.MarkEdited(60 + j);
        }
    }
}

QString PavilionHeightLabel(double angle) {
    return num::Format(50 * std::tan(angle * num::DegreeFactor), u"0.00");
}

void LoadCutClassTable(Station& st, DefinitionProblems& problems) {
    LoadTable(st, ShapeTableKind::CutClass, recspec::CutClass(), true, problems, ApplyCutClassRecord);
}
void LoadSymmetryTable(Station& st, DefinitionProblems& problems) {
    LoadTable(st, ShapeTableKind::Symmetry, recspec::Symmetry(), true, problems, ApplySymmetryRecord);
}
// Passes false, as does the auto-plan load, so the girdle allowance and shape name are set only by
// the cut class and symmetry loads.
void LoadStandardsTable(Station& st, DefinitionProblems& problems) {
    LoadTable(st, ShapeTableKind::Standards, recspec::Standards(), false, problems, ApplyHotKeyRecord);
}
void LoadAutoPlanTable(Station& st, DefinitionProblems& problems) {
    LoadTable(st, ShapeTableKind::AutoPlan, recspec::AutoPlan(), false, problems, ApplyAutoPlanRecord);
}

// Both loads add to one list, which is told once at the end, after both tables have been applied.
void LoadShapeClassTables(Station& st) {
    DefinitionProblems problems;
    LoadCutClassTable(st, problems);
    LoadSymmetryTable(st, problems);
    problems.Tell(st);
}
