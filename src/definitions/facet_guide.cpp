// The lines of the fancy-shape facet guide: the stone's identity and proportions, and for a
// marquise or a pear the angle and index location of each facet group by the plan's L/W band.
#include <cmath>

#include "base/numeric.h"
#include "definitions/facet_guide_services.h"

namespace {

// The wing locations (18 characters in a field of 20) and the offsets in degrees, by band.
const char* const WingLocation[5] = {"41.25[yellow     ]", "37.50[Blue-Yellow]", "33.75[Blue       ]",
                                     "30.00[Red-Blue   ]", "26.25[Red        ]"};
// Indexed by the band from FacetBand, in step with WingLocation. Both top rows are subtracted from
// the crown angle: in band 2 a crown of 35.0 gives a wing at 33.0 and a point at 32.0.
constexpr double TopWingOffset[5] = {1, 1.5, 2, 2.5, 3};
constexpr double TopPointOffset[5] = {2.5, 2.5, 3, 3.5, 3.5};
// Subtracted from the pavilion angle, where a steeper cut needs its own, larger steps.
constexpr double BottomWingOffset[5] = {2, 2.5, 3, 3.5, 4};

// A single-precision value as its decimal text reads.
double Single(float x) { return QString::number(static_cast<double>(x), 'g', 7).toDouble(); }

QString F(double x, const char16_t* pattern) { return num::Format(x, pattern); }

// A grade's class name (5 characters), empty for a code without one.
QString ClassName(const Station& st, int code) {
    const auto& names = st.core.ClassNames;
    // Codes count from 1 while the list counts from 0. The range check must come before the lookup
    // below.
    if (code < 1 || code > static_cast<int>(names.size())) return QString();
    const QString& n = names[code - 1];
    // Cut or padded to exactly five characters; an empty name stays empty instead of turning into
    // five blanks.
    return n.isEmpty() ? QString() : n.left(5).leftJustified(5, ' ');
}

QString Angle(double a) { return F(a, u"00.0"); }

// The band must be 0..4, as there is no check here. The degree sign comes after the padding, so
// the result has 21 characters.
QString Location(int band) {
    return QString::fromLatin1(WingLocation[band]).leftJustified(20, ' ') + QChar(0xB0);
}

// CA and PA are in degrees, and b is a band of 0..4 that picks both the offsets and the wing
// location. The curve facets take the plan's angles unchanged.
void MarquiseLines(FacetGuideLines& g, double CA, double PA, int b) {
    const QString gap = QStringLiteral("   -     Location = ");
    g.Facets[0] = "Top Curve Facet =  " + Angle(CA) + gap + "00.0" + QChar(0xB0) + "[White]";
    g.Facets[1] = "Top Wing  Facet =  " + Angle(CA - TopWingOffset[b]) + gap + Location(b);
    g.Facets[2] =
        "Top Point  Facet =  " + Angle(CA - TopPointOffset[b]) + gap + "90.0" + QChar(0xB0) + "[White]";
    g.Facets[3] = "Bot Curve Facet =  " + Angle(PA) + gap + "00.0" + QChar(0xB0) + "[White]";
    g.Facets[4] = "Bot Wing  Facet =  " + Angle(PA - BottomWingOffset[b]) + gap + Location(b);
    g.FacetCount = 5;
}

// Same band offsets as the marquise, plus head facets that use the crown angle without an offset.
void PearLines(FacetGuideLines& g, double CA, double PA, int b) {
    const QString gap = QStringLiteral("             Location = ");
    const QString deg = QString(QChar(0xB0));
    g.Facets[0] = "Top Curve Facet =  " + Angle(CA) + gap + "00.0" + deg + "[White]";
    g.Facets[1] = "Top Head  Facet =  " + Angle(CA) + gap + "90.0" + deg + "[white]";
    g.Facets[2] = "Top L/R Head F =  " + Angle(CA) + gap + "45.0" + deg;
    g.Facets[3] = "Top Wing  Facet =  " + Angle(CA - TopWingOffset[b]) + gap + Location(b);
    g.Facets[4] = "Top Point Facet  =  " + Angle(CA - TopPointOffset[b]) + gap + "90.0" + deg + "[white]";
    g.Facets[5] = "Bot Curve Facet =  " + Angle(PA) + gap + "00.0" + deg + "[white]";
    // The bottom head facets are given as a range of angles: a pavilion of 41.0 reads "41.0 to
    // 39.0" here and "41.0 to 40.0" for the L/R head.
    g.Facets[6] =
        "Bot Head  Facet =  " + Angle(PA) + " to " + Angle(PA - 2) + "  Location = 90.0" + deg + "[White]";
    g.Facets[7] = "Bot L/R Head F =  " + Angle(PA) + " to " + Angle(PA - 1) + "  Location = 45.0" + deg;
    g.Facets[8] = "Bot Wing  Facet =  " + Angle(PA - BottomWingOffset[b]) + gap + Location(b);
    g.FacetCount = 9;
}

}  // namespace

// Each limit belongs to the band above it: a marquise at exactly 1.75 is band 1, and one at 2.0 is
// band 2. Other shapes get 0, which FacetGuide doesn't use.
int FacetBand(int shape, double r) {
    if (shape == 2) return r < 1.75 ? 0 : r < 1.9 ? 1 : r < 2.1 ? 2 : r < 2.2 ? 3 : 4;
    if (shape == 3) return r < 1.37 ? 0 : r < 1.45 ? 1 : r < 1.55 ? 2 : r < 1.6 ? 3 : 4;
    return 0;
}

FacetGuideLines FacetGuide(const Station& st) {
    const auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    const auto& sp = st.records.Particulars;
    const auto& fd = st.definitions.FileDefinition;
    const auto& s = st.measurement.Stats;
    const auto& cut = sm.CutClass;
    const double K = st.definitions.PixelsPerMm;
    const double D = p.Diameter[k];
    // Diameter is in pixels: 500 at 100 pixels per mm is 5.00 mm.
    const double Dmm = D / K;
    const double r = p.AspectRatio[k];
    const double PA = p.BottomAngle[k];
    // Passing through seven digits removes the tail of a single-precision value: 34.55 held as
    // 34.5499992 becomes 34.55 again before it is formatted.
    const double CA = Single(p.TopAngle[k]);
    const double ch = p.CrownHeight[k], g = p.Girdle[k];
    const double depth = Single(p.TotalDepth[k]);
    const double tanPA = std::tan(PA * num::DegreeFactor);
    const double rot = p.Obj_Rot_z[k];
    // Two-letter form of a class name; empty when the code has no class, so the line then ends at
    // its dash.
    auto two = [&](int q) { return ClassName(st, cut[q]).left(2); };

    FacetGuideLines out;
    auto& I = out.Items;
    I[0] = fd.Company;
    I[1] = "Dt=" + sp.DateText + "--" + sp.TimeText;
    I[2] = "Chr=" + QString::number(static_cast<double>(sm.CHARNI), 'g', 7);
    I[3] = "Siz=" + sm.SizeText;
    I[4] = fd.DataFileName;
    I[5] = fd.Operator;
    // The true argument also truncates, so the first part always takes eight characters.
    I[6] = sp.Kapan.leftJustified(8, ' ', true) + "-" + sp.Lot + "-" + sp.Serial;
    I[7] = sp.Clarity;
    I[8] = "[W]=" + F(100 * sm.UserWeight, u"0.00");
    I[9] = "[W/C]=" + F(100 * p.Weight[k], u"0.00") + " Cnts";
    // Without a user weight there is nothing to divide by, and the item keeps its initial value.
    if (sm.UserWeight != 0) I[10] = "%=" + F(100 * p.Weight[k] / sm.UserWeight, u"0.00") + "%";
    I[11] = "CLASS=" + ClassName(st, sm.OverallCutClass);
    I[12] = "Dia=" + F(Dmm, u"0.00") + " mm";
    I[13] = "Len=" + F(Dmm * r, u"0.00") + "mm";
    I[14] = "Bot=" + F(PA, u"0.0") + "*--" + two(CutQuantity::PavilionAngle);
    I[15] = "Tbl=" + F(Single(sm.TablePercent), u"0.0") + "%-" + two(CutQuantity::Table);
    I[16] = "Tht=" + F(depth, u"0.0") + "%-" + two(CutQuantity::TotalDepth);
    I[17] = "Cht=" + F(ch, u"0.0") + "%";
    I[18] = "Top=" + F(CA, u"0.0") + "*--" + two(CutQuantity::CrownAngle);
    I[19] = "Grd=" + F(g, u"0.0") + "%--" + two(CutQuantity::Girdle);
    I[20] = "Tl=" + F(sm.TL_value, u"0.00") + "mm";
    I[21] = "UG=" + F(Dmm * ch / 100, u"0.00") + "mm";
    // Crown and girdle are percentages of the diameter: 15 and 3 on 5.00 mm give 0.90 mm.
    I[22] = "LG=" + F(Dmm * (ch + g) / 100, u"0.00") + "mm";
    I[23] = "Cl=" + F(sm.CL_value, u"0.00") + "[" + F(sm.CL1_value, u"0.00") + "]mm";
    I[24] = "Tht=" + F(Dmm * depth / 100, u"0.00") + "mm";
    I[25] = "Act=" + F(sm.UsableHeight / K, u"0.00") + "mm";
    // Both values are in pixels, so the calibration factor cancels out.
    if (D != 0) I[26] = "Ac%=" + F(100 * sm.UsableHeight / D, u"0.00") + "%";
    I[27] = "Rot=" + F(rot, u"0.00") + (rot >= 0 ? "*L" : "*R");
    if (D != 0 && s.Dia_Mean != 0)
        I[28] = "Dev=" + F(100 * (s.Dia_Max - s.Dia_Min) / s.Dia_Mean, u"0.00") + "%";
    I[29] = "DMax=" + F(s.Dia_Max, u"0.00");
    if (D != 0) {
        if (p.ShapeType[k] == 6) {
            // The princess pavilion reaches the corners: its depth along the diagonal.
            const double d = D * 0.5 * tanPA * std::sqrt(r * r + 1);
            // Half the diagonal is D / 2 x sqrt(r x r + 1). A square stone (r = 1) at 45 degrees
            // gives 70.71 percent, against 50 for the other shapes.
            I[30] = "Pav=" + F(100 * d / D, u".00") + "(" + F(d / K, u".00") + ")";
        } else {
            I[30] = "Pav=" + F(50 * tanPA, u".00") + "(" + F(D * 0.5 * tanPA / K, u".00") + ")";
        }
    }
    I[31] = "Rec=" + F(static_cast<double>(st.records.CurrentRecordNumber), u"0");
    I[32] = "grdbrk(nnn)=" + F(p.GirdleBreak[k], u"0.0");

    out.ShapeName = st.definitions.CurrentShapeName.left(10);
    out.Ratio = "Ratio=1:" + F(r, u"0.000") + "-" + two(CutQuantity::LengthWidth);
    const int shape = p.ShapeType[k];
    out.ShapeShown = shape != 1;
    // Computed for every shape, but only the marquise (2) and the pear (3) get facet lines; the
    // others leave Facets and FacetCount as initialised.
    const int band = FacetBand(shape, r);
    if (shape == 2) MarquiseLines(out, CA, PA, band);
    if (shape == 3) PearLines(out, CA, PA, band);
    return out;
}
