// The station started with a mesh file named on its command line: the file is read and dropped
// again with the start-up scene; one that cannot be read is named and start-up goes on.
#include <QFile>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "platform/platform_services.h"
#include "test_paths.h"
#include "test_support.h"

namespace {

QByteArray Fixture(const char* name) {
    QFile f(QString(STATION_TEST_DATA) + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

}  // namespace

TEST(MeshFilesEndToEnd, AMeshOnTheCommandLineLeavesTheStartUpSceneAsItIs) {
    struct Case {
        const char* file;
        QByteArray bytes;
        bool named;  // in the start-up message
    } cases[] = {
        {"cube.dex", Fixture("display/cube.dex"), false},
        {"lights.3ds",
         Fixture("fuzz/mesh_3ds/keyframer.3ds") + Fixture("fuzz/mesh_3ds/lights.3ds") +
             Fixture("fuzz/mesh_3ds/camera.3ds"),
         false},
        {"neg.dex", Fixture("fuzz/mesh_dex/neg-count.dex"), true},
        {"zero.3ds", Fixture("fuzz/mesh_3ds/zero-chunk.3ds"), true},
        {"absent.dex", QByteArray(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TestStation ts;
        Station& st = *ts;
        if (!c.bytes.isNull()) ts.WriteFile(c.file, c.bytes);
        ASSERT_TRUE(LoadMainWindow(st, st.FilePath(c.file)));
        EXPECT_TRUE(st.core.StartupDoneFlag);
        const viewer3d::Scene& s = st.display.Scene;
        EXPECT_EQ(s.Counts.meshCount, 1);
        EXPECT_EQ(s.Meshes[1].vertexCount, 4000) << "the plan mesh";
        EXPECT_EQ(NameText(s.Meshes[1].name), "");
        EXPECT_EQ(s.Counts.cameraCount, 1);
        EXPECT_EQ(s.Counts.lightCount, 1);
        EXPECT_EQ(s.CurrentMesh, 1);
        EXPECT_EQ(s.CurrentCamera, 1);
        EXPECT_EQ(s.CurrentLight, 1);
        bool named = false;
        for (const auto& asked : ts.Prompts().History)
            named =
                named || asked.Text.contains(QString("\"%1\": the mesh file could not be read").arg(c.file));
        EXPECT_EQ(named, c.named);
        UnloadMainWindow(st);
    }
}
