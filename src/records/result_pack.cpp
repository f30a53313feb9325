// Packing the working state into the result record and reading a record back into it.
#include <QDir>
#include <QTime>
#include <cmath>

#include "base/numeric.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "records/records_internal.h"
#include "records/records_services.h"
#include "records/stone_key.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using records::NameOf;

// Pavilion depth in per cent of plan k as the record and the result text file state it.
double PavilionDepthOfPlan(const Station& st, int k) {
    const auto& p = st.stonemodel.Plans;
    const int shape = p.ShapeType[k];
    if (shape >= Shapes::Baguette) return p.BottomAngle[k];
    const double depth = 50 * std::tan(p.BottomAngle[k] * num::DegreeFactor);
    return shape == Shapes::Princess ? depth * std::sqrt(2.0) : depth;
}

// ---- Packing ----

// Leading blanks removed.
QString TrimmedLeft(const QString& s) {
    int i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.mid(i);
}

// Kapan, lot, serial and clarity come from the Entry Window's boxes. The kapan is held as 8
// characters from its first one that is not a blank, so that the record keeps every character
// of it that the stone's key holds.
void TakeIdentity(Station& st) {
    auto& sp = st.records.Particulars;
    const auto& boxes = st.records.Entry.TxtEntries;
    sp.Kapan = records::UpperCaseAsStored(TrimmedLeft(boxes[4]).left(8).leftJustified(8, ' '));
    sp.Lot = records::UpperCaseAsStored(boxes[5]);
    sp.Serial = boxes[6];
    sp.Clarity = boxes[11];
}

void PutNumber(ResultRecord& r, int field, double x, QStringView pattern) {
    r.SetCut7(field, num::Format(x, pattern));
}
void PutWholeNumber(ResultRecord& r, int field, double x, QStringView pattern) {
    r.SetWhole(field, num::Format(x, pattern));
}
// A class name, or nothing at all for a code without a table entry.
void PutName(ResultRecord& r, int field, const Station& st, int code, int width = 5) {
    const QString name = NameOf(st, code);
    if (!name.isEmpty()) r.SetWhole(field, name.left(width));
}

// The fields of plan k (the result record packs plan 0).
void FillPlanFields(Station& st, ResultRecord& r, int k) {
    const auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const auto& sp = st.records.Particulars;
    const auto& fd = st.definitions.FileDefinition;
    const auto& s = st.measurement.Stats;
    const double K = st.definitions.PixelsPerMm;
    const double D = p.Diameter[k];
    const auto& cut = sm.CutClass;
    const auto& sym = sm.SymmetryClass;

    // Stored as the stone's key, so that the key finds the record again.
    r.SetCut7(0, RecordKey(sp.Kapan));
    r.SetCut7(1, RecordKey(sp.Lot));
    r.SetCut7(2, sp.Serial);
    PutNumber(r, 3, p.ShapeType[k], u"0");
    r.SetWhole(4, num::GeneralText(k));
    PutNumber(r, 5, p.AspectRatio[k], u"0.0000");
    PutNumber(r, 6, D / K, u"0.00");
    PutNumber(r, 7, p.CrownHeight[k], u"0.0");
    PutNumber(r, 8, p.Obj_Rot_z[k], u"0.0");
    PutNumber(r, 9, p.BottomAngle[k], u"0.0");
    PutNumber(r, 10, p.TopAngle[k], u"0.0");
    PutNumber(r, 11, p.Girdle[k], u"0.0");
    PutNumber(r, 12, sm.TablePercent, u"0.0");
    PutNumber(r, 13, p.TotalDepth[k], u"0.0");
    PutNumber(r, 14, 100 * sm.UsableHeight / D, u".0");
    PutNumber(r, 15, p.Weight[k], u"0.0000");
    PutNumber(r, 16, sm.UserWeight, u"0.0000");
    PutNumber(r, 17, sm.CL_value, u"0.00");
    PutNumber(r, 18, sm.TL_value, u"0.00");
    r.SetCut7(19, SingleNumberText(sm.CHARNI));
    r.SetCut7(20, sm.SizeText);
    PutName(r, 21, st, cut[CutQuantity::PavilionAngle]);
    PutName(r, 22, st, cut[CutQuantity::CrownAngle]);
    PutName(r, 23, st, cut[CutQuantity::Girdle]);
    PutName(r, 24, st, cut[CutQuantity::Table]);
    PutName(r, 25, st, cut[CutQuantity::TotalDepth]);
    PutName(r, 26, st, sm.OverallCutClass);
    r.SetCut7(27, sp.DateText);
    r.SetCut7(28, sp.TimeText);
    PutName(r, 29, st, cut[CutQuantity::LengthWidth]);
    // The view diameters of a stone that no run has measured hold their reset values (999 and
    // 5 pixels), which are no measurement: their fields stay blank, as the side panel's boxes.
    const bool diametersMeasured = s.Dia_Min <= s.Dia_Max;
    if (diametersMeasured) PutWholeNumber(r, 30, s.Dia_Max / K, u"00.00");
    r.SetWhole(31, fd.Company);
    r.SetCut7(32, st.definitions.CurrentShapeName);
    r.SetWhole(33, fd.DataFileName);
    r.SetWhole(34, fd.Operator);
    r.SetWhole(35, sp.Clarity);
    PutNumber(r, 36, sp.ExpectedPercent, u"0.00");
    const auto& crit = st.core.CriticalFlags;
    r.SetWhole(37, num::GeneralText(100.0 * crit[2] + 10.0 * crit[1] + crit[0]));
    r.SetWhole(38, sp.SheetNumber);
    r.SetWhole(39, records::DirectoryText(st));
    if (diametersMeasured) {
        PutNumber(r, 40, s.Dia_Min / K, u"0.00");
        PutNumber(r, 41, s.Dia_Mean / K, u"0.00");
    }
    PutNumber(r, 42, 100 * K, u"0");

    // Seven statistic groups, each followed by its symmetry class.
    struct Group {
        int Field;
        double Min, Max, Mean;
        int Symmetry;  // -1: no class field after the group
    };
    const Group groups[] = {
        {43, s.Top_Min, s.Top_Max, s.Top_Mean, sym[SymmetryQuantity::CrownAngle]},
        {47, s.Crn_Hgt_Min, s.Crn_Hgt_Max, s.Crn_Hgt_Mean, sym[SymmetryQuantity::CrownHeight]},
        {51, s.Bot_Min, s.Bot_Max, s.Bot_Mean, sym[SymmetryQuantity::PavilionAngle]},
        {55, s.Pav_Hgt_Min, s.Pav_Hgt_Max, s.Pav_Hgt_Mean, sym[SymmetryQuantity::PavilionDepth]},
        {59, s.Tbl_Min, s.Tbl_Max, s.Tbl_Mean, sym[SymmetryQuantity::Table]},
        {63, s.Grd_Min_Min, s.Grd_Min_Max, s.Grd_Min_Mean, sym[SymmetryQuantity::Girdle]},
        {67, s.Grd_Min, s.Grd_Max, s.Grd_Mean, -1},
    };
    for (const Group& g : groups) {
        PutNumber(r, g.Field, g.Min, u"0.0");
        PutNumber(r, g.Field + 1, g.Max, u"0.0");
        PutNumber(r, g.Field + 2, g.Mean, u"0.0");
        if (g.Symmetry >= 0) PutName(r, g.Field + 3, st, g.Symmetry);
    }
    r.SetCut7(70, records::GirdleNameFor(st, s.Grd_Min));
    PutName(r, 71, st, cut[CutQuantity::PavilionDepth]);
    PutName(r, 72, st, cut[CutQuantity::CrownHeight]);
    if (diametersMeasured) PutNumber(r, 73, (s.Dia_Max - s.Dia_Min) * 100 / s.Dia_Mean, u"0.0");
    PutNumber(r, 74, D * p.AspectRatio[k] / K, u"0.00");
    PutNumber(r, 75, PavilionDepthOfPlan(st, k), u"0.0");
    PutName(r, 76, st, sym[SymmetryQuantity::Tkopn], 2);
    PutName(r, 77, st, sm.OverallSymmetryClass);
    PutNumber(r, 78, s.Tik_opn_Max, u"0.00");
    r.SetWhole(79, records::CuletSizeName(st, sym[SymmetryQuantity::Tkopn]).left(7));
    PutNumber(r, 80, s.Tik_out, u"0.00");
    PutName(r, 81, st, sym[SymmetryQuantity::Tkout]);
    PutNumber(r, 82, s.Tbl_out, u"0.00");
    r.SetWhole(83, sp.Colour);
    PutNumber(r, 84, p.Obj_Rot_x[k], u"0.0");
    PutNumber(r, 85, p.Obj_Rot_y[k], u"0.0");
    PutName(r, 86, st, sym[SymmetryQuantity::Diameter], 2);
    PutNumber(r, 87, sm.Spread, u"0.0");
    PutNumber(r, 88, sm.Deduct, u"0");
    PutNumber(r, 89, sm.Kori, u"0");
    PutNumber(r, 90, SceneMeshVisible(st, k + 1) ? 20 : 21, u"0");
    PutNumber(r, 91, st.display.FancyCircleRadius / K, u"0.00");
    PutNumber(r, 92, static_cast<double>(st.records.CurrentRecordNumber + 1), u"0");
    PutNumber(r, 93, p.GirdleBreak[k], u"0.0");
    PutNumber(r, 94, p.Obj_Pos_x[k], u"0");
    PutNumber(r, 95, p.Obj_Pos_y[k], u"0");
    PutNumber(r, 96, p.Obj_Pos_x_Top[k], u"0");
    PutNumber(r, 97, p.Obj_Pos_z[k], u"0");
    PutNumber(r, 98, sm.CurrentGirdleAllowance, u"0");
    PutName(r, 99, st, sym[SymmetryQuantity::Tkout]);
}

void FillDirectionFields(const Station& st, ResultRecord& r, int plan) {
    const auto& d = st.measurement.Directions;
    const auto& m = st.measurement;
    const auto& p = st.stonemodel.Plans;
    const double K = st.definitions.PixelsPerMm;
    const bool princess = p.ShapeType[plan] == Shapes::Princess;
    for (int k = 0; k < 8; ++k) {
        PutWholeNumber(r, 101 + k, d.Diameter[k] / K, u"00.00");
        PutWholeNumber(r, 109 + k, d.PavilionAngle[k], u"00.0");
        PutWholeNumber(r, 117 + k, d.CrownAngle[k], u"00.0");
        PutWholeNumber(r, 125 + k, d.CrownHeight[k], u"00.0");
        PutWholeNumber(r, 133 + k, d.Girdle[k], u"00.0");
        // A princess keeps the girdle breaks of directions 1, 3, 5 and 7 in place of the last
        // four tables.
        const double table = princess && k >= 4 ? p.GirdleBreak[(k - 4) * 2] : d.Table[k];
        PutWholeNumber(r, 141 + k, table, u"00.0");
        PutWholeNumber(r, 149 + k, d.SecondDiameter[k], u"00.0");
        PutWholeNumber(r, 157 + k, d.SecondPavilionAngle[k], u"00.0");
        // Entries 9..16 of the second set's pavilion angles are never measured.
        PutWholeNumber(r, 165 + k, 0, u"00.0");
        PutWholeNumber(r, 173 + k, d.SecondCrownAngle[k], u"00.0");
        PutWholeNumber(r, 181 + k, d.SecondCrownHeight[k], u"00.0");
    }
    for (int k = 0; k < 4; ++k) PutWholeNumber(r, 189 + k, m.Ghalf_[k], u"00.00");
    const auto& s = m.Stats;
    const double offsets[4] = {s.Tik1, s.Tik2, s.Tbl1, s.Tbl2};
    for (int k = 0; k < 4; ++k) PutWholeNumber(r, 193 + k, offsets[k], u"00.0");
}

void FillLineAndOverlayFields(const Station& st, ResultRecord& r, int k) {
    const auto& p = st.stonemodel.Plans;
    const auto& c = st.core;
    PutWholeNumber(r, 197, p.GirdleBreak[k], u"00.00");
    PutWholeNumber(r, 198, p.Corner[k], u"00.00");
    PutName(r, 199, st, st.stonemodel.OverallCutClass);
    r.SetWhole(200, num::GeneralText(c.BrutLine));
    r.SetWhole(201, num::GeneralText(c.AdjustLineColumn));
    r.SetWhole(202, SingleNumberText(c.XLinePosition));
    r.SetWhole(203, num::GeneralText(p.Obj_Pos_x[0]));
    r.SetWhole(204, num::GeneralText(p.Obj_Pos_x[1]));
    const auto& overlay = st.measurement.OverlayColorTable;
    for (int i = 0; i < 6; ++i) {
        r.SetWhole(205 + i, num::GeneralText(overlay[i].Color));
        r.SetWhole(211 + i, num::GeneralText(overlay[i].Opacity));
        r.SetWhole(217 + i, num::GeneralText(overlay[i].Fill));
    }
}

// ---- Unpacking ----

// A number field into a target only when the whole field is a number.
template <typename T>
void TakeStrict(const ResultRecord& r, int field, T& target, double factor = 1) {
    double v = 0;
    if (r.IsNumber(field, &v)) target = static_cast<T>(v * factor);
}

int16_t NearestInt16(double x) {
    bool ok = false;
    const int16_t v = num::ToInt16(x, &ok);
    return ok ? v : 0;
}

void ReadPlanValues(Station& st, const ResultRecord& r, int u) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const double K = st.definitions.PixelsPerMm;
    p.ShapeType[u] = NearestInt16(r.Number(3));
    p.AspectRatio[u] = r.Number(5);
    p.Diameter[u] = r.Number(6) * K;
    p.CrownHeight[u] = r.Number(7);
    p.BottomAngle[u] = r.Number(9);
    p.TopAngle[u] = static_cast<float>(r.Number(10));
    p.Girdle[u] = r.Number(11);
    p.Obj_Rot_z[u] = r.Number(8);
    p.TotalDepth[u] = static_cast<float>(r.Number(13));
    p.Weight[u] = r.Number(15);
}

void ReadKeptValues(Station& st, const ResultRecord& r, int u) {
    auto& sm = st.stonemodel;
    auto& s = st.measurement.Stats;
    auto& sp = st.records.Particulars;
    const double K = st.definitions.PixelsPerMm;
    sm.TablePercent = static_cast<float>(r.Number(12));
    // The diameter just read (the unpack plan's, or plan 0's when no plan was read).
    sm.UsableHeight = r.Number(14) * sm.Plans.Diameter[u < 0 ? 0 : u] * 0.01;
    sm.UserWeight = r.Number(16);
    // CL and TL stay in millimetres; the table line converts them where it needs pixels.
    sm.CL_value = r.Number(17);
    sm.TL_value = r.Number(18);

    sp.DateText = r.Field(27);
    sp.TimeText = r.Field(28).leftJustified(10, ' ');
    TakeStrict(r, 30, s.Dia_Max, K);
    sp.Clarity = r.Field(35);
    TakeStrict(r, 36, sp.ExpectedPercent);
    sp.SheetNumber = r.Field(38);
    TakeStrict(r, 40, s.Dia_Min, K);
    TakeStrict(r, 41, s.Dia_Mean, K);
    // The grading and the side panel read the view diameters from their own copies.
    auto& g = sm.Measured;
    g.DiaMin = s.Dia_Min;
    g.DiaMax = s.Dia_Max;
    g.DiaMean = s.Dia_Mean;
    auto& views = st.measurement.ViewDiameterStats;
    views.Minimum = static_cast<float>(s.Dia_Min);
    views.Maximum = static_cast<float>(s.Dia_Max);
    views.Sum = s.Dia_Mean;
    views.Count = 1;

    double* const groups[7][3] = {
        {&s.Top_Min, &s.Top_Max, &s.Top_Mean}, {&s.Crn_Hgt_Min, &s.Crn_Hgt_Max, &s.Crn_Hgt_Mean},
        {&s.Bot_Min, &s.Bot_Max, &s.Bot_Mean}, {&s.Pav_Hgt_Min, &s.Pav_Hgt_Max, &s.Pav_Hgt_Mean},
        {&s.Tbl_Min, &s.Tbl_Max, &s.Tbl_Mean}, {&s.Grd_Min_Min, &s.Grd_Min_Max, &s.Grd_Min_Mean},
        {&s.Grd_Min, &s.Grd_Max, &s.Grd_Mean},
    };
    for (int gi = 0; gi < 7; ++gi)
        for (int j = 0; j < 3; ++j) *groups[gi][j] = r.Number(43 + 4 * gi + j);
    s.Tik_opn_Max = r.Number(78);
    s.Tik_out = r.Number(80);
    s.Tbl_out = r.Number(82);
    sp.Colour = r.Field(83);
}

void ReadPlanPose(Station& st, const ResultRecord& r, int u) {
    auto& p = st.stonemodel.Plans;
    p.Obj_Rot_x[u] = r.Number(84);
    p.Obj_Rot_y[u] = r.Number(85);
    const bool shown = NearestInt16(r.Number(90)) != 21;
    SetSceneMeshVisible(st, u + 1, shown);
    TickPlanMenuItem(st, u, shown);
    const bool centred = Setting(st, GeneralSlot::Center) != 0;
    double v = 0;
    if (!centred && r.IsNumber(94, &v)) p.Obj_Pos_x[u] = num::Nearest(v);
    if (r.IsNumber(95, &v)) p.Obj_Pos_y[u] = num::Nearest(v);
    if (!centred && r.IsNumber(96, &v)) p.Obj_Pos_x_Top[u] = num::Nearest(v);
    if (r.IsNumber(97, &v)) p.Obj_Pos_z[u] = num::Nearest(v);
}

// Each direction value back into the array it was written from, in single precision.
void ReadDirections(Station& st, const ResultRecord& r) {
    auto& m = st.measurement;
    auto& d = m.Directions;
    auto& p = st.stonemodel.Plans;
    const double K = st.definitions.PixelsPerMm;
    auto single = [&](int field) { return static_cast<double>(static_cast<float>(r.Number(field))); };
    const bool princess = NearestInt16(r.Number(3)) == Shapes::Princess;
    for (int k = 0; k < 8; ++k) {
        d.Diameter[k] = static_cast<double>(static_cast<float>(r.Number(101 + k) * K));
        d.PavilionAngle[k] = single(109 + k);
        d.CrownAngle[k] = single(117 + k);
        d.CrownHeight[k] = single(125 + k);
        d.Girdle[k] = single(133 + k);
        // A princess record holds girdle breaks in place of the tables of directions 5 to 8:
        // those tables hold nothing of this stone.
        if (princess && k >= 4) {
            p.GirdleBreak[(k - 4) * 2] = single(141 + k);
            d.Table[k] = 0;
        } else {
            d.Table[k] = single(141 + k);
        }
        d.SecondDiameter[k] = single(149 + k);
        d.SecondPavilionAngle[k] = single(157 + k);
        d.SecondCrownAngle[k] = single(173 + k);
        d.SecondCrownHeight[k] = single(181 + k);
    }
    for (int k = 0; k < 4; ++k) m.Ghalf_[k] = static_cast<float>(r.Number(189 + k));
    auto& s = m.Stats;
    double* const offsets[4] = {&s.Tik1, &s.Tik2, &s.Tbl1, &s.Tbl2};
    for (int k = 0; k < 4; ++k) *offsets[k] = single(193 + k);
}

void ReadLinesAndOverlay(Station& st, const ResultRecord& r) {
    auto& c = st.core;
    auto& p = st.stonemodel.Plans;
    c.BrutLine = r.Number(200);
    c.AdjustLineColumn = NearestInt16(r.Number(201));
    c.XLinePosition = static_cast<float>(r.Number(202));
    p.Obj_Pos_x[0] = r.Number(203);
    p.Obj_Pos_x[1] = r.Number(204);
    auto& overlay = st.measurement.OverlayColorTable;
    for (int i = 0; i < 6; ++i) {
        const double colour = r.Number(205 + i);
        const uint32_t v =
            colour >= 0 && colour <= 0xFFFFFFFF ? static_cast<uint32_t>(num::Nearest(colour)) : 0;
        overlay[i].Color = v;
        overlay[i].Opacity = NearestInt16(r.Number(211 + i));
        overlay[i].Fill = NearestInt16(r.Number(217 + i));
        overlay[i].Red = static_cast<int>(v & 255);
        overlay[i].Green = static_cast<int>((v & 65280) / 256);
        overlay[i].Blue = static_cast<int>((v & 16711680) / 65536);
    }
}

void ResetPoseAndView(Station& st) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const auto& d = st.definitions;
    sm.PlanSlot = 0;
    // The overlay painters keep no rotation references of their own; the zoom is the report
    // pictures' factor.
    st.measurement.ReportPictureZoom = 1;
    sm.World_Rot_x = 0;
    st.core.ViewAngle = 0;
    st.core.EncoderAngle = 0;
    p.Obj_Rot_x[0] = 0;
    p.Obj_Rot_y[0] = 0;
    p.Obj_Rot_z[0] = 90;
    p.Obj_Pos_x_Top[0] = d.TopViewCentre.x();
    p.Obj_Pos_z[0] = d.TopViewCentre.y();
    p.Obj_Pos_x[0] = d.SideViewCentre.x();
}

// The table line of plan 0 in picture rows.
void ComputeTableLine(Station& st) {
    const auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const double tlPx = sm.TL_value * st.definitions.PixelsPerMm;
    const double x = st.core.XLinePosition;
    st.records.TableLineRow = sm.UsableHeight == 0
                                  ? x - tlPx - static_cast<double>(p.TotalDepth[0]) * p.Diameter[0] * 0.01
                                  : x - tlPx - sm.UsableHeight;
}

}  // namespace

void PackPlanRecord(Station& st, int plan, PackStep step) {
    auto& sm = st.stonemodel;
    auto& rec = st.records;
    const int k = std::clamp(plan, 0, PlanSlots - 1);
    // The time is taken once, so the record and the result text file carry the same moment.
    if (step != PackStep::AfterSave)
        rec.Particulars.TimeText = QTime::currentTime().toString(QStringLiteral("HHmmss")).leftJustified(10, ' ');
    const int remembered = sm.PlanSlot;
    sm.PlanSlot = k;
    GradeCutAndSymmetry(st);
    TakeIdentity(st);
    ResultRecord& r = rec.ResultWriteBuffer;
    r.Clear();
    FillPlanFields(st, r, k);
    FillDirectionFields(st, r, k);
    FillLineAndOverlayFields(st, r, k);
    // The result text file is the stone's: plan 0.
    if (step != PackStep::RecordBeforeSave) {
        sm.PlanSlot = 0;
        WriteResultTextFile(st);
    }
    sm.PlanSlot = remembered;
}

void PackResultRecord(Station& st, PackStep step) { PackPlanRecord(st, 0, step); }

bool UnpackResultRecord(Station& st) {
    const ResultRecord& r = st.records.ResultReadBuffer;
    if (!records::LooksLikeRecord(r.Bytes())) return false;
    auto& sm = st.stonemodel;
    auto& sp = st.records.Particulars;
    const int remembered = sm.PlanSlot;
    // Field 4 names the plan the record fills; a plan outside the slots fills none.
    const double planField = num::Nearest(r.Number(4));
    const int u = planField >= 0 && planField < PlanSlots ? static_cast<int>(planField) : -1;
    if (u >= 0) sm.PlanSlot = u;

    sp.Kapan = r.Field(0);
    sp.Lot = r.Field(1);
    sp.Serial = QString::number(num::NearestInt(r.Number(2)));
    if (u >= 0) ReadPlanValues(st, r, u);
    ReadKeptValues(st, r, u);
    if (u >= 0) ReadPlanPose(st, r, u);
    ReadDirections(st, r);
    if (u >= 0) {
        double v = 0;
        sm.Plans.GirdleBreak[u] = r.IsNumber(197, &v) ? v : 10;
        sm.Plans.Corner[u] = r.IsNumber(198, &v) ? v : 10;
    }
    ReadLinesAndOverlay(st, r);
    // The bruting target the record's line stands for, in the pose the stone was saved in. The pose
    // reset below lays plan 0 down, and the next refresh carries the line along with the plan as
    // for any turn of it, so a stone saved standing keeps its target instead of a line taken across.
    if (u == 0) RecordBrutLineShown(st, BrutingTargetOfLine(st));
    ResetPoseAndView(st);
    ComputeTableLine(st);
    LoadShapeClassTables(st);
    sm.PlanSlot = remembered;
    return true;
}

bool UnpackResultBytes(Station& st, const QByteArray& bytes) {
    if (!st.records.ResultReadBuffer.SetBytes(bytes)) return false;
    return UnpackResultRecord(st);
}
