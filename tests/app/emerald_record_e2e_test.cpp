// An emerald brought back from its record in a new program folder weighs and looks as one planned
// after F8: the station has the step values of "emr.txt" from its start, not only once F8 read them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/app_services.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// Plan 0 an emerald of 5.00 x 7.50 mm with a 45 % pavilion, packed as its record.
QByteArray EmeraldRecord() {
    TestStation ts;
    Station& st = *ts;
    st.definitions.PixelsPerMm = 100;
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = Shapes::Emerald;
    p.AspectRatio[0] = 1.5;
    p.Diameter[0] = 500;
    p.BottomAngle[0] = 45;
    p.TopAngle[0] = 40;
    p.CrownHeight[0] = 13;
    p.Girdle[0] = 2.5;
    PackResultRecord(st);
    return st.records.ResultWriteBuffer.Bytes();
}

struct LoadedEmerald {
    double Weight = 0;
    EmeraldStepValues Steps;
    std::vector<viewer3d::Vector3> Mesh;  // plan 0's mesh
};

// A new folder's station whose data file holds the record as stone 1: started, F8 pressed when
// asked, then the stone loaded by its number.
LoadedEmerald LoadIn(bool pressF8) {
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile("comp.cfg", QByteArray("STONES  ACME    JOHN    STD     .       ", 40));
    ts.WriteFile("STONES.dpf", EmeraldRecord());
    LoadedEmerald out;
    EXPECT_TRUE(LoadMainWindow(st));
    if (pressF8) HandleShortcutKey(st, 119, 0, true);  // F8
    // The record does not hold the corner size; both stones take F8's.
    st.stonemodel.Plans.TaperAngle[0] = 22.5;
    st.records.Entry.TxtRec1 = "1";
    GotoResultRecord(st);
    RefreshProportions(st);
    EXPECT_EQ(st.stonemodel.Plans.ShapeType[0], Shapes::Emerald);
    out.Weight = st.stonemodel.Plans.Weight[0];
    out.Steps = st.stonemodel.EmeraldParameters;
    const auto& scene = st.display.Scene;
    const auto& mesh = scene.Meshes[1];
    for (int i = 0; i < mesh.vertexCount; ++i) out.Mesh.push_back(scene.VertexPool[mesh.firstVertex + i]);
    // The store past the plan's vertices is zeroed.
    while (!out.Mesh.empty() && out.Mesh.back().x == 0 && out.Mesh.back().y == 0 && out.Mesh.back().z == 0)
        out.Mesh.pop_back();
    UnloadMainWindow(st);
    return out;
}

// How many vertices stand apart from every one before them.
int DistinctVertices(const std::vector<viewer3d::Vector3>& v) {
    int distinct = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = std::fabs(v[i].x - v[j].x) < 1e-4 && std::fabs(v[i].y - v[j].y) < 1e-4 &&
                   std::fabs(v[i].z - v[j].z) < 1e-4;
        if (!seen) ++distinct;
    }
    return distinct;
}

}  // namespace

TEST(EmeraldRecord, LoadedWithoutF8ItWeighsAndLooksAsAfterF8) {
    const LoadedEmerald without = LoadIn(false);
    const LoadedEmerald after = LoadIn(true);
    // The step values of a new folder's "emr.txt": 40 30 50 40 35 25 45 40.
    EXPECT_EQ(without.Steps.B3, 50);
    EXPECT_EQ(without.Steps.T3, 45);
    EXPECT_EQ(without.Steps.P1, 30);
    EXPECT_EQ(without.Steps.C3, 40.0f);
    ASSERT_GT(after.Weight, 0);
    EXPECT_DOUBLE_EQ(without.Weight, after.Weight);
    // Three pavilion steps, the girdle and three crown steps: the keel and seven step edges of
    // eight corners each, no two of them on one point.
    ASSERT_EQ(without.Mesh.size(), 58u);
    EXPECT_EQ(DistinctVertices(without.Mesh), 58);
    ASSERT_EQ(after.Mesh.size(), without.Mesh.size());
    for (size_t i = 0; i < without.Mesh.size(); ++i) {
        EXPECT_NEAR(without.Mesh[i].x, after.Mesh[i].x, 1e-4) << i;
        EXPECT_NEAR(without.Mesh[i].y, after.Mesh[i].y, 1e-4) << i;
        EXPECT_NEAR(without.Mesh[i].z, after.Mesh[i].z, 1e-4) << i;
    }
}
