#pragma once
// The polished stone of a plan as a solid: its proportions, the facets and test points a shape
// generator builds from them, and its pose (size, turn, tilts, shift) inside the rough.
//
// A shape is built about the origin with the top of the girdle at Y = 0, the crown at negative Y
// and the pavilion at positive Y; one shape unit is one pixel of the rough before enlargement.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "mapping3d/geometry.h"
#include "mapping3d/polygon.h"

class Station;
class ShapeFrame;

// The generators' working stores, 1-based (index 0 exists and stays 0). Only z is held in whole
// numbers; every X and Y keeps its fraction.
struct ShapeStores {
    std::vector<double> X, Y;
    std::vector<int16_t> Z;
    std::vector<int> Corner1, Corner2, Corner3;
    std::vector<int16_t> Corner4;
    void Clear(size_t size);
};

class clsPreDefObject {
public:
    // st: the station whose plans the shape reads (plan weight, plan-mesh builders); may be
    // null where no plan is involved.
    explicit clsPreDefObject(Station* st = nullptr);

    static constexpr float BaseRadius = 50;

    // The station whose plans the shape reads and (the radiant) writes; null without one.
    Station* OwnerStation() const { return st_; }

    int16_t ShapeType() const { return shapeType_; }
    void SetShapeType(int16_t v) { shapeType_ = v; }
    int16_t nnn1() const { return nnn1_; }
    void Setnnn1(int16_t v) { nnn1_ = v; }
    float TopAngle() const { return topAngle_; }
    void SetTopAngle(float v) { topAngle_ = v; }
    float BottomAngle() const { return bottomAngle_; }
    void SetBottomAngle(float v) { bottomAngle_ = v; }
    float Girdle() const { return girdle_; }
    void SetGirdle(float v);
    float CrownHeight() const { return crownHeight_; }
    void SetCrownHeight(float v);
    // Unset until first written; reads 0 while unset.
    float Corner() const { return corner_.value_or(0.0f); }
    bool CornerSet() const { return corner_.has_value(); }
    void SetCorner(float v);
    float TaperAngle() const { return taperAngle_; }
    void SetTaperAngle(float v) { taperAngle_ = v; }
    float AspectRatio() const { return aspectRatio_; }
    // Also sets MaxRadius from the shape type in force now: BaseRadius for type 1, else
    // BaseRadius x v.
    void SetAspectRatio(float v);
    float MaxRadius() const { return maxRadius_; }
    float Enlargement() const { return enlargement_; }
    // A new value scales the shape and raises SizeChange; an equal one does nothing.
    void SetEnlargement(float v);
    // Rotations fold once into -180..180 (600 gives 240); the transformer turns about X by
    // -RotationX.
    int16_t RotationX() const { return rotX_; }
    int16_t RotationY() const { return rotY_; }
    int16_t RotationZ() const { return rotZ_; }
    void SetRotationX(int16_t v);
    void SetRotationY(int16_t v);
    void SetRotationZ(int16_t v);
    int16_t ShiftX() const { return shiftX_; }
    int16_t ShiftY() const { return shiftY_; }
    int16_t ShiftZ() const { return shiftZ_; }
    void SetShiftX(int16_t v);
    void SetShiftY(int16_t v);
    void SetShiftZ(int16_t v);
    float Height() const { return height_; }
    float Density() const { return density_; }
    void SetDensity(float v) { density_ = v; }
    float calibration() const { return calibration_; }
    void Setcalibration(float v) { calibration_ = v; }
    bool Circular() const { return circular_; }
    float ReservedValue() const { return reservedValue_; }

    const std::vector<clsPolygon>& Polygons() const { return polygons_; }
    const std::vector<PointRef>& SkeletonPoints() const { return skeleton_; }
    // The girdle outline in the plane Y = 0; null before a generator made one.
    const std::shared_ptr<clsPolygon>& GirdlePoly() const { return girdlePoly_; }
    const ShapeStores& Stores() const { return stores_; }
    const clsTransformer& ShapeTransform() const { return shapeTransform_; }
    // The window's viewing transform, shared with it.
    void SetViewTransform(std::shared_ptr<clsTransformer> t) { view_ = std::move(t); }
    const std::shared_ptr<clsTransformer>& ViewTransform();

    // Estimated carat weight of plan nnn1, 0 before it was weighed or without a station.
    float Weight() const;
    // That weight over Density, in cubic millimetres.
    float Volume() const;
    // 2 x BaseRadius x Enlargement x calibration, in millimetres.
    float Diameter() const;

    // The point through the shape transform, and the view transform as well when asViewed.
    clsPoint TransformPoint(const clsPoint& p, bool asViewed) const;
    // Point `point` (from 1) of facet `poly` (from 1) through TransformPoint; none out of range.
    std::optional<clsPoint> TransformedPoint(int poly, int point, bool asViewed) const;
    // Whether facet polyNo (from 1) faces the viewer (its viewed normal points towards +z);
    // facing receives a shade level 0..15. False, facing untouched, out of range.
    bool IsPolygonVisible(int polyNo, int16_t& facing) const;
    // The section of the facets with the plane at height y: at most two points per facet,
    // ordered by angle when asked and more than two were found.
    clsPolygon IntersectionPoly(int16_t y, bool transformed, bool ordered) const;

    // Rebuilds the solid from the current properties. Proportions the shape's formulas cannot
    // take are refused: the answer is false, StatusText says why, and the last solid stays.
    bool CreateShape();
    void CancelCreate() { cancelRequested_ = true; }
    // Reads a ".shp" file, rebuilds the solid and raises SizeChange once. A file that cannot be
    // read, or holds a bad or out-of-range value, changes nothing: false, and StatusText names
    // the file and the fault.
    bool LoadFromFile(const QString& fileName);
    const QString& StatusText() const { return status_; }

    // Raised when Enlargement takes a new value and at the end of a load.
    std::function<void()> SizeChange;

private:
    friend class ShapeFrame;
    void RaiseSizeChange() {
        if (SizeChange) SizeChange();
    }
    void BuildPlanMesh();

    Station* st_ = nullptr;
    int16_t shapeType_ = 0, nnn1_ = 0;
    float topAngle_ = 0, bottomAngle_ = 0, girdle_ = 0, crownHeight_ = 0;
    std::optional<float> corner_;
    float taperAngle_ = 0, aspectRatio_ = 1, maxRadius_ = BaseRadius, enlargement_ = 1;
    int16_t rotX_ = 0, rotY_ = 0, rotZ_ = 0, shiftX_ = 0, shiftY_ = 0, shiftZ_ = 0;
    float height_ = 0, density_ = 1, calibration_ = 1;
    bool circular_ = false;
    float girdleThickness_ = 0, crownDepth_ = 0, cornerSize_ = 0;
    float reservedValue_ = 0;
    bool cancelRequested_ = false;
    clsTransformer shapeTransform_;
    std::shared_ptr<clsTransformer> view_;
    std::vector<clsPolygon> polygons_;
    std::vector<PointRef> skeleton_;
    std::shared_ptr<clsPolygon> girdlePoly_;
    ShapeStores stores_;
    QString status_;

public:
    // Shape units derived from the per-cent values (the base diameter is 100 units).
    float GirdleThickness() const { return girdleThickness_; }
    float CrownDepth() const { return crownDepth_; }
    float CornerSize() const { return cornerSize_; }
};
