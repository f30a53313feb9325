/*
 * Reshapes one mesh directly in the scene's shared vertex and face pools, where a mesh is a first
 * index and a count for each pool. The random, wave and winding effects overwrite entries inside
 * those runs and return at once when the mesh is not live. Subdivision needs more entries, so it
 * moves the mesh to where its runs can grow, lets a per-face split rule append to them pass by
 * pass, then packs the result. Callers must go on with the index it returns.
 */
#include "display/viewer3d/mesh_effects.h"

#include <algorithm>
#include <cmath>

#include "display/viewer3d/mesh_ops.h"

namespace viewer3d {

namespace {

// Each call advances the scene's own generator, so the number and order of draws decide what later
// calls get.
double Uniform01(Scene& s) { return std::uniform_real_distribution<double>(0.0, 1.0)(s.Random); }

// The vertex a corner names; (0, 0, 0) for an index outside the pool.
Vector3 CornerPoint(const Scene& s, int corner) {
    return corner >= 0 && corner <= PoolLast ? s.VertexPool[corner] : Vector3{};
}

Vector3 Mean(std::initializer_list<Vector3> points) {
    double x = 0, y = 0, z = 0;
    for (const Vector3& p : points) {
        x += p.x;
        y += p.y;
        z += p.z;
    }
    const double n = double(points.size());
    return MakeVector3(x / n, y / n, z / n);
}

// One pass over the faces of mesh r as they stand: split(face, append vertex, append face) for
// each. False when an appended entry would pass the pools' end.
template <typename Split>
bool SubdividePass(Scene& s, int16_t r, int newVertices, int newFaces, Split split) {
    SceneMesh& m = s.Meshes[r];
    // Fixed before anything is appended, so faces added in this pass wait for the next one.
    const int faces = m.faceCount;
    int nextVertex = m.firstVertex + m.vertexCount, nextFace = m.firstFace + m.faceCount;
    // Tested for the whole pass before the first write: with nextVertex 101, 10 faces and 3 new
    // vertices each, the last index written is 130.
    if (nextVertex + faces * newVertices - 1 > PoolLast || nextFace + faces * newFaces - 1 > PoolLast)
        return false;
    for (int f = m.firstFace; f < m.firstFace + faces; ++f) {
        auto vertex = [&](const Vector3& p) {
            s.VertexPool[nextVertex] = p;
            return static_cast<int16_t>(nextVertex++);
        };
        auto face = [&](const MeshFace& like, int16_t a, int16_t b, int16_t c) {
            s.FacePool[nextFace++] = {a, b, c, like.color, like.shade};
        };
        // The face goes in by reference: the split rewrites it as one of its own parts and appends
        // only the others.
        split(s.FacePool[f], vertex, face);
    }
    m.vertexCount = static_cast<int16_t>(nextVertex - m.firstVertex);
    m.faceCount = static_cast<int16_t>(nextFace - m.firstFace);
    return true;
}

template <typename Split>
int16_t Subdivide(Scene& s, int16_t mesh, int passes, int newVertices, int newFaces, bool merge,
                  Split split) {
    // Appending writes straight after the mesh's runs, which would overwrite a neighbour's entries
    // if the mesh were not moved first.
    const int16_t r = RelocateMesh(s, mesh);
    if (r == 0) return 0;
    for (int pass = 0; pass < passes; ++pass) {
        if (!SubdividePass(s, r, newVertices, newFaces, split)) {
            ReportSceneError(s, MeshMemoryError);
            DeleteMesh(s, r);
            return 0;
        }
    }
    // Merging waits for the last pass, so the pools must also hold the duplicates: 2 faces split
    // in four twice add 6 + 24 vertices before any are merged.
    if (merge) CleanMesh(s, r);
    return PackMesh(s, r);
}

}  // namespace

void RandomMeshHeights(Scene& s, int16_t mesh, float amplitude) {
    if (!s.IsLiveMesh(mesh)) return;
    const SceneMesh& m = s.Meshes[mesh];
    for (int k = m.firstVertex; k < m.firstVertex + m.vertexCount; ++k)
        s.VertexPool[k].y = static_cast<float>(Uniform01(s) * amplitude);
}

void RandomBoxMesh(Scene& s, int16_t mesh, const Vector3& size) {
    if (!s.IsLiveMesh(mesh)) return;
    ClearMesh(s, mesh);
    const SceneMesh& m = s.Meshes[mesh];
    for (int k = m.firstVertex; k < m.firstVertex + m.vertexCount; ++k) {
        // Separate declarators fix the draw order as x, y, z; draws written as call arguments
        // would have no set order.
        const double x = Uniform01(s), y = Uniform01(s), z = Uniform01(s);
        s.VertexPool[k] = MakeVector3(x * size.x, y * size.y, z * size.z);
    }
    // Three different corners need three vertices; drawing them from fewer would never end.
    if (m.vertexCount < 3) return;
    auto corner = [&] {
        // With 4 vertices a draw of 0.6 gives 2.4, so offset 2; the min keeps a product rounded up
        // to vertexCount on the last vertex.
        const int k = std::min(int(Uniform01(s) * m.vertexCount), m.vertexCount - 1);
        return static_cast<int16_t>(m.firstVertex + k);
    };
    for (int f = m.firstFace; f < m.firstFace + m.faceCount; ++f) {
        MeshFace& face = s.FacePool[f];
        do {
            face.cornerA = corner();
            face.cornerB = corner();
            face.cornerC = corner();
        } while (face.cornerA == face.cornerB || face.cornerB == face.cornerC ||
                 face.cornerC == face.cornerA);
    }
}

void SineWaveMesh(Scene& s, int16_t mesh, float waveLength, float amplitude, float phase) {
    if (!s.IsLiveMesh(mesh)) return;
    const SceneMesh& m = s.Meshes[mesh];
    for (int k = m.firstVertex; k < m.firstVertex + m.vertexCount; ++k) {
        Vector3& v = s.VertexPool[k];
        // Includes the old y, so applying the wave twice differs from applying it once. For (1, 0,
        // 0), wavelength 4, amplitude 2 and phase 0, the sine is taken at pi / 2 and y becomes 1.
        const double length = LengthVector3(v);
        v.y =
            static_cast<float>(amplitude / 2.0 * std::sin(length / (waveLength / 6.28318530717958) + phase));
    }
}

int16_t SubdivideMesh4(Scene& s, int16_t mesh, int passes) {
    return Subdivide(s, mesh, passes, 3, 3, true, [&s](MeshFace& f, auto vertex, auto face) {
        const int16_t a = f.cornerA, b = f.cornerB, c = f.cornerC;
        const Vector3 pa = CornerPoint(s, a), pb = CornerPoint(s, b), pc = CornerPoint(s, c);
        // Neighbouring faces each append their own midpoint for a shared edge; the final CleanMesh
        // joins them.
        const int16_t m1 = vertex(Mean({pa, pb})), m2 = vertex(Mean({pb, pc})), m3 = vertex(Mean({pc, pa}));
        face(f, a, m1, m3);
        face(f, b, m2, m1);
        face(f, c, m3, m2);
        // The middle triangle takes over the old face's slot; all four keep the winding of a, b,
        // c.
        f.cornerA = m2;
        f.cornerB = m3;
        f.cornerC = m1;
    });
}

int16_t SubdivideMesh3(Scene& s, int16_t mesh, int passes) {
    return Subdivide(s, mesh, passes, 1, 2, false, [&s](MeshFace& f, auto vertex, auto face) {
        const int16_t a = f.cornerA, b = f.cornerB, c = f.cornerC;
        const int16_t g = vertex(Mean({CornerPoint(s, a), CornerPoint(s, b), CornerPoint(s, c)}));
        face(f, b, c, g);
        face(f, c, a, g);
        // The old face becomes (a, b, g), with the same winding as the two appended.
        f.cornerC = g;
    });
}

void ReverseMeshWinding(Scene& s, int16_t mesh) {
    if (!s.IsLiveMesh(mesh)) return;
    const SceneMesh& m = s.Meshes[mesh];
    for (int f = m.firstFace; f < m.firstFace + m.faceCount; ++f)
        std::swap(s.FacePool[f].cornerA, s.FacePool[f].cornerB);
}

}  // namespace viewer3d
