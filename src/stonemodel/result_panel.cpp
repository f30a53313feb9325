// The result panel of the current plan: texts with their formats, grade names and colours.
#include "stonemodel/result_panel.h"

#include <QDate>
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

QString F(double x, const char16_t* pattern) { return num::Format(x, pattern); }
// A single-precision value is formatted from its single decimal text (34.35 in "0.0" is "34.4").
double SingleDecimal(float x) { return num::ReadNumber(SingleNumberText(x)); }
// Overload choice decides the rounding: an argument that is still a float comes here and is
// rounded from its decimal text, while one already divided by the double K goes to the double
// overload with all its binary digits. Casting at a call site can therefore change the last digit
// shown.
QString F(float x, const char16_t* pattern) { return num::Format(SingleDecimal(x), pattern); }
// Whole numbers format as they are.
QString F(int x, const char16_t* pattern) { return num::Format(x, pattern); }
// A pose or position built from single-precision landmarks and steps: its seven digits.
QString PoseText(double x) { return SingleNumberText(static_cast<float>(x)); }

using num::TanDeg;

// Pavilion depth in per cent of the diameter: from the angle for shapes 1..6, the value itself
// (a depth) for the step cuts 7..12.
double PavilionDepthPercent(int shape, double bottom) {
    if (shape >= Shapes::Baguette) return bottom;
    // Same depth as Hp in PrincessVertices, 0.5 * sqrt(2) * W * tan, put in per cent of W: 45
    // degrees gives 70.7, where the plain formula below gives 50.
    if (shape == Shapes::Princess) return 50 * std::sqrt(2.0) * TanDeg(bottom);
    return 50 * TanDeg(bottom);
}

// Four distances in millimetres, all counted from the same zero and so all including TL_value.
struct Distances {
    double C08, P08, P16, C16;
};

// Plan percentages are turned into millimetres through the diameter, which is held in pixels,
// hence the division by 100 * K. TL_value is added undivided, so it must already be in
// millimetres.
Distances GirdleDistances(const Station& st) {
    const auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    const double d = p.Diameter[k], K = st.definitions.PixelsPerMm;
    const double ch = p.CrownHeight[k], g = p.Girdle[k], tl = sm.TL_value;
    // The two 16 values lie 0.7 per cent of the diameter inside the 08 values, towards each other.
    // With a diameter of 6.5 mm, crown height 15, girdle 3 and TL_value 0 this gives C08 0.975,
    // P08 1.170, P16 1.1245 and C16 1.0205.
    return {d * ch / (100 * K) + tl, d * (g + ch) / (100 * K) + tl, d * (g + ch - 0.7) / (100 * K) + tl,
            d * (ch + 0.7) / (100 * K) + tl};
}

}  // namespace

// Red falls by 15 for each rank: rank 0 gives 255, rank 5 gives 180 and rank 17 gives 0. A
// negative rank is held at 255.
QColor RankColour(double rank) {
    // Ranks above 17 would give a negative red: they show black.
    const int red = std::clamp(num::NearestInt(255 - 15 * rank), 0, 255);
    return QColor(red, 0, 0);
}

QColor QBColour(int n) {
    static const QColor Colours[16] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                       {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                       {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                       {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    // An index outside the table takes the nearest end: -1 gives black and 20 gives white.
    return Colours[std::clamp(n, 0, 15)];
}

// The result is exactly five characters, cut or padded with blanks, so every grade takes the same
// room. A code beyond the end of the name list gives blanks just as code 0 does.
QString ClassNameText(const Station& st, int code) {
    // Codes count from 1; a value in no band (code 0) shows blanks.
    QString name;
    if (code >= 1 && code <= static_cast<int>(st.core.ClassNames.size())) name = st.core.ClassNames[code - 1];
    return name.left(5).leftJustified(5, ' ');
}

// Turns an angle in degrees into a count of 400 to the turn, 0.9 degrees each: -90 becomes 270 and
// gives 300. Angles from -720 to 720 give 0 to 400; exactly 360 is not folded and gives 400, not
// 0.
QString EncoderCountText(double worldRotZ, int* count) {
    double a = worldRotZ;
    if (a < 0)
        a += 360;
    else if (a > 360)
        a -= 360;
    // Second turn for angles below -360: -400 is -40 after the first step and 320 after this one.
    if (a < 0) a += 360;
    const int c = num::NearestInt(a * 400 / 360);
    // The count is optional; callers that want only the text pass null.
    if (count) *count = c;
    return " " + QString::number(c);
}

// Seven significant digits hide the binary tail of a float: 0.1f widened to double is
// 0.100000001..., yet reads "0.1". SingleDecimal reads this text back, so its form also decides
// how floats are rounded in the panel.
QString SingleNumberText(float x) {
    // Infinities and NaN also read "0", so the text is always a number that SingleDecimal can
    // parse.
    if (!std::isfinite(x) || x == 0) return "0";
    QString s = QString::number(static_cast<double>(x), 'g', 7);
    if (s.contains('e')) s = s.toUpper();
    return s;
}

namespace panel {

QString SingleText(float x) { return SingleNumberText(x); }

void FillGroupA(Station& st) {
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    const double K = st.definitions.PixelsPerMm;
    auto& t = sm.Panel.Text;
    t["ScBotA"] = F(p.BottomAngle[k], u"0.0");
    t["ScCrnA"] = F(p.TopAngle[k], u"0.0");
    t["ScCrnH"] = F(p.CrownHeight[k], u"0.0");
    t["ScDia"] = F(p.Diameter[k] / K, u"0.00");
    t["ScGrd"] = F(p.Girdle[k], u"0.0");
    // The setting counts in hundredths of a per cent: with 50, a girdle of 3.0 shows as 2.5.
    t["ScGRD1"] = F(p.Girdle[k] - 0.01 * Setting(st, GeneralSlot::GirdleRound), u"0.0");
}

// Lengths are held in pixels and divided by K for millimetres. Besides filling texts, this stores
// the overall grade name in the current plan. The caller supplies the size text, which FillGroupC
// may replace later.
void FillGroupB(Station& st, const QString& sizeTextBefore) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    const double K = st.definitions.PixelsPerMm;
    const double d = p.Diameter[k];
    const double dMin = st.measurement.ViewDiameterStats.Minimum;
    const double dMax = st.measurement.ViewDiameterStats.Maximum;
    const double depth = SingleDecimal(p.TotalDepth[k]);
    auto& t = sm.Panel.Text;

    // Before any view diameter is measured (and after a run that measured none) the extremes
    // hold their reset values, which are no measurement: the boxes stay empty.
    const bool viewsMeasured = dMin <= dMax;
    auto measured = [viewsMeasured](double v, const char16_t* format) {
        return viewsMeasured ? F(v, format) : QString();
    };
    t["ScDiaDev"] = measured((dMax - dMin) / K, u"0.000");
    // This is plan 0's diameter whatever the current slot, and it shares its box with FillGroupA's
    // current-plan diameter, so the group that runs last decides the text.
    t["ScDia"] = F(p.Diameter[0] / K, u"0.000");
    t["ScDia2"] = measured(dMax / K, u"0.000");
    t["ScDiaMin"] = measured(dMin / K, u"0.000");
    t["ScDiaMax"] = measured(dMax / K, u"0.000");
    t["ScTbl"] = F(sm.TablePercent, u"0.0");
    // The spread in thousandths of a millimetre: 1 pixel at 50 pixels per mm is 20.
    t["Text9(2)"] = measured((dMax - dMin) * 1000 / K, u"000");
    t["Text9(0)"] = measured(dMin / K, u"0.000");
    t["Text9(1)"] = measured(dMax / K, u"0.000");
    t["ScTht"] = F(depth, u"0.0");
    t["ScActHMm"] = F(sm.UsableHeight / K, u"0.000");
    t["ScActHDashmm"] = F(sm.SecondHeight / K, u"0.000");
    t["ScThtMm"] = F(d * 0.01 * depth / K, u"0.000");
    // A Brilliant shows its smallest measured diameter here, so the box is empty without
    // measurements; other shapes show diameter times aspect ratio, which needs none.
    t["ScDiaDevi"] = p.ShapeType[k] == Shapes::Brilliant ? measured(dMin / K, u"0.000")
                                                         : F(d * p.AspectRatio[k] / K, u"0.000");
    t["ScTL"] = F(sm.TL_value, u"0.000");
    t["ScCL"] = F(sm.CL_value, u"0.000");
    t["ScCLDash"] = F(sm.CL1_value, u"0.000");
    t["ScStar"] = F(sm.StarValue, u"0.0");
    t["ScUpper"] = F(sm.UpperValue, u"0.0");
    t["ScSize"] = sizeTextBefore;
    const QString charni = SingleText(sm.CHARNI);
    t["ScCharni"] = " " + charni;
    t["ScSpread"] = F(sm.Spread, u"0.00");
    t["ScDeduc"] = F(sm.Deduct, u"0");
    const Distances g = GirdleDistances(st);
    t["Text6"] = "P16=" + F(g.P16, u"0.000") + " C16=" + F(g.C16, u"0.000");
    t["Text5"] = "P08=" + F(g.P08, u"0.000") + " C08=" + F(g.C08, u"0.000");
    t["Text7"] = "Char= " + charni;
    t["Text8"] = "Size=" + sizeTextBefore;

    auto cls = [&](int q) { return ClassNameText(st, sm.CutClass[q]); };
    t["ScBotACut"] = cls(CutQuantity::PavilionAngle);
    t["ScCrnACut"] = cls(CutQuantity::CrownAngle);
    t["ScGrdCut"] = cls(CutQuantity::Girdle);
    t["ScDiaSym"] = cls(CutQuantity::LengthWidth);
    t["ScTblCut"] = cls(CutQuantity::Table);
    t["ScCrnHCut"] = cls(CutQuantity::CrownHeight);
    t["ScBotHCut"] = cls(CutQuantity::PavilionDepth);
    t["ScThtCut"] = cls(CutQuantity::TotalDepth);
    const QString overall = ClassNameText(st, sm.OverallCutClass);
    t["ScCutOver"] = overall;
    t["Text1"] = overall;

    auto& back = sm.Panel.Back;
    back["Text1"] = st.core.AxisOneStepped == 1 ? QColor(Qt::red) : QColor(Qt::green);
    if (sm.VacuumFlag == 1) {
        back["Text4"] = QColor(Qt::red);
        t["Text4"] = "VAC OFF";
    } else {
        back["Text4"] = QColor(Qt::green);
        t["Text4"] = "VAC ON";
    }
    t["Text2"] = QDate::currentDate().toString("dd/MM/yyyy");
    p.PlanCutName[k] = overall;
    // Height and diameter are both in pixels, so K cancels out of the percentage.
    t["ScActH"] = F(100 * sm.UsableHeight / d, u"0.0");
    t["ScActHDash"] = F(100 * sm.SecondHeight / d, u"0.0");
    if (st.core.MachineModel != 0) FillFeedFigures(st);
    t["ScLG"] = F(g.P08, u"0.000");
    t["ScUG"] = F(g.C08, u"0.000");
    t["ScLGSix"] = F(g.P16, u"0.000");
    t["ScUGSix"] = F(g.C16, u"0.000");
}

void FillGroupC(Station& st) {
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    const double K = st.definitions.PixelsPerMm;
    const double d = p.Diameter[k];
    const int shape = p.ShapeType[k];
    auto& t = sm.Panel.Text;
    const double pavilion = PavilionDepthPercent(shape, p.BottomAngle[k]);
    t["ScBotHMm"] = F(d * pavilion * 0.01 / K, u"0.000");
    t["ScBotH"] = F(pavilion, u"0.0");
    t["ScCrnHMm"] = F(d * p.CrownHeight[k] / (100 * K), u"0.000");
    t["ScGrdMm"] = F(d * p.Girdle[k] * 0.01 / K, u"0.000");
    t["ScTblMm"] = F(d * 0.01 * sm.TablePercent / K, u"0.000");
    // Only with a weight above 0.01 do these replace the texts FillGroupB wrote; otherwise those
    // stay.
    if (sm.UserWeight > 0.01) {
        t["ScCharni"] = SingleText(sm.CHARNI);
        t["ScSize"] = sm.SizeText;
    }
    t["ScShape"] = st.definitions.CurrentShapeName;
    t["ScTilt"] = F(p.Obj_Rot_z[k], u"0.00");
}

// Must run after the groups that fill the source boxes, because the main-page texts are copied
// from the panel as it stands, not computed again.
void FillGroupD(Station& st) {
    auto& sm = st.stonemodel;
    auto& fore = sm.Panel.Fore;
    fore["ScCutOver"] = RankColour(sm.OverallClassRank);
    const std::pair<const char*, int> graded[] = {
        {"ScBotACut", CutQuantity::PavilionAngle}, {"ScCrnACut", CutQuantity::CrownAngle},
        {"ScGrdCut", CutQuantity::Girdle},         {"ScDiaSym", CutQuantity::LengthWidth},
        {"ScTblCut", CutQuantity::Table},          {"ScCrnHCut", CutQuantity::CrownHeight},
        {"ScBotHCut", CutQuantity::PavilionDepth}, {"ScThtCut", CutQuantity::TotalDepth}};
    for (const auto& [name, q] : graded) fore[name] = RankColour(sm.ClassRank[q]);

    auto& t = sm.Panel.Text;
    const std::pair<const char*, const char*> copies[] = {
        {"ScMainP(0)", "ScDia"},     {"ScMainP(1)", "ScBotA"}, {"ScMainP(2)", "ScCrnA"},
        {"ScMainP(3)", "ScCrnH"},    {"ScMainP(4)", "ScGrd"},  {"ScMainTbl", "ScTbl"},
        {"ScMainTht", "ScTht"},      {"ScMainTL", "ScTL"},     {"ScMainCL", "ScCL"},
        {"ScMainClDash", "ScCLDash"}};
    for (const auto& [to, from] : copies) t[to] = sm.Panel.At(from);
    sm.MainWeightLabel = " " + F(sm.Plans.Weight[sm.PlanSlot], u"0.000") + " Crt";
}

void FillGroupE(Station& st) {
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    auto& t = sm.Panel.Text;
    auto label = [](int i) { return QString("Label5(%1)").arg(i); };
    // Label5(1) belongs to the controller link, which shows the stone angle there.
    t[label(0)] = PoseText(sm.World_Rot_x);
    t[label(2)] = PoseText(st.core.StoneAngle);
    int c = 0;
    // The count doubles as the index into the radius table, so an angle of 360 looks up entry 400
    // rather than entry 0.
    t[label(10)] = EncoderCountText(st.core.StoneAngle, &c);
    // Without an imported radius profile (or beyond its end) the label keeps its text.
    if (c >= 0 && c < static_cast<int>(sm.ModelCRadiusTable.size()))
        t[label(11)] = F(sm.ModelCRadiusTable[c], u"0.000");
    t[label(3)] = PoseText(p.Obj_Rot_x[k]);
    // Labels 4 and 5 hold z before y, unlike the x, y, z order of the positions.
    t[label(4)] = PoseText(p.Obj_Rot_z[k]);
    t[label(5)] = PoseText(p.Obj_Rot_y[k]);
    t[label(6)] = PoseText(p.Obj_Pos_x[k]);
    t[label(7)] = PoseText(p.Obj_Pos_y[k]);
    t[label(8)] = PoseText(p.Obj_Pos_x_Top[k]);
    t[label(9)] = PoseText(p.Obj_Pos_z[k]);
}

// Splits the way from Target less Safety into the part fed and the part left: 900, 100 and 250
// give 550 left, 250 in ScMainActH and 800 in ScMainActHDash. FillGroupB calls this only for a
// machine model other than 0; otherwise these boxes keep their texts.
void FillFeedFigures(Station& st) {
    auto& t = st.stonemodel.Panel.Text;
    const double m = st.core.Job.Target.Value;
    const double z = st.core.Job.Safety.Value;
    const double f = st.core.Job.Fed.Value;
    const QString left = F(m - z - f, u".0");
    t["TxtPix"] = left;
    t["TMICL"] = left;
    t["ScMainActH"] = num::GeneralText((m - z) - (m - z - f));
    t["ScMainActHDash"] = num::GeneralText(m - z);
    t["Mic12"] = num::GeneralText(m - z);
}

}  // namespace panel
