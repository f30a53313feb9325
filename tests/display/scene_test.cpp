// The scene tables: room finding in the pools, creating and deleting meshes, cameras, lights.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/viewer3d/scene.h"

using namespace viewer3d;

namespace {

// Checks how the scene hands out its numbered records for meshes, cameras and lights, and the runs
// of pool entries that meshes own. MeshRuns takes a snapshot of the mesh table, which the tests
// compare with literal runs or with an earlier snapshot, so a record that moved or a run that
// changed shows as a difference. The fixture gives each test a new Scene, and the expected numbers
// follow from the order of the creates and deletes before them.
struct Runs {
    int firstVertex, vertexCount, firstFace, faceCount;
    bool operator==(const Runs&) const = default;
};

// Reads the whole table rather than the first meshCount records, so leftovers in a vacated record
// are seen too. Record 0 is included, which makes the index into the result equal to the mesh
// number.
std::vector<Runs> MeshRuns(const Scene& s) {
    std::vector<Runs> r;
    for (int i = 0; i <= MeshLast; ++i) {
        const SceneMesh& m = s.Meshes[i];
        r.push_back({m.firstVertex, m.vertexCount, m.firstFace, m.faceCount});
    }
    return r;
}

class SceneTables : public ::testing::Test {
protected:
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    // Must stay below scene: members are initialised in declaration order, and this one
    // dereferences the pointer.
    Scene& s = *scene;
};

}  // namespace

TEST_F(SceneTables, CreateMeshFindsRoom) {
    ASSERT_EQ(CreateMesh(s, 4000, 4000), 1);
    EXPECT_EQ(MeshRuns(s)[1], (Runs{1, 4000, 1, 4000}));
    EXPECT_EQ(s.Meshes[1].scale.x, 1);
    EXPECT_EQ(s.Meshes[1].visible, On);
    EXPECT_EQ(s.Meshes[1].matrixStale, On);
    // An empty mesh starts after the highest used entry.
    ASSERT_EQ(CreateMesh(s, 0, 0), 2);
    EXPECT_EQ(MeshRuns(s)[2], (Runs{4001, 0, 4001, 0}));
    EXPECT_EQ(s.Counts.meshCount, 2);
}

TEST_F(SceneTables, FailedCreatesChangeNoTable) {
    struct Case {
        const char* what;
        // Each pair is a vertex count and a face count. The five small meshes use 50 entries of
        // either pool, so the sixth fails for want of a record, not of room. After a run of 100,
        // one of 29901 would end on entry 30001.
        std::vector<std::pair<int, int>> before;  // meshes made first
        int n, m;
    } cases[] = {
        {"sixth mesh", {{10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}}, 1, 1},
        {"vertex run past entry 30000", {{100, 1}}, 29901, 1},
        {"face run past entry 30000", {{1, 100}}, 1, 29901},
        {"negative count", {}, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A scene of its own for each case, so meshes from an earlier case take up neither records
        // nor pool entries.
        auto owner = std::make_unique<Scene>();
        Scene& t = *owner;
        for (auto [n, m] : c.before) ASSERT_NE(CreateMesh(t, int16_t(n), int16_t(m)), 0);
        const auto runs = MeshRuns(t);
        const SceneCounts counts = t.Counts;
        // Cleared so that the error found below can come only from the failing call.
        t.LastError = 0;
        EXPECT_EQ(CreateMesh(t, int16_t(c.n), int16_t(c.m)), 0);
        EXPECT_EQ(t.LastError, MeshMemoryError);
        EXPECT_EQ(MeshRuns(t), runs);
        EXPECT_EQ(t.Counts.meshCount, counts.meshCount);
    }
    // The largest run that still fits ends on entry 30000.
    ASSERT_EQ(CreateMesh(s, 100, 1), 1);
    ASSERT_EQ(CreateMesh(s, 29900, 1), 2);
    // Entries 101 to 30000: 101 + 29900 - 1.
    EXPECT_EQ(LastIndex(s.Meshes[2].firstVertex, s.Meshes[2].vertexCount), PoolLast);
}

TEST_F(SceneTables, DeletingLeavesAGapThatIsReused) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(CreateMesh(s, 100, 50), i + 1);
    DeleteMesh(s, 2);
    EXPECT_EQ(s.Counts.meshCount, 2);
    // Only the record moves. The vertices stay at 201 to 300, so entries 101 to 200 become the
    // gap.
    EXPECT_EQ(s.Meshes[2].firstVertex, 201);        // the old mesh 3 moved down
    EXPECT_EQ(MeshRuns(s)[3], (Runs{0, 0, 0, 0}));  // the vacated record is cleared
    ASSERT_EQ(CreateMesh(s, 100, 50), 3);
    EXPECT_EQ(MeshRuns(s)[3], (Runs{101, 100, 51, 50}));
    // A run that does not fit the gap goes behind the others.
    DeleteMesh(s, 3);
    ASSERT_EQ(CreateMesh(s, 101, 50), 3);
    EXPECT_EQ(s.Meshes[3].firstVertex, 301);
    // The two pools are searched separately: 101 vertices are too many for the gap of 100, while
    // the 50 faces still fit theirs at 51.
    EXPECT_EQ(s.Meshes[3].firstFace, 51);
}

TEST_F(SceneTables, DeletingAParentFixesTheParentLinks) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(CreateMesh(s, 1, 1), i + 1);
    s.Meshes[1].parent = 0;
    s.Meshes[3].parent = 2;  // child of the deleted mesh
    s.Meshes[4].parent = 3;  // parent above it
    s.Meshes[5].parent = 1;  // parent below it
    // Old meshes 3, 4 and 5 become 2, 3 and 4. A link to the deleted mesh becomes 0, a link above
    // it drops by one (3 to 2), and a link below it stays.
    DeleteMesh(s, 2);
    EXPECT_EQ(s.Meshes[2].parent, 0);
    EXPECT_EQ(s.Meshes[3].parent, 2);
    EXPECT_EQ(s.Meshes[4].parent, 1);
    // Out of range: nothing happens.
    const auto runs = MeshRuns(s);
    DeleteMesh(s, 0);
    // Four meshes are left, so 5 is the first number past the end, though it was valid before the
    // delete.
    DeleteMesh(s, 5);
    DeleteMesh(s, -3);
    EXPECT_EQ(MeshRuns(s), runs);
}

TEST_F(SceneTables, KeepSceneItems) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(CreateMesh(s, 10, 10), i + 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(CreateCamera(s), i + 1);
        ASSERT_EQ(CreateLight(s), i + 1);
    }
    SetName(s.Cameras[3].name, "third");
    // The arguments name the mesh, camera and light to keep, and 0 keeps none of that kind. The
    // survivor becomes number 1.
    KeepSceneItems(s, 3, 0, 0);
    EXPECT_EQ(s.Counts.meshCount, 1);
    EXPECT_EQ(s.Meshes[1].firstVertex, 21);  // the old mesh 3
    EXPECT_EQ(s.Counts.cameraCount, 0);
    EXPECT_EQ(s.Counts.lightCount, 0);
    for (int i = 2; i <= MeshLast; ++i) EXPECT_EQ(MeshRuns(s)[i], (Runs{0, 0, 0, 0})) << i;

    for (int i = 0; i < 3; ++i) CreateCamera(s);
    // New cameras are otherwise alike, so the name is what shows which of the three survived.
    SetName(s.Cameras[3].name, "third");
    KeepSceneItems(s, 0, 3, 0);
    EXPECT_EQ(s.Counts.meshCount, 0);
    EXPECT_EQ(s.Counts.cameraCount, 1);
    EXPECT_EQ(NameText(s.Cameras[1].name), "third");
}

TEST_F(SceneTables, CameraAndLightDefaultsAndFullTables) {
    const int16_t c = CreateCamera(s);
    const SceneCamera& cam = s.Cameras[c];
    // The tangent of half the angle: 0.57735 is tan 30 degrees, a field of view of 60 degrees. The
    // quarter turn set below gives tan 45 degrees, which is 1.
    EXPECT_NEAR(cam.tanHalfFov, 0.57735, 1e-5);
    EXPECT_EQ(cam.nearPlane, 1);
    EXPECT_EQ(cam.farPlane, 1600);
    EXPECT_EQ(cam.fogFar, 1600);
    EXPECT_EQ(cam.orthographic, 0);
    EXPECT_EQ(cam.matrixStale, On);
    SetFieldOfView(s, c, Pi / 2);
    EXPECT_NEAR(s.Cameras[c].tanHalfFov, 1, 1e-6);
    const int16_t l = CreateLight(s);
    EXPECT_EQ(s.Lights[l].color.r, 255);
    EXPECT_EQ(s.Lights[l].enabled, On);
    EXPECT_EQ(s.Lights[l].rangeEnd, 1600);

    while (s.Counts.cameraCount < CameraLast) ASSERT_NE(CreateCamera(s), 0);
    EXPECT_EQ(CreateCamera(s), 0);
    EXPECT_EQ(s.LastError, CameraMemoryError);
    EXPECT_EQ(s.Counts.cameraCount, CameraLast);
    while (s.Counts.lightCount < LightLast) ASSERT_NE(CreateLight(s), 0);
    EXPECT_EQ(CreateLight(s), 0);
    EXPECT_EQ(s.LastError, LightMemoryError);
}
