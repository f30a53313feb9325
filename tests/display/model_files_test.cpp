// Model files opened on the station's scene: the meshes make way only for a file that reads, and
// a file that does not is named in one message.
#include <gtest/gtest.h>

#include <QFile>
#include <cstring>

#include "display/display_services.h"
#include "display/viewer3d/mesh_ops.h"
#include "platform/platform_services.h"
#include "test_paths.h"
#include "test_support.h"

using namespace viewer3d;

namespace {

// EXPECT_TRUE only records a failure, so a fixture that cannot be opened yields an empty array and
// the calling test goes on with it.
QByteArray Fixture(const char* name) {
    QFile f(QString(STATION_TEST_DATA) + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// st and s are references into the station that ts holds. Members are initialised in the order
// they are declared, so ts has to stay first and st before s.
struct ModelStation {
    TestStation ts;
    Station& st = *ts;
    Scene& s = st.display.Scene;

    // The scripted prompts replace the station's Ask, so a message ends up in the History that
    // Asked() returns and the tests can count it.
    ModelStation() {
        PrepareScene(st);  // camera 1, light 1 and the plan mesh 1
        st.platform.Ask = std::make_unique<ScriptedPrompts>();
    }
    std::vector<ScriptedPrompts::Asked>& Asked() { return ts.Prompts().History; }
};

}  // namespace

TEST(ModelFiles, AFileThatDoesNotReadLeavesTheMeshesAndIsNamedOnce) {
    // The explicit lengths 4 and 2 keep the zero byte after the name and stop at the bytes written
    // here. Low byte first, fd ff is 0xfffd = 65533, which as a signed 16-bit number is 65533 -
    // 65536 = -3.
    const QByteArray negative = QByteArray("neg\0", 4) + QByteArray("\xfd\xff", 2);  // vertex count -3
    struct Case {
        const char* name;
        QByteArray bytes;  // null: no such file
    } cases[] = {{"neg.dex", negative},
                 {"missing.3ds", QByteArray()},
                 {"zero.3ds", QByteArray("\x4d\x4d\x06\x00\x00\x00\x3d\x3d\x00\x00\x00\x00", 12)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh station for each case keeps the prompt count and the scene of one file from
        // leaking into the next.
        ModelStation m;
        // The plan mesh and the counts are copied before the load. References would follow the
        // scene, and the comparisons below would then hold whatever the load did.
        const SceneMesh plan = m.s.Meshes[1];
        const SceneCounts counts = m.s.Counts;
        // A null array differs from an empty one: for missing.3ds nothing is written, so the path
        // names no file.
        if (!c.bytes.isNull()) m.ts.WriteFile(c.name, c.bytes);
        LoadModelFile(m.st, m.st.FilePath(c.name));
        // This stops the case when the count is not one, because the next check reads entry 0.
        ASSERT_EQ(m.Asked().size(), 1u);
        EXPECT_TRUE(
            m.Asked()[0].Text.startsWith(QString("\"%1\": the mesh file could not be read").arg(c.name)))
            << m.Asked()[0].Text.toStdString();
        EXPECT_EQ(std::memcmp(&m.s.Counts, &counts, sizeof counts), 0);
        EXPECT_EQ(std::memcmp(&m.s.Meshes[1], &plan, sizeof plan), 0) << "the plan mesh is still there";
        EXPECT_EQ(m.s.CurrentMesh, 1);
    }
}

TEST(ModelFiles, AFileThatReadsReplacesTheMeshes) {
    // ".dex": the cube becomes mesh 1 and the current mesh.
    ModelStation m;
    // The upper-case extension makes the load also prove that .DEX is taken like .dex.
    m.ts.WriteFile("cube.DEX", Fixture("display/cube.dex"));
    LoadModelFile(m.st, m.st.FilePath("cube.DEX"));
    EXPECT_TRUE(m.Asked().empty());
    ASSERT_EQ(m.s.Counts.meshCount, 1);
    EXPECT_EQ(NameText(m.s.Meshes[1].name), "cube");
    EXPECT_EQ(m.s.Meshes[1].vertexCount, 8);
    EXPECT_EQ(m.s.CurrentMesh, 1);
    // The camera and the light from PrepareScene stay; only the plan mesh made way.
    EXPECT_EQ(m.s.Counts.cameraCount, 1);
    EXPECT_EQ(m.s.Counts.lightCount, 1);

    // ".3ds": its meshes, white with shade 0.5; its lights join the current one.
    ModelStation n;
    n.ts.WriteFile("lights.3ds", Fixture("fuzz/mesh_3ds/lights.3ds"));
    n.ts.WriteFile("tri.3ds", Fixture("fuzz/mesh_3ds/one-mesh.3ds"));
    LoadModelFile(n.st, n.st.FilePath("lights.3ds"));
    // A file with lights and no mesh still counts as read, so the plan mesh goes and none replaces
    // it. The count of 3 below is the scene's own light plus two from the file.
    EXPECT_EQ(n.s.Counts.meshCount, 0);
    EXPECT_EQ(n.s.Counts.lightCount, 3);
    LoadModelFile(n.st, n.st.FilePath("tri.3ds"));
    EXPECT_TRUE(n.Asked().empty());
    ASSERT_EQ(n.s.Counts.meshCount, 1);
    EXPECT_EQ(n.s.Counts.lightCount, 1) << "the lights of the earlier file go with the meshes";
    EXPECT_EQ(n.s.CurrentMesh, 1);
    const MeshFace& f = n.s.FacePool[n.s.Meshes[1].firstFace];
    EXPECT_EQ(f.color.r, 255);
    EXPECT_EQ(f.color.b, 255);
    EXPECT_FLOAT_EQ(f.shade, 0.5f);
}

TEST(ModelFiles, WriteMeshFileWritesTheDexBytes) {
    ModelStation m;
    m.ts.WriteFile("cube.dex", Fixture("display/cube.dex"));
    // Unlike LoadModelFile, ReadMeshFile adds its mesh to the scene, so the cube gets number 2.
    ASSERT_EQ(ReadMeshFile(m.st, m.st.FilePath("cube.dex")), 2);  // behind the plan mesh
    // The target already exists, so the byte comparison also shows that nothing of its old
    // contents is left.
    m.ts.WriteFile("out.dex", "old contents");
    QString why;
    ASSERT_TRUE(WriteMeshFile(m.st, 2, m.st.FilePath("out.dex"), &why)) << why.toStdString();
    EXPECT_EQ(m.ts.ReadFile("out.dex"), Fixture("display/cube.dex"));
    // The scene has two meshes, so number 3 names none. The write must fail without leaving an
    // empty file behind.
    EXPECT_FALSE(WriteMeshFile(m.st, 3, m.st.FilePath("none.dex"), &why));
    EXPECT_FALSE(QFile::exists(m.st.FilePath("none.dex")));
}
