#pragma once
// Operations on one mesh of the scene and its runs of the vertex and face pools.
#include <QString>

#include "display/viewer3d/scene.h"

namespace viewer3d {

// A new mesh copying mesh p into fresh runs (face corners moved with the vertex run), or 0.
int16_t CopyMesh(Scene& s, int16_t p);
// Copies mesh p behind all others and deletes it; the copy's final index, or 0.
int16_t CompactMesh(Scene& s, int16_t p);
// Moves mesh p (record and runs) behind every other mesh, where its runs can grow up to the
// pools' end; its new index, or 0 when there is no room (error 1; p is then left as it was).
int16_t RelocateMesh(Scene& s, int16_t p);
// A mesh whose runs are whole, standing behind others (just read or grown), compacted only when
// that moves it into room in front of it; its index.
int16_t PackMesh(Scene& s, int16_t p);
// Every vertex of the mesh (0, 0, 0) and every face all zeros; the runs stay.
void ClearMesh(Scene& s, int16_t p);
// Merges coincident vertices, drops vertices no face uses and faces that are bad.
void CleanMesh(Scene& s, int16_t p);
// Moves the model vertices so that the centre of their bounding box is the model origin.
void CenterMesh(Scene& s, int16_t p);
// Puts the mesh's origin at q without moving its shape in the world.
void MoveMeshOrigin(Scene& s, int16_t p, const Vector3& q);
// World position of the mesh's origin through its parent chain.
Vector3 MeshWorldOrigin(const Scene& s, int16_t p);
void TransformMeshVertices(Scene& s, int16_t p, const Matrix4& m);
Vector3 MeshCentre(const Scene& s, int16_t p);
Vector3 MeshMaxCorner(const Scene& s, int16_t p);
Vector3 MeshMinCorner(const Scene& s, int16_t p);
void ColorMesh(Scene& s, int16_t p, const SceneColor& color, float shade);
void ColorAllMeshes(Scene& s, const SceneColor& color, float shade);

int16_t FindMeshByName(const Scene& s, const QString& name);
int16_t FindCameraByName(const Scene& s, const QString& name);
int16_t FindLightByName(const Scene& s, const QString& name);
int16_t MeshOfVertex(const Scene& s, int vertex);
int16_t MeshOfFace(const Scene& s, int face);
int16_t FaceUsingVertex(const Scene& s, int vertex);
int16_t VertexInMesh(const Scene& s, int vertex, int16_t mesh);
int16_t FaceInMesh(const Scene& s, int face, int16_t mesh);
int16_t FaceUsesVertex(const Scene& s, int vertex, int face);
int16_t RootMesh(const Scene& s, int16_t p);

// Removes vertex p from the mesh that holds it; faces naming it take vertex q, or go when q is 0.
void RemoveVertex(Scene& s, int p, int q);
void RemoveFace(Scene& s, int f);

}  // namespace viewer3d
