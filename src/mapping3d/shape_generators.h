#pragma once
// The frame every shape generator builds in: the working stores, facet assembly from the corner
// lists, the half turn, skeleton points, girdle polygon, height; and the table of generators by
// shape type. A new generator is a Build (and a Refusal) function and one entry in the table.
#include <QString>
#include <array>
#include <initializer_list>

#include "mapping3d/shape_object.h"

enum class GeneralSlot : int;

class ShapeFrame {
public:
    explicit ShapeFrame(clsPreDefObject& shape);

    clsPreDefObject& Shape;
    // The symbols of the fancy shapes: L = MaxRadius, A = AspectRatio, W = A x L, the crown and
    // pavilion angles in degrees (unrounded), T the girdle band, P the culet depth below the
    // band, Q the table height above the girdle.
    const double L, A, W, Alpha, Beta, T, P, Q;

    // The station whose plans and settings the shape reads; null for a shape without one.
    Station* Owner() const { return Shape.OwnerStation(); }
    // The owner's general setting, 0 without one.
    double GeneralSetting(GeneralSlot slot) const;

    // An angle in degrees rounded to whole degrees (halves to even); 0 out of range.
    static int16_t WholeDegrees(double degrees);
    // tan of an angle rounded to whole degrees (halves to even), through DegToRad.
    static double TanDeg(double degrees);
    static double CosDeg(double degrees);
    static double SinDeg(double degrees);
    // The same of unrounded degrees times num::DegreeFactor.
    static double TanExact(double degrees);
    static double CosExact(double degrees);
    static double SinExact(double degrees);

    // Vertex n of the store; z is rounded to a whole number on storing.
    void SetVertex(int n, double x, double y, double z);
    double X(int n) const { return Shape.stores_.X[n]; }
    double Y(int n) const { return Shape.stores_.Y[n]; }
    double Z(int n) const { return Shape.stores_.Z[n]; }
    // The corner lists of facet n (a corner of 0 is not used by a mask that skips it).
    void SetFacet(int n, int c1, int c2, int c3, int c4 = 0);
    // Facets first, first + 1, ... from rows of four corners (a fourth corner of 0 for three).
    void SetFacets(int first, std::initializer_list<std::array<int, 4>> rows);
    // A new facet of the corners picked by the mask bits 1, 2, 4, 8 (lists 1 to 4), appended to
    // Polygons.
    void AddFacet(int facetNo, int mask);
    // Appends a polygon of the listed vertices, in the order given.
    void AddVertexPolygon(std::initializer_list<int> vertices);
    void AddVertexPolygon(int from, int to);  // from..to, counting down when from > to
    // Turns the solid half round the vertical axis: X and z of vertices 1..last negated.
    void HalfTurn(int last);
    // Skeleton points of vertices first..last, in index order.
    void AddSkeletonPoints(int first, int last);
    void AddSkeletonPoints(std::initializer_list<int> vertices);
    // A new girdle polygon of the listed vertices' X and z at Y = 0.
    void SetGirdlePoly(int from, int to);
    // The same of the listed vertices; with alsoSkeleton each point object is appended to the
    // skeleton points as well.
    void SetGirdlePoly(std::initializer_list<int> vertices, bool alsoSkeleton = false);
    // Negates z of vertices 1..last (the radiant's turn).
    void NegateZ(int last);
    void SetHeight(double h) { Shape.height_ = static_cast<float>(h); }
    void SetCircular(bool c) { Shape.circular_ = c; }
    // What the default solid writes directly.
    void AddPolygon(clsPolygon p) { Shape.polygons_.push_back(std::move(p)); }
    void SetGirdlePoly(clsPolygon p) { Shape.girdlePoly_ = std::make_shared<clsPolygon>(std::move(p)); }
};

struct ShapeGenerator {
    int ShapeType;
    // Empty when the shape's proportions can make this shape, else the reason they cannot.
    QString (*Refusal)(const clsPreDefObject&);
    void (*Build)(ShapeFrame&);
};

// The generator of a shape type; the default solid for a type without one of its own. Types 1,
// 9, 11 and 21 are built as plan meshes and have none.
const ShapeGenerator& FindShapeGenerator(int shapeType);

// The refusal of the fancy family (oval, pear, heart, marquise): a length-to-width ratio of 0 or
// less, or a crown angle that makes one of the tangents the formulas divide by 0. angleOffsets
// are the offsets from the crown angle the shape divides by.
QString FancyRefusal(const clsPreDefObject& s, std::initializer_list<int> angleOffsets);
// The same for formulas that take the crown angle unrounded: only an angle whose tangent is
// exactly 0 is refused.
QString ExactAngleRefusal(const clsPreDefObject& s, std::initializer_list<int> angleOffsets);

// Generators.
void ovalv(ShapeFrame& f);
void ovalvect(ShapeFrame& f);
QString OvalRefusal(const clsPreDefObject& s);
void pearv(ShapeFrame& f);
void pearvect(ShapeFrame& f);
QString PearRefusal(const clsPreDefObject& s);
void hearv(ShapeFrame& f);
void hearvect(ShapeFrame& f);
QString HeartRefusal(const clsPreDefObject& s);
void marqv(ShapeFrame& f);
void marqvect(ShapeFrame& f);
QString MarquiseRefusal(const clsPreDefObject& s);
void prinv(ShapeFrame& f);
void prinvect(ShapeFrame& f);
QString PrincessRefusal(const clsPreDefObject& s);
void buckv(ShapeFrame& f);
void Buckvect(ShapeFrame& f);
QString BaguetteRefusal(const clsPreDefObject& s);
void emrav(ShapeFrame& f);
void emravect(ShapeFrame& f);
QString EmeraldRefusal(const clsPreDefObject& s);
void radiv(ShapeFrame& f);
void radivect(ShapeFrame& f);
QString RadiantRefusal(const clsPreDefObject& s);
void p001v(ShapeFrame& f);
void p001vect(ShapeFrame& f);
QString P001Refusal(const clsPreDefObject& s);
void CreateDefaultShape(ShapeFrame& f);
QString DefaultShapeRefusal(const clsPreDefObject& s);
