// The split-point export: the order of the points in the pool and in "abc4.txt", the file's number
// texts, and the refusal of more points than the plan mesh holds.
#include <gtest/gtest.h>

#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

struct SplitStation {
    TestStation ts{false};
    Station& st = *ts;
    SplitPoints& s = st.stonemodel.SplitPointSet;
    SplitStation() { PrepareScene(st); }
    // Point i is (i + 0.5, 10 i, i).
    void Points(int mode, int n) {
        s.Made = true;
        s.Mode = mode;
        s.X.clear(), s.Y.clear(), s.Z.clear();
        for (int i = 1; i <= n; ++i) {
            s.X.push_back(i + 0.5f);
            s.Y.push_back(10 * i);
            s.Z.push_back(static_cast<int16_t>(i));
        }
    }
    // The file's points, by their x.
    QList<float> Written() {
        QList<float> xs;
        for (const QByteArray& line : ts.ReadFile("abc4.txt").split('\n'))
            if (!line.trimmed().isEmpty()) xs << line.trimmed().split(' ').first().toFloat();
        return xs;
    }
};

TEST(SplitExport, PairsBecomeOneOutlineAndOutlinesKeepTheirOrder) {
    const struct {
        int mode, n;
        QList<float> order;  // by x
    } cases[] = {
        {0, 4, {1.5f, 3.5f, 4.5f, 2.5f}},              // p1, p3, p4, p2
        {0, 6, {1.5f, 3.5f, 5.5f, 6.5f, 4.5f, 2.5f}},  // firsts forward, seconds back
        {0, 5, {1.5f, 3.5f, 5.5f, 4.5f, 2.5f}},        // the odd middle point once
        {-1, 4, {1.5f, 2.5f, 3.5f, 4.5f}},
        {0, 0, {}},
    };
    for (const auto& c : cases) {
        SplitStation f;
        f.Points(c.mode, c.n);
        ASSERT_TRUE(ExportSplitPoints(f.st)) << c.mode << " " << c.n;
        EXPECT_EQ(f.Written(), c.order) << c.mode << " " << c.n;
        for (int i = 0; i < c.order.size(); ++i) {
            const auto& v = f.st.display.Scene.VertexPool[i + 1];
            EXPECT_EQ(v.x, c.order[i]);
            EXPECT_EQ(v.z, -(c.order[i] - 0.5f)) << "z negated";
        }
    }
}

TEST(SplitExport, PointLineText) {
    SplitStation f;
    f.Points(-1, 0);
    f.s.X = {1.5f, -0.25f};
    f.s.Y = {20, -7};
    f.s.Z = {3, -2};
    ASSERT_TRUE(ExportSplitPoints(f.st));
    EXPECT_EQ(f.ts.ReadFile("abc4.txt"), QByteArray(" 1.5  20 -3 \r\n-0.25 -7  2 \r\n"));
}

TEST(SplitExport, TooManyPointsOrNoSplitLeaveTheFileAsItWas) {
    SplitStation f;
    f.ts.WriteFile("abc4.txt", " 1  2  3 \r\n");
    f.Points(-1, 4001);
    EXPECT_FALSE(ExportSplitPoints(f.st));
    EXPECT_EQ(f.ts.ReadFile("abc4.txt"), QByteArray(" 1  2  3 \r\n"));
    ASSERT_EQ(f.ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(f.ts.Prompts().History[0].Text.contains("4001"));

    f.s = SplitPoints{};
    EXPECT_FALSE(ExportSplitPoints(f.st));
    EXPECT_EQ(f.ts.ReadFile("abc4.txt"), QByteArray(" 1  2  3 \r\n"));

    // The plan region holds 4000: that many are written.
    f.Points(-1, 4000);
    EXPECT_TRUE(ExportSplitPoints(f.st));
    EXPECT_EQ(f.Written().size(), 4000);
}

TEST(SplitExport, ClearingTheFacesKeepsTheVertices) {
    SplitStation f;
    f.Points(-1, 3);
    ExportSplitPoints(f.st);
    auto& face = f.st.display.Scene.FacePool[5];
    face.cornerA = 1, face.cornerB = 2, face.cornerC = 3;
    ClearSplitMeshFaces(f.st);
    EXPECT_EQ(face.cornerC, 0);
    EXPECT_EQ(f.st.display.Scene.VertexPool[2].x, 2.5f);
}

}  // namespace
