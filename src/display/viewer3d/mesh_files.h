#pragma once
// The viewer's mesh files, read from and written to bytes: its own ".dex" (one mesh) and the
// chunked 3D Studio ".3ds" (meshes, cameras, lights and the keyframer's hierarchy). Numbers are
// little-endian, f32 single precision, names Windows-1252 bytes ended by a zero byte.
//
// A reader never leaves a half-made mesh: a file it cannot read leaves the scene as it was and
// says why. A file that ends early is read as far as it goes: a list keeps the entries the file
// holds in full, and its count shrinks to them.
#include <QByteArray>
#include <QString>

#include "display/viewer3d/scene.h"

namespace viewer3d {

struct MeshFileRead {
    int16_t mesh = 0;  // the ".dex" mesh read (0 for a ".3ds" file or none)
    QString error;     // why the file was not read; empty when it was
    bool ok() const { return error.isEmpty(); }
};

// Reads one ".dex" mesh into a new scene mesh, cleaned of coincident vertices and bad faces.
MeshFileRead ReadDexMesh(Scene& s, const QByteArray& bytes);
// The ".dex" bytes of mesh p (face corners counted from its first vertex); empty when p is no
// mesh.
QByteArray WriteDexMesh(const Scene& s, int16_t p);
// Adds the meshes, cameras and lights of a ".3ds" file to the scene and links its meshes as the
// keyframer's nodes say. Vectors (X, Y, Z) of the file become (X, Z, Y).
MeshFileRead Read3dsScene(Scene& s, const QByteArray& bytes);

// The chunk identifiers the ".3ds" reader takes.
namespace chunk3ds {
constexpr uint16_t Main = 0x4D4D, Editor = 0x3D3D, Object = 0x4000, TriangleMesh = 0x4100,
                   VertexList = 0x4110, FaceList = 0x4120, LocalAxes = 0x4160, Camera = 0x4700,
                   Light = 0x4600, Colour = 0x0010, SpotLight = 0x4610, LightOff = 0x4620, Keyframer = 0xB000,
                   ObjectNode = 0xB002, NodeHeader = 0xB010;
}

}  // namespace viewer3d
