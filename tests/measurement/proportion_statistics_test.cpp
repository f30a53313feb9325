#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "base/numeric.h"
#include "measurement/measurement_services.h"
#include "test_support.h"

namespace {

constexpr double D2R = 3.14159265358979 / 180;
using Eight = std::array<double, 8>;

// Sixteen halves around one stone, built from the eight direction values they should give.
struct Statistics : ::testing::Test {
    TestStation ts;
    Station& st = *ts;
    HalfMeasurementSet& H = st.measurement.HalfMeasurements.First;
    PlanParameters& p = st.stonemodel.Plans;
    ProportionStatistics& s = st.measurement.Stats;
    DirectionMeasurements& d = st.measurement.Directions;

    void SetUp() override {
        st.definitions.PixelsPerMm = 100;
        Shape(Shapes::Brilliant);
        // A plain stone: every half the same.
        for (int i = 0; i < 16; ++i) {
            H.Diameter[i] = 400;
            H.PavilionAngle[i] = 41;
            H.CrownAngle[i] = 34;
            H.CrownHeight[i] = 15;
            H.Girdle[i] = 3;
            H.TotalHeight[i] = 61;
            H.Table[i] = 57;
        }
        auto& v = st.measurement.ViewDiameterStats;
        v.Minimum = 398;
        v.Maximum = 402;
        v.Sum = 3216;
        v.Count = 8;
    }
    void Shape(int shape) {
        st.stonemodel.PlanSlot = 0;
        p.ShapeType[0] = static_cast<int16_t>(shape);
    }
    // Halves that pair as a turning run pairs them: direction j/2 from halves j and j + 9,
    // direction 4 + j/2 from halves j + 1 and j + 8.
    template <typename A>
    static void Turning(A& halves, const Eight& x) {
        for (int j = 0; j <= 6; j += 2) {
            halves[j] = halves[j + 9] = static_cast<typename A::value_type>(x[j / 2]);
            halves[j + 1] = halves[j + 8] = static_cast<typename A::value_type>(x[4 + j / 2]);
        }
    }
    // Halves that pair side by side: direction j/2 from j and j + 8, 4 + j/2 from j + 1, j + 9.
    template <typename A>
    static void SameSide(A& halves, const Eight& x) {
        for (int j = 0; j <= 6; j += 2) {
            halves[j] = halves[j + 8] = static_cast<typename A::value_type>(x[j / 2]);
            halves[j + 1] = halves[j + 9] = static_cast<typename A::value_type>(x[4 + j / 2]);
        }
    }
};

TEST_F(Statistics, TwoDecimalFormattingAndCentRoundingAreDifferentRules) {
    st.measurement.NoRotationFlag = 1;
    for (int i = 0; i < 16; ++i) {
        H.Table[i] = 47.004;
        H.Diameter[i] = 401.23f;
        H.PavilionAngle[i] = 40.675;
        H.Girdle[i] = i % 2 ? 2.00 : 2.25;  // directions 0..3 at 2.25, 4..7 at 2.00
    }
    ComputeProportionStatistics(st);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // "0.00" text, halves away from zero, read back.
        EXPECT_EQ(d.Table[k], 47.00);
        EXPECT_EQ(d.PavilionAngle[k], 40.68);
        // Through millimetres: 4.0123 mm as "0.000" is 4.012 mm, 401.2 px.
        EXPECT_NEAR(d.Diameter[k], 401.2, 1e-9);
        EXPECT_EQ(d.Girdle[k], k < 4 ? 2.25 : 2.00);
    }
    EXPECT_FLOAT_EQ(p.Table[3], 47.0f);
    EXPECT_NEAR(p.Diameter[5], 401.2, 1e-9);
    // The girdle mean 2.125 is cent-rounded to the even cent (2.12), not formatted (2.13).
    EXPECT_EQ(s.Grd_Mean, 2.12);
    EXPECT_EQ(p.Girdle[0], 2.12);
    EXPECT_EQ(s.Bot_Mean, 40.68);
}

TEST_F(Statistics, BrilliantKeepsTheRunsViewDiameters) {
    Eight dirs{390, 391, 392, 393, 394, 395, 396, 397};
    Turning(H.Diameter, dirs);
    for (int i = 0; i < 16; ++i) st.measurement.Gminima_[i] = i;
    ComputeProportionStatistics(st);
    EXPECT_EQ(s.Dia_Min, 398);
    EXPECT_EQ(s.Dia_Max, 402);
    EXPECT_EQ(s.Dia_Mean, 3216);  // the sum: the run takes the mean
    EXPECT_EQ(p.Diameter[0], 3216);
    EXPECT_EQ(p.Diameter[1], 391);  // the directions themselves are kept
    EXPECT_EQ(p.Diameter[8], 390);  // index 8 holds direction 0
    EXPECT_EQ(s.Grd_Min_Min, 0);
    EXPECT_EQ(s.Grd_Min_Max, 15);
    EXPECT_EQ(s.Grd_Min_Mean, 7.5);  // sixteen entries
    EXPECT_EQ(s.MaxTotalHeight, 61);
    EXPECT_FLOAT_EQ(p.TotalDepth[0], 61);
    EXPECT_EQ(s.Pav_Hgt_Mean, 61 - 15 - 3);
    EXPECT_EQ(st.stonemodel.Measured.DiaMax, 402);
}

TEST_F(Statistics, PairingOfATurningRunAndOfOneWithoutRotation) {
    // Pavilion angle and table of half i: 40 + i^2 / 100 and 50 + i^2 / 100.
    for (int i = 0; i < 16; ++i) {
        H.PavilionAngle[i] = 40 + i * i / 100.0;
        H.Table[i] = 50 + i * i / 100.0;
    }
    struct Case {
        int16_t noRotation;
        double pa0, pa4;  // directions 0 and 4
    } cases[] = {
        {0, 40.41, 40.33},  // (0, 9) = 40.405 and (1, 8) = 40.325
        {1, 40.32, 40.41},  // (0, 8) = 40.32 and (1, 9) = 40.41
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noRotation);
        st.measurement.NoRotationFlag = c.noRotation;
        ComputeProportionStatistics(st);
        EXPECT_EQ(d.PavilionAngle[0], c.pa0);
        EXPECT_EQ(d.PavilionAngle[4], c.pa4);
        EXPECT_EQ(p.BottomAngle[8], c.pa0);
        EXPECT_EQ(p.BottomAngle[4], c.pa4);
        // The table pairs side by side either way.
        EXPECT_EQ(d.Table[0], 50.32);
        EXPECT_EQ(d.Table[4], 50.41);
    }
}

TEST_F(Statistics, MarquiseFoldsLengthsAndWidths) {
    Shape(Shapes::Marquise);
    // Views 90 degrees apart: even views see the length (400), odd ones the width (200).
    for (int w = 0; w < 8; ++w) {
        const int l = 2 * w, r = l + 1;
        H.Diameter[l] = H.Diameter[r] = w % 2 ? 200 : 400;
        H.PavilionAngle[l] = 40 + w;
        H.PavilionAngle[r] = 50 + w;
        H.GirdleBreakSlope[l] = w;
        H.GirdleBreakSlope[r] = 10 + w;
    }
    ComputeProportionStatistics(st);
    const Eight pa{48, 49, 48, 49, 48, 49, 48, 49};
    const Eight dia{400, 200, 400, 200, 400, 200, 400, 200};
    const Eight slope{2, 3, 4, 5, 12, 13, 14, 15};  // neither swapped nor folded
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(d.PavilionAngle[k], pa[k]);
        EXPECT_EQ(d.Diameter[k], dia[k]);
        EXPECT_EQ(d.Slope[k], slope[k]);
        // Widths' heights in per cent of the length.
        EXPECT_EQ(d.CrownHeight[k], k % 2 ? 7.5 : 15);
        EXPECT_EQ(d.Girdle[k], k % 2 ? 1.5 : 3);
        if (k < 4) {
            for (auto* q : {&d.Table, &d.Diameter, &d.PavilionAngle, &d.CrownAngle, &d.CrownHeight, &d.Girdle,
                            &d.TotalHeight})
                EXPECT_EQ((*q)[k], (*q)[k + 4]);
        }
    }
    // Stride 2: the statistics see the lengths only; the ratio compares them with the widths.
    EXPECT_EQ(s.Dia_Min, 400);
    EXPECT_EQ(s.Dia_Max, 400);
    EXPECT_EQ(s.Dia_Mean, 400);
    EXPECT_EQ(p.Diameter[0], 400);
    EXPECT_EQ(p.AspectRatio[0], 2);
    EXPECT_EQ(s.Bot_Mean, 48);
    EXPECT_EQ(s.Crn_Hgt_Mean, 15);
}

TEST_F(Statistics, PrincessTakesCornersAndSides) {
    Shape(Shapes::Princess);
    Turning(H.Diameter, {420, 410, 400, 390, 420, 410, 400, 390});
    Turning(H.PavilionAngle, {70, 41, 70, 42, 70, 43, 70, 44});
    Turning(H.CrownAngle, {80, 33, 80, 34, 80, 35, 80, 36});
    SameSide(H.Table, {90, 60, 90, 62, 90, 64, 90, 66});
    Turning(H.Girdle, {2, 3, 3, 3, 4, 3, 5, 3});
    Turning(H.CrownHeight, {10, 11, 12, 13, 14, 15, 16, 17});
    Turning(H.TotalHeight, {60, 61, 62, 63, 64, 65, 66, 67});
    SameSide(H.GirdleBreakSlope, {1, 2, 3, 4, 5, 6, 7, 8});
    ComputeProportionStatistics(st);

    EXPECT_NEAR(p.AspectRatio[0], 1660.0 / 1580.0, 1e-12);
    // Pavilion angle, crown angle and table from the odd directions.
    EXPECT_EQ(s.Bot_Min, 41);
    EXPECT_EQ(s.Bot_Max, 44);
    EXPECT_EQ(s.Bot_Mean, 42.5);
    EXPECT_EQ(s.Top_Min, 33);
    EXPECT_EQ(s.Top_Max, 36);
    EXPECT_EQ(s.Top_Mean, 34.5);
    EXPECT_EQ(s.Tbl_Min, 60);
    EXPECT_EQ(s.Tbl_Max, 66);
    // Girdle, crown height and total height from the even ones.
    EXPECT_EQ(s.Grd_Min, 2);
    EXPECT_EQ(s.Grd_Max, 5);
    EXPECT_EQ(s.Grd_Mean, 3.5);
    EXPECT_EQ(s.Crn_Hgt_Min, 10);
    EXPECT_EQ(s.Crn_Hgt_Max, 16);
    EXPECT_EQ(s.Crn_Hgt_Mean, 13);
    EXPECT_EQ(s.MaxTotalHeight, 66);
    // Pavilion height: the mean of each side's own, the extremes against the highest corner.
    EXPECT_EQ(s.Pav_Hgt_Mean, 47);
    EXPECT_EQ(s.Pav_Hgt_Max, 66 - 11 - 3);
    EXPECT_EQ(s.Pav_Hgt_Min, 66 - 17 - 3);
    // The diameter over all eight directions; the girdle break over the slopes.
    EXPECT_EQ(s.Dia_Min, 390);
    EXPECT_EQ(s.Dia_Max, 420);
    EXPECT_EQ(s.Dia_Mean, 405);
    EXPECT_EQ(s.GirdleBreakSum, 4.5);
    EXPECT_EQ(p.GirdleBreak[0], 4.5);
    EXPECT_EQ(s.Grd_Min_Mean, 0);
    EXPECT_EQ(p.Girdle[0], 3.5);
    EXPECT_EQ(p.BottomAngle[0], 42.5);
}

TEST_F(Statistics, OtherShapesKeepTheirGirdleBreak) {
    p.GirdleBreak[0] = 1.25;
    s.GirdleBreakSum = 9;
    ComputeProportionStatistics(st);
    EXPECT_EQ(p.GirdleBreak[0], 1.25);
    EXPECT_EQ(s.GirdleBreakSum, 9);
}

TEST_F(Statistics, OffCentreScanStopsAtTheFirstFlatPavilion) {
    st.measurement.NoRotationFlag = 1;
    auto tan = [](double deg) { return std::tan(deg * D2R); };
    struct Case {
        const char* name;
        Eight pa, ca;
        double tik, tbl;  // expected; NAN: the old values stay
    } cases[] = {
        {"pairs 0/4 only: direction 1 is flat",
         {41, 0, 45, 45, 40, 41, 30, 50},
         {34, 34, 34, 34, 30, 34, 34, 34},
         std::abs(50 * (tan(41) - tan(40)) / (tan(41) + tan(40))) / 2,
         std::abs(15 / tan(34) - 15 / tan(30)) / 2},
        {"all four pairs",
         {41, 41, 41, 38, 41, 41, 41, 44},
         {34, 34, 34, 34, 34, 34, 34, 34},
         std::abs(50 * (tan(38) - tan(44)) / (tan(38) + tan(44))) / 2,
         0},
        {"a flat pavilion in direction 0 keeps the old values",
         {0, 41, 41, 41, 41, 41, 41, 41},
         {34, 34, 34, 34, 34, 34, 34, 34},
         NAN,
         NAN},
        {"a crown angle of 0 adds nothing instead of dividing by 0",
         {41, 0, 41, 41, 41, 41, 41, 41},
         {34, 34, 34, 34, 0, 34, 34, 34},
         0,
         std::abs(15 / tan(34)) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SameSide(H.PavilionAngle, c.pa);
        SameSide(H.CrownAngle, c.ca);
        s.Tik_out = 7.5;
        s.Tbl_out = 2.5;
        ComputeProportionStatistics(st);
        EXPECT_NEAR(s.Tik_out, std::isnan(c.tik) ? 7.5 : c.tik, 1e-5);
        EXPECT_NEAR(s.Tbl_out, std::isnan(c.tbl) ? 2.5 : c.tbl, 1e-5);
        EXPECT_TRUE(std::isfinite(s.Tbl_out));
    }
}

TEST_F(Statistics, SecondSetPairsAcrossAlwaysAndFillsGhalf) {
    auto& S = st.measurement.HalfMeasurements.Second;
    for (int i = 0; i < 16; ++i) {
        S.Girdle[i] = 2 + i * i / 100.0;
        S.Diameter[i] = 401.23f;
    }
    Shape(Shapes::Marquise);
    st.measurement.NoRotationFlag = 1;  // no variant for shapes or turning
    ComputeSecondSetStatistics(st);
    EXPECT_FLOAT_EQ(st.measurement.Ghalf_[0], 2.41f);  // (0, 9): 2.405
    EXPECT_FLOAT_EQ(st.measurement.Ghalf_[4], 2.33f);  // (1, 8): 2.325
    EXPECT_NEAR(d.SecondDiameter[3], 401.2, 1e-9);
    Shape(Shapes::Brilliant);
    ComputeProportionStatistics(st);
    EXPECT_FLOAT_EQ(static_cast<float>(s.Ghalf_Min),
                    *std::min_element(st.measurement.Ghalf_.begin(), st.measurement.Ghalf_.begin() + 8));
    EXPECT_FLOAT_EQ(static_cast<float>(s.Ghalf_Max),
                    *std::max_element(st.measurement.Ghalf_.begin(), st.measurement.Ghalf_.begin() + 8));
}

TEST_F(Statistics, RawCopyOfThePrincessSlopesAndGirdleBreak) {
    Shape(Shapes::Princess);
    for (int i = 0; i < 16; ++i) H.GirdleBreakSlope[i] = 100 + i;
    struct Case {
        int16_t twoView, viewIndex;
        double viewAngle;
        bool girdleBreak;
    } cases[] = {{0, 0, 0, true}, {0, 2, 0, false}, {0, 4, 0, true}, {1, 0, 90, true}, {1, 0, 46, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.twoView << " " << c.viewIndex << " " << c.viewAngle);
        p.GirdleBreak[0] = p.GirdleBreak[1] = -1;
        st.measurement.TwoViewFlag = c.twoView;
        st.measurement.ViewIndex = c.viewIndex;
        st.core.ViewAngle = c.viewAngle;
        CopyRawMeasurements(st);
        // Views at 0, 90, 180 and 270 degrees stand for the views between them.
        const std::array<double, 16> slopes{100, 101, 100, 101, 104, 105, 104, 105,
                                            108, 109, 108, 109, 112, 113, 112, 113};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(p.GirdleBreakSlope[i], slopes[i]) << i;
        EXPECT_EQ(p.GirdleBreak[0], c.girdleBreak ? 100 : -1);
        EXPECT_EQ(p.GirdleBreak[1], c.girdleBreak ? 101 : -1);
    }
    Shape(Shapes::Brilliant);
    H.Diameter[13] = 377;
    CopyRawMeasurements(st);
    EXPECT_EQ(p.Diameter[13], 377);  // unpaired, slot by slot
}

}  // namespace
