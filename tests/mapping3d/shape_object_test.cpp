/*
 * Exercises the predefined stone shape object from its setters through to the solid it builds.
 * Proportions are stored first, and CreateShape then turns them into facets, vertex stores, a
 * girdle polygon and a height, so a changed proportion reaches the solid with the next build.
 * LoadFromFile goes the same way from a record file and ends with a rebuild. Expected numbers come
 * from the geometric formulas worked out in the tests, not from the object. The refusal cases
 * check that a failed build or load leaves the earlier solid in place and puts a reason in
 * StatusText.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <tuple>

#include "mapping3d/plane.h"
#include "mapping3d/shape_generators.h"
#include "mapping3d/shape_object.h"
#include "test_support.h"
#include "test_paths.h"

namespace {

// The path is joined from adjacent string literals at compile time, so STATION_TEST_DATA must
// expand to a plain literal.
QString Fixture(const char* name) { return QStringLiteral(STATION_TEST_DATA "/mapping3d/") + name; }

// Proportions of a usual stone: crown 34, pavilion 41, girdle 3 %, crown height 15 %.
void SetProportions(clsPreDefObject& s, int type, float ratio, float crown = 34) {
    // The type has to go in before the ratio: SetAspectRatio derives MaxRadius from the type in
    // force at that moment, and a later type change does not recompute it.
    s.SetShapeType(static_cast<int16_t>(type));
    s.SetAspectRatio(ratio);
    s.SetTopAngle(crown);
    s.SetBottomAngle(41);
    s.SetGirdle(3);
    s.SetCrownHeight(15);
}

// Exact comparison on purpose: it shows that a solid was left untouched, so even a last-digit
// difference from a rebuild should count.
bool SameStores(const ShapeStores& a, const ShapeStores& b) {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.Corner1 == b.Corner1 && a.Corner4 == b.Corner4;
}

// The tolerance scales with the expected value: 36.88 at 1e-4 allows about 0.0037. An expected
// value of 0 would allow nothing at all, so zero coordinates need another check.
void ExpectRelNear(double got, double want, double rel = 1e-4) {
    EXPECT_NEAR(got, want, std::abs(want) * rel);
}

}  // namespace

TEST(ShapeObject, NewObjectDefaults) {
    clsPreDefObject s;
    EXPECT_FLOAT_EQ(s.Diameter(), 100);
    EXPECT_FLOAT_EQ(s.MaxRadius(), 50);
    EXPECT_FLOAT_EQ(s.Enlargement(), 1);
    EXPECT_FLOAT_EQ(s.AspectRatio(), 1);
    EXPECT_TRUE(s.Polygons().empty());
    EXPECT_TRUE(s.SkeletonPoints().empty());
    EXPECT_EQ(s.GirdlePoly(), nullptr);
    EXPECT_FALSE(s.CornerSet());
    EXPECT_EQ(s.Corner(), 0);
    // With no rotation, shift or scaling set, the transform must hand the point back unchanged.
    const clsPoint p = s.TransformPoint({1, 2, 3}, false);
    EXPECT_EQ(p.X, 1);
    EXPECT_EQ(p.Y, 2);
    EXPECT_EQ(p.z, 3);
    s.Setcalibration(0.02f);
    s.SetEnlargement(1.5f);
    // Diameter is twice the radius times calibration times enlargement: 2 x 50 x 0.02 x 1.5 = 3.
    // With both factors at 1 the same product gives the 100 checked above.
    EXPECT_FLOAT_EQ(s.Diameter(), 3);
}

TEST(ShapeObject, MaxRadiusFollowsTheShapeTypeInForceWhenTheRatioIsSet) {
    clsPreDefObject s;
    s.SetShapeType(1);
    s.SetAspectRatio(1.5f);
    // Type 1 ignores the ratio and keeps 50, while type 2 multiplies it in: 50 x 1.5 = 75.
    EXPECT_FLOAT_EQ(s.MaxRadius(), 50);
    s.SetShapeType(2);
    s.SetAspectRatio(1.5f);
    EXPECT_FLOAT_EQ(s.MaxRadius(), 75);
    // Changing the type alone recomputes nothing, so the 75 from type 2 survives under type 1.
    s.SetShapeType(1);
    EXPECT_FLOAT_EQ(s.MaxRadius(), 75);
}

TEST(ShapeObject, RotationsFoldOnceAndTiltAboutXReversed) {
    clsPreDefObject s;
    s.SetRotationX(200);
    s.SetRotationY(-190);
    s.SetRotationZ(600);
    // A single turn of 360 is added or taken off: 200 becomes -160, -190 becomes 170, and 600
    // becomes 240, which stays above 180 because the fold is not repeated. Only X reaches the
    // transformer with its sign reversed.
    EXPECT_EQ(s.RotationX(), -160);
    EXPECT_EQ(s.ShapeTransform().RotationX(), 160);
    EXPECT_EQ(s.RotationY(), 170);
    EXPECT_EQ(s.ShapeTransform().RotationY(), 170);
    EXPECT_EQ(s.RotationZ(), 240);
    EXPECT_EQ(s.ShapeTransform().RotationZ(), 240);
    s.SetShiftY(-7);
    EXPECT_EQ(s.ShapeTransform().ShiftY(), -7);
    // RotationX 90 tilts +Y towards -z: the transformer turns by -90.
    clsPreDefObject t;
    t.SetRotationX(90);
    const clsPoint p = t.TransformPoint({0, 1, 0}, false);
    EXPECT_NEAR(p.Y, 0, 1e-6);
    EXPECT_NEAR(p.z, -1, 1e-6);
}

TEST(ShapeObject, SizeChangeOnlyOnANewEnlargement) {
    clsPreDefObject s;
    int raised = 0;
    s.SizeChange = [&] { ++raised; };
    // 1 is already the default enlargement, so setting it is no change and must not raise the
    // callback.
    s.SetEnlargement(1);
    EXPECT_EQ(raised, 0);
    s.SetEnlargement(1.26f);
    EXPECT_EQ(raised, 1);
    EXPECT_FLOAT_EQ(s.ShapeTransform().Scaling(), 1.26f);
    s.SetEnlargement(1.26f);
    EXPECT_EQ(raised, 1);
}

TEST(ShapeObject, PlanMeshTypesBuildNothingInTheObject) {
    TestStation ts;
    for (int type : {1, 9, 11, 21}) {
        clsPreDefObject s(&*ts);
        // An oval is built first so that the object holds facets, a girdle, a height and the
        // circular flag. Otherwise the checks below could not tell "kept" from "never set".
        SetProportions(s, 4, 1);
        ASSERT_TRUE(s.CreateShape());
        const auto girdle = s.GirdlePoly();
        const float height = s.Height();
        s.SetShapeType(static_cast<int16_t>(type));
        EXPECT_TRUE(s.CreateShape()) << type;
        EXPECT_TRUE(s.Polygons().empty()) << type;
        EXPECT_TRUE(s.SkeletonPoints().empty()) << type;
        // What the plan mesh does not write keeps what it held.
        EXPECT_EQ(s.GirdlePoly(), girdle) << type;
        EXPECT_EQ(s.Height(), height) << type;
        EXPECT_TRUE(s.Circular()) << type;
    }
}

TEST(ShapeObject, WeightAndVolumeComeFromTheShapesOwnPlan) {
    TestStation ts;
    Station& st = *ts;
    st.stonemodel.Plans.Weight[0] = 1.5;
    st.stonemodel.Plans.Weight[2] = 0.028;
    clsPreDefObject s(&st);
    // nnn1 is the index into the station's plan weights. Weight is read through it, and Volume
    // divides by the density: 0.028 / 0.0035 = 8.
    s.Setnnn1(2);
    s.SetDensity(0.0035f);
    EXPECT_FLOAT_EQ(s.Weight(), 0.028f);
    EXPECT_FLOAT_EQ(s.Volume(), 8);
    s.Setnnn1(3);  // not weighed yet
    EXPECT_EQ(s.Weight(), 0);
    EXPECT_EQ(s.Volume(), 0);
    s.Setnnn1(0);
    EXPECT_FLOAT_EQ(s.Weight(), 1.5f);
    // An index outside the plans must give 0 rather than read past the weights.
    s.Setnnn1(7);  // no such plan
    EXPECT_EQ(s.Weight(), 0);
}

TEST(DefaultSolid, FacetsGirdleHeightAndTable) {
    clsPreDefObject s;
    SetProportions(s, 0, 1);
    ASSERT_TRUE(s.CreateShape());
    EXPECT_EQ(s.Polygons().size(), 25u);
    EXPECT_TRUE(s.SkeletonPoints().empty());
    ASSERT_NE(s.GirdlePoly(), nullptr);
    EXPECT_EQ(s.GirdlePoly()->Count(), 8);
    EXPECT_FALSE(s.Circular());
    // Pavilion depth below a girdle radius of 50: 50 x tan 41 = 43.46. With girdle 3 and crown 15
    // the height is 61.46.
    const double d = 50 * std::tan(41 * M_PI / 180);
    ExpectRelNear(s.Height(), d + 3 + 15);
    // The crown slopes inwards by 15 / tan 34 = 22.24 on its way up, which leaves a table
    // half-width of 27.76. Y grows downwards, so the table lies at -15.
    const double t = 50 - 15 / std::tan(34 * M_PI / 180);
    const clsPolygon& table = s.Polygons()[0];
    ASSERT_EQ(table.Count(), 8);
    ExpectRelNear(table.Points()[0]->X, t);
    EXPECT_FLOAT_EQ(table.Points()[0]->Y, -15);
    ExpectRelNear(table.Points()[6]->z, t);  // (0, s) with s = t / A

    // A crown angle of 0 makes the table as large as the girdle.
    s.SetTopAngle(0);
    ASSERT_TRUE(s.CreateShape());
    EXPECT_FLOAT_EQ(s.Polygons()[0].Points()[0]->X, 50);
    ExpectRelNear(s.Height(), d + 3 + 15);
    // A ratio of 0 gives a table as wide as it is long (the length kept from a type-1 setting).
    clsPreDefObject r;
    // The ratio of 0 is set under type 1 because that type leaves MaxRadius at 50. Type 13 then
    // finds a usable length together with the zero ratio.
    SetProportions(r, 1, 0);
    r.SetShapeType(13);
    ASSERT_TRUE(r.CreateShape());
    EXPECT_FLOAT_EQ(r.Polygons()[0].Points()[6]->z, r.Polygons()[0].Points()[0]->X);
}

TEST(DefaultSolid, CrossSectionAndBackFaces) {
    clsPreDefObject s;
    SetProportions(s, 0, 1);
    ASSERT_TRUE(s.CreateShape());
    // Through the pavilion: its eight facets are crossed, two points each.
    const clsPolygon mid = s.IntersectionPoly(10, false, false);
    EXPECT_EQ(mid.Count(), 16);
    for (const auto& p : mid.Points()) EXPECT_EQ(p->Y, 10);
    EXPECT_EQ(s.IntersectionPoly(-16, false, false).Count(), 0);  // above the table
    EXPECT_EQ(s.IntersectionPoly(70, false, false).Count(), 0);   // below the culet
    // Ordered: ascending angle round the centre.
    const clsPolygon ordered = s.IntersectionPoly(10, false, true);
    ASSERT_GE(ordered.Count(), 8);
    // Starts below -pi, so an angle counted from -pi passes the first comparison. The small slack
    // lets coinciding points of neighbouring facets differ by rounding.
    float last = -4;
    for (const auto& p : ordered.Points()) {
        const float a = Global3D::PairAngle(p->X, p->z);
        EXPECT_GE(a, last - 1e-3f);
        last = a;
    }
    // Transformed: the shape shifted down by 5 is cut 5 lower.
    s.SetShiftY(5);
    const clsPolygon moved = s.IntersectionPoly(15, true, false);
    ASSERT_EQ(moved.Count(), 16);
    EXPECT_NEAR(moved.Points()[0]->X, mid.Points()[0]->X, 1e-4);

    // 99 lies outside the 0 to 15 a visible facet reports, so it shows whether the call wrote to
    // the argument. Facet numbers here run from 1 to 25, unlike the zero-based Polygons(), and
    // both 0 and 26 are refused without touching it.
    int16_t facing = 99;
    EXPECT_FALSE(s.IsPolygonVisible(0, facing));
    EXPECT_FALSE(s.IsPolygonVisible(26, facing));
    EXPECT_EQ(facing, 99);
    // Crown facet A faces +z; its mirror in z faces away.
    EXPECT_TRUE(s.IsPolygonVisible(2, facing));
    EXPECT_GE(facing, 0);
    EXPECT_LE(facing, 15);
    EXPECT_FALSE(s.IsPolygonVisible(4, facing));
    // Seen from behind (the view turned half round Y) the two swap.
    auto view = std::make_shared<clsTransformer>();
    view->SetRotationY(180);
    s.SetViewTransform(view);
    EXPECT_FALSE(s.IsPolygonVisible(2, facing));
    EXPECT_TRUE(s.IsPolygonVisible(4, facing));
    // Facet and corner both count from 1. Facet 1 is the table with eight corners, so corner 8 is
    // the last valid one and 9 is refused, as is facet 26.
    EXPECT_FALSE(s.TransformedPoint(26, 1, false));
    EXPECT_FALSE(s.TransformedPoint(1, 9, false));
    ASSERT_TRUE(s.TransformedPoint(1, 8, false));
}

TEST(Oval, CountsRoundnessAndHeight) {
    clsPreDefObject s;
    SetProportions(s, 4, 1);
    ASSERT_TRUE(s.CreateShape()) << s.StatusText().toStdString();
    EXPECT_TRUE(s.Circular());
    EXPECT_EQ(s.Polygons().size(), 89u);
    EXPECT_EQ(s.SkeletonPoints().size(), 89u);
    ASSERT_NE(s.GirdlePoly(), nullptr);
    EXPECT_EQ(s.GirdlePoly()->Count(), 32);
    for (const auto& p : s.GirdlePoly()->Points()) EXPECT_EQ(p->Y, 0);
    // T + P + Q = 1.5 + 25 tan 41 + 7.5.
    ExpectRelNear(s.Height(), 30.732, 1e-4);
    // Vertex 2: z = -0.1 x 50 x tan 24 = -2.23, stored -2, then turned half round.
    EXPECT_EQ(s.Stores().Z[2], 2);
    ExpectRelNear(s.Stores().X[2], 5);
    // The culet lies at the bottom, the table ring at -Q.
    ExpectRelNear(s.Stores().Y[1], 30.732 - 7.5);
    EXPECT_EQ(s.Stores().Y[85], -7.5);
    for (size_t i = 0; i < s.SkeletonPoints().size(); ++i) {
        // The stores count vertices from 1 and the skeleton list from 0, hence the offset of one.
        EXPECT_EQ(s.SkeletonPoints()[i]->z, s.Stores().Z[i + 1]);
        EXPECT_FLOAT_EQ(s.SkeletonPoints()[i]->X, static_cast<float>(s.Stores().X[i + 1]));
    }

    // The same object is reused, so this also checks that a rebuild replaces the old solid and
    // clears the circular flag. The ratio enters twice: L = 50 x 1.2 = 60 and W = 60 x 1.2 = 72.
    SetProportions(s, 4, 1.2f);
    ASSERT_TRUE(s.CreateShape());
    EXPECT_FALSE(s.Circular());
    // Width L = 60 across X, length W = 72 along z.
    float maxX = 0, maxZ = 0;
    for (const auto& p : s.GirdlePoly()->Points()) {
        maxX = std::max(maxX, std::abs(p->X));
        maxZ = std::max(maxZ, std::abs(p->z));
    }
    EXPECT_FLOAT_EQ(maxX, 30);
    EXPECT_FLOAT_EQ(maxZ, 36);
    // Crown and table vertices after the half turn, from an independent evaluation of the
    // formulas (L 60, W 72, T 1.8, P 30 tan 41, Q 9).
    const struct {
        int n;
        double x, y;
        int z;
    } golden[] = {{1, 0, 27.8786010, 0},   {74, 20.6598655, -6.3, 9}, {75, 9.4333410, -6.3, 26},
                  {82, 16.6569508, -9, 0}, {83, 11.2531097, -9, 15},  {84, 0, -9, 22}};
    for (const auto& g : golden) {
        // The floor of 1 keeps a usable tolerance where the expected coordinate is 0, as for X of
        // vertices 1 and 84.
        EXPECT_NEAR(s.Stores().X[g.n], g.x, 1e-4 * std::max(1.0, std::abs(g.x))) << g.n;
        EXPECT_NEAR(s.Stores().Y[g.n], g.y, 1e-4 * std::max(1.0, std::abs(g.y))) << g.n;
        EXPECT_EQ(s.Stores().Z[g.n], g.z) << g.n;
    }
    ExpectRelNear(s.Height(), 36.8786010);
}

TEST(Oval, TheSolidIsClosed) {
    // Every edge of every facet is shared with exactly one other facet.
    for (float ratio : {1.0f, 1.35f}) {
        clsPreDefObject s;
        SetProportions(s, 4, ratio);
        ASSERT_TRUE(s.CreateShape());
        // Keyed by the coordinates of both end points, compared exactly. Two facets count as
        // sharing an edge only if their corners agree to the last bit, so a vertex rounded
        // differently in one facet shows up as a gap.
        std::map<std::tuple<float, float, float, float, float, float>, int> edges;
        for (const clsPolygon& f : s.Polygons()) {
            const auto& pts = f.Points();
            for (size_t i = 0; i < pts.size(); ++i) {
                auto a = std::make_tuple(pts[i]->X, pts[i]->Y, pts[i]->z);
                auto b = std::make_tuple(pts[(i + 1) % pts.size()]->X, pts[(i + 1) % pts.size()]->Y,
                                         pts[(i + 1) % pts.size()]->z);
                // Neighbouring facets may run along an edge in opposite directions, so the end
                // points are sorted to give both the same key.
                if (b < a) std::swap(a, b);
                ++edges[std::tuple_cat(a, b)];
            }
        }
        int bad = 0;
        // A count of 1 is a hole in the surface, and 3 or more means that facets overlap or
        // repeat.
        for (const auto& [e, n] : edges) bad += n != 2;
        EXPECT_EQ(bad, 0) << "ratio " << ratio;
    }
}

TEST(Oval, CrownAngleIsRoundedHalvesToEven) {
    clsPreDefObject a, b, c;
    SetProportions(a, 4, 1.2f, 34.5f);
    SetProportions(b, 4, 1.2f, 34);
    SetProportions(c, 4, 1.2f, 35);
    ASSERT_TRUE(a.CreateShape());
    ASSERT_TRUE(b.CreateShape());
    ASSERT_TRUE(c.CreateShape());
    // Each angle is rounded after its offset: 34.5 acts as 34 in tan a (vertices 74, 82) and
    // in tan(a - 2) (32.5 -> 32, vertex 75), but as 35 in tan(a - 5) (29.5 -> 30, vertex 83).
    const ShapeStores &sa = a.Stores(), &sb = b.Stores(), &sc = c.Stores();
    EXPECT_EQ(sa.X[74], sb.X[74]);
    EXPECT_EQ(sa.X[82], sb.X[82]);
    EXPECT_EQ(sa.X[75], sb.X[75]);
    EXPECT_NE(sa.X[74], sc.X[74]);
    // For vertex 83 the angles after rounding are 30 for 34.5, 29 for 34 and 30 for 35, so it
    // matches c and differs from b.
    EXPECT_NE(sa.X[83], sb.X[83]);
    EXPECT_EQ(sa.X[83], sc.X[83]);
}

TEST(Oval, ProportionsTheFormulasCannotTakeAreRefusedAndTheLastSolidStays) {
    clsPreDefObject s;
    SetProportions(s, 4, 1.2f);
    ASSERT_TRUE(s.CreateShape());
    // Each refused crown angle makes one of the tangents vanish once a, a - 2 and a - 5 are
    // rounded: 2.5 gives 0.5, which rounds to 0, and -0.4 rounds to 0 itself. 1.4 passes because
    // it gives 1, -1 and -4, and 3 gives 3, 1 and -2.
    const struct {
        float ratio, crown;
        bool ok;
    } cases[] = {{0, 34, false},     {-1, 34, false},     {1.2f, 0, false},     {1.2f, 2, false},
                 {1.2f, 5, false},   {1.2f, 2.5f, false}, {1.2f, -0.4f, false}, {1.2f, 180, false},
                 {1.2f, 1.4f, true}, {1.2f, 3, true}};
    for (const auto& c : cases) {
        // Rebuilds a good solid for each case, so that an accepted case before it cannot change
        // what a refused one has to preserve.
        SetProportions(s, 4, 1.2f);
        ASSERT_TRUE(s.CreateShape());
        const ShapeStores good = s.Stores();
        SetProportions(s, 4, c.ratio, c.crown);
        EXPECT_EQ(s.CreateShape(), c.ok) << c.ratio << " " << c.crown;
        if (!c.ok) {
            EXPECT_FALSE(s.StatusText().isEmpty());
            EXPECT_EQ(s.Polygons().size(), 89u);
            EXPECT_TRUE(SameStores(s.Stores(), good));
        } else {
            EXPECT_TRUE(s.StatusText().isEmpty());
            for (const auto& p : s.SkeletonPoints()) EXPECT_TRUE(std::isfinite(p->X) && std::isfinite(p->Y));
        }
    }
}

TEST(ShapeFile, AllSevenRecordsSetEveryValueAndRebuildOnce) {
    QTemporaryDir dir;
    QFile lf(dir.filePath("lf.shp"));
    QFile crlf(Fixture("all_records.shp"));
    ASSERT_TRUE(crlf.open(QIODevice::ReadOnly));
    ASSERT_TRUE(lf.open(QIODevice::WriteOnly));
    // The fixture has CRLF line ends, and this copy has bare LF, so the loop proves that both read
    // alike.
    lf.write(crlf.readAll().replace("\r\n", "\n"));
    // Closing flushes the buffered bytes; without it the loader could see an incomplete file.
    lf.close();
    for (const QString& file : {Fixture("all_records.shp"), lf.fileName()}) {
        clsPreDefObject s;
        int raised = 0;
        s.SizeChange = [&] { ++raised; };
        ASSERT_TRUE(s.LoadFromFile(file)) << s.StatusText().toStdString();
        // The file changes size-related values together, yet listeners must hear of it once.
        EXPECT_EQ(raised, 1);
        EXPECT_EQ(s.ShapeType(), 4);
        EXPECT_FLOAT_EQ(s.MaxRadius(), 60);  // stored as read, not 50 x 1.25
        EXPECT_FLOAT_EQ(s.AspectRatio(), 1.25f);
        EXPECT_FLOAT_EQ(s.TopAngle(), 34.5f);
        EXPECT_FLOAT_EQ(s.BottomAngle(), 41);
        EXPECT_FLOAT_EQ(s.Girdle(), 3);
        EXPECT_FLOAT_EQ(s.GirdleThickness(), 3);
        EXPECT_FLOAT_EQ(s.CrownHeight(), 15);
        EXPECT_FLOAT_EQ(s.CrownDepth(), 15);
        EXPECT_TRUE(s.CornerSet());
        EXPECT_FLOAT_EQ(s.Corner(), 12.5f);
        EXPECT_FLOAT_EQ(s.CornerSize(), 12.5f);
        EXPECT_FLOAT_EQ(s.TaperAngle(), 7.5f);
        EXPECT_FLOAT_EQ(s.ReservedValue(), 2);
        EXPECT_EQ(s.RotationX(), -160);
        EXPECT_EQ(s.ShapeTransform().RotationX(), 160);
        EXPECT_EQ(s.RotationY(), 170);
        EXPECT_EQ(s.RotationZ(), 240);
        EXPECT_EQ(s.ShiftX(), 10);
        EXPECT_EQ(s.ShiftY(), -20);
        EXPECT_EQ(s.ShiftZ(), 30);
        EXPECT_FLOAT_EQ(s.Enlargement(), 1.26f);
        EXPECT_FLOAT_EQ(s.ShapeTransform().Scaling(), 1.26f);
        // Rebuilt as an oval of L 60.
        EXPECT_EQ(s.Polygons().size(), 89u);
        EXPECT_FALSE(s.Circular());
        // Half of the stored 60. A radius recomputed from the ratio would be 62.5 and give 31.25
        // here.
        ExpectRelNear(s.Stores().X[10], 30);
        EXPECT_TRUE(s.StatusText().isEmpty());
    }
}

TEST(ShapeFile, MissingAndUnknownRecords) {
    clsPreDefObject a;
    ASSERT_TRUE(a.LoadFromFile(Fixture("no_taper_empty_corner.shp"))) << a.StatusText().toStdString();
    EXPECT_EQ(a.TaperAngle(), 0);
    EXPECT_EQ(a.Corner(), 0);
    // The flag tells a corner that was left empty from one given as 0, which the value alone
    // cannot do.
    EXPECT_FALSE(a.CornerSet());
    EXPECT_EQ(a.Polygons().size(), 25u);  // the default solid

    // "S9",5 is skipped field by field; the lower-case "s1" is no tag of ours, nor its 4.
    clsPreDefObject b;
    ASSERT_TRUE(b.LoadFromFile(Fixture("unknown_tags.shp"))) << b.StatusText().toStdString();
    // Had the lower-case tag been taken, the type would be 4 and the facet count 89 instead of 25.
    EXPECT_EQ(b.ShapeType(), 0);
    EXPECT_FLOAT_EQ(b.TopAngle(), 34);
    EXPECT_FLOAT_EQ(b.Enlargement(), 1.5f);
    EXPECT_EQ(b.Polygons().size(), 25u);
}

TEST(ShapeFile, BadFilesLeaveThePreviousShapeAndNameTheFile) {
    QTemporaryDir dir;
    const QString big = dir.filePath("big.shp");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\"S1\",4\r\n");
        f.write(QByteArray(100 * 1024, ' '));
    }
    // The file closes when the lambda returns, so the bytes are on disk before the returned path
    // is used.
    auto Put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    QByteArray garbage(4000, '\0');
    // The fixed seed gives the same bytes on each run, which keeps a failure repeatable.
    QRandomGenerator gen(7);
    for (char& c : garbage) c = static_cast<char>(gen.bounded(256));
    const QString refused = dir.filePath("flat_crown.shp");
    {
        QFile f(refused);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The records themselves read well. The 0 is the crown angle, which the oval cannot be
        // built with, so this case fails at the rebuild and must still undo the values already
        // read.
        f.write("\"S1\",4\r\n\"S2\",50,1,0,41,3,15,\r\n");
    }
    const struct {
        QString file;
        const char* fault;
    } cases[] = {
        {Fixture("bad_number.shp"), "4x1"},
        {Fixture("over_bound.shp"), "70000"},
        {Fixture("truncated.shp"), "ends inside"},
        {dir.filePath("missing.shp"), "cannot be read"},
        {dir.path(), "cannot be read"},  // a folder, not a file
        {big, "too large"},
        {refused, "crown angle"},
        // Files that hold no shape: empty, foreign bytes, a number alone, a type without sizes.
        {Put("empty.shp", ""), "no shape"},
        {Put("garbage.shp", garbage), ""},
        {Put("nan.shp", "NaN\r\n"), "no shape"},
        {Put("inf.shp", "inf,-inf\r\n"), "no shape"},
        {Put("type_only.shp", "\"S1\",4\r\n"), "no shape"},
    };
    for (const auto& c : cases) {
        clsPreDefObject s;
        SetProportions(s, 4, 1.2f);
        // Differs from the default of 1, so a load that reset the object would show. It is set
        // before the callback is attached, and the count therefore covers the load alone.
        s.SetEnlargement(2);
        ASSERT_TRUE(s.CreateShape());
        int raised = 0;
        s.SizeChange = [&] { ++raised; };
        const ShapeStores before = s.Stores();
        EXPECT_FALSE(s.LoadFromFile(c.file));
        // For the folder case this is the folder's own name, which the status text must mention
        // just like a file name.
        const QString name = QFileInfo(c.file).fileName();
        EXPECT_TRUE(s.StatusText().contains(name)) << s.StatusText().toStdString();
        EXPECT_TRUE(s.StatusText().contains(QLatin1String(c.fault))) << s.StatusText().toStdString();
        EXPECT_EQ(raised, 0);
        EXPECT_EQ(s.ShapeType(), 4);
        EXPECT_FLOAT_EQ(s.TopAngle(), 34);
        EXPECT_FLOAT_EQ(s.Enlargement(), 2);
        EXPECT_EQ(s.Polygons().size(), 89u);
        EXPECT_TRUE(SameStores(s.Stores(), before));
    }
}
