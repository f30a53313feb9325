#pragma once
// What every mesh reader must leave in the scene, whatever the file held.
#include <QByteArray>
#include <QLoggingCategory>
#include <cmath>
#include <cstring>
#include <memory>

#include "display/viewer3d/mesh_ops.h"
#include "display/viewer3d/scene.h"
#include "fuzz_support.h"

// The readers' errors go to the log only; thousands a second would drown the fuzzer's report.
inline void QuietSceneLog() {
    QLoggingCategory::setFilterRules(QStringLiteral("station.viewer3d.info=false"));
}

// True when every four bytes of the input, read as a single, are finite: then no number of the
// file is infinite or not a number, wherever the reader takes its numbers from.
inline bool EveryNumberFinite(const QByteArray& bytes) {
    for (qsizetype i = 0; i + 4 <= bytes.size(); ++i) {
        float v;
        std::memcpy(&v, bytes.constData() + i, 4);
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// A scene as new: its tables all zero, nothing created. One scene of each slot serves the whole
// run, cleared before each use: allocating the tables anew would cost far more than the read.
inline viewer3d::Scene& FreshScene(int slot) {
    using namespace viewer3d;
    static std::unique_ptr<Scene> scenes[2];
    std::unique_ptr<Scene>& p = scenes[slot];
    if (!p) {
        p = std::make_unique<Scene>();
    } else {
        Scene& s = *p;
        // What the readers touch: the pools, the records up to the last used (deleting a
        // record clears it) and the scene's own values.
        std::memset(s.VertexPool.data(), 0, s.VertexPool.size() * sizeof(Vector3));
        std::memset(s.FacePool.data(), 0, s.FacePool.size() * sizeof(MeshFace));
        std::memset(s.Cameras.data(), 0, (s.LastCamera() + 1) * sizeof(SceneCamera));
        std::memset(s.Lights.data(), 0, (s.LastLight() + 1) * sizeof(SceneLight));
        s.Meshes = {};
        s.Counts = {};
        s.CurrentMesh = s.CurrentCamera = s.CurrentLight = 0;
        s.CameraDistance = 100;
        s.LastError = 0;
    }
    InitScene(*p);
    return *p;
}

// A scene as the station holds it before a read: a mesh of its own (vertices 1..3, face 1),
// one camera and one light.
inline viewer3d::Scene& SceneWithOneMesh() {
    using namespace viewer3d;
    Scene& s = FreshScene(0);
    const int16_t m = CreateMesh(s, 3, 1);
    s.VertexPool[1] = {5, 5, 5};
    s.VertexPool[2] = {6, 5, 5};
    s.VertexPool[3] = {5, 6, 5};
    s.FacePool[1] = {1, 2, 3, {1, 2, 3}, 0.5f};
    SetName(s.Meshes[m].name, "kept");
    CreateCamera(s);
    CreateLight(s);
    return s;
}

// The bytes of mesh 1's runs, which no read may change.
inline QByteArray KeptRuns(const viewer3d::Scene& s) {
    return QByteArray(reinterpret_cast<const char*>(&s.VertexPool[1]), 3 * sizeof(viewer3d::Vector3)) +
           QByteArray(reinterpret_cast<const char*>(&s.FacePool[1]), sizeof(viewer3d::MeshFace));
}

// Every live mesh's runs lie inside the pools and apart from each other, every face corner
// inside its own mesh's run, and (from a file of finite numbers) every coordinate is finite.
inline void CheckScene(const viewer3d::Scene& s, bool finiteFile) {
    using namespace viewer3d;
    FUZZ_CHECK(s.Counts.meshCount >= 0 && s.LastMesh() <= MeshLast);
    FUZZ_CHECK(s.Counts.cameraCount >= 0 && s.LastCamera() <= CameraLast);
    FUZZ_CHECK(s.Counts.lightCount >= 0 && s.LastLight() <= LightLast);
    for (int i = 1; i <= s.LastMesh(); ++i) {
        const SceneMesh& m = s.Meshes[i];
        FUZZ_CHECK(m.vertexCount >= 0 && m.vertexCount <= PoolLast && m.faceCount >= 0 &&
                   m.faceCount <= PoolLast);
        FUZZ_CHECK(m.firstVertex >= 1 && LastIndex(m.firstVertex, m.vertexCount) <= PoolLast);
        FUZZ_CHECK(m.firstFace >= 1 && LastIndex(m.firstFace, m.faceCount) <= PoolLast);
        FUZZ_CHECK(m.parent >= 0 && m.parent <= s.LastMesh() && m.parent != i);
        for (int j = 1; j < i; ++j) {
            const SceneMesh& o = s.Meshes[j];
            auto apart = [](int a, int na, int b, int nb) {
                return na == 0 || nb == 0 || a + na <= b || b + nb <= a;
            };
            FUZZ_CHECK(apart(m.firstVertex, m.vertexCount, o.firstVertex, o.vertexCount));
            FUZZ_CHECK(apart(m.firstFace, m.faceCount, o.firstFace, o.faceCount));
        }
        for (int f = m.firstFace; f <= LastIndex(m.firstFace, m.faceCount); ++f)
            for (int c : {s.FacePool[f].cornerA, s.FacePool[f].cornerB, s.FacePool[f].cornerC})
                FUZZ_CHECK(c >= m.firstVertex && c <= LastIndex(m.firstVertex, m.vertexCount));
        if (!finiteFile) continue;
        FUZZ_CHECK(IsFiniteVector3(m.position));
        for (int v = m.firstVertex; v <= LastIndex(m.firstVertex, m.vertexCount); ++v)
            FUZZ_CHECK(IsFiniteVector3(s.VertexPool[v]));
    }
    if (!finiteFile) return;
    for (int i = 1; i <= s.LastCamera(); ++i) {
        const SceneCamera& c = s.Cameras[i];
        FUZZ_CHECK(IsFiniteVector3(c.position) && std::isfinite(c.rotationX) && std::isfinite(c.rotationY));
    }
    for (int i = 1; i <= s.LastLight(); ++i) {
        const SceneLight& l = s.Lights[i];
        FUZZ_CHECK(IsFiniteVector3(l.position) && std::isfinite(l.rotationX) && std::isfinite(l.rotationY));
    }
}
