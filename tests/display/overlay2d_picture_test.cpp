// Pictures of the 2D overlay painters, one per painter and shape family, against PNG baselines.
// Tolerance: exact colours, up to 8 differing pixels per picture (line rasterisation).
#include <gtest/gtest.h>

#include "overlay2d_fixture.h"

using namespace overlay2d_test;

namespace {

// The ratio goes into AspectRatio and ry into Obj_Rot_y; the name also completes the name of the
// baseline picture.
struct Picture {
    const char* name;
    bool topView;
    int shape;
    double ratio, ry;
};

}  // namespace

TEST(Overlay2DPictures, OnePicturePerPainterAndShapeFamily) {
    const Picture pictures[] = {
        {"side_brilliant", false, Shapes::Brilliant, 1, 0},
        {"side_brilliant_turned", false, Shapes::Brilliant, 1, 30},
        {"side_marquise_turned", false, Shapes::Marquise, 2, 40},
        {"side_pear_turned", false, Shapes::Pear, 1.5, -35},
        {"side_oval", false, Shapes::Oval, 1.4, 0},
        {"side_princess", false, Shapes::Princess, 1.2, 20},
        {"side_emerald", false, Shapes::Emerald, 1.4, 0},
        {"top_brilliant", true, Shapes::Brilliant, 1, 0},
        {"top_marquise", true, Shapes::Marquise, 2, 25},
        {"top_pear", true, Shapes::Pear, 1.5, 25},
        {"top_oval", true, Shapes::Oval, 1.4, 25},
        {"top_heart", true, Shapes::Heart, 1, 25},
        {"top_princess", true, Shapes::Princess, 1.2, 25},
        {"top_emerald", true, Shapes::Emerald, 1.4, 25},
    };
    for (const Picture& p : pictures) {
        // A new station for each picture keeps the settings and plan values of one row out of the
        // next.
        TestStation ts(false);
        Station& st = *ts;
        SetPlan(st, p.shape);
        auto& plans = st.stonemodel.Plans;
        plans.AspectRatio[0] = p.ratio;
        plans.Obj_Rot_y[0] = p.ry;
        // For the step-cut emerald this field holds a pavilion depth in per cent instead of an
        // angle, so the 41 from SetPlan is replaced. The test must come after SetPlan, which would
        // write 41 again.
        if (p.shape >= Shapes::Baguette) plans.BottomAngle[0] = 45;
        // Rotation 0 shows the stone face on; the 90 from SetPlan would show it from the edge.
        if (p.topView) plans.Obj_Rot_z[0] = 0;
        SetGeneral(st, GeneralSlot::CrossColour, 14);
        SetGeneral(st, GeneralSlot::XLineColour, 10);
        SetGeneral(st, GeneralSlot::YLine, 2);
        SetGeneral(st, GeneralSlot::MarqStyle, 1);
        SetGeneral(st, GeneralSlot::PositionLineColour, 11);
        SetGeneral(st, GeneralSlot::LevelLines, 7);
        QImage image(600, 500, QImage::Format_RGB32);
        // A magenta ground keeps the white lines of pass 15 visible, which a white image would
        // swallow.
        image.fill(QColor(255, 0, 255));
        ImageCanvas canvas(image);
        // The painters are called directly, so the pass colour is the 15 given here and no
        // two-pass handling by DrawModelOverlay comes in between.
        if (p.topView)
            DrawGirdleOverlay(st, canvas, 15);
        else
            DrawProfileOverlay(st, canvas, 15);
        // The 0 allows no colour difference and the 8 is the number of pixels that may differ.
        // EXPECT lets the loop go on, so one run reports every picture that fails.
        EXPECT_TRUE(MatchesBaseline(image, QString("display/overlay2d_") + p.name, 0, 8)) << p.name;
    }
}
