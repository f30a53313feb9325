// Effects on one mesh: subdivision, random and wave shapes, winding, the colour fade; and the
// relocation that lets a mesh grow.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "display/viewer3d/mesh_effects.h"
#include "display/viewer3d/mesh_ops.h"
#include "display/viewer3d/shading.h"
#include "mesh_fixture.h"

using namespace viewer3d;

namespace {

class MeshEffects : public ::testing::Test {
protected:
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Scene& s = *scene;

    int16_t Triangle() {
        return MakeMesh(s, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{1, 2, 3}}, {10, 20, 30}, 0.25f);
    }
    // Every face corner lies inside the mesh's vertex run.
    bool CornersInside(int16_t p) const {
        const SceneMesh& m = s.Meshes[p];
        for (int f = m.firstFace; f < m.firstFace + m.faceCount; ++f)
            for (int c : {s.FacePool[f].cornerA, s.FacePool[f].cornerB, s.FacePool[f].cornerC})
                if (c < m.firstVertex || c >= m.firstVertex + m.vertexCount) return false;
        return true;
    }
};

}  // namespace

TEST_F(MeshEffects, SubdividingOneTriangle) {
    struct Case {
        const char* how;
        int16_t (*subdivide)(Scene&, int16_t, int);
        int faces, vertices;
    } cases[] = {{"in 4", SubdivideMesh4, 4, 6}, {"in 3", SubdivideMesh3, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Scene sc;
        const int16_t t = MakeMesh(sc, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{1, 2, 3}}, {10, 20, 30}, 0.25f);
        const int16_t r = c.subdivide(sc, t, 1);
        ASSERT_EQ(r, 1);
        const SceneMesh& m = sc.Meshes[r];
        EXPECT_EQ(m.faceCount, c.faces);
        EXPECT_EQ(m.vertexCount, c.vertices);
        for (int f = m.firstFace; f < m.firstFace + m.faceCount; ++f) {
            EXPECT_EQ(sc.FacePool[f].color.g, 20) << "the new faces take the colour of the one split";
            EXPECT_FLOAT_EQ(sc.FacePool[f].shade, 0.25f);
        }
    }
    // The middle face of the split in 4 runs through the midpoints (2, 0, 0), (2, 2, 0), (0, 2, 0).
    const int16_t r = SubdivideMesh4(s, Triangle(), 1);
    const MeshFace& middle = s.FacePool[s.Meshes[r].firstFace];
    std::set<std::pair<float, float>> points;
    for (int c : {middle.cornerA, middle.cornerB, middle.cornerC})
        points.insert({s.VertexPool[c].x, s.VertexPool[c].y});
    EXPECT_EQ(points, (std::set<std::pair<float, float>>{{2, 0}, {2, 2}, {0, 2}}));
    EXPECT_TRUE(CornersInside(r));
}

// Two triangles of a square share an edge: its midpoint is made twice and merged.
TEST_F(MeshEffects, SubdivisionIn4MergesSharedMidpoints) {
    const int16_t sq = MakeMesh(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 3, 4}});
    const int16_t r = SubdivideMesh4(s, sq, 1);
    ASSERT_EQ(r, 1);
    EXPECT_EQ(s.Meshes[r].faceCount, 8);
    EXPECT_EQ(s.Meshes[r].vertexCount, 9);  // 4 corners, 4 edge midpoints, 1 on the diagonal
    EXPECT_TRUE(CornersInside(r));
}

// One triangle split in 4 eight times would need 65536 faces: the pools hold 30000.
TEST_F(MeshEffects, SubdivisionPastThePoolsEndLeavesNoMesh) {
    const int16_t other = MakeMesh(s, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{1, 2, 3}});
    const int16_t r = SubdivideMesh4(s, Triangle(), 8);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(s.LastError, MeshMemoryError);
    ASSERT_EQ(s.Counts.meshCount, 1);
    EXPECT_EQ(s.Meshes[other].vertexCount, 3);
    EXPECT_FLOAT_EQ(s.VertexPool[1].x, 5);
}

TEST_F(MeshEffects, RelocateMovesTheMeshBehindTheOthers) {
    const int16_t a = Triangle();
    SetName(s.Meshes[a].name, "a");
    MakeMesh(s, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {6, 6, 5}}, {{1, 2, 3}, {2, 3, 4}});
    const int16_t r = RelocateMesh(s, a);
    ASSERT_EQ(r, 2);
    const SceneMesh& m = s.Meshes[r];
    EXPECT_EQ(NameText(m.name), "a");
    EXPECT_EQ(m.firstVertex, 8);  // after vertices 1..3 of a and 4..7 of the other
    EXPECT_EQ(m.firstFace, 4);
    EXPECT_FLOAT_EQ(s.VertexPool[9].x, 4);
    EXPECT_TRUE(CornersInside(r));

    // With no room behind the others the mesh stays as it was.
    Scene full;
    const int16_t big = MakeMesh(full, std::vector<Vector3>(20000), {});
    const int16_t behind = MakeMesh(full, std::vector<Vector3>(5000), {});
    EXPECT_EQ(RelocateMesh(full, big), 0);
    EXPECT_EQ(full.LastError, MeshMemoryError);
    EXPECT_EQ(full.Counts.meshCount, 2);
    EXPECT_EQ(full.Meshes[big].firstVertex, 1);
    EXPECT_EQ(full.Meshes[behind].firstVertex, 20001);
}

TEST_F(MeshEffects, WaveAndRandomShapes) {
    // Wave length 2 pi: y := amplitude / 2 x sin(|v| + phase), |v| taken before y changes.
    const int16_t w = MakeMesh(s, {{1.5707963f, 0, 0}, {0, 3, 4}}, {});
    SineWaveMesh(s, w, 6.28318530717958f, 4, 0);
    EXPECT_NEAR(s.VertexPool[1].y, 2, 1e-6);
    EXPECT_NEAR(s.VertexPool[2].y, 2 * std::sin(5.0), 1e-5);  // -1.9178
    EXPECT_FLOAT_EQ(s.VertexPool[2].z, 4);

    const int16_t h = MakeMesh(s, std::vector<Vector3>(50, Vector3{1, 9, 2}), {});
    RandomMeshHeights(s, h, 3);
    for (int k = s.Meshes[h].firstVertex; k < s.Meshes[h].firstVertex + 50; ++k) {
        EXPECT_GE(s.VertexPool[k].y, 0);
        EXPECT_LT(s.VertexPool[k].y, 3);
        EXPECT_EQ(s.VertexPool[k].x, 1);
    }

    const int16_t box = MakeMesh(s, std::vector<Vector3>(4), std::vector<std::array<int, 3>>(40, {1, 1, 1}));
    RandomBoxMesh(s, box, {2, 3, 4});
    EXPECT_TRUE(CornersInside(box));
    const SceneMesh& b = s.Meshes[box];
    for (int f = b.firstFace; f < b.firstFace + b.faceCount; ++f) {
        const MeshFace& face = s.FacePool[f];
        EXPECT_TRUE(face.cornerA != face.cornerB && face.cornerB != face.cornerC &&
                    face.cornerC != face.cornerA);
    }
    for (int k = b.firstVertex; k < b.firstVertex + b.vertexCount; ++k) {
        EXPECT_LT(s.VertexPool[k].y, 3);
        EXPECT_GE(s.VertexPool[k].z, 0);
    }
    // Two vertices cannot give a face three different corners: the faces stay cleared.
    const int16_t two = MakeMesh(s, std::vector<Vector3>(2), {{1, 2, 1}});
    RandomBoxMesh(s, two, {1, 1, 1});
    EXPECT_EQ(s.FacePool[s.Meshes[two].firstFace].cornerA, 0);
}

TEST_F(MeshEffects, WindingAndFade) {
    const int16_t t = Triangle();
    ReverseMeshWinding(s, t);
    EXPECT_EQ(s.FacePool[1].cornerA, 2);
    EXPECT_EQ(s.FacePool[1].cornerB, 1);
    EXPECT_EQ(s.FacePool[1].cornerC, 3);

    // Halfway from (10, 20, 30) shade 0.25 to (200, 0, 51) shade 1: (105, 10, 40.5 -> 40), 0.625.
    FadeFaceColors(s, t, {200, 0, 51}, 1, 0.5f);
    EXPECT_EQ(s.FacePool[1].color.r, 105);
    EXPECT_EQ(s.FacePool[1].color.g, 10);
    EXPECT_EQ(s.FacePool[1].color.b, 40);
    EXPECT_FLOAT_EQ(s.FacePool[1].shade, 0.625f);
}
