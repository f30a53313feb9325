/*
 * Edits the meshes of a scene: copies and moves them within shared pools, removes vertices and
 * faces, cleans up, transforms and colours geometry, and looks up items by name or index. A mesh
 * owns one run of consecutive slots in VertexPool and one in FacePool, each given by a start and a
 * count. Face corners are indexes into the whole vertex pool, so code that shifts vertices has to
 * renumber corners too, as CopyIntoRuns and RemoveVertex do. Moving a mesh means creating a
 * record, copying into it and deleting the old one, which changes the mesh's index.
 */
#include "display/viewer3d/mesh_ops.h"

#include <algorithm>

namespace viewer3d {

namespace {

int LastVertex(const SceneMesh& m) { return LastIndex(m.firstVertex, m.vertexCount); }
int LastFace(const SceneMesh& m) { return LastIndex(m.firstFace, m.faceCount); }
bool InPool(int i) { return i >= 0 && i <= PoolLast; }

bool UsesVertex(const MeshFace& f, int v) { return f.cornerA == v || f.cornerB == v || f.cornerC == v; }

// Index 0 is skipped because 0 is the answer for no match. Of several equal names the lowest index
// wins.
template <typename Table>
int16_t FindByName(const Table& table, int first, int last, const QString& name) {
    for (int i = first; i <= last; ++i)
        if (i >= 1 && NameText(table[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int16_t>(i);
    return 0;
}

// Each axis taken on its own over the mesh's vertices; (0, 0, 0) for a mesh without any.
template <typename Pick>
Vector3 Corner(const Scene& s, int16_t p, Pick pick) {
    if (!s.IsLiveMesh(p) || s.Meshes[p].vertexCount <= 0) return {};
    const SceneMesh& m = s.Meshes[p];
    // Starts from a real vertex and not from zero, since zero could win wrongly: for x values 5
    // and 9 the minimum has to be 5.
    Vector3 r = s.VertexPool[m.firstVertex];
    for (int k = m.firstVertex; k <= LastVertex(m); ++k) {
        const Vector3& v = s.VertexPool[k];
        r = {pick(r.x, v.x), pick(r.y, v.y), pick(r.z, v.z)};
    }
    return r;
}

// Copies mesh p's vertices and faces to the starts of mesh r's runs (face corners moved with the
// vertex run) and p's record over r's, which keeps its own starts and takes p's counts.
void CopyIntoRuns(Scene& s, int16_t p, int16_t r) {
    const SceneMesh& src = s.Meshes[p];
    SceneMesh& dst = s.Meshes[r];
    // With the source run starting at 10 and the target run at 40 the offset is 30, so corner 12
    // becomes 42.
    const int offset = dst.firstVertex - src.firstVertex;
    for (int k = 0; k < src.vertexCount; ++k)
        s.VertexPool[dst.firstVertex + k] = s.VertexPool[src.firstVertex + k];
    for (int k = 0; k < src.faceCount; ++k) {
        MeshFace f = s.FacePool[src.firstFace + k];
        // A corner 0 names no vertex and stays 0.
        for (int16_t* c : {&f.cornerA, &f.cornerB, &f.cornerC})
            if (*c != 0) *c = static_cast<int16_t>(*c + offset);
        s.FacePool[dst.firstFace + k] = f;
    }
    // Assigning the whole record also overwrites the starts, and r would then point at p's runs,
    // so r's own starts are saved first and put back afterwards.
    const int16_t firstVertex = dst.firstVertex, firstFace = dst.firstFace;
    dst = src;
    dst.firstVertex = firstVertex;
    dst.firstFace = firstFace;
}

}  // namespace

int16_t CopyMesh(Scene& s, int16_t p) {
    if (!s.IsLiveMesh(p)) return 0;
    const int16_t r = CreateMesh(s, s.Meshes[p].vertexCount, s.Meshes[p].faceCount);
    if (r == 0) return 0;
    CopyIntoRuns(s, p, r);
    return r;
}

int16_t CompactMesh(Scene& s, int16_t p) {
    const int16_t r = CopyMesh(s, p);
    if (r == 0) return 0;
    DeleteMesh(s, p);
    // The copy stands behind p, so deleting p moves its record one place forward: a copy of mesh 2
    // made at index 5 ends at 4.
    return static_cast<int16_t>(r - 1);
}

int16_t RelocateMesh(Scene& s, int16_t p) {
    if (!s.IsLiveMesh(p)) return 0;
    // The empty mesh shows where the free space behind the others begins; the sizes are checked
    // against that before anything is copied.
    const int16_t r = CreateMesh(s, 0, 0);
    if (r == 0) return 0;
    const SceneMesh& src = s.Meshes[p];
    const SceneMesh& dst = s.Meshes[r];
    // These are the last slots the moved runs would take. On failure the empty record r is deleted
    // again, and as it stands behind p, the index p stays valid.
    if (LastIndex(dst.firstVertex, src.vertexCount) > PoolLast ||
        LastIndex(dst.firstFace, src.faceCount) > PoolLast) {
        ReportSceneError(s, MeshMemoryError);
        DeleteMesh(s, r);
        return 0;
    }
    CopyIntoRuns(s, p, r);
    DeleteMesh(s, p);
    return static_cast<int16_t>(r - 1);
}

int16_t PackMesh(Scene& s, int16_t p) {
    if (!s.IsLiveMesh(p)) return 0;
    // Compacting copies the mesh into the first room that holds it. Behind the mesh that would
    // only move it further back, and a mesh larger than the pools' free half could not move.
    const SceneMesh& m = s.Meshes[p];
    // A room of 0 means none was found. With runs starting at 200 and 300, rooms at 50 and 80 lead
    // to compacting, while rooms at 50 and 400 do not, because the faces would move back.
    const int v = FindVertexRoom(s, m.vertexCount), f = FindFaceRoom(s, m.faceCount);
    const bool inFront =
        v != 0 && f != 0 && v <= m.firstVertex && f <= m.firstFace && (v < m.firstVertex || f < m.firstFace);
    if (!inFront) return p;
    const int16_t r = CompactMesh(s, p);
    return r != 0 ? r : p;
}

void ClearMesh(Scene& s, int16_t p) {
    if (!s.IsLiveMesh(p)) return;
    const SceneMesh& m = s.Meshes[p];
    for (int k = m.firstVertex; k <= LastVertex(m); ++k) s.VertexPool[k] = {};
    for (int f = m.firstFace; f <= LastFace(m); ++f) s.FacePool[f] = {};
}

// Closes the gap by moving the later faces of the same run down one slot: removing 6 from a run
// 5..8 moves 7 and 8 to 6 and 7, clears slot 8 and leaves a count of 3. The runs of other meshes
// stay where they are, and an f outside all runs changes nothing.
void RemoveFace(Scene& s, int f) {
    for (int i = s.Counts.firstMesh; i <= s.LastMesh(); ++i) {
        SceneMesh& m = s.Meshes[i];
        if (f < m.firstFace || f > LastFace(m)) continue;
        const int last = LastFace(m);
        for (int k = f; k < last; ++k) s.FacePool[k] = s.FacePool[k + 1];
        s.FacePool[last] = {};
        --m.faceCount;
    }
}

// Both p and q are indexes from before the removal. With p = 3 and q = 5 a face (3, 5, 7) first
// becomes (5, 5, 7) and then, as the later vertices move down, (4, 4, 6). Such a face with equal
// corners is kept here; CleanMesh drops it.
void RemoveVertex(Scene& s, int p, int q) {
    for (int i = s.Counts.firstMesh; i <= s.LastMesh(); ++i) {
        SceneMesh& m = s.Meshes[i];
        if (p < m.firstVertex || p > LastVertex(m)) continue;
        const int last = LastVertex(m);
        for (int k = p; k < last; ++k) s.VertexPool[k] = s.VertexPool[k + 1];
        s.VertexPool[last] = {};
        --m.vertexCount;
        // Runs backwards because RemoveFace pulls the later faces down: those have been renumbered
        // already, and going forwards would skip the one that lands in slot f.
        for (int f = LastFace(m); f >= m.firstFace; --f) {
            MeshFace& face = s.FacePool[f];
            if (UsesVertex(face, p)) {
                if (q == 0) {
                    RemoveFace(s, f);
                    continue;
                }
                for (int16_t* c : {&face.cornerA, &face.cornerB, &face.cornerC})
                    if (*c == p) *c = static_cast<int16_t>(q);
            }
            // Done after q is put in, so that a q above p is lowered together with the other
            // corners.
            for (int16_t* c : {&face.cornerA, &face.cornerB, &face.cornerC})
                if (*c > p) --*c;
        }
    }
}

// The steps depend on their order: merging can leave faces with two equal corners, which a later
// step removes. The counts in m shrink while the loops run, so each bound is read afresh from m.
void CleanMesh(Scene& s, int16_t p) {
    if (!s.IsLiveMesh(p)) return;
    SceneMesh& m = s.Meshes[p];
    // 1. Coincident vertices: the first close one found is merged into v.
    for (int v = LastVertex(m); v >= m.firstVertex; --v) {
        for (int i = m.firstVertex; i <= LastVertex(m); ++i) {
            if (i == v) continue;
            if (DistanceVector3(s.VertexPool[i], s.VertexPool[v]) < 0.0001f) {
                // When i lies below v, the surviving vertex slides to v - 1, which is the next v
                // of the loop, so it goes on collecting close neighbours: merging 4 into 9 leaves
                // it at 8, which is tested next.
                RemoveVertex(s, i, v);
                break;
            }
        }
    }
    // 2. Vertices that no face uses.
    for (int v = LastVertex(m); v >= m.firstVertex; --v) {
        bool used = false;
        for (int f = m.firstFace; f <= LastFace(m) && !used; ++f) used = UsesVertex(s.FacePool[f], v);
        // No face of the mesh names v, so the 0 removes no face; the call just closes the gap and
        // lowers the higher corners.
        if (!used) RemoveVertex(s, v, 0);
    }
    // 3..5. Faces with a corner outside the mesh, with two equal corners, with a corner 0.
    auto dropFaces = [&](auto bad) {
        // Backwards, so that a removal shifts only faces that have already been tested.
        for (int f = LastFace(m); f >= m.firstFace; --f)
            if (bad(s.FacePool[f])) RemoveFace(s, f);
    };
    dropFaces([&](const MeshFace& f) {
        for (int c : {f.cornerA, f.cornerB, f.cornerC})
            if (c < m.firstVertex || c > LastVertex(m)) return true;
        return false;
    });
    dropFaces([](const MeshFace& f) {
        return f.cornerA == f.cornerB || f.cornerB == f.cornerC || f.cornerC == f.cornerA;
    });
    dropFaces([](const MeshFace& f) { return f.cornerA == 0 || f.cornerB == 0 || f.cornerC == 0; });
}

// Writes the result into the model vertices themselves. The mesh's world matrix does not depend on
// them, so matrixStale needs no change.
void TransformMeshVertices(Scene& s, int16_t p, const Matrix4& matrix) {
    if (!s.IsLiveMesh(p)) return;
    const SceneMesh& m = s.Meshes[p];
    for (int k = m.firstVertex; k <= LastVertex(m); ++k)
        s.VertexPool[k] = MatrixTransformPoint(s.VertexPool[k], matrix);
}

Vector3 MeshMaxCorner(const Scene& s, int16_t p) {
    return Corner(s, p, [](float a, float b) { return std::max(a, b); });
}

Vector3 MeshMinCorner(const Scene& s, int16_t p) {
    return Corner(s, p, [](float a, float b) { return std::min(a, b); });
}

// The middle of the bounding box, not the mean of the vertices: x values 0, 1 and 10 give 5.
Vector3 MeshCentre(const Scene& s, int16_t p) {
    return ScaleVector3(AddVector3(MeshMaxCorner(s, p), MeshMinCorner(s, p)), 0.5);
}

// Shifts by the negated centre, so x values from 2 to 6 become -2 to 2. The mesh's position is
// left alone.
void CenterMesh(Scene& s, int16_t p) {
    if (!s.IsLiveMesh(p)) return;
    TransformMeshVertices(s, p, TranslationMatrix(ScaleVector3(MeshCentre(s, p), -1)));
}

void MoveMeshOrigin(Scene& s, int16_t p, const Vector3& q) {
    if (!s.IsLiveMesh(p)) return;
    SceneMesh& m = s.Meshes[p];
    const Vector3 d = SubtractVector3(m.position, q);
    for (int k = m.firstVertex; k <= LastVertex(m); ++k) s.VertexPool[k] = AddVector3(s.VertexPool[k], d);
    m.position = q;
    // The world matrix contains the position, so TransformMeshes has to rebuild it.
    m.matrixStale = On;
}

Vector3 MeshWorldOrigin(const Scene& s, int16_t p) {
    Vector3 point;
    // A parent chain visits at most every mesh once.
    for (int steps = 0; s.IsLiveMesh(p) && steps <= MeshLast; ++steps) {
        const SceneMesh& m = s.Meshes[p];
        Matrix4 matrix = MultiplyMatrix(IdentityMatrix(), ScaleMatrix(m.scale));
        matrix = MultiplyMatrix(matrix, RotationMatrix(3, m.rotationZ));
        matrix = MultiplyMatrix(matrix, RotationMatrix(1, m.rotationX));
        matrix = MultiplyMatrix(matrix, RotationMatrix(2, m.rotationY));
        matrix = MultiplyMatrix(matrix, TranslationMatrix(m.position));
        // Each pass carries the point one level up, from the mesh's own space into that of its
        // parent, until a mesh with parent 0 has been applied.
        point = MatrixTransformPoint(point, matrix);
        if (m.parent == 0) break;
        p = m.parent;
    }
    return point;
}

void ColorMesh(Scene& s, int16_t p, const SceneColor& color, float shade) {
    if (!s.IsLiveMesh(p)) return;
    const SceneMesh& m = s.Meshes[p];
    for (int f = m.firstFace; f <= LastFace(m); ++f) {
        s.FacePool[f].color = color;
        s.FacePool[f].shade = shade;
    }
}

void ColorAllMeshes(Scene& s, const SceneColor& color, float shade) {
    for (int i = s.Counts.firstMesh; i <= s.LastMesh(); ++i)
        ColorMesh(s, static_cast<int16_t>(i), color, shade);
}

int16_t FindMeshByName(const Scene& s, const QString& name) {
    return FindByName(s.Meshes, s.Counts.firstMesh, s.LastMesh(), name);
}
int16_t FindCameraByName(const Scene& s, const QString& name) {
    return FindByName(s.Cameras, s.Counts.firstCamera, s.LastCamera(), name);
}
int16_t FindLightByName(const Scene& s, const QString& name) {
    return FindByName(s.Lights, s.Counts.firstLight, s.LastLight(), name);
}

int16_t MeshOfVertex(const Scene& s, int vertex) {
    for (int i = s.Counts.firstMesh; i <= s.LastMesh(); ++i)
        if (VertexInMesh(s, vertex, static_cast<int16_t>(i))) return static_cast<int16_t>(i);
    return 0;
}

int16_t MeshOfFace(const Scene& s, int face) {
    for (int i = s.Counts.firstMesh; i <= s.LastMesh(); ++i)
        if (FaceInMesh(s, face, static_cast<int16_t>(i))) return static_cast<int16_t>(i);
    return 0;
}

// The break leaves just the inner loop, so the search goes on through the later meshes and a user
// found there replaces the earlier one. 0 when no face names the vertex.
int16_t FaceUsingVertex(const Scene& s, int vertex) {
    int16_t found = 0;
    for (int i = s.Counts.firstMesh; i <= s.LastMesh(); ++i) {
        const SceneMesh& m = s.Meshes[i];
        for (int f = m.firstFace; f <= LastFace(m); ++f)
            if (UsesVertex(s.FacePool[f], vertex)) {
                found = static_cast<int16_t>(f);
                break;
            }
    }
    return found;
}

int16_t VertexInMesh(const Scene& s, int vertex, int16_t mesh) {
    if (!s.IsLiveMesh(mesh)) return Off;
    const SceneMesh& m = s.Meshes[mesh];
    return vertex >= m.firstVertex && vertex <= LastVertex(m) ? On : Off;
}

int16_t FaceInMesh(const Scene& s, int face, int16_t mesh) {
    if (!s.IsLiveMesh(mesh)) return Off;
    const SceneMesh& m = s.Meshes[mesh];
    return face >= m.firstFace && face <= LastFace(m) ? On : Off;
}

int16_t FaceUsesVertex(const Scene& s, int vertex, int face) {
    // The face index comes straight from the caller, so it is checked before the pool is read.
    if (!InPool(face)) return Off;
    return UsesVertex(s.FacePool[face], vertex) ? On : Off;
}

// Climbs until a mesh has no live parent and returns that mesh; a p that is not live comes back
// unchanged. The step limit ends the climb when parents form a ring.
int16_t RootMesh(const Scene& s, int16_t p) {
    for (int steps = 0; s.IsLiveMesh(p) && steps <= MeshLast; ++steps) {
        const int16_t parent = s.Meshes[p].parent;
        if (parent == 0 || !s.IsLiveMesh(parent)) break;
        p = parent;
    }
    return p;
}

}  // namespace viewer3d
