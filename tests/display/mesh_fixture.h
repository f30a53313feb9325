#pragma once
// A mesh put into a scene for the viewer's tests.
#include <array>
#include <vector>

#include "display/viewer3d/scene.h"

// A new mesh holding these vertices and faces (face corners count from 1 within the mesh); every
// face gets the colour and shade given.
inline int16_t MakeMesh(viewer3d::Scene& s, const std::vector<viewer3d::Vector3>& vertices,
                        const std::vector<std::array<int, 3>>& faces,
                        viewer3d::SceneColor colour = {100, 100, 100}, float shade = 0.5f) {
    const int16_t m = viewer3d::CreateMesh(s, int16_t(vertices.size()), int16_t(faces.size()));
    if (m == 0) return 0;
    const int v0 = s.Meshes[m].firstVertex - 1, f0 = s.Meshes[m].firstFace;
    for (size_t i = 0; i < vertices.size(); ++i) s.VertexPool[v0 + 1 + i] = vertices[i];
    for (size_t i = 0; i < faces.size(); ++i)
        s.FacePool[f0 + i] = {int16_t(v0 + faces[i][0]), int16_t(v0 + faces[i][1]), int16_t(v0 + faces[i][2]),
                              colour, shade};
    return m;
}
