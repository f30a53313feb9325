// The facet guide's lines: the facet angles and locations by the L/W band of a marquise or pear,
// and the information block with its items that divide.
#include <gtest/gtest.h>

#include "definitions/facet_guide_services.h"
#include "test_support.h"

namespace {

const QString Deg = QString(QChar(0xB0));

struct Guide {
    TestStation ts;
    Station& st = *ts;
    explicit Guide(int shape, float CA = 34, double PA = 41, double ratio = 2) {
        auto& p = st.stonemodel.Plans;
        p.ShapeType[0] = static_cast<int16_t>(shape);
        p.TopAngle[0] = CA;
        p.BottomAngle[0] = PA;
        p.AspectRatio[0] = ratio;
    }
    FacetGuideLines Lines() { return FacetGuide(st); }
};

}  // namespace

TEST(FacetGuide, MarquiseLinesOfBandTwo) {
    Guide g(2, 34.0f, 41.0, 2.00);
    const FacetGuideLines l = g.Lines();
    ASSERT_EQ(l.FacetCount, 5);
    EXPECT_EQ(l.Facets[0], "Top Curve Facet =  34.0   -     Location = 00.0" + Deg + "[White]");
    // The wing location in its field of 20: two blanks before the degree sign.
    EXPECT_EQ(l.Facets[1], "Top Wing  Facet =  32.0   -     Location = 33.75[Blue       ]  " + Deg);
    EXPECT_EQ(l.Facets[2], "Top Point  Facet =  31.0   -     Location = 90.0" + Deg + "[White]");
    EXPECT_EQ(l.Facets[3], "Bot Curve Facet =  41.0   -     Location = 00.0" + Deg + "[White]");
    EXPECT_EQ(l.Facets[4], "Bot Wing  Facet =  38.0   -     Location = 33.75[Blue       ]  " + Deg);
    EXPECT_TRUE(l.ShapeShown);
    EXPECT_EQ(l.Ratio.left(13), "Ratio=1:2.000");
}

TEST(FacetGuide, BandsOfTheMarquiseAndThePear) {
    struct Case {
        int shape;
        double ratio;
        int band;
    };
    const Case cases[] = {
        {2, 1.74, 0}, {2, 1.75, 1}, {2, 1.89, 1}, {2, 1.9, 2},  {2, 2.0, 2},  {2, 2.1, 3}, {2, 2.19, 3},
        {2, 2.2, 4},  {3, 1.36, 0}, {3, 1.37, 1}, {3, 1.45, 2}, {3, 1.55, 3}, {3, 1.6, 4}, {4, 2.2, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FacetBand(c.shape, c.ratio), c.band) << c.shape << " " << c.ratio;
    // Band 4 of a marquise with CA 34: top wing 34 - 3, top point 34 - 3.5, at "26.25[Red        ]".
    Guide g(2, 34.0f, 41.0, 2.2);
    EXPECT_EQ(g.Lines().Facets[1], "Top Wing  Facet =  31.0   -     Location = 26.25[Red        ]  " + Deg);
    EXPECT_EQ(g.Lines().Facets[2].left(25), "Top Point  Facet =  30.5 ");
}

TEST(FacetGuide, PearLines) {
    Guide g(3, 34.0f, 42.0, 1.37);
    const FacetGuideLines l = g.Lines();
    ASSERT_EQ(l.FacetCount, 9);
    EXPECT_EQ(l.Facets[6], "Bot Head  Facet =  42.0 to 40.0  Location = 90.0" + Deg + "[White]");
    EXPECT_EQ(l.Facets[7], "Bot L/R Head F =  42.0 to 41.0  Location = 45.0" + Deg);
    // Band 1: top wing CA - 1.5, bottom wing PA - 2.5.
    EXPECT_EQ(l.Facets[3], "Top Wing  Facet =  32.5             Location = 37.50[Blue-Yellow]  " + Deg);
    EXPECT_EQ(l.Facets[8], "Bot Wing  Facet =  39.5             Location = 37.50[Blue-Yellow]  " + Deg);
}

TEST(FacetGuide, OtherShapesShowNoFacetLines) {
    Guide g(1);
    EXPECT_EQ(g.Lines().FacetCount, 0);
    EXPECT_FALSE(g.Lines().ShapeShown);
    for (int shape : {4, 6, 8, 12}) {
        g.st.stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(shape);
        EXPECT_EQ(g.Lines().FacetCount, 0) << shape;
        EXPECT_TRUE(g.Lines().ShapeShown) << shape;
    }
}

TEST(FacetGuide, InformationItems) {
    Guide g(2, 34.0f, 41.0, 2.0);
    Station& st = g.st;
    auto& p = st.stonemodel.Plans;
    st.definitions.PixelsPerMm = 100;
    p.Diameter[0] = 500;  // 5 mm
    p.CrownHeight[0] = 15;
    p.Girdle[0] = 3;
    p.TotalDepth[0] = 60;
    p.Weight[0] = 0.5;
    p.Obj_Rot_z[0] = -5;
    st.stonemodel.UserWeight = 0.8;
    st.stonemodel.UsableHeight = 310;
    st.measurement.Stats.Dia_Max = 510;
    st.measurement.Stats.Dia_Min = 490;
    st.measurement.Stats.Dia_Mean = 500;
    st.records.Particulars.Kapan = "K9";
    st.records.Particulars.Lot = "L3";
    st.records.Particulars.Serial = "12";
    st.records.CurrentRecordNumber = 7;
    FacetGuideLines l = g.Lines();
    const auto& I = l.Items;
    EXPECT_EQ(I[6], "K9      -L3-12");
    EXPECT_EQ(I[8], "[W]=80.00");
    EXPECT_EQ(I[9], "[W/C]=50.00 Cnts");
    EXPECT_EQ(I[10], "%=62.50%");
    EXPECT_EQ(I[12], "Dia=5.00 mm");
    EXPECT_EQ(I[13], "Len=10.00mm");
    EXPECT_EQ(I[21], "UG=0.75mm");   // 5 x 15 %
    EXPECT_EQ(I[22], "LG=0.90mm");   // 5 x 18 %
    EXPECT_EQ(I[24], "Tht=3.00mm");  // 5 x 60 %
    EXPECT_EQ(I[25], "Act=3.10mm");
    EXPECT_EQ(I[26], "Ac%=62.00%");
    EXPECT_EQ(I[27], "Rot=-5.00*R");
    EXPECT_EQ(I[28], "Dev=4.00%");  // 20 / 500
    EXPECT_EQ(I[29], "DMax=510.00");
    EXPECT_EQ(I[30], "Pav=43.46(2.17)");  // 50 tan 41 = 43.4640; 500 x 0.5 x tan 41 / 100 = 2.1732
    EXPECT_EQ(I[31], "Rec=7");
    p.Obj_Rot_z[0] = 0;
    EXPECT_EQ(g.Lines().Items[27], "Rot=0.00*L");
    // A princess: the pavilion depth to the corners, 50 tan 41 x sqrt(2^2 + 1) = 97.19.
    p.ShapeType[0] = 6;
    EXPECT_EQ(g.Lines().Items[30], "Pav=97.19(4.86)");
    // A diameter of 0, a user weight of 0, a mean view diameter of 0: those items stay empty.
    p.Diameter[0] = 0;
    st.stonemodel.UserWeight = 0;
    l = g.Lines();
    for (int i : {10, 26, 28, 30}) EXPECT_EQ(l.Items[i], "") << i;
    p.Diameter[0] = 500;
    st.measurement.Stats.Dia_Mean = 0;
    EXPECT_EQ(g.Lines().Items[28], "");
}
