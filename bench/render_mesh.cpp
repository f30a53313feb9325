// Rendering a plan-sized mesh into the overlay: the 3D renderer in the draw styles the
// operator's keys reach, and beside it a plain reference that projects the same triangles with
// one matrix, sorts them with std::sort and draws them with QPainter::drawPolygon. The "per
// copy" benchmarks draw a style and the copy style of the same kind in turn and give their
// ratio: the renderer's, and QPainter's own for the raster operations.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "display/viewer3d/render.h"

using namespace viewer3d;

namespace {

constexpr int Size = 800;
constexpr int RingPoints = 46;  // 2 poles + 4 rings of 46 = 186 vertices, like the round mesh

struct Triangle {
    int a, b, c;
};

// A faceted round stone of 600 pixels width: culet, two pavilion rings, girdle and table rings,
// table centre; its first 182 faces (pavilion to crown), wound like the plan meshes.
struct RoundLikeMesh {
    std::vector<Vector3> vertices;
    std::vector<Triangle> faces;

    RoundLikeMesh() {
        const double radius[4] = {150, 300, 300, 170};
        const double height[4] = {120, 20, -20, -90};
        vertices.push_back({0, 260, 0});  // culet (y grows toward the culet)
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < RingPoints; ++i) {
                const double a = 2 * Pi * i / RingPoints;
                vertices.push_back(MakeVector3(radius[r] * std::cos(a), height[r], radius[r] * std::sin(a)));
            }
        vertices.push_back({0, -90, 0});  // table centre
        auto ring = [](int r, int i) { return 1 + r * RingPoints + (i % RingPoints); };
        for (int i = 0; i < RingPoints; ++i) faces.push_back({0, ring(0, i), ring(0, i + 1)});
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < RingPoints; ++i) {
                faces.push_back({ring(r, i), ring(r + 1, i), ring(r + 1, i + 1)});
                faces.push_back({ring(r, i), ring(r + 1, i + 1), ring(r, i + 1)});
            }
        for (int i = 0; i < RingPoints; ++i)
            faces.push_back({int(vertices.size()) - 1, ring(3, i + 1), ring(3, i)});
        faces.resize(182);
    }
};

const RoundLikeMesh& Mesh() {
    static const RoundLikeMesh mesh;
    return mesh;
}

// The station's set-up: one orthographic camera at distance 100 placed by the side view, one
// light at the camera, the mesh as mesh 1 in the plan run of 4000 entries.
struct SceneSetup {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    int16_t camera = 0;
    RenderView view;
    ScenePicture picture;

    explicit SceneSetup(int style) {
        Scene& s = *scene;
        camera = CreateCamera(s);
        s.Cameras[camera].orthographic = On;
        s.Cameras[camera].orthoScale = 1;
        CreateLight(s);
        const int16_t m = CreateMesh(s, 4000, 4000);
        const RoundLikeMesh& mesh = Mesh();
        for (size_t i = 0; i < mesh.vertices.size(); ++i) s.VertexPool[1 + i] = mesh.vertices[i];
        for (size_t i = 0; i < mesh.faces.size(); ++i)
            s.FacePool[1 + i] = {int16_t(1 + mesh.faces[i].a),
                                 int16_t(1 + mesh.faces[i].b),
                                 int16_t(1 + mesh.faces[i].c),
                                 {192, 192, 192},
                                 0.5f};
        s.Meshes[m].rotationX = 0.1f;
        SetCameraSideView(s, camera, {0, 0, 0}, 100, 0, 0.3);
        s.Lights[1].position = s.Cameras[camera].position;
        view.viewFlag = 1;
        view.sideCentre = {Size / 2.0, Size / 2.0};
        view.drawStyle = style;
        view.shapeType = 1;
        view.objectColors = {QColor(0, 220, 0), QColor(255, 255, 0), QColor(0, 0, 255)};
        picture.Image = QImage(Size, Size, QImage::Format_RGB32);
        picture.Image.fill(QColor(255, 0, 255));
    }
};

void BM_RenderScene(benchmark::State& state) {
    SceneSetup setup(int(state.range(0)));
    setup.view.overlayDrawMode = int16_t(state.range(1));
    Scene& s = *setup.scene;
    int angle = 0;
    for (auto _ : state) {
        // The stone turns between frames, so the mesh's matrix is rebuilt every time.
        s.Meshes[1].rotationY = float(++angle % 360 * Pi / 180);
        s.Meshes[1].matrixStale = On;
        RenderScene(s, setup.picture, setup.camera, setup.view);
        benchmark::DoNotOptimize(setup.picture.Image.constBits());
    }
    int faces = 0;
    while (s.DrawList[faces] != 0) ++faces;
    state.counters["faces_drawn"] = faces;
}
// Arguments: draw style, the operator's raster operation (13 copy, 7 XOR).
BENCHMARK(BM_RenderScene)
    ->Args({Wireframe, CopyPen})
    ->Args({Shaded, CopyPen})
    ->Args({InvertedOutline, CopyPen})
    ->Args({Wireframe, XorPen})
    ->Args({Shaded, XorPen})
    ->Unit(benchmark::kMicrosecond);

// The reference: one model-to-screen matrix, back faces dropped by their screen winding, a
// depth key per face, std::sort, one drawPolygon per face with the same pen, brush and mode.
class PlainReference {
public:
    PlainReference(int style, bool xorMode) : style_(style), xorMode_(xorMode), setup_(style) {
        screen_.resize(Mesh().vertices.size());
        order_.reserve(Mesh().faces.size());
    }
    void Draw(int angle) {
        const RoundLikeMesh& mesh = Mesh();
        Scene& s = *setup_.scene;
        QImage& image = setup_.picture.Image;
        const QColor pen(0, 220, 0);
        s.Meshes[1].rotationY = float(angle % 360 * Pi / 180);
        Matrix4 world = MultiplyMatrix(RotationMatrix(2, s.Meshes[1].rotationY),
                                       RotationMatrix(1, s.Meshes[1].rotationX));
        const SceneCamera& c = s.Cameras[setup_.camera];
        Matrix4 place = MultiplyMatrix(RotationMatrix(1, c.rotationX), RotationMatrix(2, c.rotationY));
        place = MultiplyMatrix(place, TranslationMatrix(c.position));
        const Matrix4 project = MatrixFromRows({1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1.0f / 1599, 0},
                                               {Size / 2.0f, Size / 2.0f, -1.0f / 1599, 1});
        const Matrix4 all = MultiplyMatrix(MultiplyMatrix(world, InvertMatrix(place)), project);
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            screen_[i] = MatrixTransformPoint(mesh.vertices[i], all);
        order_.clear();
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const Vector3 &a = screen_[mesh.faces[f].a], &b = screen_[mesh.faces[f].b],
                          &cc = screen_[mesh.faces[f].c];
            const float area = (b.x - a.x) * (cc.y - a.y) - (b.y - a.y) * (cc.x - a.x);
            if (area < 0) continue;
            order_.push_back({-(a.z + b.z + cc.z), int(f)});
        }
        std::sort(order_.begin(), order_.end());
        QPainter p(&image);
        p.setCompositionMode(style_ == InvertedOutline ? QPainter::RasterOp_NotDestination
                             : xorMode_                ? QPainter::RasterOp_SourceXorDestination
                                                       : QPainter::CompositionMode_Source);
        if (style_ == Shaded)
            p.setPen(Qt::NoPen);
        else
            p.setPen(QPen(pen, 1));
        p.setBrush(style_ == Shaded ? QBrush(pen) : QBrush(Qt::NoBrush));
        for (const auto& [key, f] : order_) {
            const QPoint pts[3] = {
                QPoint(qRound(screen_[mesh.faces[f].a].x), qRound(screen_[mesh.faces[f].a].y)),
                QPoint(qRound(screen_[mesh.faces[f].b].x), qRound(screen_[mesh.faces[f].b].y)),
                QPoint(qRound(screen_[mesh.faces[f].c].x), qRound(screen_[mesh.faces[f].c].y))};
            p.drawPolygon(pts, 3);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    size_t FacesDrawn() const { return order_.size(); }

private:
    int style_;
    bool xorMode_;
    SceneSetup setup_;
    std::vector<Vector3> screen_;
    std::vector<std::pair<float, int>> order_;
};

void BM_PlainReference(benchmark::State& state) {
    PlainReference reference(int(state.range(0)), state.range(1) == XorPen);
    int angle = 0;
    for (auto _ : state) reference.Draw(++angle);
    state.counters["faces_drawn"] = double(reference.FacesDrawn());
}
BENCHMARK(BM_PlainReference)
    ->Args({Wireframe, CopyPen})
    ->Args({Shaded, CopyPen})
    ->Args({InvertedOutline, CopyPen})
    ->Args({Wireframe, XorPen})
    ->Args({Shaded, XorPen})
    ->Unit(benchmark::kMicrosecond);

// The copy style of the same kind: the outline styles against the copy wireframe, the filled
// ones against the copy shaded style.
int CopyKind(int style) { return style == Shaded ? Shaded : Wireframe; }

// A style and its copy kind drawn in turn at the measuring view's size; the counters give both
// times and their ratio.
void BM_RendererPerCopy(benchmark::State& state) {
    const int style = int(state.range(0));
    SceneSetup styled(style), copy(CopyKind(style));
    styled.view.overlayDrawMode = int16_t(state.range(1));
    copy.view.overlayDrawMode = CopyPen;
    double styledSeconds = 0, copySeconds = 0;
    QElapsedTimer t;
    int angle = 0;
    for (auto _ : state) {
        ++angle;
        for (SceneSetup* setup : {&styled, &copy}) {
            Scene& s = *setup->scene;
            s.Meshes[1].rotationY = float(angle % 360 * Pi / 180);
            s.Meshes[1].matrixStale = On;
            t.start();
            RenderScene(s, setup->picture, setup->camera, setup->view);
            (setup == &styled ? styledSeconds : copySeconds) += t.nsecsElapsed() / 1e9;
        }
    }
    state.counters["style_us"] = styledSeconds / double(state.iterations()) * 1e6;
    state.counters["copy_us"] = copySeconds / double(state.iterations()) * 1e6;
    state.counters["per_copy"] = styledSeconds / copySeconds;
}

// The same for the plain QPainter reference: what a raster operation costs through QPainter.
void BM_PlainReferencePerCopy(benchmark::State& state) {
    const int style = int(state.range(0));
    PlainReference styled(style, state.range(1) == XorPen), copy(CopyKind(style), false);
    double styledSeconds = 0, copySeconds = 0;
    QElapsedTimer t;
    int angle = 0;
    for (auto _ : state) {
        ++angle;
        t.start();
        styled.Draw(angle);
        styledSeconds += t.nsecsElapsed() / 1e9;
        t.start();
        copy.Draw(angle);
        copySeconds += t.nsecsElapsed() / 1e9;
    }
    state.counters["style_us"] = styledSeconds / double(state.iterations()) * 1e6;
    state.counters["copy_us"] = copySeconds / double(state.iterations()) * 1e6;
    state.counters["per_copy"] = styledSeconds / copySeconds;
}
// Arguments: draw style, raster operation (the raster-operation styles only).
void RasterOpStyles(benchmark::internal::Benchmark* b) {
    b->Args({InvertedOutline, CopyPen})->Args({Wireframe, XorPen})->Args({Shaded, XorPen});
}
BENCHMARK(BM_RendererPerCopy)->Apply(RasterOpStyles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReferencePerCopy)->Apply(RasterOpStyles)->Unit(benchmark::kMicrosecond);

}  // namespace
