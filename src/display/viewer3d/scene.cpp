/*
 * Hands out and takes back the records and pool runs of the 3D scene. Live meshes, cameras and
 * lights fill their tables without gaps, so a new item takes the slot after the last one and a
 * deletion moves the later ones down, which changes their indices. Pool space has no free list:
 * the runs named in the live mesh records decide what is taken. A create call that fails returns 0
 * and leaves its reason in LastError.
 */
#include "display/viewer3d/scene.h"

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/text_files.h"

Q_LOGGING_CATEGORY(viewer3dLog, "station.viewer3d")

namespace viewer3d {

// The extra entry in each table makes the last index itself valid, since entry 0 is not handed
// out.
Scene::Scene()
    : VertexPool(PoolLast + 1),
      FacePool(PoolLast + 1),
      Cameras(CameraLast + 1),
      Lights(LightLast + 1),
      WorldVertices(PoolLast + 1),
      CameraVertices(PoolLast + 1),
      ScreenVertices(PoolLast + 1),
      VertexNormals(PoolLast + 1),
      VertexColors(PoolLast + 1),
      FaceColors(PoolLast + 1),
      DepthKeys(PoolLast + 1),
      DrawList(PoolLast + 1),
      Random(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

QByteArray NameBytes(const SceneName& n) {
    const auto end = std::find(n.text.begin(), n.text.end(), '\0');
    return QByteArray(n.text.data(), end - n.text.begin());
}

// Clearing the record first leaves no bytes of a longer old name behind. At most 63 bytes are
// kept, so the last byte stays 0 and NameBytes finds its end.
void SetNameBytes(SceneName& n, const QByteArray& bytes) {
    n = {};
    const QByteArray kept = bytes.left(int(n.text.size()) - 1);
    std::copy(kept.begin(), kept.end(), n.text.begin());
}

QString NameText(const SceneName& n) { return textfile::DecodeCp1252(NameBytes(n)); }

void SetName(SceneName& n, const QString& text) { SetNameBytes(n, textfile::EncodeCp1252(text)); }

QString SceneErrorText(int16_t code) {
    switch (code) {
    case MeshMemoryError: return QStringLiteral("Unable to allocate memory for mesh!");
    case CameraMemoryError: return QStringLiteral("Unable to allocate memory for camera!");
    case LightMemoryError: return QStringLiteral("Unable to allocate memory for light!");
    case ProjectionError: return QString();
    case LightSettingsError: return QStringLiteral("Bad light settings!");
    default: return QStringLiteral("Unknown error!");
    }
}

// LastError holds the code until the next error replaces it; a later success does not reset it, so
// callers judge a create call by its return value.
void ReportSceneError(Scene& s, int16_t code) {
    s.LastError = code;
    qCInfo(viewer3dLog).noquote() << "3D viewer error" << code << SceneErrorText(code);
}

void SeedSceneRandom(Scene& s, uint32_t seed) { s.Random.seed(seed); }

// Sets only the first indices; counts and records stay as they are.
void InitScene(Scene& s) {
    s.Counts.firstMesh = 1;
    s.Counts.firstCamera = 1;
    s.Counts.firstLight = 1;
}

namespace {

// Looks for a gap in front of each mesh's run, in table order, before using the space behind the
// last run. With runs 1..100 and 151..200, a request for 50 gets 101, because 151 - 101 = 50; a
// request for 51 gets 201. A negative n gives 0, and n = 0 skips the gap search.
template <typename RunOf>
int16_t FindRoom(const Scene& s, int n, RunOf run) {
    if (n < 0) return 0;
    const int first = s.Counts.firstMesh, last = s.LastMesh();
    if (n != 0) {
        for (int i = first; i <= last; ++i) {
            const auto [fi, ci] = run(s.Meshes[i]);
            int k = 1;
            // k becomes the first entry behind all runs that start before run i, so fi - k is the
            // free space directly in front of it.
            for (int j = first; j <= last; ++j) {
                const auto [fj, cj] = run(s.Meshes[j]);
                if (fj < fi) k = std::max(k, LastIndex(fj, cj) + 1);
            }
            if (fi - k >= n) return static_cast<int16_t>(k);
        }
    }
    int k = 1;
    for (int i = first; i <= last; ++i) {
        const auto [fi, ci] = run(s.Meshes[i]);
        k = std::max(k, LastIndex(fi, ci) + 1);
    }
    if (k + n - 1 <= PoolLast) return static_cast<int16_t>(k);
    return 0;
}

// Moves records p + 1 .. last of a table down by one and clears the vacated last record.
template <typename Table>
void CloseGap(Table& table, int p, int last) {
    for (int i = p; i < last; ++i) table[i] = table[i + 1];
    table[last] = {};
}

}  // namespace

int16_t FindVertexRoom(const Scene& s, int n) {
    return FindRoom(s, n,
                    [](const SceneMesh& m) { return std::pair<int, int>(m.firstVertex, m.vertexCount); });
}

int16_t FindFaceRoom(const Scene& s, int n) {
    return FindRoom(s, n, [](const SceneMesh& m) { return std::pair<int, int>(m.firstFace, m.faceCount); });
}

// Both runs are found before anything is written, so a failure leaves the tables unchanged. Fields
// not set here, such as parent and name, rely on the slot being zero, as CloseGap leaves it.
int16_t CreateMesh(Scene& s, int16_t vertexCount, int16_t faceCount) {
    const int slot = s.LastMesh() + 1;
    const int16_t v = FindVertexRoom(s, vertexCount);
    const int16_t f = FindFaceRoom(s, faceCount);
    if (slot > MeshLast || slot < 1 || v == 0 || f == 0) {
        ReportSceneError(s, MeshMemoryError);
        return 0;
    }
    SceneMesh& m = s.Meshes[slot];
    m.firstVertex = v;
    m.vertexCount = vertexCount;
    m.firstFace = f;
    m.faceCount = faceCount;
    m.scale = {1, 1, 1};
    m.matrixStale = On;
    m.visible = On;
    ++s.Counts.meshCount;
    return static_cast<int16_t>(slot);
}

int16_t CreateCamera(Scene& s) {
    const int slot = s.LastCamera() + 1;
    if (slot > CameraLast || slot < 1) {
        ReportSceneError(s, CameraMemoryError);
        return 0;
    }
    SceneCamera c;
    // The default view angle is 60 degrees, stored as the tangent of its half, about 0.577.
    c.tanHalfFov = static_cast<float>(std::tan(DegreesToRadians(60) / 2.0));
    c.nearPlane = 1;
    c.farPlane = 1600;
    c.fogNear = 1;
    c.fogFar = 1600;
    c.matrixStale = On;
    s.Cameras[slot] = c;
    ++s.Counts.cameraCount;
    return static_cast<int16_t>(slot);
}

int16_t CreateLight(Scene& s) {
    const int slot = s.LastLight() + 1;
    if (slot > LightLast || slot < 1) {
        ReportSceneError(s, LightMemoryError);
        return 0;
    }
    SceneLight l;
    l.color = {255, 255, 255};
    l.rangeStart = 1;
    l.rangeEnd = 1600;
    l.enabled = On;
    s.Lights[slot] = l;
    ++s.Counts.lightCount;
    return static_cast<int16_t>(slot);
}

// Pool entries are neither moved nor cleared, so the absolute corner indices of other meshes stay
// valid; the run is free once its record is gone.
void DeleteMesh(Scene& s, int16_t p) {
    if (!s.IsLiveMesh(p)) return;
    const int last = s.LastMesh();
    // Parent links are renumbered to match the coming shift. When mesh 2 goes, a parent of 2
    // becomes 0 (none) and a parent of 3 becomes 2.
    for (int i = s.Counts.firstMesh; i <= last; ++i) {
        if (i == p) continue;
        int16_t& parent = s.Meshes[i].parent;
        if (parent == 0) continue;
        if (parent == p)
            parent = 0;
        else if (parent > p)
            --parent;
    }
    CloseGap(s.Meshes, p, last);
    --s.Counts.meshCount;
}

void DeleteCamera(Scene& s, int16_t p) {
    if (!s.IsLiveCamera(p)) return;
    CloseGap(s.Cameras, p, s.LastCamera());
    --s.Counts.cameraCount;
}

void DeleteLight(Scene& s, int16_t p) {
    if (!s.IsLiveLight(p)) return;
    CloseGap(s.Lights, p, s.LastLight());
    --s.Counts.lightCount;
}

// Runs from the top down, so a deletion shifts only records already visited. Keeping mesh 3 of 4
// deletes 4, 2 and 1, and the kept mesh ends up at index 1. An index that matches no item, such as
// 0, empties that table.
void KeepSceneItems(Scene& s, int16_t mesh, int16_t camera, int16_t light) {
    for (int i = s.LastMesh(); i >= s.Counts.firstMesh; --i)
        if (i != mesh) DeleteMesh(s, static_cast<int16_t>(i));
    for (int i = s.LastCamera(); i >= s.Counts.firstCamera; --i)
        if (i != camera) DeleteCamera(s, static_cast<int16_t>(i));
    for (int i = s.LastLight(); i >= s.Counts.firstLight; --i)
        if (i != light) DeleteLight(s, static_cast<int16_t>(i));
}

// The angle is the full opening in radians.
void SetFieldOfView(Scene& s, int16_t camera, double angle) {
    if (!s.IsLiveCamera(camera)) return;
    s.Cameras[camera].tanHalfFov = static_cast<float>(std::tan(angle / 2));
}

}  // namespace viewer3d
