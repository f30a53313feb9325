// The render pipeline: projection, culling, the depth sort, draw styles and raster operations.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "display/viewer3d/mesh_ops.h"
#include "display/viewer3d/render.h"
#include "mesh_fixture.h"
#include "test_support.h"

using namespace viewer3d;

namespace {

const QColor Key(255, 0, 255);
const QColor Pen(0, 200, 60);

// An orthographic camera (1 pixel per unit) looking at the origin from 100 units in front, in
// the top view, with the view centre at (40, 40) of an 80 x 80 picture of the colour key.
class Render : public ::testing::Test {
protected:
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Scene& s = *scene;
    ScenePicture picture;
    RenderView view;
    int16_t cam = 0;

    void SetUp() override {
        SeedSceneRandom(s, 7);
        cam = CreateCamera(s);
        s.Cameras[cam].orthographic = On;
        s.Cameras[cam].orthoScale = 1;
        SetCameraTopView(s, cam, {0, 0, 0}, 100, 0, 0);
        CreateLight(s);
        s.Lights[1].position = {0, 0, -100};
        view.viewFlag = 0;
        view.topCentre = {40, 40};
        view.sideCentre = {10, 10};
        view.shapeType = 1;
        view.objectColors = {Pen, QColor(255, 255, 0), QColor(0, 0, 255)};
        picture.Image = QImage(80, 80, QImage::Format_RGB32);
        picture.Image.fill(Key);
    }

    int16_t Make(const std::vector<Vector3>& vertices, const std::vector<std::array<int, 3>>& faces) {
        return MakeMesh(s, vertices, faces);
    }
    // A triangle facing a camera on the -z side (corners in clockwise order seen from it).
    int16_t FrontTriangle(float z = 0) {
        return Make({{-10, -10, z}, {0, 10, z}, {10, -10, z}}, {{1, 2, 3}});
    }

    int Listed() {
        int n = 0;
        while (n <= PoolLast && s.DrawList[n] != 0) ++n;
        return n;
    }
    void Draw() { RenderScene(s, picture, cam, view); }
    int PixelsOf(QRgb colour) const {
        int n = 0;
        for (int y = 0; y < picture.Image.height(); ++y)
            for (int x = 0; x < picture.Image.width(); ++x)
                n += (picture.Image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }
};

// A closed octahedron of radius r, faces wound outward, turned so that its edges do not line
// up with the pixel grid.
int16_t Octahedron(Scene& s, float r) {
    const int16_t m =
        MakeMesh(s, {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}},
                 {{1, 3, 5}, {3, 2, 5}, {2, 4, 5}, {4, 1, 5}, {3, 1, 6}, {2, 3, 6}, {4, 2, 6}, {1, 4, 6}},
                 {90, 120, 150});
    s.Meshes[m].rotationY = 0.5f;
    s.Meshes[m].rotationX = -0.6f;
    s.Meshes[m].rotationZ = 0.2f;
    return m;
}

}  // namespace

TEST_F(Render, TopViewPutsModelPointsAroundTheCentre) {
    Make({{5, 7, 0}, {-12, 3, 0}, {0, -20, 0}}, {});
    Draw();
    struct {
        int k;
        float x, y;
    } expected[] = {{1, 45, 33}, {2, 28, 37}, {3, 40, 60}};
    for (const auto& e : expected) {
        EXPECT_NEAR(s.ScreenVertices[e.k].x, e.x, 1e-4) << e.k;
        EXPECT_NEAR(s.ScreenVertices[e.k].y, e.y, 1e-4) << e.k;
    }
    // Rolled a quarter turn, the model turns a quarter turn in the picture.
    SetCameraTopView(s, cam, {0, 0, 0}, 100, 0, Pi / 2);
    Draw();
    EXPECT_NEAR(s.ScreenVertices[1].x, 40 + 7, 1e-4);
    EXPECT_NEAR(s.ScreenVertices[1].y, 40 + 5, 1e-4);
    // The side view takes the side view's centre.
    view.viewFlag = 1;
    SetCameraTopView(s, cam, {0, 0, 0}, 100, 0, 0);
    Draw();
    EXPECT_NEAR(s.ScreenVertices[1].x, 15, 1e-4);
}

TEST_F(Render, SideViewCameraOrbitsTheTarget) {
    struct {
        double view, encoder;
        Vector3 at;
    } cases[] = {
        {0, 0, {0, 0, -100}},
        {Pi / 2, 0, {100, 0, 0}},  // swung by the view angle about y
        {0, Pi / 2, {0, 100, 0}},  // tilted by the encoder angle about x
    };
    for (const auto& c : cases) {
        SetCameraSideView(s, cam, {0, 0, 0}, 100, c.view, c.encoder);
        const SceneCamera& k = s.Cameras[cam];
        EXPECT_NEAR(k.position.x, c.at.x, 1e-4);
        EXPECT_NEAR(k.position.y, c.at.y, 1e-4);
        EXPECT_NEAR(k.position.z, c.at.z, 1e-4);
        EXPECT_EQ(k.matrixStale, On);
        // Looking at the target: the origin lands on the view centre.
        Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
        view.viewFlag = 1;
        Draw();
        const int last = s.Meshes[s.Counts.meshCount].firstVertex;
        EXPECT_NEAR(s.ScreenVertices[last].x, 10, 1e-3);
        EXPECT_NEAR(s.ScreenVertices[last].y, 10, 1e-3);
        DeleteMesh(s, s.Counts.meshCount);
    }
}

TEST_F(Render, FacesAtTheNearOrFarPlaneAreCulled) {
    // The camera stands at z = -100 with near 1 and far 1025: depth 0 at z = -99, 1 at z = 925.
    s.Cameras[cam].farPlane = 1025;
    struct {
        float z;
        bool drawn;
    } cases[] = {{-99, false}, {-98.9f, true}, {0, true},    {924.9f, true},
                 {925, false}, {2000, false},  {-150, false}};
    for (const auto& c : cases) {
        const int16_t m = Make({{-10, -10, 0}, {0, 10, 0}, {10, -10, c.z}}, {{1, 2, 3}});
        Draw();
        EXPECT_EQ(Listed(), c.drawn ? 1 : 0) << c.z;
        DeleteMesh(s, m);
    }
}

TEST_F(Render, BackFacesOnlyWhenDoubleSided) {
    Make({{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}}, {{1, 2, 3}});  // its normal points away
    Draw();
    EXPECT_EQ(Listed(), 0);
    EXPECT_EQ(PixelsOf(Pen.rgb()), 0);
    s.Cameras[cam].doubleSided = On;
    Draw();
    EXPECT_EQ(Listed(), 1);
    EXPECT_GT(PixelsOf(Pen.rgb()), 0);
}

TEST_F(Render, PerspectiveCullsAFaceWithACornerOutsideTheCone) {
    SceneCamera& c = s.Cameras[cam];
    c.orthographic = Off;  // 60 degrees: at 100 units the cone reaches 57.7 units off the axis
    for (float x : {50.0f, 57.0f, 58.0f, 200.0f}) {
        const int16_t m = Make({{-10, -10, 0}, {0, 10, 0}, {x, -10, 0}}, {{1, 2, 3}});
        Draw();
        EXPECT_EQ(Listed(), x < 57.7f ? 1 : 0) << x;
        DeleteMesh(s, m);
    }
    // In perspective a point nearer the camera lands further from the centre.
    Make({{10, 0, 0}, {10, 0, -50}, {0, 0, 0}}, {});
    Draw();
    const int v = s.Meshes[1].firstVertex;
    EXPECT_GT(s.ScreenVertices[v + 1].x, s.ScreenVertices[v].x);
    EXPECT_NEAR(s.ScreenVertices[v + 2].x, 40, 1e-4);
}

TEST_F(Render, BadNearOrFarReportsError4AndMovesNoScreenVertex) {
    FrontTriangle();
    Draw();
    const Vector3 before = s.ScreenVertices[1];
    SetCameraTopView(s, cam, {0, 0, 0}, 100, 0, 0.3);  // would move every point
    struct {
        float nearPlane, farPlane;
    } cases[] = {{0, 1600}, {-1, 1600}, {10, 10}, {10, 5}};
    for (const auto& c : cases) {
        s.Cameras[cam].nearPlane = c.nearPlane;
        s.Cameras[cam].farPlane = c.farPlane;
        s.LastError = 0;
        Draw();
        EXPECT_EQ(s.LastError, ProjectionError) << c.nearPlane << " " << c.farPlane;
        EXPECT_EQ(s.ScreenVertices[1].x, before.x);
        EXPECT_EQ(s.ScreenVertices[1].y, before.y);
    }
}

TEST_F(Render, NotFiniteVerticesDrawNothing) {
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        picture.Image.fill(Key);
        const int16_t m = Make({{-10, -10, 0}, {0, bad, 0}, {10, -10, 0}}, {{1, 2, 3}});
        s.Cameras[cam].doubleSided = On;
        Draw();
        EXPECT_EQ(Listed(), 0) << bad;
        EXPECT_EQ(PixelsOf(Key.rgb()), 80 * 80) << bad;
        DeleteMesh(s, m);
    }
}

TEST_F(Render, DepthSortPaintsFarFacesFirst) {
    // Three overlapping faces at different depths, listed near to far.
    Make({{-10, -10, -20},
          {0, 10, -20},
          {10, -10, -20},
          {-10, -10, 0},
          {0, 10, 0},
          {10, -10, 0},
          {-10, -10, 30},
          {0, 10, 30},
          {10, -10, 30}},
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    for (uint32_t seed : {1u, 2u, 3u}) {
        SeedSceneRandom(s, seed);
        Draw();
        ASSERT_EQ(Listed(), 3);
        EXPECT_EQ(s.DrawList[0], 3);
        EXPECT_EQ(s.DrawList[1], 2);
        EXPECT_EQ(s.DrawList[2], 1);
    }
    // The sort itself on many keys, equal keys among them.
    std::vector<float> keys(2000);
    std::vector<int16_t> index(2000);
    std::mt19937 g(3);
    for (int i = 0; i < 2000; ++i) {
        keys[i] = float(g() % 300);
        index[i] = int16_t(i + 1);
    }
    const std::vector<float> original = keys;
    SortByDepth(s, keys.data(), index.data(), 0, 1999);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    for (int i = 0; i < 2000; ++i) EXPECT_EQ(keys[i], original[index[i] - 1]);
    // A shorter list ends with a 0 entry where the longer one had faces.
    s.Meshes[1].faceCount = 1;
    Draw();
    EXPECT_EQ(Listed(), 1);
    EXPECT_EQ(s.DrawList[1], 0);
    EXPECT_EQ(s.DrawList[2], 0);
}

TEST_F(Render, VertexShadingComputesColoursAndDrawsNothing) {
    Octahedron(s, 20);
    view.drawStyle = VertexShading;
    const QImage before = picture.Image.copy();
    Draw();
    EXPECT_GT(Listed(), 0);
    EXPECT_EQ(picture.Image, before);
    const int16_t k = s.FacePool[s.DrawList[0]].cornerA;
    const SceneColor c = s.VertexColors[k];
    EXPECT_GT(c.r + c.g + c.b, 0);
}

TEST_F(Render, PenColourFollowsTheShapeAndZoomScalesTheCorners) {
    FrontTriangle();
    struct {
        int shape;
        QColor pen;
    } cases[] = {{1, Pen},
                 {11, QColor(255, 255, 0)},
                 {9, QColor(0, 0, 255)},
                 {12, QColor(0, 0, 255)},
                 {3, QColor(1, 2, 3)}};
    for (const auto& c : cases) {
        picture.ForeColor = QColor(1, 2, 3);
        view.shapeType = c.shape;
        view.drawStyle = Shaded;
        picture.Image.fill(Key);
        Draw();
        EXPECT_EQ(picture.ForeColor, c.pen) << c.shape;
        EXPECT_EQ(picture.Image.pixel(40, 35), c.pen.rgb()) << c.shape;  // inside the triangle
    }
    // Solid draws white, whatever the shape.
    view.drawStyle = Solid;
    Draw();
    EXPECT_EQ(picture.Image.pixel(40, 35), QColor(Qt::white).rgb());
    // Zoom 0.5 halves every corner.
    view.drawStyle = Shaded;
    picture.ForeColor = QColor(1, 2, 3);
    view.overlayZoom = 0.5;
    picture.Image.fill(Key);
    Draw();
    EXPECT_EQ(picture.Image.pixel(20, 17), QColor(1, 2, 3).rgb());
    EXPECT_EQ(picture.Image.pixel(40, 35), Key.rgb());
}

TEST_F(Render, RasterOperationsActOnThePicture) {
    FrontTriangle();
    view.drawStyle = Shaded;
    const QRgb key = Key.rgb() & 0xFFFFFF, pen = Pen.rgb() & 0xFFFFFF;
    struct {
        int16_t mode;
        QRgb expected;  // the pixel inside the triangle
    } cases[] = {
        {CopyPen, pen},
        {XorPen, pen ^ key},
        {NotXorPen, ~(pen ^ key) & 0xFFFFFF},
        {0, pen},  // an unknown code keeps the picture's copy mode
    };
    for (const auto& c : cases) {
        picture.Image.fill(Key);
        picture.DrawMode = CopyPen;
        view.overlayDrawMode = c.mode;
        Draw();
        EXPECT_EQ(picture.Image.pixel(40, 35) & 0xFFFFFF, c.expected) << c.mode;
        EXPECT_EQ(picture.Image.pixel(2, 2) & 0xFFFFFF, key) << c.mode;
    }
    // XOR twice gives the key back; merge ORs; the inverted outline inverts.
    view.overlayDrawMode = XorPen;
    picture.Image.fill(Key);
    Draw();
    Draw();
    EXPECT_EQ(PixelsOf(Key.rgb()), 80 * 80);
    view.drawStyle = ShadedMerge;
    Draw();
    EXPECT_EQ(picture.Image.pixel(40, 35) & 0xFFFFFF, pen | key);
    view.drawStyle = InvertedOutline;
    picture.Image.fill(Key);
    Draw();
    EXPECT_GT(PixelsOf(~key & 0xFFFFFF), 40);                // the outline, inverted
    EXPECT_EQ(picture.Image.pixel(40, 40) & 0xFFFFFF, key);  // not filled
}

TEST_F(Render, PicturesOfAClosedMesh) {
    // An octahedron in every drawn style and under the operator's raster operations, over the
    // colour key. Tolerance: exact colours; at most 16 of the 6400 pixels may differ (edge
    // pixels of another rasteriser version).
    Octahedron(s, 30);
    struct {
        int style;
        int16_t mode;
        const char* name;
    } cases[] = {
        {Wireframe, CopyPen, "octahedron-style0"},       {Solid, CopyPen, "octahedron-style1"},
        {Shaded, CopyPen, "octahedron-style2"},          {ShadedMerge, CopyPen, "octahedron-style3"},
        {InvertedOutline, CopyPen, "octahedron-style4"}, {Wireframe, NotXorPen, "octahedron-style0-notxor"},
        {Wireframe, XorPen, "octahedron-style0-xor"},    {Shaded, NotXorPen, "octahedron-style2-notxor"},
        {Shaded, XorPen, "octahedron-style2-xor"},
    };
    for (const auto& c : cases) {
        picture = {};
        picture.Image = QImage(80, 80, QImage::Format_RGB32);
        picture.Image.fill(Key);
        view.drawStyle = c.style;
        view.overlayDrawMode = c.mode;
        Draw();
        EXPECT_TRUE(MatchesBaseline(picture.Image, QString("display/") + c.name, 0, 16));
    }
}
