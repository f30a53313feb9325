#pragma once
// The render pipeline: world, camera and screen coordinates, culling, the depth sort and the
// drawing of the faces as polygons into a picture with a raster operation.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <array>

#include "display/viewer3d/scene.h"

class QPainter;

namespace viewer3d {

// Raster operations of the picture (two-operand codes).
enum RasterOp : int16_t {
    InvertDestination = 6,
    XorPen = 7,
    NotXorPen = 10,
    CopyPen = 13,
    MergePen = 15,
};

// A picture surface that keeps what is drawn and its drawing settings between calls.
struct ScenePicture {
    QImage Image;                  // RGB32; the colour key is the see-through colour
    QColor ForeColor = Qt::black;  // pen colour (also the fill colour of the faces)
    int DrawWidth = 1;             // pen width in pixels
    int16_t DrawMode = CopyPen;    // raster operation
    bool Outline = true;           // polygons get an outline
    bool Filled = false;           // polygons are filled
};

// What the renderer reads from the rest of the station.
struct RenderView {
    int16_t viewFlag = 1;                  // 1 side view, 0 top view
    QPointF sideCentre{384, 288};          // calibrated image centre of the side view
    QPointF topCentre{384, 288};           // and of the top view
    double overlayZoom = 1;                // factor on screen coordinates when filling
    int16_t overlayDrawMode = CopyPen;     // the operator's raster operation (13, 10, 7)
    int drawStyle = 0;                     // 0..5
    int shapeType = 1;                     // shape of the current plan
    std::array<QColor, 3> objectColors{};  // overlay colour objects 0..2
};

enum DrawStyleCode {
    Wireframe = 0,
    Solid = 1,
    Shaded = 2,
    ShadedMerge = 3,
    InvertedOutline = 4,
    VertexShading = 5,
};

void RenderScene(Scene& s, ScenePicture& picture, int16_t camera, const RenderView& view);
void TransformMeshes(Scene& s);
void TransformToCamera(Scene& s, int16_t camera);
Matrix4 ProjectionMatrix(Scene& s, double p, double n, double f, double sx, double sy, double cx, double cy,
                         int16_t orthographic, double k);
void ProjectVertices(Scene& s, int16_t camera, const RenderView& view);
// Fills the depth keys and the draw list; returns the number of faces listed.
int CullAndSortFaces(Scene& s, int16_t camera);
void SortByDepth(Scene& s, float* keys, int16_t* index, int low, int high);
void DrawFaces(Scene& s, ScenePicture& picture, int16_t camera, const RenderView& view);

void SetCameraSideView(Scene& s, int16_t camera, const Vector3& target, double distance, double viewAngle,
                       double encoderAngle);
void SetCameraTopView(Scene& s, int16_t camera, const Vector3& target, double distance, double viewAngle,
                      double roll);

}  // namespace viewer3d
