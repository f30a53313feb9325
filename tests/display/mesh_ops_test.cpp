// Operations on one mesh: cleaning, copying, compacting, centring, moving its origin, look-ups.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/viewer3d/mesh_ops.h"
#include "display/viewer3d/render.h"
#include "mesh_fixture.h"

using namespace viewer3d;

namespace {

class MeshOps : public ::testing::Test {
protected:
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Scene& s = *scene;

    int16_t Make(const std::vector<Vector3>& vertices, const std::vector<std::array<int, 3>>& faces) {
        return MakeMesh(s, vertices, faces, {7, 8, 9});
    }
    std::array<int, 3> Corners(int face) const {
        const MeshFace& f = s.FacePool[face];
        return {f.cornerA, f.cornerB, f.cornerC};
    }
};

}  // namespace

TEST_F(MeshOps, CleanMergesCloseVerticesAndDropsBadFaces) {
    const int16_t m = Make({{0, 0, 0}, {0.00005f, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}},
                           {{1, 2, 3},    // left with two equal corners by the merge
                            {1, 3, 4},    // kept, renamed onto the kept vertex
                            {3, 4, 9}});  // a corner outside the mesh
    CleanMesh(s, m);
    const SceneMesh& mesh = s.Meshes[m];
    ASSERT_EQ(mesh.vertexCount, 3);  // the merged and the unused vertex are gone
    ASSERT_EQ(mesh.faceCount, 1);
    EXPECT_EQ(Corners(1), (std::array<int, 3>{1, 2, 3}));
    EXPECT_FLOAT_EQ(s.VertexPool[1].x, 0.00005f);  // the later of the two close vertices stays
    EXPECT_FLOAT_EQ(s.VertexPool[2].x, 1);
    EXPECT_FLOAT_EQ(s.VertexPool[3].y, 1);
    EXPECT_EQ(Corners(2), (std::array<int, 3>{0, 0, 0}));  // vacated faces are cleared
    EXPECT_EQ(s.VertexPool[4].x, 0);

    // Vertices 0.0001 apart or more stay apart.
    const int16_t n = Make({{0, 0, 0}, {0.0002f, 0, 0}, {1, 0, 0}}, {{1, 2, 3}});
    CleanMesh(s, n);
    EXPECT_EQ(s.Meshes[n].vertexCount, 3);
    EXPECT_EQ(s.Meshes[n].faceCount, 1);
}

TEST_F(MeshOps, CopyMovesCornersWithTheRunAndKeepsTheRecord) {
    const int16_t box = Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
    SceneMesh& b = s.Meshes[box];
    SetName(b.name, "box");
    b.position = {1, 2, 3};
    b.rotationX = 0.5f;
    b.visible = Off;
    ASSERT_EQ(CreateMesh(s, 10, 10), 2);  // runs 4..13 and 2..11
    const int16_t copy = CopyMesh(s, box);
    ASSERT_EQ(copy, 3);
    const SceneMesh& c = s.Meshes[copy];
    EXPECT_EQ(c.firstVertex, 14);
    EXPECT_EQ(c.firstFace, 12);
    EXPECT_EQ(Corners(12), (std::array<int, 3>{14, 15, 16}));
    EXPECT_EQ(NameText(c.name), "box");
    EXPECT_EQ(c.position.y, 2);
    EXPECT_EQ(c.rotationX, 0.5f);
    EXPECT_EQ(c.visible, Off);
    EXPECT_EQ(s.FacePool[12].color.g, 8);
    EXPECT_EQ(s.VertexPool[15].x, 1);

    // A corner 0 names no vertex: the copy keeps it 0 rather than naming a vertex of its run.
    s.FacePool[1].cornerC = 0;
    const int16_t second = CopyMesh(s, box);
    EXPECT_EQ(Corners(s.Meshes[second].firstFace), (std::array<int, 3>{17, 18, 0}));
    DeleteMesh(s, second);

    EXPECT_EQ(FindMeshByName(s, "BOX"), box);
    EXPECT_EQ(FindMeshByName(s, "boxes"), 0);
    EXPECT_EQ(MeshOfVertex(s, 15), copy);
    EXPECT_EQ(MeshOfFace(s, 5), 2);
    EXPECT_EQ(FaceUsingVertex(s, 15), 12);
}

TEST_F(MeshOps, CompactingTheOnlyMesh) {
    const int16_t m = Make({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{1, 2, 3}, {3, 2, 1}});
    EXPECT_EQ(CompactMesh(s, m), 1);
    EXPECT_EQ(s.Counts.meshCount, 1);
    EXPECT_EQ(s.Meshes[1].firstVertex, 4);
    EXPECT_EQ(s.Meshes[1].firstFace, 3);
    EXPECT_EQ(Corners(4), (std::array<int, 3>{6, 5, 4}));
    EXPECT_EQ(s.VertexPool[6].z, 9);
}

TEST_F(MeshOps, CentreAndOriginKeepWhatTheyShould) {
    const int16_t m = Make({{2, 0, 0}, {6, 1, 0}, {4, 0, 3}}, {{1, 2, 3}});
    s.Meshes[m].position = {10, 0, 0};
    CenterMesh(s, m);
    EXPECT_FLOAT_EQ(MeshMinCorner(s, m).x, -2);
    EXPECT_FLOAT_EQ(MeshMaxCorner(s, m).x, 2);
    EXPECT_FLOAT_EQ(MeshMaxCorner(s, m).z, 1.5f);
    EXPECT_EQ(s.Meshes[m].position.x, 10);

    // Moving the origin leaves the world shape where it was.
    s.Meshes[m].position = {0, 0, 0};
    s.Meshes[m].matrixStale = On;
    TransformMeshes(s);
    const Vector3 before = s.WorldVertices[2];
    MoveMeshOrigin(s, m, {1, 0, 0});
    EXPECT_FLOAT_EQ(s.VertexPool[2].x, 1);  // 2 - 1
    EXPECT_EQ(s.Meshes[m].position.x, 1);
    TransformMeshes(s);
    EXPECT_FLOAT_EQ(s.WorldVertices[2].x, before.x);
    EXPECT_FLOAT_EQ(s.WorldVertices[2].z, before.z);
}

TEST_F(MeshOps, WorldOriginTurnsAboutZThenXThenY) {
    const int16_t parent = Make({}, {});
    const int16_t child = Make({}, {});
    s.Meshes[parent].rotationZ = float(Pi / 2);
    s.Meshes[parent].rotationY = float(Pi / 2);
    s.Meshes[parent].position = {0, 0, 5};
    s.Meshes[child].position = {1, 0, 0};
    s.Meshes[child].parent = parent;
    // (1, 0, 0) turned about z goes to (0, 1, 0), which the turn about y leaves alone.
    const Vector3 o = MeshWorldOrigin(s, child);
    EXPECT_NEAR(o.x, 0, 1e-6);
    EXPECT_NEAR(o.y, 1, 1e-6);
    EXPECT_NEAR(o.z, 5, 1e-6);
    EXPECT_EQ(RootMesh(s, child), parent);
    // A parent loop does not hang.
    s.Meshes[parent].parent = child;
    MeshWorldOrigin(s, child);
    RootMesh(s, child);
}
