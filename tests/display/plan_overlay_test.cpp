// The overlay dispatch (which plans are drawn, how they are aligned and posed) and the photo
// mode's pictures.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <vector>

#include "definitions/definitions_services.h"
#include "base/numeric.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "round_plan_fixture.h"
#include "test_support.h"

using namespace viewer3d;

namespace {

constexpr QRgb Key = 0xFF00FF;

// The start-up scene on a 768 x 576 view; plan 0 a round of diameter 200 left of the centre,
// plans 1 and 2 rounds of the same size right of it, standing with their girdles' crown-side
// edges on the centre's row; plan 2 turned culet over table. Only the crosshair of the guide
// lines is drawn.
struct OverlayStation {
    TestStation ts;
    Station& st = *ts;
    Scene& s = st.display.Scene;
    const QPointF c{384, 288};

    OverlayStation() {
        PrepareScene(st);
        st.definitions.SideViewCentre = c;
        st.definitions.TopViewCentre = c;
        st.core.ViewFlag = 1;
        st.display.Overlay3D = 1;
        st.display.DrawStyle = Wireframe;
        st.measurement.OverlayColorTable[0].Green = 220;
        st.reports.ReportPictureFlag = 1;
        auto& p = st.stonemodel.Plans;
        for (int k = 0; k <= 3; ++k) {
            SetWorkedRound(st, k, 200);
            p.Obj_Pos_z[k] = c.y();
            p.Obj_Pos_y[k] = c.y() - 200 * 4.2 / 100;
        }
        p.Obj_Pos_x[0] = c.x() - 230;
        p.Obj_Pos_x[1] = c.x() + 170;
        p.Obj_Rot_z[2] = 180;
    }
    // Drawn pixels in a band of rows 60..85 above (-1) or below (+1) the centre, across the
    // width of a plan at x.
    int Band(double x, int side) const {
        const QImage& im = st.display.Overlay.Image;
        int n = 0;
        for (int y = 60; y <= 85; ++y)
            for (int dx = -90; dx <= 90; ++dx)
                n += (im.pixel(qRound(x) + dx, qRound(c.y()) + side * y) & 0xFFFFFF) != Key;
        return n;
    }
    // Which ends of a round are drawn at x: the culet's end only (1 or -1), both (2), none (0).
    int Ends(double x) const {
        const bool up = Band(x, -1) > 0, down = Band(x, 1) > 0;
        return up && down ? 2 : up ? -1 : down ? 1 : 0;
    }
};

}  // namespace

TEST(OverlayDispatch, ThreeDRendersTheShownPlans) {
    struct Case {
        const char* what;
        int16_t allShown;
        int slot;
        bool meshShown;
        bool plan0, plans12;  // drawn
        bool plan2Turned;
    };
    const Case cases[] = {
        {"plan 0 current", 0, 0, true, true, false, true},
        {"plan 1 current", 0, 1, true, false, true, true},
        {"plan 3 current", 0, 3, true, false, false, true},
        {"both plans shown", 1, 1, true, true, true, true},
        {"mesh 1 hidden", 1, 0, false, false, false, true},
    };
    int uprightEnd = 0;
    for (const Case& k : cases) {
        OverlayStation o;
        o.st.display.AllPlansShown = k.allShown;
        o.st.stonemodel.PlanSlot = k.slot;
        SetSceneMeshVisible(o.st, 1, k.meshShown);
        const int redraws = o.st.display.RedrawCount;
        RedrawPlanOutlines(o.st);
        EXPECT_EQ(o.st.display.RedrawCount, redraws + 1);
        EXPECT_EQ(o.st.stonemodel.PlanSlot, k.slot) << k.what;
        const auto& p = o.st.stonemodel.Plans;
        const int plan0 = o.Ends(p.Obj_Pos_x[0]), plans12 = o.Ends(p.Obj_Pos_x[1]);
        if (k.plan0) {
            ASSERT_NE(plan0, 0) << k.what;
            ASSERT_NE(plan0, 2) << k.what;  // a round shows one end beyond its crown
            uprightEnd = plan0;
        } else {
            EXPECT_EQ(plan0, 0) << k.what;
        }
        // Plan 1 upright and plan 2 turned over: both ends show when both were rendered.
        EXPECT_EQ(plans12, k.plans12 ? 2 : 0) << k.what;
        // The guide lines and the crosshair are drawn in every case.
        EXPECT_NE(o.st.display.Overlay.Image.pixel(384, 284) & 0xFFFFFF, Key) << k.what;
    }
    // The control: with plan 2 upright as well, only the culet's end shows.
    OverlayStation o;
    o.st.stonemodel.Plans.Obj_Rot_z[2] = 0;
    o.st.stonemodel.PlanSlot = 1;
    RedrawPlanOutlines(o.st);
    EXPECT_EQ(o.Ends(o.st.stonemodel.Plans.Obj_Pos_x[1]), uprightEnd);
}

TEST(OverlayDispatch, ThreeDAlignsPlansAndPosesTheMesh) {
    OverlayStation o;
    auto& p = o.st.stonemodel.Plans;
    for (int k = 0; k <= 3; ++k) {
        p.Obj_Pos_x[k] = 100 + k;
        p.Obj_Pos_x_Top[k] = 200 + k;
        p.Obj_Pos_z[k] = 300 + k;
        p.Obj_Pos_y[k] = 400 + k;
        p.Diameter[k] = 150 + k;
    }
    o.st.definitions.SideViewCentre = {380, 290};
    o.st.definitions.TopViewCentre = {390, 280};
    o.st.definitions.PixelsPerMm = 100;
    o.st.definitions.SecondViewPixelsPerMm = 200;
    p.Obj_Rot_x[0] = 90;
    p.Obj_Rot_y[0] = 30;
    p.Obj_Rot_z[0] = -60;  // nearer lying than upright: the Dia-Lines are rows
    o.st.stonemodel.PlanSlot = 0;
    // The Dia-Lines show where the plan is drawn: on the side-view centre's row.
    o.st.measurement.OverlayColorTable[2].Opacity = 100;
    o.st.measurement.OverlayColorTable[3] = {0, 0, 200, 0, 100, 0};
    const PlanParameters before = p;
    RedrawPlanOutlines(o.st);
    EXPECT_NE(o.st.display.Overlay.Image.pixel(5, 290 - 75) & 0xFFFFFF, Key);  // under the target line
    EXPECT_EQ(o.st.display.Overlay.Image.pixel(5, 290 + 75) & 0xFFFFFF, 0x00C800u);
    // The alignment is the drawing's only: the plans (whose arrays also hold the runs'
    // per-direction values) keep their places and sizes.
    for (int k = 0; k <= 3; ++k) {
        EXPECT_EQ(p.Obj_Pos_x[k], before.Obj_Pos_x[k]);
        EXPECT_EQ(p.Obj_Pos_x_Top[k], before.Obj_Pos_x_Top[k]);
        EXPECT_EQ(p.Obj_Pos_y[k], before.Obj_Pos_y[k]);
        EXPECT_EQ(p.Obj_Pos_z[k], before.Obj_Pos_z[k]);
        EXPECT_EQ(p.Diameter[k], before.Diameter[k]);
    }
    // Side view: x from the side-view centre, z from the top-view centre in side-view pixels.
    const SceneMesh& m = o.s.Meshes[1];
    EXPECT_FLOAT_EQ(m.position.x, 100 - 380);
    EXPECT_FLOAT_EQ(m.position.y, 0);
    EXPECT_FLOAT_EQ(m.position.z, (280 - 300) * 100.0 / 200);
    EXPECT_FLOAT_EQ(m.rotationX, float(90 * num::DegreeFactor));
    EXPECT_FLOAT_EQ(m.rotationY, float(30 * num::DegreeFactor));
    EXPECT_FLOAT_EQ(m.rotationZ, float(-60 * num::DegreeFactor));
    // The light stands at the camera.
    const Scene& s = o.s;
    EXPECT_EQ(s.Lights[s.CurrentLight].position.x, s.Cameras[s.CurrentCamera].position.x);
    EXPECT_EQ(s.Lights[s.CurrentLight].position.z, s.Cameras[s.CurrentCamera].position.z);
    // Top view: the mesh at the origin.
    o.st.core.ViewFlag = 0;
    RedrawPlanOutlines(o.st);
    EXPECT_EQ(m.position.x, 0);
    EXPECT_EQ(m.position.z, 0);
}

TEST(OverlayDispatch, ThreeDDrawsEveryFaceOfALargePlanThatFacesTheViewer) {
    // Plan 0 lying on the machine axis at the view's centre, seen from the side with the stone
    // turned 10 degrees. Every face that faces the viewer (seen from the camera's place, or along
    // its looking direction) is drawn: on a plan 400 across the faces of the stone's near half
    // too, which reach more than the camera's distance of 100 pixels towards it.
    struct Case {
        int16_t shape;
        double diameter, pavilion;
        float crown;
        double crownHeight, girdle, ratio, taper;
    };
    const Case cases[] = {
        {Shapes::Brilliant, 400, 41.2, 35, 14.4, 4.2, 1, 0},
        {Shapes::Princess, 400, 41, 18, 8, 2.5, 1, 58},
        {Shapes::Emerald, 400, 49.5, 40, 14.3, 2, 1.5, 22.5},
    };
    for (const Case& k : cases) {
        OverlayStation o;
        auto& p = o.st.stonemodel.Plans;
        p.ShapeType[0] = k.shape;
        p.Diameter[0] = k.diameter;
        p.BottomAngle[0] = k.pavilion;
        p.TopAngle[0] = k.crown;
        p.CrownHeight[0] = k.crownHeight;
        p.Girdle[0] = k.girdle;
        p.AspectRatio[0] = k.ratio;
        p.TaperAngle[0] = k.taper;
        o.st.stonemodel.EmeraldParameters = {40, 30, 50, 40, 35, 25, 45, 40};
        p.Obj_Pos_x[0] = o.c.x();
        p.Obj_Rot_z[0] = 90;
        o.st.core.StoneAngle = 10;
        o.st.stonemodel.PlanSlot = 0;
        RedrawPlanOutlines(o.st);

        const Scene& s = o.s;
        std::vector<bool> drawn(PoolLast + 1, false);
        for (int i = 0; i <= PoolLast && s.DrawList[i] != 0; ++i) drawn[s.DrawList[i]] = true;
        // The camera stands at `eye` and looks at the target, the origin.
        const Vector3& eye = s.Cameras[s.CurrentCamera].position;
        auto cosine = [](const double (&a)[3], const double (&b)[3]) {
            const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
            return ab / std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) * (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
        };
        int faces = 0, facing = 0, missing = 0;
        const SceneMesh& m = s.Meshes[1];
        for (int f = m.firstFace; f < m.firstFace + m.faceCount; ++f) {
            const MeshFace& face = s.FacePool[f];
            if (face.cornerA == 0) continue;
            const Vector3& w0 = s.WorldVertices[face.cornerA];
            const Vector3& w1 = s.WorldVertices[face.cornerB];
            const Vector3& w2 = s.WorldVertices[face.cornerC];
            const double u[3] = {w1.x - w0.x, w1.y - w0.y, w1.z - w0.z};
            const double v[3] = {w2.x - w0.x, w2.y - w0.y, w2.z - w0.z};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            if (n[0] == 0 && n[1] == 0 && n[2] == 0) continue;
            ++faces;
            const double toEye[3] = {eye.x - (w0.x + w1.x + w2.x) / 3, eye.y - (w0.y + w1.y + w2.y) / 3,
                                     eye.z - (w0.z + w1.z + w2.z) / 3};
            const double back[3] = {eye.x, eye.y, eye.z};
            if (std::max(cosine(toEye, n), cosine(back, n)) < 0.01) continue;  // away, or edge-on
            ++facing;
            missing += !drawn[f];
        }
        EXPECT_GT(facing, faces / 3) << k.shape;
        EXPECT_EQ(missing, 0) << k.shape << ": " << facing << " of " << faces << " faces face the viewer";
    }
}

TEST(OverlayDispatch, TwoDDrawsPlanZeroWithItsOwnShape) {
    struct Case {
        int shape, slot;
    };
    const Case cases[] = {
        {Shapes::Brilliant, 2}, {Shapes::Marquise, 0}, {Shapes::Marquise, 2}, {Shapes::Triangle, 1}};
    for (const Case& k : cases) {
        OverlayStation o;
        o.st.display.Overlay3D = 0;
        o.st.stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(k.shape);
        o.st.stonemodel.PlanSlot = k.slot;
        o.s.VertexPool[1] = {7, 7, 7};
        RedrawPlanOutlines(o.st);
        EXPECT_EQ(o.st.stonemodel.PlanSlot, 0);
        EXPECT_EQ(o.st.stonemodel.Plans.ShapeType[0], k.shape);
        EXPECT_EQ(o.s.VertexPool[1].x, 7);  // no mesh built
        // The guide lines follow the 2D drawing.
        EXPECT_NE(o.st.display.Overlay.Image.pixel(384, 284) & 0xFFFFFF, Key);
    }
}

namespace {

// Stored pictures: set 0 at 0..80, set 1 at 81..161, each a 1 x 1 picture of its own colour.
void StorePictures(Station& st) {
    auto& frames = st.mapping3d.StoredFrames;
    frames.assign(162, QImage());
    for (int i = 0; i < 162; ++i) {
        frames[i] = QImage(1, 1, QImage::Format_RGB32);
        frames[i].fill(QColor::fromRgb(i, 0, 0));
    }
}

}  // namespace

TEST(PhotoMode, ImageOfTheViewAngle) {
    struct Case {
        double angle;
        int index;
        double wrapped;
    };
    const Case cases[] = {{190, 42, -170}, {180, 40, 180}, {-3, 0, -3},     {-4, 79, -4},
                          {4.4, 0, 4.4},   {4.5, 1, 4.5},  {-190, 37, 170}, {-1082, 80, -722}};
    for (const Case& c : cases) {
        TestStation ts;
        Station& st = *ts;
        StorePictures(st);
        st.core.LastImageAngle = -1;
        st.core.ViewAngle = c.angle;
        ShowImageForRotation(st);
        EXPECT_EQ(st.display.CurrentImageIndex, c.index) << c.angle;
        EXPECT_EQ(st.core.ViewAngle, c.wrapped) << c.angle;
        EXPECT_EQ(st.core.LastImageAngle, c.wrapped) << c.angle;
        // The same angle again chooses nothing new (an angle that one wrap cannot bring into
        // range is wrapped once more).
        if (c.wrapped < -180) continue;
        st.display.CurrentImageIndex = -99;
        ShowImageForRotation(st);
        EXPECT_EQ(st.display.CurrentImageIndex, -99) << c.angle;
    }
}

namespace {

// A 200 x 160 photograph of a view 200 wide, every pixel its own colour; centre (100, 80).
struct RotateStation {
    TestStation ts;
    Station& st = *ts;
    QImage photo{200, 160, QImage::Format_RGB32};

    RotateStation() {
        st.measurement.ScaleWidth = 200;
        st.measurement.ScaleHeight = 160;
        st.definitions.TopViewCentre = {100, 80};
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) & 0xFF));
        st.mapping3d.StoredFrames.assign(81, QImage());
        st.mapping3d.StoredFrames[80] = photo;
    }
};

}  // namespace

TEST(PhotoMode, RotateImageTurnsTheSquareAboutTheTopViewCentre) {
    // N = 200 / 2 - 20 = 80: offsets up to 79 either way.
    for (const double angle : {0.0, 90.0}) {
        RotateStation r;
        ASSERT_TRUE(LoadTopViewPhoto(r.st));
        r.st.core.ViewAngle = angle;
        int refreshes = 0;
        RecordDispatchedKeys(r.st, [&](int code, int) { refreshes += code == 1; }, DispatchedKeys::Characters);
        RotateImage(r.st);
        EXPECT_EQ(refreshes, 1);
        const QImage& out = r.st.display.RotationTarget;
        ASSERT_EQ(out.size(), r.photo.size());
        int wrong = 0;
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const int i = x - 100, j = y - 80;
                QPoint from(x, y);  // outside the square: unchanged
                if (std::abs(i) <= 79 && std::abs(j) <= 79 && angle == 90) from = QPoint(100 + j, 80 - i);
                const bool inPhoto = r.photo.rect().contains(from);
                const QRgb expected = r.photo.pixel(inPhoto ? from : QPoint(x, y));
                wrong += out.pixel(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << angle;
        EXPECT_FALSE(r.st.measurement.Progress.Visible);
    }
}

TEST(PhotoMode, RotateImageNeedsAPhotographOfTheViewsWidth) {
    RotateStation r;
    r.st.mapping3d.StoredFrames[80] = r.photo.copy(0, 0, 199, 160);
    EXPECT_FALSE(LoadTopViewPhoto(r.st));
    r.st.core.ViewAngle = 90;
    const QImage before = r.st.display.RotationTarget;
    RotateImage(r.st);
    EXPECT_EQ(r.st.display.RotationTarget, before);
    // No photograph at all.
    r.st.mapping3d.StoredFrames.resize(80);
    EXPECT_FALSE(LoadTopViewPhoto(r.st));
    RotateImage(r.st);
    EXPECT_TRUE(r.st.display.RotationTarget.isNull());
}
