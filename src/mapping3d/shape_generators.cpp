/*
 * Gives the shape builders their common tools: vertices and facet corners go into numbered stores,
 * are turned there if needed, and are then copied out as polygons, skeleton points and the girdle
 * outline of the shape. Because coordinates are copied at assembly, vertices have to be set and
 * turned before facets are added. The refusal functions check proportions ahead of a build, so
 * that the formulas do not divide by zero. A lookup by shape type hands out a refusal and build
 * pair, with a plain eight-sided solid as the fallback. That fallback makes its polygons directly
 * and leaves the numbered stores alone.
 */
#include "mapping3d/shape_generators.h"

#include <array>
#include <cmath>

#include "base/numeric.h"
#include "core/station.h"
#include "definitions/definitions_services.h"

namespace {

int16_t WholeDegrees(double degrees) {
    bool ok = false;
    const int16_t d = num::ToInt16(degrees, &ok);
    return ok ? d : 0;
}

double Rad(double degrees) { return Global3D::DegToRad(WholeDegrees(degrees)); }

}  // namespace

// Takes a snapshot: the symbols are constants, so a proportion changed on the shape later is not
// seen by this frame. They are initialised in the order the header declares them, which W and P
// depend on because they use A, L and Beta. With L = 75 and a girdle thickness of 3, T is 0.01 x 3
// x 75 = 2.25.
ShapeFrame::ShapeFrame(clsPreDefObject& shape)
    : Shape(shape),
      L(shape.MaxRadius()),
      A(shape.AspectRatio()),
      W(A * L),
      Alpha(shape.TopAngle()),
      Beta(shape.BottomAngle()),
      T(0.01 * shape.GirdleThickness() * L),
      P(0.5 * L * TanDeg(Beta)),
      Q(0.01 * shape.CrownDepth() * L) {}

// The leading :: picks the file's own helper; without it the method would call itself.
int16_t ShapeFrame::WholeDegrees(double degrees) { return ::WholeDegrees(degrees); }

double ShapeFrame::GeneralSetting(GeneralSlot slot) const {
    const Station* st = Owner();
    return st ? Setting(*st, slot) : 0;
}

double ShapeFrame::TanDeg(double degrees) { return std::tan(Rad(degrees)); }
double ShapeFrame::CosDeg(double degrees) { return std::cos(Rad(degrees)); }
double ShapeFrame::SinDeg(double degrees) { return std::sin(Rad(degrees)); }
// The exact versions keep the fraction, so formulas using them belong with ExactAngleRefusal, and
// those using the rounded versions with FancyRefusal.
double ShapeFrame::TanExact(double degrees) { return std::tan(degrees * num::DegreeFactor); }
double ShapeFrame::CosExact(double degrees) { return std::cos(degrees * num::DegreeFactor); }
double ShapeFrame::SinExact(double degrees) { return std::sin(degrees * num::DegreeFactor); }

// Grows the three coordinate stores together, so one size check on X covers Y and Z. Existing
// vertices keep their values and skipped numbers read as 0.
void ShapeFrame::SetVertex(int n, double x, double y, double z) {
    ShapeStores& s = Shape.stores_;
    if (static_cast<size_t>(n) >= s.X.size()) {
        s.X.resize(n + 1);
        s.Y.resize(n + 1);
        s.Z.resize(n + 1);
    }
    s.X[n] = x;
    s.Y[n] = y;
    bool ok = false;
    // Z(n) later returns the rounded value, not the one passed in: 35.36 is kept as 35. A z
    // outside the 16-bit range becomes 0.
    const int16_t zi = num::ToInt16(z, &ok);
    s.Z[n] = ok ? zi : 0;
}

// The corner stores grow apart from the vertex stores. Only vertex numbers are kept here, so a
// facet may be listed before its vertices have coordinates, but not added before.
void ShapeFrame::SetFacet(int n, int c1, int c2, int c3, int c4) {
    ShapeStores& s = Shape.stores_;
    if (static_cast<size_t>(n) >= s.Corner1.size()) {
        s.Corner1.resize(n + 1);
        s.Corner2.resize(n + 1);
        s.Corner3.resize(n + 1);
        s.Corner4.resize(n + 1);
    }
    s.Corner1[n] = c1;
    s.Corner2[n] = c2;
    s.Corner3[n] = c3;
    s.Corner4[n] = static_cast<int16_t>(c4);
}

void ShapeFrame::SetFacets(int first, std::initializer_list<std::array<int, 4>> rows) {
    int n = first;
    for (const auto& r : rows) SetFacet(n++, r[0], r[1], r[2], r[3]);
}

// Corners are taken in list order whatever the mask, so the direction round the facet comes from
// SetFacet. Mask 7 gives the triangle of corners 1, 2, 3; mask 11 (1 + 2 + 8) gives corners 1, 2,
// 4. The polygon gets new points, not shared with its neighbours.
void ShapeFrame::AddFacet(int facetNo, int mask) {
    const ShapeStores& s = Shape.stores_;
    const int corners[4] = {s.Corner1[facetNo], s.Corner2[facetNo], s.Corner3[facetNo], s.Corner4[facetNo]};
    clsPolygon p;
    for (int bit = 0; bit < 4; ++bit) {
        if (!(mask & (1 << bit))) continue;
        const int v = corners[bit];
        p.AddPoint(NewPoint(static_cast<float>(X(v)), static_cast<float>(Y(v)), static_cast<float>(Z(v))));
    }
    Shape.polygons_.push_back(std::move(p));
}

void ShapeFrame::AddVertexPolygon(std::initializer_list<int> vertices) {
    clsPolygon p;
    for (int v : vertices)
        p.AddPoint(NewPoint(static_cast<float>(X(v)), static_cast<float>(Y(v)), static_cast<float>(Z(v))));
    Shape.polygons_.push_back(std::move(p));
}

void ShapeFrame::AddVertexPolygon(int from, int to) {
    clsPolygon p;
    const int step = from <= to ? 1 : -1;
    // The end test comes after the point is added, so both ends are included: 5 to 3 gives 5, 4,
    // 3, and equal ends give a single point.
    for (int v = from;; v += step) {
        p.AddPoint(NewPoint(static_cast<float>(X(v)), static_cast<float>(Y(v)), static_cast<float>(Z(v))));
        if (v == to) break;
    }
    Shape.polygons_.push_back(std::move(p));
}

// Negating X and z together is a true rotation, so facets keep their direction round. Only the
// stores change; polygons and skeleton points already made stay where they were.
void ShapeFrame::HalfTurn(int last) {
    ShapeStores& s = Shape.stores_;
    for (int n = 1; n <= last; ++n) {
        s.X[n] = -s.X[n];
        s.Z[n] = static_cast<int16_t>(-s.Z[n]);
    }
}

// Negating z alone mirrors the solid instead of turning it, so a corner list runs the opposite way
// round when seen from outside.
void ShapeFrame::NegateZ(int last) {
    ShapeStores& s = Shape.stores_;
    for (int n = 1; n <= last; ++n) s.Z[n] = static_cast<int16_t>(-s.Z[n]);
}

void ShapeFrame::AddSkeletonPoints(int first, int last) {
    for (int n = first; n <= last; ++n)
        Shape.skeleton_.push_back(
            NewPoint(static_cast<float>(X(n)), static_cast<float>(Y(n)), static_cast<float>(Z(n))));
}

void ShapeFrame::AddSkeletonPoints(std::initializer_list<int> vertices) {
    for (int n : vertices)
        Shape.skeleton_.push_back(
            NewPoint(static_cast<float>(X(n)), static_cast<float>(Y(n)), static_cast<float>(Z(n))));
}

void ShapeFrame::SetGirdlePoly(std::initializer_list<int> vertices, bool alsoSkeleton) {
    clsPolygon p;
    for (int n : vertices) {
        PointRef q = NewPoint(static_cast<float>(X(n)), 0, static_cast<float>(Z(n)));
        // The skeleton takes its reference before the move below, which would leave q empty. Both
        // lists then hold the same point object, so a change to it shows in both.
        if (alsoSkeleton) Shape.skeleton_.push_back(q);
        p.AddPoint(std::move(q));
    }
    SetGirdlePoly(std::move(p));
}

// Counts upwards only: a first vertex above the last gives an empty outline, unlike
// AddVertexPolygon.
void ShapeFrame::SetGirdlePoly(int from, int to) {
    clsPolygon p;
    for (int n = from; n <= to; ++n)
        p.AddPoint(NewPoint(static_cast<float>(X(n)), 0, static_cast<float>(Z(n))));
    SetGirdlePoly(std::move(p));
}

// ---- Refusals ----

QString FancyRefusal(const clsPreDefObject& s, std::initializer_list<int> angleOffsets) {
    // Written as a negated test so that a ratio that is not a number is refused too.
    if (!(s.AspectRatio() > 0))
        return QStringLiteral("A length-to-width ratio of %1 cannot make this shape: it must be above 0.")
            .arg(static_cast<double>(s.AspectRatio()));
    for (int offset : angleOffsets) {
        // Must round as TanDeg does. With an offset of 15, a crown angle of 15.3 leaves 0.3, which
        // rounds to 0 and is refused. A difference outside the 16-bit range also counts as 0.
        if (WholeDegrees(s.TopAngle() - offset) % 180 == 0)
            return QStringLiteral("A crown angle of %1 degrees cannot make this shape.")
                .arg(static_cast<double>(s.TopAngle()));
    }
    return {};
}

QString ExactAngleRefusal(const clsPreDefObject& s, std::initializer_list<int> angleOffsets) {
    if (!(s.AspectRatio() > 0))
        return QStringLiteral("A length-to-width ratio of %1 cannot make this shape: it must be above 0.")
            .arg(static_cast<double>(s.AspectRatio()));
    for (int offset : angleOffsets) {
        // No rounding here: a crown angle of 15.3 with an offset of 15 leaves about 0.3 and
        // passes, while exactly 15 is refused.
        if (std::fmod(static_cast<double>(s.TopAngle()) - offset, 180.0) == 0)
            return QStringLiteral("A crown angle of %1 degrees cannot make this shape.")
                .arg(static_cast<double>(s.TopAngle()));
    }
    return {};
}

QString DefaultShapeRefusal(const clsPreDefObject& s) {
    // A crown angle that rounds to 0 makes the table as large as the girdle; any other angle
    // whose tangent is 0 cannot be divided by.
    const int16_t a = WholeDegrees(s.TopAngle());
    if (a != 0 && a % 180 == 0)
        return QStringLiteral("A crown angle of %1 degrees cannot make this shape.")
            .arg(static_cast<double>(s.TopAngle()));
    return {};
}

// ---- The default solid ----

void CreateDefaultShape(ShapeFrame& f) {
    const clsPreDefObject& sh = f.Shape;
    const double R = clsPreDefObject::BaseRadius, C = sh.CrownDepth(), G = sh.GirdleThickness();
    const double L = f.L, A = f.A;
    // The table's half length is the girdle's less the run of the crown slope. With L = 50, C = 15
    // and a crown angle of 45, t is 50 - 15 / 1 = 35. The zero test matches DefaultShapeRefusal,
    // which lets a rounded 0 through.
    const double t = WholeDegrees(f.Alpha) != 0 ? L - C / ShapeFrame::TanDeg(f.Alpha) : L;
    // This shape does not refuse a ratio of 0 or less, so the table then takes the same half width
    // as half length.
    const double s = A > 0 ? t / A : t;
    const double d = L * ShapeFrame::TanDeg(f.Beta);
    const double r2 = std::sqrt(2.0);
    f.SetHeight(d + G + C);

    auto pt = [](double x, double y, double z) {
        return NewPoint(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    };
    // The table, at Y = -C.
    const PointRef t0 = pt(t, -C, 0), t1 = pt(t / r2, -C, -s / r2), t2 = pt(0, -C, -s),
                   t3 = pt(-t / r2, -C, -s / r2), t4 = pt(-t, -C, 0), t5 = pt(-t / r2, -C, s / r2),
                   t6 = pt(0, -C, s), t7 = pt(t / r2, -C, s / r2);
    clsPolygon table;
    for (const PointRef& p : {t0, t1, t2, t3, t4, t5, t6, t7}) table.AddPoint(p);
    f.AddPolygon(std::move(table));

    // The quarter facets, with points that two facets share held once.
    const PointRef g0 = pt(L, 0, 0), g1 = pt(L / r2, 0, R / r2), g2 = pt(0, 0, R);
    const PointRef b0 = pt(L, G, 0), b1 = pt(L / r2, G, R / r2), b2 = pt(0, G, R);
    const PointRef culet = pt(0, d, 0);
    const std::array<std::vector<PointRef>, 6> quarters = {{
        {t0, t7, g1, g0},  // crown A
        {t7, t6, g2, g1},  // crown B
        {g0, g1, b1, b0},  // girdle A
        {g1, g2, b2, b1},  // girdle B
        {b0, b1, culet},   // pavilion A
        {b1, b2, culet},   // pavilion B
    }};
    for (const auto& points : quarters) {
        clsPolygon q;
        for (const PointRef& p : points) q.AddPoint(p);
        // The mirrored copies have to be taken before q is moved away below. Six quarter facets
        // give four polygons apiece, so with the table the solid has 25.
        clsPolygon mx = q.Mirror(1), mz = q.Mirror(4), mxz = q.Mirror(5);
        f.AddPolygon(std::move(q));
        f.AddPolygon(std::move(mx));
        f.AddPolygon(std::move(mz));
        f.AddPolygon(std::move(mxz));
    }

    clsPolygon girdle;
    for (const auto& [x, z] : std::array<std::pair<double, double>, 8>{{{0, R},
                                                                        {L / r2, R / r2},
                                                                        {L, 0},
                                                                        {L / r2, -R / r2},
                                                                        {0, -R},
                                                                        {-L / r2, -R / r2},
                                                                        {-L, 0},
                                                                        {-L / r2, R / r2}}})
        girdle.AddPoint(pt(x, 0, z));
    f.SetGirdlePoly(std::move(girdle));
}

// ---- The table of generators ----

namespace {

// The first entry with a matching type is used, so a type should appear once. Types missing here
// fall to DefaultSolid.
const ShapeGenerator Generators[] = {
    {4, OvalRefusal, ovalv},     {3, PearRefusal, pearv},     {5, HeartRefusal, hearv},
    {2, MarquiseRefusal, marqv}, {6, PrincessRefusal, prinv}, {7, BaguetteRefusal, buckv},
    {8, EmeraldRefusal, emrav},  {10, RadiantRefusal, radiv}, {12, P001Refusal, p001v},
};
const ShapeGenerator DefaultSolid{0, DefaultShapeRefusal, CreateDefaultShape};

}  // namespace

// The reference is to static data, so callers may keep its address.
const ShapeGenerator& FindShapeGenerator(int shapeType) {
    for (const ShapeGenerator& g : Generators)
        if (g.ShapeType == shapeType) return g;
    return DefaultSolid;
}
