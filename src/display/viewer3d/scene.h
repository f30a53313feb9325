#pragma once
// The scene of the 3D viewer: fixed tables of meshes, cameras and lights and the two pools that
// every mesh takes one run of. Indices are 16-bit and count from 1 (entry 0 stays empty); flags
// are -1 on and 0 off. Everything is allocated once, when the scene is made.
#include <QString>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <type_traits>

#include "display/viewer3d/vector_math.h"

namespace viewer3d {

constexpr int PoolLast = 30000;    // last usable entry of the vertex and face pools
constexpr int MeshLast = 5;        // mesh records 1..5
constexpr int CameraLast = 12000;  // camera records 1..12000
constexpr int LightLast = 12000;   // light records 1..12000

constexpr int16_t On = -1;
constexpr int16_t Off = 0;

// A fixed table of plain records that starts all zero. Its memory comes zeroed from the system
// and is touched only where it is used, so a large table costs little until it fills.
template <typename T>
class FixedTable {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit FixedTable(std::size_t n) : p_(static_cast<T*>(std::calloc(n, sizeof(T)))), n_(n) {
        if (!p_) throw std::bad_alloc();
    }
    ~FixedTable() { std::free(p_); }
    FixedTable(const FixedTable&) = delete;
    FixedTable& operator=(const FixedTable&) = delete;

    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    T* data() { return p_; }
    std::size_t size() const { return n_; }

private:
    T* p_;
    std::size_t n_;
};

// The name of a scene item: Windows-1252 bytes, at most 63; compared without regard to case.
struct SceneName {
    std::array<char, 64> text{};
};
QString NameText(const SceneName& n);
void SetName(SceneName& n, const QString& text);
QByteArray NameBytes(const SceneName& n);
void SetNameBytes(SceneName& n, const QByteArray& bytes);

struct SceneColor {
    int16_t r = 0, g = 0, b = 0;
};

struct MeshFace {
    int16_t cornerA = 0, cornerB = 0, cornerC = 0;  // absolute vertex pool indices, 0 for none
    SceneColor color;
    float shade = 0;
};

struct SceneMesh {
    int16_t firstVertex = 0, vertexCount = 0, firstFace = 0, faceCount = 0;
    Vector3 scale;
    float rotationZ = 0, rotationX = 0, rotationY = 0;
    Vector3 position;
    int16_t parent = 0;
    int16_t matrixStale = 0;
    Matrix4 worldMatrix;
    int16_t visible = 0;
    SceneName name;
};

// The camera's draw style is not a field of its own: the station keeps one draw style
// (the display state's DrawStyle) and the renderer takes it from there.
struct SceneCamera {
    float tanHalfFov = 0;
    float nearPlane = 0, farPlane = 0;
    float fogNear = 0, fogFar = 0;
    float rotationZ = 0, rotationX = 0, rotationY = 0;
    Vector3 position;
    int16_t matrixStale = 0;
    Matrix4 viewMatrix;
    int16_t doubleSided = 0, metallic = 0, atmosphere = 0, colorCorrect = 0;
    SceneColor atmosphereColor;
    int16_t orthographic = 0;
    float orthoScale = 0;
    SceneName name;
};

struct SceneLight {
    SceneColor color;
    float rangeStart = 0, rangeEnd = 0;
    float rotationZ = 0, rotationX = 0, rotationY = 0;
    Vector3 position;
    float hotspotCos = 0, falloffCos = 0;
    int16_t enabled = 0;
    SceneName name;
};

struct SceneCounts {
    int16_t firstMesh = 1, meshCount = 0;
    int16_t firstCamera = 1, cameraCount = 0;
    int16_t firstLight = 1, lightCount = 0;
};

struct Scene {
    Scene();

    FixedTable<Vector3> VertexPool;  // 0..PoolLast
    FixedTable<MeshFace> FacePool;   // 0..PoolLast
    std::array<SceneMesh, MeshLast + 1> Meshes{};
    FixedTable<SceneCamera> Cameras;  // 0..CameraLast
    FixedTable<SceneLight> Lights;    // 0..LightLast
    SceneCounts Counts;

    // Per-vertex and per-face results of the render pipeline, indexed like the pools.
    FixedTable<Vector3> WorldVertices, CameraVertices, ScreenVertices, VertexNormals;
    FixedTable<SceneColor> VertexColors, FaceColors;
    FixedTable<float> DepthKeys;
    FixedTable<int16_t> DrawList;  // faces in drawing order, ended by the first 0

    // The station's current scene items and the camera's distance from its target.
    int16_t CurrentMesh = 0, CurrentCamera = 0, CurrentLight = 0;
    float CameraDistance = 100;

    // The last error reported (its text goes to the log only).
    int16_t LastError = 0;

    // The one random generator of the viewer (depth sort pivots, random colours); seeded once.
    std::mt19937 Random;

    int LastMesh() const { return Counts.firstMesh + Counts.meshCount - 1; }
    int LastCamera() const { return Counts.firstCamera + Counts.cameraCount - 1; }
    int LastLight() const { return Counts.firstLight + Counts.lightCount - 1; }
    bool IsLiveMesh(int i) const { return i >= Counts.firstMesh && i <= LastMesh() && i >= 1; }
    bool IsLiveCamera(int i) const { return i >= Counts.firstCamera && i <= LastCamera() && i >= 1; }
    bool IsLiveLight(int i) const { return i >= Counts.firstLight && i <= LastLight() && i >= 1; }
};

// Last index of a run (first, count).
inline int LastIndex(int first, int count) { return first + count - 1; }

// Error codes and their texts.
enum SceneError : int16_t {
    MeshMemoryError = 1,
    CameraMemoryError = 2,
    LightMemoryError = 3,
    ProjectionError = 4,
    LightSettingsError = 5,
};
QString SceneErrorText(int16_t code);
// Keeps the code and writes its text to the log; nothing is shown.
void ReportSceneError(Scene& s, int16_t code);

void SeedSceneRandom(Scene& s, uint32_t seed);

void InitScene(Scene& s);
int16_t CreateMesh(Scene& s, int16_t vertexCount, int16_t faceCount);
int16_t CreateCamera(Scene& s);
int16_t CreateLight(Scene& s);
void DeleteMesh(Scene& s, int16_t p);
void DeleteCamera(Scene& s, int16_t p);
void DeleteLight(Scene& s, int16_t p);
void KeepSceneItems(Scene& s, int16_t mesh, int16_t camera, int16_t light);
void SetFieldOfView(Scene& s, int16_t camera, double angle);

// Start of a free run of n entries in the vertex (or face) pool, 0 when there is none.
int16_t FindVertexRoom(const Scene& s, int n);
int16_t FindFaceRoom(const Scene& s, int n);

}  // namespace viewer3d
