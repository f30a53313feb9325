// The plan model files "Orv_A.orv" to "Orv_C.orv": their items, the three facet tables, the shared
// scale and centre, the limit row of mesh A, the radius table of mesh C, and the refusal of files
// that would reach outside the mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

struct ModelStation {
    TestStation ts{false};
    Station& st = *ts;
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;

    ModelStation() {
        PrepareScene(st);
        st.core.DataFolder = ts.Folder.path();
        st.core.ViewFlag = 1;
        st.stonemodel.RecutExportChecked = true;
        st.stonemodel.ModelMeshScale = 1;
        st.stonemodel.Plans.Diameter[0] = 100;
        st.stonemodel.Plans.Obj_Pos_y[0] = 300;
        st.definitions.PixelsPerMm = 100;
    }
    void Write(const char* name, const QByteArray& text) { ts.WriteFile(name, text); }
    std::array<int, 4> Quad(int i) const {
        return {static_cast<int>(w.A[i]), static_cast<int>(w.B[i]), static_cast<int>(w.C[i]), w.D[i]};
    }
};

// n vertex items with x = 1, 2, 3, ... (before the offsets), one line each.
QByteArray Vertices(int n) {
    QByteArray text;
    for (int i = 1; i <= n; ++i) text += "A:" + QByteArray::number(i) + "O0O0\r\n";
    return text;
}

using Q = std::array<int, 4>;

TEST(ModelFiles, MeshAFacetsRunAlongTheRim) {
    // File numbers 42..46 are corners 1..5: (c3, c2, c1, c1), (c5, c4, c3, c3), (c2, c1, c5, c5)
    // with the wrap past 5; the triangle 1-3-5 stays open.
    ModelStation m;
    m.Write("Orv_A.orv", Vertices(5) + "B:42O43O44O45O46\r\n");
    ModelAFacets(m.st);
    ASSERT_EQ(m.w.WorkQuadCount, 3);
    EXPECT_EQ(m.Quad(1), (Q{3, 2, 1, 1}));
    EXPECT_EQ(m.Quad(2), (Q{5, 4, 3, 3}));
    EXPECT_EQ(m.Quad(3), (Q{2, 1, 5, 5}));
}

TEST(ModelFiles, MeshBIsSixQuadsFromTheLastItemsCorners) {
    // One 8-corner item: m = 7, so m/4, m/2, 3m/4 and 3m/2 (1.75, 3.5, 5.25, 10.5, halves to even)
    // read a(2), a(4), a(5) and a(10), which no item set (0).
    ModelStation m;
    m.Write("Orv_B.orv", Vertices(8) + "B:42O43O44O45O46O47O48O49\r\n");
    ModelBFacets(m.st);
    ASSERT_EQ(m.w.WorkQuadCount, 6);
    EXPECT_EQ(m.Quad(1), (Q{1, 5, 6, 7}));
    EXPECT_EQ(m.Quad(2), (Q{5, 4, 2, 1}));
    EXPECT_EQ(m.Quad(3), (Q{5, 4, 5, 2}));
    EXPECT_EQ(m.Quad(4), (Q{4, 7, 5, 4}));
    EXPECT_EQ(m.Quad(5), (Q{4, 5, 7, 4}));
    EXPECT_EQ(m.Quad(6), (Q{2, 5, 4, 0}));
}

TEST(ModelFiles, MeshCGivesOneQuadPerTriangleAndTheClosingQuad) {
    for (int k : {3, 5}) {
        ModelStation m;
        // The first line is skipped: its facet item would name a corner that is not there.
        QByteArray text = "B:99O99O99\r\n" + Vertices(4);
        for (int i = 0; i < k; ++i) text += "B:42O43O44\r\n";
        m.Write("Orv_C.orv", text);
        ModelCFacets(m.st);
        EXPECT_EQ(m.w.WorkQuadCount, k + 1) << k;
        EXPECT_EQ(m.Quad(1), (Q{1, 3, 2, 1})) << k;
    }
}

TEST(ModelFiles, VertexItemIsReadWholeAndMovedByTheModelOffsets) {
    // x 1.5 - 0.04, y -2 - 0.1, z 3.25 + 0.08 (the z text read whole); scale 1, no centre. Mesh A's
    // limit row: 300 - the largest |x| or |z| (3.33).
    ModelStation m;
    m.Write("Orv_A.orv", "A:1.5O-2O3.25\r\n");
    ModelAVertices(m.st);
    ASSERT_EQ(m.w.WorkVertexCount, 1);
    EXPECT_NEAR(m.w.X[1], 1.46, 1e-12);
    EXPECT_NEAR(m.w.Y[1], -2.1, 1e-12);
    EXPECT_NEAR(m.w.Z[1], 3.33, 1e-12);
    EXPECT_NEAR(m.st.stonemodel.MeshALimitRow, 300 - 3.33, 1e-12);
    EXPECT_NEAR(m.st.display.Scene.VertexPool[1].z, 3.33f, 1e-6);
}

TEST(ModelFiles, MeshBSetsTheSharedScaleAndCentre) {
    // x from 1 to 5 (after the offsets 0.96..4.96): s = 100 / 4 = 25; centre x = 25 x 2.96.
    ModelStation m;
    m.Write("Orv_B.orv", Vertices(5) + "B:42O43O44\r\n");
    ModelBVertices(m.st);
    EXPECT_DOUBLE_EQ(m.st.stonemodel.ModelMeshScale, 25);
    EXPECT_NEAR(m.st.stonemodel.ModelMeshCentre[0], 25 * 2.96, 1e-9);
    EXPECT_NEAR(m.w.X[1], 25 * 0.96 - 25 * 2.96, 1e-9);
    EXPECT_NEAR(m.w.X[5], 50, 1e-9);
}

TEST(ModelFiles, MeshCRadiusTableOfOneVertex) {
    // One vertex at (10, 0): entry k = 10 x cos(0.9k degrees) / 100 px/mm.
    ModelStation m;
    m.Write("Orv_C.orv", "A:10.04O0.1O-0.08\r\n");
    ModelCVertices(m.st);
    const auto& t = m.st.stonemodel.ModelCRadiusTable;
    ASSERT_EQ(t.size(), 400u);
    const std::pair<int, double> cases[] = {
        {0, 0.1}, {50, 0.1 * std::sqrt(0.5)}, {100, 0}, {200, -0.1}, {300, 0}};
    for (auto [k, r] : cases) EXPECT_NEAR(t[k], r, 1e-6) << k;
}

TEST(ModelFiles, TheModelFilesAreFoundWhateverTheirCase) {
    ModelStation m;
    m.Write("ORV_A.ORV", Vertices(5) + "B:42O43O44O45O46\r\n");
    ModelAFacets(m.st);
    EXPECT_EQ(m.w.WorkQuadCount, 3);
    m.Write("orv_c.orv", "A:10.04O0.1O-0.08\r\n");
    ModelCVertices(m.st);
    ASSERT_EQ(m.st.stonemodel.ModelCRadiusTable.size(), 400u);
    EXPECT_NEAR(m.st.stonemodel.ModelCRadiusTable[0], 0.1, 1e-6);
    EXPECT_TRUE(m.ts.Prompts().History.empty());
}

TEST(ModelFiles, BuildersWaitForAValidImport) {
    ModelStation m;
    m.Write("Orv_A.orv", "A:1.5O-2O3.25\r\n");
    m.st.stonemodel.RecutExportChecked = false;
    ModelAVertices(m.st);
    EXPECT_EQ(m.w.WorkVertexCount, 0);
    EXPECT_TRUE(m.ts.Prompts().History.empty());
}

struct HostileCase {
    const char* name;
    const char* file;
    QByteArray text;
    void (*Build)(Station&);
};

TEST(ModelFiles, HostileFilesAreRefusedByNameAndThePreviousMeshStays) {
    QByteArray wide = Vertices(3) + "B:42";
    for (int i = 0; i < 2000; ++i) wide += "O43";
    const HostileCase cases[] = {
        {"corner 0 (file number 41)", "Orv_A.orv", Vertices(3) + "B:41O42O43\r\n", ModelAFacets},
        {"corner past the vertices", "Orv_C.orv", "x\r\n" + Vertices(3) + "B:42O43O47\r\n", ModelCFacets},
        {"2001 corners", "Orv_A.orv", wide + "\r\n", ModelAFacets},
        {"number beyond 16 bits", "Orv_A.orv", Vertices(3) + "B:42O70000O43\r\n", ModelAFacets},
        {"facet item without O", "Orv_A.orv", Vertices(3) + "B:42\r\n", ModelAFacets},
        {"mesh B without facet items", "Orv_B.orv", Vertices(3), ModelBFacets},
        {"mesh B with one x", "Orv_B.orv", "A:1O0O0\r\nA:1O5O0\r\nA:1O0O7\r\n", ModelBVertices},
    };
    for (const auto& c : cases) {
        ModelStation m;
        auto& scene = m.st.display.Scene;
        scene.VertexPool[1] = {7, 8, 9};
        scene.FacePool[1].cornerA = 1, scene.FacePool[1].cornerB = 2, scene.FacePool[1].cornerC = 3;
        m.Write(c.file, c.text);
        c.Build(m.st);
        EXPECT_EQ(scene.VertexPool[1].x, 7) << c.name;
        EXPECT_EQ(scene.FacePool[1].cornerC, 3) << c.name;
        EXPECT_EQ(m.st.stonemodel.ModelMeshScale, 1) << c.name;
        const auto& asked = m.ts.Prompts().History;
        ASSERT_EQ(asked.size(), 1u) << c.name;
        EXPECT_TRUE(asked[0].Text.contains(QString("\"%1\"").arg(c.file)))
            << c.name << ": " << asked[0].Text.toStdString();
    }
}

}  // namespace
