// Pictures of the overlay: the round brilliant's and the fancy shapes' meshes as the 3D redraw
// draws them, and the guide lines, compared with their PNG baselines. Tolerance: exact colours;
// at most 1 in 400 pixels may differ (edge pixels of another rasteriser version).
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "round_plan_fixture.h"
#include "test_support.h"

using namespace viewer3d;

namespace {

// A 320 x 240 view, centre (160, 120); plan 0 a round of diameter 160 lying as on the machine
// (culet to the left in the side view), turned 10 degrees on the encoder so that its facets
// show; the guide lines hidden but for the crosshair.
struct PictureStation {
    TestStation ts;
    Station& st = *ts;

    PictureStation() {
        st.measurement.ScaleWidth = 320;
        st.measurement.ScaleHeight = 240;
        st.definitions.SideViewCentre = st.definitions.TopViewCentre = {160, 120};
        PrepareScene(st);
        SeedSceneRandom(st.display.Scene, 1);
        auto& p = st.stonemodel.Plans;
        SetWorkedRound(st, 0, 160);
        p.Obj_Pos_x[0] = 160;
        p.Obj_Pos_z[0] = 120;
        p.Obj_Rot_z[0] = 90;
        st.core.StoneAngle = 10;
        st.display.Overlay3D = 1;
        OverlayColor& pen = st.measurement.OverlayColorTable[0];
        pen.Green = 220;
        st.definitions.GeneralSettings[SlotIndex(GeneralSlot::CrossColour)] = 14;
        st.reports.ReportPictureFlag = 1;
    }
    const QImage& Overlay() const { return st.display.Overlay.Image; }
};

int Tolerated(const QImage& im) { return im.width() * im.height() / 400; }

}  // namespace

TEST(OverlayPictures, RoundBrilliantInBothViews) {
    struct Case {
        int16_t viewFlag;
        int style;
        const char* name;
    };
    const Case cases[] = {
        {1, Wireframe, "round-side-style0"},       {1, Shaded, "round-side-style2"},
        {1, InvertedOutline, "round-side-style4"}, {0, Wireframe, "round-top-style0"},
        {0, Shaded, "round-top-style2"},           {0, InvertedOutline, "round-top-style4"},
    };
    for (const Case& c : cases) {
        PictureStation p;
        p.st.core.ViewFlag = c.viewFlag;
        // The top view looks down the stone's axis.
        if (c.viewFlag == 0) p.st.stonemodel.Plans.Obj_Rot_z[0] = 0, p.st.stonemodel.Plans.Obj_Rot_x[0] = -90;
        p.st.display.DrawStyle = c.style;
        RedrawPlanOutlines(p.st);
        EXPECT_TRUE(MatchesBaseline(p.Overlay(), QString("display/") + c.name, 0, Tolerated(p.Overlay())));
    }
}

TEST(OverlayPictures, GuideLinesWhileEditing) {
    struct Case {
        int16_t state;
        const char* name;
    };
    const Case cases[] = {{EditStates::Diameter, "guide-lines-state5"},
                          {EditStates::XLine, "guide-lines-state10"}};
    for (const Case& c : cases) {
        PictureStation p;
        auto& table = p.st.measurement.OverlayColorTable;
        const QColor colours[6] = {{}, {}, {0, 0, 200}, {0, 200, 0}, {200, 0, 0}, {200, 200, 0}};
        for (int k = 2; k <= 5; ++k) {
            table[k].Red = colours[k].red(), table[k].Green = colours[k].green(),
            table[k].Blue = colours[k].blue();
            table[k].Opacity = 100;
        }
        p.st.definitions.GeneralSettings[SlotIndex(GeneralSlot::YLine)] = 4;
        p.st.stonemodel.Plans.Obj_Pos_y[0] = 120;
        StoreJobAmount(p.st.core.Job.Safety, 200, AmountShown::General);
        p.st.core.XLinePosition = 190;
        p.st.core.BrutLine = 30;
        p.st.core.AdjustLineColumn = 280;
        p.st.core.EditState = c.state;
        p.st.core.ViewFlag = 1;
        ClearOverlay(p.st);
        DrawGuideLines(p.st);
        EXPECT_TRUE(MatchesBaseline(p.Overlay(), QString("display/") + c.name, 0, Tolerated(p.Overlay())));
    }
}

TEST(OverlayPictures, FancyPlansInWireframe) {
    // Each shape's mesh seen from above (the length along the view's rows) and from the side, at
    // the proportions its shape key sets; W 100 in the 320 x 240 view.
    struct Case {
        int16_t shape;
        double pavilion;
        float crown;
        double crownHeight, girdle, ratio, taper, corner;
        const char* name;
    };
    const Case cases[] = {
        {Shapes::Marquise, 41, 34.5, 14.4, 5, 2, 0, 0, "marquise"},
        {Shapes::Pear, 41, 34.5, 14.4, 5, 1.5, 0, 0, "pear"},
        {Shapes::Oval, 41, 34.5, 14.4, 5, 1.35, 0, 0, "oval"},
        {Shapes::Heart, 41, 34.5, 14.4, 5, 1, 0, 0, "heart"},
        {Shapes::Princess, 41, 18, 8, 2.5, 1, 58, 0, "princess"},
        {Shapes::Baguette, 45.3, 40, 13, 2, 1.8, 70, 0, "baguette"},
        {Shapes::Emerald, 49.5, 40, 14.3, 2, 1.5, 22.5, 0, "emerald"},
        {Shapes::Radiant, 40, 31, 10.9, 2.5, 1.3, 55, 15, "radiant"},
    };
    for (const Case& c : cases) {
        for (const int16_t viewFlag : {int16_t(0), int16_t(1)}) {
            PictureStation ps;
            auto& p = ps.st.stonemodel.Plans;
            p.ShapeType[0] = c.shape;
            p.Diameter[0] = 100;
            p.BottomAngle[0] = c.pavilion;
            p.TopAngle[0] = c.crown;
            p.CrownHeight[0] = c.crownHeight;
            p.Girdle[0] = c.girdle;
            p.AspectRatio[0] = c.ratio;
            p.TaperAngle[0] = c.taper;
            p.Corner[0] = c.corner;
            ps.st.stonemodel.EmeraldParameters = {40, 30, 50, 40, 35, 25, 45, 40};
            ps.st.core.ViewFlag = viewFlag;
            if (viewFlag == 0) p.Obj_Rot_z[0] = 0, p.Obj_Rot_x[0] = -90, p.Obj_Rot_y[0] = 90;
            ps.st.display.DrawStyle = Wireframe;
            RedrawPlanOutlines(ps.st);
            const QString name = QString("display/%1-%2-style0").arg(c.name, viewFlag == 0 ? "top" : "side");
            EXPECT_TRUE(MatchesBaseline(ps.Overlay(), name, 0, Tolerated(ps.Overlay())));
        }
    }
}
