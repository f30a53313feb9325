// The guide lines, read back from the overlay picture.
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

constexpr QRgb Key = 0xFF00FF;
constexpr QRgb Yellow = 0xFFFF00, LightRed = 0xFF0000, LightCyan = 0x00FFFF, White = 0xFFFFFF;
constexpr QRgb Magenta = 0x800080;
constexpr QRgb DiaColour = 0x0000C8, XColour = 0x00C800, BrutColour = 0xC80000, AdjustColour = 0xC8C800;

// A side view 400 x 300: plan 0 of diameter 100 on row 150 (Dia-Lines at rows 100 and 200), the
// X-line on row 250, the brut line on row 60, the adjust line in column 330, every line shown.
struct GuideStation {
    TestStation ts;
    Station& st = *ts;

    GuideStation() {
        st.measurement.ScaleWidth = 400;
        st.measurement.ScaleHeight = 300;
        st.core.ViewFlag = 1;
        st.stonemodel.PlanSlot = 0;
        st.stonemodel.Plans.Obj_Pos_y[0] = 150;
        st.stonemodel.Plans.Diameter[0] = 100;
        st.stonemodel.Plans.Obj_Rot_z[0] = 90;  // lying, as start-up leaves it: the brut line is a row
        st.definitions.SideViewCentre = {200, 150};
        st.definitions.TopViewCentre = {220, 140};
        st.definitions.PixelsPerMm = 100;
        Object(2, DiaColour);
        Object(3, XColour);
        Object(4, BrutColour);
        Object(5, AdjustColour);
        Set(GeneralSlot::CrossColour, 15);
        Set(GeneralSlot::YLine, 4);
        st.core.XLinePosition = 250;
        st.core.BrutLine = 60;
        st.core.AdjustLineColumn = 330;
        StoreJobAmount(st.core.Job.Safety, 0, AmountShown::General);
        st.reports.ReportPictureFlag = 1;
    }
    void Object(int k, QRgb rgb) {
        OverlayColor& o = st.measurement.OverlayColorTable[k];
        o.Red = qRed(rgb), o.Green = qGreen(rgb), o.Blue = qBlue(rgb);
        o.Opacity = 100;
    }
    void Set(GeneralSlot slot, double v) { st.definitions.GeneralSettings[SlotIndex(slot)] = v; }
    void Draw() {
        ClearOverlay(st);
        DrawGuideLines(st);
    }
    QRgb At(int x, int y) const { return st.display.Overlay.Image.pixel(x, y) & 0xFFFFFF; }
    // The colour within two rows of (x, y) when any pixel there has it (for slanted lines).
    bool Near(int x, int y, QRgb colour) const {
        for (int dy = -2; dy <= 2; ++dy)
            if (At(x, y + dy) == colour) return true;
        return false;
    }
    int Drawn() const {
        const QImage& im = st.display.Overlay.Image;
        int n = 0;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x) n += (im.pixel(x, y) & 0xFFFFFF) != Key;
        return n;
    }
};

}  // namespace

TEST(GuideLines, TopViewDrawsOnlyTheCrosshair) {
    for (const int16_t state : {EditStates::Nothing, EditStates::Diameter, EditStates::XLine,
                                EditStates::BrutingLine, EditStates::TwoClickDistance}) {
        GuideStation g;
        g.st.core.ViewFlag = 0;
        g.st.core.EditState = state;
        g.Draw();
        EXPECT_EQ(g.Drawn(), 39) << state;  // two arms of 20 pixels, crossing
        EXPECT_EQ(g.At(220, 131), White);
        EXPECT_EQ(g.At(228, 140), White);
        // The plan number follows the last arm.
        g.st.reports.ReportPictureFlag = 0;
        g.Draw();
        EXPECT_GT(g.Drawn(), 39) << state;
    }
}

TEST(GuideLines, SideViewLinesAndTheirColours) {
    struct Case {
        const char* what;
        int16_t diaOpacity, xOpacity;
        const char* zoet;
        QRgb upper, lower, target, xLine;
        int targetRow;
    };
    const Case cases[] = {
        // The Dia-Lines take the X-line's colour; the target line lies on the upper one at 0.
        {"all shown", 100, 100, "0", DiaColour, XColour, DiaColour, XColour, 100},
        {"250 micrometres", 100, 100, "250", XColour, XColour, DiaColour, XColour, 75},
        {"no number", 100, 100, "abc", DiaColour, XColour, DiaColour, XColour, 100},
        {"X-line hidden", 100, 0, "250", XColour, XColour, DiaColour, Key, 75},
        {"Dia-Lines hidden", 0, 100, "250", Key, Key, Key, XColour, 75},
    };
    for (const Case& c : cases) {
        GuideStation g;
        g.st.measurement.OverlayColorTable[2].Opacity = c.diaOpacity;
        g.st.measurement.OverlayColorTable[3].Opacity = c.xOpacity;
        StoreJobAmount(g.st.core.Job.Safety, num::ReadNumber(QString(c.zoet)), AmountShown::General);
        g.Draw();
        EXPECT_EQ(g.At(150, 100), c.upper) << c.what;
        EXPECT_EQ(g.At(150, 200), c.lower) << c.what;
        EXPECT_EQ(g.At(150, c.targetRow), c.target) << c.what;
        EXPECT_EQ(g.At(150, 250), c.xLine) << c.what;
        EXPECT_EQ(g.At(150, 60), BrutColour) << c.what;
        EXPECT_EQ(g.At(330, 30), AdjustColour) << c.what;
        EXPECT_EQ(g.At(200, 145), White) << c.what;  // side-view crosshair
    }
}

TEST(GuideLines, UprightPlanHasItsDiaLinesAndBrutLineAsColumns) {
    // Plan 0 upright on column 200, diameter 100: girdle edges at columns 150 and 250; 250
    // micrometres at 100 px/mm put the target line 25 pixels right of the right edge, column 275.
    for (const int16_t state : {int16_t(EditStates::Nothing), int16_t(EditStates::Diameter)}) {
        GuideStation g;
        g.st.stonemodel.Plans.Obj_Rot_z[0] = 0;
        g.st.stonemodel.Plans.Obj_Pos_x[0] = 200;
        StoreJobAmount(g.st.core.Job.Safety, 250, AmountShown::General);
        g.st.core.BrutLine = 290;
        g.st.core.EditState = state;
        g.Draw();
        EXPECT_EQ(g.At(150, 130), XColour);
        EXPECT_EQ(g.At(250, 130), XColour);
        EXPECT_EQ(g.At(275, 130), DiaColour);
        EXPECT_EQ(g.At(290, 130), BrutColour);
        // Nothing is left on the rows a lying plan's lines take.
        for (const int row : {75, 100, 200, 60}) EXPECT_EQ(g.At(120, row), Key) << row;
        const bool marked = state == EditStates::Diameter;
        EXPECT_EQ(g.At(249, 50), marked ? Yellow : Key);
        EXPECT_EQ(g.At(276, 50), marked ? LightRed : Key);
    }
}

TEST(GuideLines, EditMarksBesideTheEditedLine) {
    struct Case {
        int16_t state;
        std::vector<QPoint> marks;  // where the marks are
        QRgb colour;
    };
    const Case cases[] = {
        {EditStates::Diameter, {{50, 99}, {50, 101}, {50, 98}, {50, 102}}, Yellow},
        {EditStates::Diameter, {{50, 74}, {50, 76}, {50, 73}, {50, 77}}, LightRed},  // target line
        {EditStates::XLine, {{50, 249}, {50, 251}, {50, 248}, {50, 252}}, Yellow},
        {EditStates::BrutingLine, {{50, 59}, {50, 61}, {50, 58}, {50, 62}}, Yellow},
        {EditStates::AdjustLine, {{329, 50}, {331, 50}, {328, 50}, {332, 50}}, Yellow},
    };
    for (const Case& c : cases) {
        for (const int16_t state : {int16_t(EditStates::Nothing), c.state}) {
            GuideStation g;
            StoreJobAmount(g.st.core.Job.Safety, 250, AmountShown::General);
            g.st.core.EditState = state;
            g.Draw();
            for (const QPoint& m : c.marks)
                EXPECT_EQ(g.At(m.x(), m.y()), state == c.state ? c.colour : Key) << c.state << " " << state;
            // The marks end 100 pixels from the edge.
            const bool column = c.state == EditStates::AdjustLine;
            EXPECT_EQ(g.At(column ? c.marks[0].x() : 110, column ? 110 : c.marks[0].y()), Key);
        }
    }
    // The marks of the diameter stay when the Dia-Lines are hidden.
    GuideStation g;
    g.st.measurement.OverlayColorTable[2].Opacity = 0;
    StoreJobAmount(g.st.core.Job.Safety, 250, AmountShown::General);
    g.st.core.EditState = EditStates::Diameter;
    g.Draw();
    EXPECT_EQ(g.At(50, 99), Yellow);
    EXPECT_EQ(g.At(150, 100), Key);
}

TEST(GuideLines, YLineSettingChoosesTheLines) {
    struct Case {
        double yLine, tableBlocker;
        QRgb brut, adjust, tilted;
        bool planTurned;
    };
    const Case cases[] = {
        {4, 0, BrutColour, AdjustColour, Key, false},
        {0, 0, Key, Key, Key, false},
        {16, 0, Key, Key, Key, false},
        {0, 1, Key, Key, Key, false},
        {5, 1, Key, Key, Magenta, true},
    };
    for (const Case& c : cases) {
        GuideStation g;
        g.Set(GeneralSlot::YLine, c.yLine);
        g.Set(GeneralSlot::TableBlocker, c.tableBlocker);
        g.st.stonemodel.YLineAngle = 30;
        g.st.stonemodel.Plans.Obj_Rot_x[0] = 90;
        for (const int16_t state : {EditStates::BrutingLine, EditStates::AdjustLine}) {
            g.st.core.EditState = state;
            g.Draw();
            EXPECT_EQ(g.At(150, 60), c.brut) << c.yLine << " " << c.tableBlocker;
            EXPECT_EQ(g.At(330, 30), c.adjust) << c.yLine << " " << c.tableBlocker;
            // The tilted line runs through (top-view centre x, brut row) at the Y-line's angle.
            if (c.tilted == Key) {
                EXPECT_EQ(g.At(220, 60), c.brut) << c.yLine;
                EXPECT_FALSE(g.Near(220 - 104, 60 + 60, Magenta)) << c.yLine;
            } else {
                EXPECT_TRUE(g.Near(220, 60, c.tilted)) << c.yLine;
                EXPECT_TRUE(g.Near(220 - 104, 60 + 60, c.tilted)) << c.yLine;
            }
            if (c.brut == Key) {
                EXPECT_EQ(g.At(50, 59), Key);  // no marks either
                EXPECT_EQ(g.At(329, 50), Key);
            }
        }
        EXPECT_EQ(g.st.stonemodel.Plans.Obj_Rot_x[0], c.planTurned ? 180 : 90);
    }
}

TEST(GuideLines, TwoClickDistanceAndPlanNumber) {
    GuideStation g;
    g.st.core.EditState = EditStates::TwoClickDistance;
    g.st.core.TwoClickPressPoint = {40, 20};
    g.st.core.DragPoint = {120, 80};
    g.Draw();
    EXPECT_EQ(g.At(120, 30), LightCyan);  // down the second click's column
    EXPECT_EQ(g.At(120, 70), LightCyan);
    EXPECT_EQ(g.At(40, 30), Key);

    // The plan number stands where the last line ended: here the adjust line's last mark, at
    // the end of a line across or down the view it falls outside.
    g.st.core.EditState = EditStates::AdjustLine;
    g.Draw();
    const int without = g.Drawn();
    g.st.reports.ReportPictureFlag = 0;
    g.Draw();
    EXPECT_GT(g.Drawn(), without);
}
