// Lighting of a face and the colour operations of the viewer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "display/viewer3d/mesh_ops.h"
#include "display/viewer3d/shading.h"

using namespace viewer3d;

namespace {

struct Rgb {
    int r, g, b;
};

void ExpectColor(const SceneColor& c, Rgb e) {
    EXPECT_EQ(c.r, e.r);
    EXPECT_EQ(c.g, e.g);
    EXPECT_EQ(c.b, e.b);
}

// One camera at (0, 0, -100), one white light at the camera, face 1 at the origin facing it.
class Shading : public ::testing::Test {
protected:
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Scene& s = *scene;
    int16_t cam = CreateCamera(s);
    int16_t light = CreateLight(s);
    const Vector3 q{0, 0, 0};
    const Vector3 towardCamera{0, 0, -1};

    void SetUp() override {
        s.Cameras[cam].position = {0, 0, -100};
        s.Lights[light].position = {0, 0, -100};
        SetFace({100, 100, 100}, 0.5f);
    }
    void SetFace(SceneColor c, float shade) {
        s.FacePool[1].color = c;
        s.FacePool[1].shade = shade;
    }
    SceneColor Shade(const Vector3& at, const Vector3& n) { return ShadeFace(s, at, n, 1, cam); }
};

}  // namespace

TEST_F(Shading, DiffuseLightBlendsWithTheFaceColour) {
    // 100 + 0.5 x 155 = 177.5, to the even 178.
    ExpectColor(Shade(q, towardCamera), {178, 178, 178});
    // The light behind the face adds nothing: half the face colour.
    s.Lights[light].position = {0, 0, 100};
    ExpectColor(Shade(q, towardCamera), {50, 50, 50});
    // A switched-off light adds nothing either.
    s.Lights[light].position = {0, 0, -100};
    s.Lights[light].enabled = Off;
    ExpectColor(Shade(q, towardCamera), {50, 50, 50});
}

TEST_F(Shading, ColorCorrectLightsTheFaceColour) {
    s.Cameras[cam].colorCorrect = On;
    SetFace({100, 150, 200}, 0.5f);
    // The light 60 degrees off the normal: diffuse 0.5.
    s.Lights[light].position = {86.60254f, 0, -50};
    ExpectColor(Shade(q, towardCamera), {50, 75, 100});
}

TEST_F(Shading, TwoLightsClampAt255) {
    const int16_t second = CreateLight(s);
    s.Lights[second].position = {0, 0, -100};
    SetFace({100, 100, 100}, 1);
    ExpectColor(Shade(q, towardCamera), {255, 255, 255});
}

TEST_F(Shading, SpotFallsOffBetweenHotspotAndFalloff) {
    SceneLight& l = s.Lights[light];
    l.color = {200, 200, 200};
    l.hotspotCos = 0.9f;
    l.falloffCos = 0.5f;  // a spot along +z from the light
    SetFace({0, 0, 0}, 1);
    // A point whose direction from the light has cosine 0.7 to the spot's axis, lit head-on.
    const Vector3 at{float(100 * std::sqrt(1 / 0.49 - 1)), 0, 0};
    const Vector3 n = SubtractVector3(l.position, at);
    ExpectColor(Shade(at, n), {100, 100, 100});
    // On the axis: full light.
    ExpectColor(Shade(q, towardCamera), {200, 200, 200});
    // Equal cosines are bad settings: error 5, and the plain cosine is kept.
    l.hotspotCos = l.falloffCos;
    s.LastError = 0;
    Shade(q, towardCamera);
    EXPECT_EQ(s.LastError, LightSettingsError);
}

TEST_F(Shading, FogReachesTheAtmosphereColourAtFogFar) {
    SceneCamera& c = s.Cameras[cam];
    c.atmosphere = On;
    c.atmosphereColor = {10, 20, 30};
    ExpectColor(Shade({0, 0, 1500}, towardCamera), {10, 20, 30});  // 1600 from the camera
    ExpectColor(Shade({0, 0, 3000}, towardCamera), {10, 20, 30});
    // Nearer than fogNear and than the light's rangeStart: neither fog nor fade.
    c.fogNear = 500;
    s.Lights[light].rangeStart = 1000;
    s.Lights[light].rangeEnd = 2000;
    ExpectColor(Shade({0, 0, 300}, towardCamera), {178, 178, 178});
}

TEST(Colours, FromLongScaleAddLerp) {
    ExpectColor(ColorFromLong(255), {255, 0, 0});
    ExpectColor(ColorFromLong(16711680), {0, 0, 255});
    ExpectColor(ColorFromLong(0x804020), {32, 64, 128});
    ExpectColor(ScaleColor({100, 3, 5}, 0.5f), {50, 2, 2});  // 1.5 -> 2, 2.5 -> 2
    ExpectColor(AddColor({200, 200, 200}, {100, 0, 0}), {300, 200, 200});
    // Sums of many lights hold at the end of the 16-bit range instead of wrapping negative.
    ExpectColor(AddColor({32000, 32000, 0}, {32000, 767, 0}), {32767, 32767, 0});
    ExpectColor(LerpColor({0, 0, 0}, {255, 100, 10}, 0.5f), {128, 50, 5});
}

TEST(Colours, GradientAlongAnAxis) {
    auto scene = std::make_unique<Scene>();
    Scene& s = *scene;
    const int16_t m = CreateMesh(s, 6, 2);
    const int v = s.Meshes[m].firstVertex, f = s.Meshes[m].firstFace;
    const Vector3 pts[6] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {9, 0, 0}, {9, 1, 0}, {9, 0, 1}};
    for (int i = 0; i < 6; ++i) s.VertexPool[v + i] = pts[i];
    s.FacePool[f] = {int16_t(v), int16_t(v + 1), int16_t(v + 2), {}, 0};
    s.FacePool[f + 1] = {int16_t(v + 3), int16_t(v + 4), int16_t(v + 5), {}, 0};
    GradientFaceColors(s, m, 1, {0, 0, 0}, {200, 100, 50}, 0.25f);
    ExpectColor(s.FacePool[f].color, {0, 0, 0});
    ExpectColor(s.FacePool[f + 1].color, {200, 100, 50});
    EXPECT_EQ(s.FacePool[f + 1].shade, 0.25f);
    // Flat along the axis (or another axis number): every face takes the first colour.
    for (int16_t axis : {int16_t(3), int16_t(7)}) {
        for (int i = 0; i < 6; ++i) s.VertexPool[v + i].z = 0;
        GradientFaceColors(s, m, axis, {1, 2, 3}, {200, 100, 50}, 0.5f);
        ExpectColor(s.FacePool[f + 1].color, {1, 2, 3});
    }
}
