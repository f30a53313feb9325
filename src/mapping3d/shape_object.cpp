/*
 * Keeps a polished stone's proportions and pose, and builds its solid from them on request. The
 * size, turn and shift setters feed a transformer at once, while the proportion setters only store
 * values that take effect at the next CreateShape. Facets stay in shape units; queries pass their
 * points through the shape transform, and then the view transform, as the caller asks. Loading
 * works on a copy that must both parse and build before it replaces the shape.
 */
#include "mapping3d/shape_object.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "core/station.h"
#include "base/text_files.h"
#include "mapping3d/fit_results.h"
#include "mapping3d/shape_generators.h"
#include "mapping3d/write_list.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// Enough for every generator's vertices and facets; a generator that needs more grows them.
constexpr size_t StoreCapacity = 201;
// A shape file is a few lines; anything far larger is not one.
constexpr qint64 MaxShapeFileBytes = 64 * 1024;

// Has to list the same types as the switch in BuildPlanMesh: one missing here would be built as
// the default solid, and one missing there would build nothing while CreateShape still answers
// true.
bool IsPlanMeshType(int t) { return t == 1 || t == 9 || t == 11 || t == 21; }

}  // namespace

void ShapeStores::Clear(size_t size) {
    // Vertex stores that a generator has grown keep their size: 300 stays 300. The corner stores
    // are set to that same size, and SetFacet grows them again if needed.
    size = std::max(size, X.size());
    X.assign(size, 0);
    Y.assign(size, 0);
    Z.assign(size, 0);
    Corner1.assign(size, 0);
    Corner2.assign(size, 0);
    Corner3.assign(size, 0);
    Corner4.assign(size, 0);
}

clsPreDefObject::clsPreDefObject(Station* st) : st_(st) {}

// The value is a per cent of the base diameter, which is 100 units, so the factor 50 x 0.02 is 1
// and a girdle of 3 becomes 3 units. Crown height and corner convert the same way.
void clsPreDefObject::SetGirdle(float v) {
    girdle_ = v;
    girdleThickness_ = v * BaseRadius * 0.02f;
}

void clsPreDefObject::SetCrownHeight(float v) {
    crownHeight_ = v;
    crownDepth_ = v * BaseRadius * 0.02f;
}

void clsPreDefObject::SetCorner(float v) {
    corner_ = v;
    cornerSize_ = v * BaseRadius * 0.02f;
}

// Set the shape type first: a ratio of 1.5 gives a radius of 75, but 50 for type 1, and a later
// change of type does not correct it.
void clsPreDefObject::SetAspectRatio(float v) {
    aspectRatio_ = v;
    maxRadius_ = shapeType_ == 1 ? BaseRadius : BaseRadius * v;
}

void clsPreDefObject::SetEnlargement(float v) {
    // An equal value ends here, so a SizeChange handler that writes the same size back does not
    // start a loop.
    if (v == enlargement_) return;
    enlargement_ = v;
    shapeTransform_.SetScaling(v);
    RaiseSizeChange();
}

// The folded angle is what RotationX reports; only the transformer gets the opposite sign. 270 is
// kept as -90 and turns by 90. The turn and shift setters do not raise SizeChange.
void clsPreDefObject::SetRotationX(int16_t v) {
    rotX_ = clsFitResults::Fold(v);
    shapeTransform_.SetRotationX(static_cast<int16_t>(-rotX_));
}

void clsPreDefObject::SetRotationY(int16_t v) {
    rotY_ = clsFitResults::Fold(v);
    shapeTransform_.SetRotationY(rotY_);
}

void clsPreDefObject::SetRotationZ(int16_t v) {
    rotZ_ = clsFitResults::Fold(v);
    shapeTransform_.SetRotationZ(rotZ_);
}

void clsPreDefObject::SetShiftX(int16_t v) {
    shiftX_ = v;
    shapeTransform_.SetShiftX(v);
}

void clsPreDefObject::SetShiftY(int16_t v) {
    shiftY_ = v;
    shapeTransform_.SetShiftY(v);
}

void clsPreDefObject::SetShiftZ(int16_t v) {
    shiftZ_ = v;
    shapeTransform_.SetShiftZ(v);
}

// Makes the transform on first request, so callers never get null. TransformPoint does not create
// one and treats a missing view as no further change.
const std::shared_ptr<clsTransformer>& clsPreDefObject::ViewTransform() {
    if (!view_) view_ = std::make_shared<clsTransformer>();
    return view_;
}

float clsPreDefObject::Weight() const {
    if (!st_ || nnn1_ < 0 || nnn1_ >= PlanSlots) return 0;
    return static_cast<float>(st_->stonemodel.Plans.Weight[static_cast<size_t>(nnn1_)]);
}

float clsPreDefObject::Volume() const {
    const float w = Weight();
    // An unweighed plan answers 0 before the division, even when the density is 0.
    return w == 0 ? 0 : w / density_;
}

float clsPreDefObject::Diameter() const { return 2 * BaseRadius * enlargement_ * calibration_; }

clsPoint clsPreDefObject::TransformPoint(const clsPoint& p, bool asViewed) const {
    // The pose inside the rough comes first and the view acts on its result; swapping them would
    // turn the shift and tilts with the window.
    const clsPoint q = shapeTransform_.TransformedPoint(p);
    return asViewed && view_ ? view_->TransformedPoint(q) : q;
}

std::optional<clsPoint> clsPreDefObject::TransformedPoint(int poly, int point, bool asViewed) const {
    if (poly < 1 || poly > static_cast<int>(polygons_.size())) return std::nullopt;
    const clsPolygon& f = polygons_[static_cast<size_t>(poly - 1)];
    if (point < 1 || point > f.Count()) return std::nullopt;
    return TransformPoint(*f.Points()[static_cast<size_t>(point - 1)], asViewed);
}

// Transforms both ends of the normal and compares them, so shifts cancel out. Dividing by the
// length removes the scale: a dz of 0.6 of the length gives 15 x 0.6 = 9. A facet turned away gets
// shade 0, and a normal of no length gives 0 and false.
bool clsPreDefObject::IsPolygonVisible(int polyNo, int16_t& facing) const {
    if (polyNo < 1 || polyNo > static_cast<int>(polygons_.size())) return false;
    const clsVector& n = polygons_[static_cast<size_t>(polyNo - 1)].NormalVector();
    const clsPoint a = TransformPoint(*n.Point1, true);
    const clsPoint b = TransformPoint(*n.Point2, true);
    const float dx = b.X - a.X, dy = b.Y - a.Y, dz = b.z - a.z;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    facing = static_cast<int16_t>(len > 0 ? num::NearestInt(15 * std::max(0.0f, dz) / len) : 0);
    return b.z > a.z;
}

// Walks the edges of each facet, including the closing one from last point to first, and stops at
// two crossings. With transformed set, y is a height in the rough; the view is left out.
// Neighbouring facets both report the edge they share, so the unordered result can hold the same
// place twice.
clsPolygon clsPreDefObject::IntersectionPoly(int16_t y, bool transformed, bool ordered) const {
    clsPolygon result;
    for (const clsPolygon& f : polygons_) {
        const auto& pts = f.Points();
        const size_t n = pts.size();
        int found = 0;
        for (size_t i = 0; i < n && found < 2; ++i) {
            clsVector edge;
            if (transformed) {
                edge.Point1 = std::make_shared<clsPoint>(TransformPoint(*pts[i], false));
                edge.Point2 = std::make_shared<clsPoint>(TransformPoint(*pts[(i + 1) % n], false));
            } else {
                edge.Point1 = pts[i];
                edge.Point2 = pts[(i + 1) % n];
            }
            if (PointRef p = edge.YIntersection(static_cast<float>(y))) {
                result.AddPoint(std::move(p));
                ++found;
            }
        }
    }
    if (ordered && result.Count() > 2) result.OrderPoints();
    return result;
}

void clsPreDefObject::BuildPlanMesh() {
    // Without a station there is no plan to build from, and CreateShape still answers true.
    if (!st_) return;
    switch (shapeType_) {
    case 1: RoundVertices(*st_); break;
    case 9: ModelCFacets(*st_); break;
    case 11: ModelAFacets(*st_); break;
    case 21: ModelBFacets(*st_); break;
    default: break;
    }
}

bool clsPreDefObject::CreateShape() {
    status_.clear();
    const ShapeGenerator* g = IsPlanMeshType(shapeType_) ? nullptr : &FindShapeGenerator(shapeType_);
    if (g && g->Refusal) {
        // The refusal must come before anything is cleared, as that is what keeps the last solid
        // on failure.
        const QString why = g->Refusal(*this);
        if (!why.isEmpty()) {
            status_ = why;
            return false;
        }
    }
    cancelRequested_ = false;
    polygons_.clear();
    skeleton_.clear();
    stores_.Clear(StoreCapacity);
    if (!g) {
        BuildPlanMesh();
        return true;
    }
    // The frame reads the proportions as it is constructed, so they must be final by now.
    ShapeFrame frame(*this);
    g->Build(frame);
    return true;
}

// ---- The shape file ----

namespace {

// An empty Corner field leaves the corner unset.
std::optional<float> OptionalSingle(WriteListReader& r, const char* record) {
    // The empty field is consumed as well, so that the next read starts at the following record.
    // At the end of the fields the read goes to Single like any other number.
    if (!r.AtEnd() && r.Peek().Text.isEmpty()) {
        r.Next(record);
        return std::nullopt;
    }
    return r.Single(record);
}

}  // namespace

bool clsPreDefObject::LoadFromFile(const QString& fileName) {
    const QString shown = QDir::toNativeSeparators(fileName);
    // A missing file has size 0 here and is reported by the read below. That read gets the limit
    // again, which covers a file that grows in between.
    if (QFileInfo(fileName).size() > MaxShapeFileBytes) {
        status_ = QStringLiteral("Shape file %1 is too large to be a shape file.").arg(shown);
        return false;
    }
    QByteArray bytes;
    QString why;
    if (!textfile::ReadRegularFile(fileName, bytes, MaxShapeFileBytes, &why)) {
        status_ = QStringLiteral("Shape file %1 cannot be read: %2.").arg(shown, why);
        return false;
    }
    const std::vector<WriteListField> fields = ReadWriteListFields(bytes);

    // Read into a copy, so that a file that fails leaves this shape as it was.
    clsPreDefObject loaded(*this);
    // The copy must not call the owner's handler while it is half filled.
    loaded.SizeChange = nullptr;
    bool typed = false, sized = false;
    try {
        WriteListReader r(fields);
        // Records may come in any order, and a repeated one overwrites the earlier. Since the copy
        // began as this shape, values whose record is absent, such as the shifts of S11, stay as
        // they were.
        while (!r.AtEnd()) {
            const QByteArray tag = r.Next("").Text;
            if (tag == "S1") {
                loaded.shapeType_ = r.Int16("S1");
                typed = true;
            } else if (tag == "S2") {
                sized = true;
                // Radius and ratio are stored directly: SetAspectRatio would work the radius out
                // from the shape type, which may not have been read yet, and lose the file's own
                // value.
                loaded.maxRadius_ = r.Single("S2");
                loaded.aspectRatio_ = r.Single("S2");
                loaded.topAngle_ = r.Single("S2");
                loaded.bottomAngle_ = r.Single("S2");
                loaded.SetGirdle(r.Single("S2"));
                loaded.SetCrownHeight(r.Single("S2"));
                if (const auto corner = OptionalSingle(r, "S2")) {
                    loaded.SetCorner(*corner);
                } else {
                    // The copy still holds the old shape's corner, so both the value and its size
                    // in units have to be cleared.
                    loaded.corner_.reset();
                    loaded.cornerSize_ = 0;
                }
            } else if (tag == "S3") {
                loaded.taperAngle_ = r.Single("S3");
            } else if (tag == "S4") {
                loaded.reservedValue_ = r.Single("S4");
            } else if (tag == "S10") {
                loaded.SetRotationX(r.Int16("S10"));
                loaded.SetRotationY(r.Int16("S10"));
                loaded.SetRotationZ(r.Int16("S10"));
            } else if (tag == "S11") {
                loaded.SetShiftX(r.Int16("S11"));
                loaded.SetShiftY(r.Int16("S11"));
                loaded.SetShiftZ(r.Int16("S11"));
            } else if (tag == "S12") {
                loaded.enlargement_ = r.Single("S12");
                loaded.shapeTransform_.SetScaling(loaded.enlargement_);
            }
            // Any other field is not a record of ours: the next one is read as a tag.
        }
        // A file without its shape type and sizes holds no shape (an empty or foreign file).
        if (!typed || !sized) throw WriteListError{QStringLiteral("it holds no shape")};
    } catch (const WriteListError& e) {
        status_ = QStringLiteral("Shape file %1: %2; the shape was not changed.").arg(shown, e.What);
        return false;
    }
    // Building on the copy means refused proportions also leave this shape and its solid alone.
    if (!loaded.CreateShape()) {
        status_ = QStringLiteral("Shape file %1: %2 The shape was not changed.").arg(shown, loaded.status_);
        return false;
    }
    // The assignment would replace the handler with the copy's empty one, so it is set aside and
    // put back before the call that raises it.
    auto sizeChange = std::move(SizeChange);
    *this = std::move(loaded);
    SizeChange = std::move(sizeChange);
    status_.clear();
    RaiseSizeChange();
    return true;
}
