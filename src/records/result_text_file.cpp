// The result text file "out.txt": one "name#value" line per value of the current stone.
#include <QDate>
#include <QTime>
#include <cmath>

#include "base/numeric.h"
#include "base/text_files.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "records/records_internal.h"
#include "records/records_services.h"
#include "records/stone_key.h"
#include "stonemodel/stonemodel_services.h"

namespace {

class Lines {
public:
    void Text(const QString& name, const QString& value) { lines_ << name + '#' + value; }
    // A value that cannot be computed (a division by zero) writes the name alone.
    void Number(const QString& name, double x, QStringView pattern) {
        Text(name, std::isfinite(x) ? num::Format(x, pattern) : QString());
    }
    // Patterns with a leading blank keep it in front of the number.
    void BlankNumber(const QString& name, double x) {
        Text(name, std::isfinite(x) ? ' ' + num::Format(x, u"0.000") : QString());
    }
    // A plain number: a blank (or the minus sign) before it and a blank after it.
    void Plain(const QString& name, long long n) {
        Text(name,
             (n < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(std::llabs(n)) + ' ');
    }
    const QStringList& All() const { return lines_; }

private:
    QStringList lines_;
};

// A size text that reads wholly as a number is written in the number format; any other text
// ("5p/c", "3/4") as it stands.
QString SizeValue(const QString& size) {
    bool ok = false;
    const double v = size.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? num::Format(v, u"0.00") : size;
}

}  // namespace

void WriteResultTextFile(Station& st) {
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    auto& sp = st.records.Particulars;
    const auto& m = st.measurement;
    const auto& s = m.Stats;
    const auto& d = m.Directions;
    const auto& fd = st.definitions.FileDefinition;
    const auto& cut = sm.CutClass;
    const auto& sym = sm.SymmetryClass;
    using records::NameOf;

    // 1. Plan 0's grades; 2. upper-case identity.
    GradeCutAndSymmetry(st);
    sp.Kapan = records::UpperCaseAsStored(sp.Kapan);
    sp.Lot = records::UpperCaseAsStored(sp.Lot);

    const double K = st.definitions.PixelsPerMm;
    const double D = p.Diameter[0];
    const double M = s.Dia_Mean;
    const double tanPA = std::tan(p.BottomAngle[0] * num::DegreeFactor);
    const double ch = p.CrownHeight[0], g = p.Girdle[0];
    const double H = Setting(st, GeneralSlot::GradeMeasuredHeight) == 0 ? static_cast<double>(p.TotalDepth[0])
                                                                        : 100 * sm.UsableHeight / D;
    const double TL = sm.TL_value;
    const double mm = D * 0.01 / K;  // per cent of the diameter to millimetres
    const double ratio = p.AspectRatio[0];
    const double pavPrin = 50 * tanPA * std::sqrt(ratio * ratio + 1);
    const QDate today = QDate::currentDate();

    Lines L;
    L.Text("Kapan", sp.Kapan);
    L.Text("Lot_no", sp.Lot);
    L.Text("Ser_No", sp.Serial);
    L.Number("Spread", sm.Spread, u"0.00");
    L.Number("Deduct", sm.Deduct, u"0.00");
    L.Number("Kori", sm.Kori, u"0.00");
    L.Number("Shape_ID", p.ShapeType[0], u"0");
    L.Text("Shape", st.definitions.CurrentShapeName);
    L.Plain("Plan_No", sm.PlanSlot);
    L.Number("L_D_Rat", ratio, u"0.000");
    L.Number("Diameter", D / K, u"0.00");
    L.Number("Width", D / K, u"0.00");
    L.Number("Length", D * ratio / K, u"0.00");
    L.Number("Crn_Height", ch, u"0.00");
    L.Number("Rotation", p.Obj_Rot_z[0], u"0.0");
    L.Number("Pav_Angle", p.BottomAngle[0], u"0.0");
    L.Number("Crn_Angle", p.TopAngle[0], u"0.0");
    L.Number("PavHgt_cal", 50 * tanPA, u"0.0");
    L.Number("PavHgt_Act", H - ch - g, u"0.0");
    L.Number("PavHgt_Prin", 50 * tanPA * std::sqrt(2.0), u"0.0");
    L.Number("PavHgt_Step", p.BottomAngle[0], u"0.0");
    L.Number("Girdle_Bzl", g, u"0.0");
    L.Number("Table", sm.TablePercent, u"0.0");
    L.Number("Tablemax", s.Tbl_Max, u"0.0");
    L.Number("Tot_Hgt", p.TotalDepth[0], u"0.0");
    L.Number("Act_Hgt", 100 * sm.UsableHeight / D, u"0.0");
    L.Number("Act_Hgt1", s.MaxTotalHeight, u"0.0");
    L.Number("Act_Hgt2", 100 * sm.SecondHeight / D, u"0.0");
    L.Number("Tot_Hgtmm", p.TotalDepth[0] * mm, u"0.00");
    L.Number("Act_Hgtmm", sm.UsableHeight / K, u"0.00");
    L.Number("Act_Hgt2mm", sm.SecondHeight / K, u"0.00");
    L.Number("crnHgtmm_cal", ch * mm, u"0.00");
    L.Number("GrdHgtmm_cal", g * mm, u"0.00");
    L.Number("PavHgtmm_cal", 50 * tanPA * mm, u"0.00");
    L.Number("Pav_Actmm_cal", (H - ch - g) * mm, u"0.00");
    L.Number("PavHgtmm_Prin", 50 * tanPA * std::sqrt(2.0) * mm, u"0.00");
    L.Number("PavHgtmm_Step", p.BottomAngle[0] * mm, u"0.000");
    L.Number("Girdlemm_Bzl", g * mm, u"0.000");
    L.Number("Tablemm", sm.TablePercent * mm, u"0.000");
    L.Number("TableMaxmm", s.Tbl_Max * mm, u"0.000");
    L.Number("Grdminmm_cal", (g - sm.CurrentGirdleAllowance / 100) * mm, u"0.000");
    L.Number("Girdle_Break", p.GirdleBreak[0], u"0.00");
    L.Number("Corner_Break", p.Corner[0], u"0.00");
    L.Number("Pav_Prin", pavPrin, u".00");
    // Crown, girdle and the princess pavilion, all in millimetres.
    L.Number("Tothgt_Prin", ch * mm + g * mm + pavPrin * mm, u"0.000");
    L.BlankNumber("P16", (ch + g - 0.7) * D / (100 * K) + TL);
    L.BlankNumber("C16", (ch + 0.7) * D / (100 * K) + TL);
    L.BlankNumber("P08", (ch + g) * D / (100 * K) + TL);
    L.BlankNumber("C08", ch * D / (100 * K) + TL);
    L.BlankNumber("tlin", st.records.TableLineRow);
    L.BlankNumber("hlin", st.core.BrutLine);
    L.Number("Weight", p.Weight[0], u"0.0000");
    L.Number("User_Weight", sm.UserWeight, u"0.0000");
    L.Number("CL_value", sm.CL_value, u"0.000");
    L.Number("CL1_value", sm.CL1_value, u"0.000");
    L.Number("TL_value", sm.TL_value, u"0.000");
    L.Number("Charni", sm.CHARNI, u"0.00");
    L.Text("Size", SizeValue(sm.SizeText));
    L.Text("Bot_class", NameOf(st, cut[CutQuantity::PavilionAngle]));
    L.Text("Top_class", NameOf(st, cut[CutQuantity::CrownAngle]));
    L.Text("Grd_class", NameOf(st, cut[CutQuantity::Girdle]));
    L.Text("Hgt_class", NameOf(st, cut[CutQuantity::Table]));
    L.Text("Pav_hgt_class", NameOf(st, cut[CutQuantity::PavilionDepth]));
    L.Text("crn_hgt_class", NameOf(st, cut[CutQuantity::CrownHeight]));
    L.Text("Tht_class", NameOf(st, cut[CutQuantity::TotalDepth]));
    L.Text("L_D_class", NameOf(st, cut[CutQuantity::LengthWidth]));
    L.Text("Tik_opn_class", NameOf(st, sym[SymmetryQuantity::Tkopn]));
    L.Text("Ovr_class", NameOf(st, sm.OverallCutClass));
    L.Text("Date", today.toString(QStringLiteral("dd/MM/yyyy")));
    // The time the pack took, as the time text holds it.
    QTime now = QTime::fromString(sp.TimeText.left(6), QStringLiteral("HHmmss"));
    if (!now.isValid()) now = QTime::currentTime();
    L.Text("Time", now.toString(QStringLiteral("HH:mm:ss")));
    L.Plain("Date_Day", today.day());
    L.Plain("Date_Month", today.month());
    L.Plain("Date_Year", today.year());
    L.Text("Date_1", today.toString(QStringLiteral("ddMMyyyy")));
    L.Text("Time_1", sp.TimeText);
    L.Text("Company", fd.Company);
    L.Text("File", fd.DataFileName);
    L.Text("Sheet_no", sp.SheetNumber);
    L.Text("Directory", records::DirectoryText(st));
    L.Text("Operator", fd.Operator);
    L.Text("Purity", sp.Clarity);
    L.Text("Color", sp.Colour);
    L.Number("Expected%", sp.ExpectedPercent, u"0.00");
    const char* const critNames[3] = {"Crit_wt", "Crit_dia", "Crit_cut"};
    for (int i = 0; i < 3; ++i) {
        if (st.core.CriticalFlagsChecked)
            L.Plain(critNames[i], st.core.CriticalFlags[i]);
        else
            L.Text(critNames[i], QString());
    }
    L.Number("Dia_Ratio", 100 * K, u"0");
    // No run has measured the view diameters: their reset values are left empty, as in the record.
    if (s.Dia_Min <= s.Dia_Max) {
        L.Number("Dia_Mean", M / K, u"0.000");
        L.Number("Dia_Max", s.Dia_Max / K, u"0.000");
        L.Number("Dia_Min", s.Dia_Min / K, u"0.000");
        L.Number("Dia_Dev", (s.Dia_Max - s.Dia_Min) * 100 / M, u"0.00");
    } else {
        for (const char* name : {"Dia_Mean", "Dia_Max", "Dia_Min", "Dia_Dev"}) L.Text(name, QString());
    }
    L.Text("Dia_sym", NameOf(st, sym[SymmetryQuantity::Diameter]));

    struct Group {
        const char* Prefix;
        const char* DevName;
        double Mean, Max, Min;
        const char* SymName;
        int Symmetry;
        const char16_t* Pattern;
    };
    const Group groups[] = {
        {"Bot_", "Bot_Dev", s.Bot_Mean, s.Bot_Max, s.Bot_Min, "Top_sym", sym[SymmetryQuantity::PavilionAngle],
         u"0.0"},
        {"Top_", "Top_Dev", s.Top_Mean, s.Top_Max, s.Top_Min, "Top_sym", sym[SymmetryQuantity::CrownAngle],
         u"0.00"},
        {"Pav_Hgt_", "Pav_hgt_Dev", s.Pav_Hgt_Mean, s.Pav_Hgt_Max, s.Pav_Hgt_Min, "Pav_Hgt_sym",
         sym[SymmetryQuantity::PavilionDepth], u"0.00"},
        {"Crn_Hgt_", "Crn_Hgt_Dev", s.Crn_Hgt_Mean, s.Crn_Hgt_Max, s.Crn_Hgt_Min, "Crn_Hgt_sym",
         sym[SymmetryQuantity::CrownHeight], u"0.00"},
        {"Tbl_", "Tbl_Dev", s.Tbl_Mean, s.Tbl_Max, s.Tbl_Min, "Tbl_sym", sym[SymmetryQuantity::Table],
         u"0.00"},
        {"Grd_Min_", "Grd_Min_Dev", s.Grd_Min_Mean, s.Grd_Min_Max, s.Grd_Min_Min, "Grd_Min_sym",
         sym[SymmetryQuantity::Girdle], u"0.00"},
        {"Grd_Bzl_", "Grd_Bzl_Dev", s.Grd_Mean, s.Grd_Max, s.Grd_Min, "Grd_Bzl_sym",
         sym[SymmetryQuantity::Girdle], u"0.00"},
    };
    for (const Group& gr : groups) {
        const QString prefix = QString::fromLatin1(gr.Prefix);
        const QStringView pattern(gr.Pattern);
        L.Number(prefix + "Mean", gr.Mean, pattern);
        L.Number(prefix + "Max", gr.Max, pattern);
        L.Number(prefix + "Min", gr.Min, pattern);
        L.Number(gr.DevName, gr.Max - gr.Min, pattern);
        L.Text(gr.SymName, NameOf(st, gr.Symmetry));
    }
    L.Text("Grd_Mean_def", records::GirdleNameFor(st, s.Grd_Mean));
    L.Text("Grd_Max_def", records::GirdleNameFor(st, s.Grd_Max));
    L.Text("Grd_Min_def", records::GirdleNameFor(st, s.Grd_Min));
    L.Text("Ovr_sym", NameOf(st, sm.OverallSymmetryClass));
    L.Number("Tik_opn_Max", s.Tik_opn_Max, u"0.00");
    L.Text("Tik_opn_Name", records::CuletSizeName(st, sym[SymmetryQuantity::Tkopn]));
    L.Text("Tik_opn_class", NameOf(st, sym[SymmetryQuantity::Tkopn]));
    L.Number("Tik_out", s.Tik_out, u"0.00");
    L.Text("Tik_Out_class", NameOf(st, sym[SymmetryQuantity::Tkout]));
    L.Number("Tbl_out", s.Tbl_out, u"0.00");
    L.Text("Tbl_Out_class", NameOf(st, sym[SymmetryQuantity::TableOffCentre]));
    L.Number("Thtmean_mm", sm.UsableHeight / K, u"0.000");
    L.Number("Hmean_mm", s.Crn_Hgt_Mean * M * 0.01 / K, u"0.000");
    L.Number("gmean_mm", s.Grd_Mean * M * 0.01 / K, u"0.000");
    L.Number("Pmean_mm", s.Pav_Hgt_Mean * M * 0.01 / K, u"0.000");
    L.Number("World_Rot_x", sm.World_Rot_x, u"0.0");
    L.Number("World_Rot_y", st.core.ViewAngle, u"0.0");
    L.Number("World_Rot_z", st.core.EncoderAngle, u"0.0");
    L.Number("Obj_Rot_x", p.Obj_Rot_x[0], u"0.0");
    L.Number("Obj_Rot_y", p.Obj_Rot_y[0], u"0.0");
    L.Number("Obj_Rot_z", p.Obj_Rot_z[0], u"0.0");
    L.Number("Obj_Pos_x", p.Obj_Pos_x[0], u"0.0");
    L.Number("Obj_Pos_y", p.Obj_Pos_y[0], u"0.0");
    L.Number("Obj_Pos_z", p.Obj_Pos_z[0], u"0.0");
    L.Number("Obj_Pos_x_Top", p.Obj_Pos_x_Top[0], u"0.0");
    L.Number("Cenx_Elev", st.definitions.TopViewCentre.x(), u"0");
    L.Number("Ceny_Elev", st.definitions.TopViewCentre.y(), u"0");
    L.Number("Cenx_Top", st.definitions.SideViewCentre.x(), u"0");
    L.Number("Ceny_Top", st.definitions.SideViewCentre.y(), u"0");
    L.Text("2ndDiam", SceneMeshVisible(st, 1) ? QStringLiteral("True") : QStringLiteral("False"));
    L.Number("Radius_Fancy", st.display.FancyCircleRadius / K, u"0.00");
    L.Number("Record_number", static_cast<double>(st.records.CurrentRecordNumber + 1), u"0");
    L.Number("Delta_Radius", sm.CurrentGirdleAllowance, u"0");
    L.Number("Delta_Weight", sm.CurrentWeightAdjust, u"0");
    L.Number("Rat11", st.definitions.Calibration1[0], u"0");
    L.Number("Rat12", st.definitions.Calibration1[1], u"0");
    L.Number("Rat11_Top", st.definitions.Calibration2[0], u"0");
    L.Number("Rat12_top", st.definitions.Calibration2[1], u"0");

    auto perDirection = [&](const char* prefix, int first, auto value, QStringView pattern, int count = 8) {
        for (int k = 0; k < count; ++k)
            L.Number(QString::fromLatin1(prefix) + QString::number(first + k), value(k), pattern);
    };
    perDirection(
        "Dia_", 1, [&](int k) { return d.Diameter[k] / K; }, u"0.000");
    perDirection(
        "Pav_", 1, [&](int k) { return s.MaxTotalHeight - d.CrownHeight[k] - d.Girdle[k]; }, u"0.00");
    perDirection(
        "Bot_", 1, [&](int k) { return d.PavilionAngle[k]; }, u"0.00");
    perDirection(
        "Top_", 1, [&](int k) { return d.CrownAngle[k]; }, u"0.00");
    perDirection(
        "Hgt_", 1, [&](int k) { return d.CrownHeight[k]; }, u"0.00");
    perDirection(
        "Tbl_", 1, [&](int k) { return d.Table[k]; }, u"0.00");
    perDirection(
        "Grd_", 1, [&](int k) { return d.Girdle[k]; }, u"0.00");
    perDirection(
        "Ghalf_", 1, [&](int k) { return m.Ghalf_[k] / M; }, u"0.00");
    perDirection(
        "Gminima_", 1, [&](int k) { return m.Gminima_[k] / M; }, u"0.00", 16);
    perDirection(
        "GrdBrk_", 1, [&](int k) { return p.GirdleBreak[k]; }, u"0.00");
    perDirection(
        "Dia_", 9, [&](int k) { return d.SecondDiameter[k] / K; }, u"0.000");
    perDirection(
        "Bot_", 9, [&](int k) { return d.SecondPavilionAngle[k]; }, u"0.00");
    perDirection(
        "Top_", 9, [&](int k) { return d.SecondCrownAngle[k]; }, u"0.00");
    perDirection(
        "Hgt_", 9, [&](int k) { return d.SecondCrownHeight[k]; }, u"0.00");
    perDirection(
        "GrdHalf", 1, [&](int k) { return m.Ghalf_[k] / M; }, u"0.00");
    perDirection(
        "Twist_", 1, [&](int k) { return m.Twist_[k]; }, u"0.00");
    L.Number("Tik1", s.Tik1, u"0.0");
    L.Number("Tik2", s.Tik2, u"0.0");
    L.Number("Tbl1", s.Tbl1, u"0.0");
    L.Number("Tbl2", s.Tbl2, u"0.0");
    L.Number("Star", sm.StarValue, u"0.0");
    L.Number("Upper", sm.UpperValue, u"0.0");
    const char* const boxNames[15] = {"Comp",  "Mach",    "Oper",        "File",         "Kapan",
                                      "Lot",   "Ser",     "User_wt",     "Expected_Wt",  "Weight %",
                                      "Color", "Clarity", "Flourasence", "Girdle_Descr", "Culet_Descr"};
    const auto& boxes = st.records.Entry.TxtEntries;
    for (int i = 0; i < 15; ++i) L.Text(boxNames[i], boxes[i]);
    L.Text("Record_number", st.records.Entry.TxtRec);

    QString why;
    if (!textfile::WriteLines(st.FilePath(QStringLiteral("out.txt")), L.All(), &why)) {
        // Reported once; the pack goes on without the file.
        if (!st.records.ResultTextErrorReported) {
            st.records.ResultTextErrorReported = true;
            st.Ask().Message(QStringLiteral("The result text file \"out.txt\" could not be written: ") + why,
                             QStringLiteral("out.txt"), PromptIcon::Warning);
        }
    }
}
