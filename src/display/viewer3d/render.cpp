/*
 * Turns the scene's meshes into a picture seen by one camera, in stages that hand their results on
 * through arrays in the Scene. Vertices go from VertexPool to WorldVertices, CameraVertices and
 * ScreenVertices, keeping the same index throughout. The faces to show are then listed in
 * DrawList, furthest first and ended by a 0, and DrawFaces walks that list to compute colours and
 * draw polygons. The stages need the order in which RenderScene calls them, since each reads what
 * earlier ones wrote. World and view matrices are kept between pictures and rebuilt when a
 * matrixStale flag is On.
 */
#include "display/viewer3d/render.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "display/viewer3d/raster_ops.h"
#include "display/viewer3d/shading.h"

namespace viewer3d {

namespace {

// These four bounds cut a mesh's runs to the pools, so a record with a start below 0 or an end
// past PoolLast cannot lead the loops outside the arrays.
int LastVertex(const SceneMesh& m) { return std::min(LastIndex(m.firstVertex, m.vertexCount), PoolLast); }
int LastFace(const SceneMesh& m) { return std::min(LastIndex(m.firstFace, m.faceCount), PoolLast); }
int FirstVertex(const SceneMesh& m) { return std::max<int>(m.firstVertex, 0); }
int FirstFace(const SceneMesh& m) { return std::max<int>(m.firstFace, 0); }
bool InPool(int i) { return i >= 0 && i <= PoolLast; }

Vector3 Centroid(const Vector3& a, const Vector3& b, const Vector3& c) {
    return MakeVector3((double(a.x) + b.x + c.x) / 3, (double(a.y) + b.y + c.y) / 3,
                       (double(a.z) + b.z + c.z) / 3);
}

// Not scaled to unit length: the cross product is as long as twice the triangle's area, so large
// faces weigh more when normals are summed. Swapping two corners turns the normal round, so corner
// order decides which side is the front.
Vector3 FaceNormal(const Vector3& w0, const Vector3& w1, const Vector3& w2) {
    return CrossVector3(SubtractVector3(w1, w0), SubtractVector3(w2, w0));
}

bool KnownRasterOp(int16_t code) {
    return code == CopyPen || code == MergePen || code == InvertDestination || code == NotXorPen ||
           code == XorPen;
}

QPainter::CompositionMode CompositionOf(int16_t code) {
    switch (code) {
    case MergePen: return QPainter::RasterOp_SourceOrDestination;
    case InvertDestination: return QPainter::RasterOp_NotDestination;
    case NotXorPen: return QPainter::RasterOp_NotSourceXorDestination;
    case XorPen: return QPainter::RasterOp_SourceXorDestination;
    default: return QPainter::CompositionMode_Source;
    }
}

// The picture keeps its raster operation when it is asked for one it does not know.
void SetDrawMode(ScenePicture& picture, int16_t code) {
    if (KnownRasterOp(code)) picture.DrawMode = code;
}

// Rounds to whole pixels after zooming. A vertex shared by several faces gives the same point in
// each, so neighbouring faces meet exactly.
void FaceCorners(const Scene& s, int16_t face, double zoom, QPoint (&corners)[3]) {
    const MeshFace& f = s.FacePool[face];
    const int16_t k[3] = {f.cornerA, f.cornerB, f.cornerC};
    for (int i = 0; i < 3; ++i) {
        const Vector3& v = s.ScreenVertices[k[i]];
        corners[i] = QPoint(num::NearestInt(v.x * zoom), num::NearestInt(v.y * zoom));
    }
}

void FillFace(QPainter& painter, const Scene& s, int16_t face, double zoom) {
    QPoint corners[3];
    FaceCorners(s, face, zoom, corners);
    painter.drawPolygon(corners, 3);
}

}  // namespace

void TransformMeshes(Scene& s) {
    const int first = s.Counts.firstMesh, last = s.LastMesh();
    // A parent outside the table is treated like parent 0, so the lookup stays within Meshes.
    auto parentOf = [&](const SceneMesh& m) -> const SceneMesh& {
        return s.Meshes[m.parent >= 0 && m.parent <= MeshLast ? m.parent : 0];
    };
    // A separate pass, because the next loop clears the flags as it goes. It runs in index order,
    // so staleness passes down a chain whose parents stand before their children: with 1 stale,
    // its child 2 is marked and then 2's child 3.
    for (int i = first; i <= last; ++i)
        if (parentOf(s.Meshes[i]).matrixStale == On) s.Meshes[i].matrixStale = On;
    for (int i = first; i <= last; ++i) {
        SceneMesh& m = s.Meshes[i];
        if (m.matrixStale == On) {
            m.matrixStale = Off;
            // The factors act on a vertex from left to right. Scaling comes before the translation
            // so that it leaves the position alone: scale 2 and position 10 take a vertex at 1 to
            // 12, not 22.
            Matrix4 w = MultiplyMatrix(IdentityMatrix(), ScaleMatrix(m.scale));
            w = MultiplyMatrix(w, RotationMatrix(2, m.rotationY));
            w = MultiplyMatrix(w, RotationMatrix(3, m.rotationZ));
            w = MultiplyMatrix(w, RotationMatrix(1, m.rotationX));
            w = MultiplyMatrix(w, TranslationMatrix(m.position));
            const Matrix4& parentWorld = parentOf(m).worldMatrix;
            // An all-zero matrix means there is no parent placement to apply; multiplying by it
            // would collapse the mesh to nothing.
            if (!IsZeroMatrix(parentWorld)) w = MultiplyMatrix(w, parentWorld);
            m.worldMatrix = w;
        }
        // Done for each mesh on every call, even with an unchanged matrix, so edits to the model
        // vertices show up without setting a flag.
        for (int k = FirstVertex(m); k <= LastVertex(m); ++k)
            s.WorldVertices[k] = MatrixTransformPoint(s.VertexPool[k], m.worldMatrix);
    }
}

void TransformToCamera(Scene& s, int16_t camera) {
    if (!s.IsLiveCamera(camera)) return;
    SceneCamera& c = s.Cameras[camera];
    for (int i = s.Counts.firstMesh; i <= s.LastMesh(); ++i) {
        // Rebuilt at the first mesh at most; the flag is then Off and the other meshes use the
        // same matrix.
        if (c.matrixStale == On) {
            c.matrixStale = Off;
            Matrix4 placement = MultiplyMatrix(IdentityMatrix(), RotationMatrix(3, c.rotationZ));
            placement = MultiplyMatrix(placement, RotationMatrix(1, c.rotationX));
            placement = MultiplyMatrix(placement, RotationMatrix(2, c.rotationY));
            placement = MultiplyMatrix(placement, TranslationMatrix(c.position));
            // The placement takes camera space to the world, and the inverse takes world points
            // into camera space.
            c.viewMatrix = InvertMatrix(placement);
        }
        const SceneMesh& m = s.Meshes[i];
        for (int k = FirstVertex(m); k <= LastVertex(m); ++k)
            s.CameraVertices[k] = MatrixTransformPoint(s.WorldVertices[k], c.viewMatrix);
    }
}

// Builds a matrix for row vectors that leads straight to picture coordinates. In perspective w is
// t * z, so dividing by it gives cx + sx * x / (t * z), and y likewise with its sign turned
// because picture rows count downwards. Depth becomes f * (z - n) / (z * (f - n)), which is 0 at
// the near plane and 1 at the far one; with n = 1 and f = 101 a point at z = 2 already has 0.505.
Matrix4 ProjectionMatrix(Scene& s, double p, double n, double f, double sx, double sy, double cx, double cy,
                         int16_t orthographic, double k) {
    // Written with negations so that a value that is not a number fails as well. The check also
    // keeps the divisions by n and f - n from dividing by zero.
    if (!(n > 0) || !(f > n)) {
        ReportSceneError(s, ProjectionError);
        return ZeroMatrix();
    }
    // Here w stays 1 and depth runs linearly from 0 to 1; k is the number of picture units for
    // each scene unit.
    if (orthographic != 0)
        return MatrixFromRows({float(k), 0, 0, 0}, {0, float(-k), 0, 0}, {0, 0, float(1 / (f - n)), 0},
                              {float(cx), float(cy), float(-n / (f - n)), 1});
    const double t = p / n;
    return MatrixFromRows({float(sx), 0, 0, 0}, {0, float(-sy), 0, 0},
                          {float(cx * t), float(cy * t), float(p * f / (n * (f - n))), float(t)},
                          {0, 0, float(-p * f / (f - n)), 0});
}

void ProjectVertices(Scene& s, int16_t camera, const RenderView& view) {
    if (!s.IsLiveCamera(camera)) return;
    const SceneCamera& c = s.Cameras[camera];
    const QPointF centre = view.viewFlag == 1 ? view.sideCentre : view.topCentre;
    const double cx = centre.x(), cy = centre.y();
    // Both axes share the larger scale, so shapes are not stretched. With the centre at (320, 240)
    // the scale is 320, and the field of view spans x from 0 to 640 and y from -80 to 560.
    const double scale = cx > cy ? cx : cy;
    const Matrix4 m = ProjectionMatrix(s, double(c.tanHalfFov) * c.nearPlane, c.nearPlane, c.farPlane, scale,
                                       scale, cx, cy, c.orthographic, c.orthoScale);
    for (int i = s.Counts.firstMesh; i <= s.LastMesh(); ++i) {
        const SceneMesh& mesh = s.Meshes[i];
        // The screen positions of a hidden mesh keep their earlier values; CullAndSortFaces skips
        // the same meshes and so does not read them.
        if (mesh.visible != On) continue;
        for (int k = FirstVertex(mesh); k <= LastVertex(mesh); ++k) {
            const Vector4 h = MatrixTransformPointHomogeneous(s.CameraVertices[k], m);
            // Avoids a division by zero. In perspective a vertex at camera depth 0 ends here, and
            // CullAndSortFaces drops its faces because their limit is then 0.
            if (h.w == 0) continue;
            const double inv = 1.0 / h.w;
            s.ScreenVertices[k] = MakeVector3(h.x * inv, h.y * inv, h.z * inv);
        }
    }
}

// Fills DrawList and DepthKeys side by side and returns the number of faces kept. Faces are kept
// or dropped whole: one corner outside the view is enough to drop a face, and nothing is clipped.
int CullAndSortFaces(Scene& s, int16_t camera) {
    if (!s.IsLiveCamera(camera)) return 0;
    const SceneCamera& c = s.Cameras[camera];
    const Vector3 d = AnglesToDirection({c.rotationZ, c.rotationX, c.rotationY});
    const Vector3 o = SubtractVector3(c.position, d);
    const bool ortho = c.orthographic != 0;
    int k = 0;
    for (int i = s.Counts.firstMesh; i <= s.LastMesh(); ++i) {
        const SceneMesh& mesh = s.Meshes[i];
        if (mesh.visible != On) continue;
        for (int f = FirstFace(mesh); f <= LastFace(mesh) && k <= PoolLast; ++f) {
            const MeshFace& face = s.FacePool[f];
            const int corner[3] = {face.cornerA, face.cornerB, face.cornerC};
            // DrawFaces uses these corners as array indexes without testing them again, so faces
            // with a corner outside the pool must not enter the list.
            if (!InPool(corner[0]) || !InPool(corner[1]) || !InPool(corner[2])) continue;
            bool keep = true;
            for (int j = 0; j < 3 && keep; ++j) {
                const Vector3& sv = s.ScreenVertices[corner[j]];
                // Inside the depth range; a corner that is not finite culls its face.
                keep = sv.z > 0 && sv.z < 1 && IsFiniteVector3(sv) &&
                       IsFiniteVector3(s.WorldVertices[corner[j]]);
                if (keep && !ortho) {
                    const Vector3& cv = s.CameraVertices[corner[j]];
                    // The half width of the view at this depth: with a tangent of 0.5 and z = 10,
                    // x and y must lie between -5 and 5. Behind the camera the limit is negative
                    // and the corner fails.
                    const double limit = double(c.tanHalfFov) * cv.z;
                    keep = std::fabs(cv.x) < limit && std::fabs(cv.y) < limit;
                }
            }
            if (!keep) continue;
            const Vector3& w0 = s.WorldVertices[corner[0]];
            const Vector3& w1 = s.WorldVertices[corner[1]];
            const Vector3& w2 = s.WorldVertices[corner[2]];
            const Vector3 centre = Centroid(w0, w1, w2);
            const Vector3 nrm = FaceNormal(w0, w1, w2);
            // A face is seen from the front when its normal points towards the camera's side;
            // double-sided cameras skip the test.
            const bool facing = c.doubleSided == On ||
                                CosAngle3(SubtractVector3(c.position, centre), nrm) > 0 ||
                                (ortho && CosAngle3(o, nrm) > 0);
            if (!facing) continue;
            // The negated depth sum makes an ascending sort put far faces first, so that nearer
            // ones are drawn over them: three corners at depth 0.9 give -2.7 and come before three
            // at 0.2 with -0.6.
            s.DepthKeys[k] = -(s.ScreenVertices[corner[0]].z + s.ScreenVertices[corner[1]].z +
                               s.ScreenVertices[corner[2]].z);
            s.DrawList[k] = static_cast<int16_t>(f);
            ++k;
        }
    }
    // Wipes what a longer earlier list left behind, up to its end mark: after 8 faces, a list of 5
    // clears entries 5 to 7. Without this DrawFaces would run on into old faces.
    for (int j = k; j <= PoolLast && s.DrawList[j] != 0; ++j) s.DrawList[j] = 0;
    SortByDepth(s, s.DepthKeys.data(), s.DrawList.data(), 0, k - 1);
    return k;
}

// Quicksort over low..high, both included, moving keys and face indexes together; an empty or
// single-entry range is left as it is. Entries with equal keys end up in no fixed order.
void SortByDepth(Scene& s, float* keys, int16_t* index, int low, int high) {
    auto swapEntries = [&](int a, int b) {
        std::swap(keys[a], keys[b]);
        std::swap(index[a], index[b]);
    };
    // The longer side is sorted by the loop, so the recursion stays shallow.
    while (low < high) {
        if (high - low == 1) {
            if (keys[low] > keys[high]) swapEntries(low, high);
            return;
        }
        // A random pivot keeps lists that are already nearly in order from becoming the slow case.
        // It is parked at the high end while the rest is divided.
        const int r = std::uniform_int_distribution<int>(low, high)(s.Random);
        swapEntries(r, high);
        const float v = keys[high];
        int i = low, j = high;
        do {
            while (i < j && keys[i] <= v) ++i;
            while (j > i && keys[j] >= v) --j;
            if (i < j) swapEntries(i, j);
        } while (i < j);
        // Entries before i are now at most v and those from i on at least v, so this swap puts the
        // pivot in its final place. Keys -0.6, -2.7, -1.5 with pivot -1.5 become -2.7, -0.6, -1.5
        // and, after this swap, -2.7, -1.5, -0.6.
        swapEntries(i, high);
        if (i - low < high - i) {
            SortByDepth(s, keys, index, low, i - 1);
            low = i + 1;
        } else {
            SortByDepth(s, keys, index, i + 1, high);
            high = i - 1;
        }
    }
}

void DrawFaces(Scene& s, ScenePicture& picture, int16_t camera, const RenderView& view) {
    if (!s.IsLiveCamera(camera)) return;
    // 1. The pen by the current plan's shape; other shapes keep the picture's pen.
    const int shape = view.shapeType;
    // Picks the entry of objectColors; -1 leaves ForeColor and DrawWidth untouched.
    const int object = shape == 11 ? 1 : (shape == 9 || shape == 12) ? 2 : shape == 1 ? 0 : -1;
    if (object >= 0) {
        picture.ForeColor = view.objectColors[object];
        picture.DrawWidth = 1;
    }
    // 2. The raster operation, outline and fill of the style, and the colours it computes.
    auto listed = [&](auto each) {
        // Stops at the 0 that ends the list, or at the end of the array when the list fills it.
        for (int i = 0; i <= PoolLast && s.DrawList[i] != 0; ++i) each(s.DrawList[i]);
    };
    auto world = [&](int16_t corner) -> const Vector3& { return s.WorldVertices[corner]; };
    auto shadeFaces = [&] {
        listed([&](int16_t f) {
            const MeshFace& face = s.FacePool[f];
            const Vector3& w0 = world(face.cornerA);
            const Vector3& w1 = world(face.cornerB);
            const Vector3& w2 = world(face.cornerC);
            s.FaceColors[f] = ShadeFace(s, Centroid(w0, w1, w2), FaceNormal(w0, w1, w2), f, camera);
        });
    };
    const int style = view.drawStyle;
    switch (style) {
    case Wireframe:
        SetDrawMode(picture, view.overlayDrawMode);
        picture.Outline = true;
        picture.Filled = false;
        break;
    case Solid:
        SetDrawMode(picture, view.overlayDrawMode);
        picture.Outline = true;
        picture.Filled = true;
        listed([&](int16_t f) { s.FaceColors[f] = s.FacePool[f].color; });
        // Replaces the colour chosen by shape above, so this style draws in white.
        picture.ForeColor = Qt::white;
        break;
    case Shaded:
    case ShadedMerge:
        SetDrawMode(picture, style == Shaded ? view.overlayDrawMode : int16_t(MergePen));
        picture.Outline = false;
        picture.Filled = true;
        shadeFaces();
        break;
    case InvertedOutline:
        SetDrawMode(picture, InvertDestination);
        picture.Outline = true;
        picture.Filled = false;
        break;
    case VertexShading:
        SetDrawMode(picture, CopyPen);
        // Three separate passes, because faces share vertices: the sums must all be zero before
        // the first normal is added, and complete before a vertex is shaded.
        listed([&](int16_t f) {
            const MeshFace& face = s.FacePool[f];
            for (int16_t k : {face.cornerA, face.cornerB, face.cornerC}) s.VertexNormals[k] = {};
        });
        listed([&](int16_t f) {
            const MeshFace& face = s.FacePool[f];
            const Vector3 n = FaceNormal(world(face.cornerA), world(face.cornerB), world(face.cornerC));
            for (int16_t k : {face.cornerA, face.cornerB, face.cornerC})
                s.VertexNormals[k] = AddVector3(s.VertexNormals[k], n);
        });
        listed([&](int16_t f) {
            const MeshFace& face = s.FacePool[f];
            for (int16_t k : {face.cornerA, face.cornerB, face.cornerC})
                s.VertexColors[k] = ShadeFace(s, s.VertexPool[k], s.VertexNormals[k], f, camera);
        });
        // This style ends with the vertex colours computed; the picture's pixels are left as they
        // are.
        return;
    default: break;
    }
    // 3. Every listed face as one polygon, filled and then outlined in the pen colour. A raster
    // operation is done on the picture's pixels here: through QPainter every line of it would
    // be handed to Qt's painting threads and waited for.
    if (picture.Image.isNull() || s.DrawList[0] == 0) return;
    const QImage::Format format = picture.Image.format();
    // The direct painter draws lines one pixel wide and treats pixels as 32-bit RGB values, so
    // wider pens, other formats and plain copying go through QPainter below.
    if (picture.DrawMode != CopyPen && picture.DrawWidth <= 1 && format == QImage::Format_RGB32) {
        RasterOpPainter painter(picture.Image, picture.DrawMode, picture.ForeColor.rgb());
        listed([&](int16_t f) {
            QPoint corners[3];
            FaceCorners(s, f, view.overlayZoom, corners);
            if (picture.Filled) painter.Fill(corners);
            if (picture.Outline) painter.Outline(corners);
        });
        return;
    }
    QPainter painter(&picture.Image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(CompositionOf(picture.DrawMode));
    if (picture.Outline)
        painter.setPen(QPen(picture.ForeColor, picture.DrawWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(picture.Filled ? QBrush(picture.ForeColor) : QBrush(Qt::NoBrush));
    listed([&](int16_t f) { FillFace(painter, s, f, view.overlayZoom); });
}

// With a camera that is not live only the world vertices are updated and the picture stays
// unchanged. The face count is not needed here, as DrawList carries its own end mark.
void RenderScene(Scene& s, ScenePicture& picture, int16_t camera, const RenderView& view) {
    TransformMeshes(s);
    TransformToCamera(s, camera);
    ProjectVertices(s, camera, view);
    CullAndSortFaces(s, camera);
    DrawFaces(s, picture, camera, view);
}

// Steps back from the target against the viewing direction by the given distance. The same angles
// are stored in the camera, so it faces the target.
void SetCameraSideView(Scene& s, int16_t camera, const Vector3& target, double distance, double viewAngle,
                       double encoderAngle) {
    if (!s.IsLiveCamera(camera)) return;
    SceneCamera& c = s.Cameras[camera];
    const AngleTriple a{0, float(encoderAngle), float(-viewAngle)};
    c.position = SubtractVector3(target, ScaleVector3(AnglesToDirection(a), distance));
    c.rotationZ = a.rotationZ;
    c.rotationX = a.rotationX;
    c.rotationY = a.rotationY;
    // Without this TransformToCamera would go on using the view matrix of the old position.
    c.matrixStale = On;
}

// Works like the side view, but with the roll as the only angle. The unnamed parameter has no
// effect.
void SetCameraTopView(Scene& s, int16_t camera, const Vector3& target, double distance, double, double roll) {
    if (!s.IsLiveCamera(camera)) return;
    SceneCamera& c = s.Cameras[camera];
    const Vector3 d = AnglesToDirection({float(roll), 0, 0});
    c.position = SubtractVector3(target, ScaleVector3(d, distance));
    c.rotationZ = float(roll);
    c.rotationX = 0;
    c.rotationY = 0;
    c.matrixStale = On;
}

}  // namespace viewer3d
