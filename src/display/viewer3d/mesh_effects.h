#pragma once
// Effects on one mesh of the scene: random and wave shapes, subdivision, winding. The colour
// fade is FadeFaceColors (shading.h).
#include "display/viewer3d/scene.h"

namespace viewer3d {

// Each vertex's y := r x amplitude, r uniform in [0, 1).
void RandomMeshHeights(Scene& s, int16_t mesh, float amplitude);
// The mesh cleared, then each vertex put at random in the box from (0, 0, 0) to size and each
// face given three different random vertices of the mesh. With fewer than three vertices the
// faces stay cleared.
void RandomBoxMesh(Scene& s, int16_t mesh, const Vector3& size);
// Each vertex's y := amplitude / 2 x sin(|v| / (waveLength / 2 pi) + phase), |v| taken before.
void SineWaveMesh(Scene& s, int16_t mesh, float waveLength, float amplitude, float phase);
// Each face split in four at its edges' midpoints, `passes` times; shared midpoints merged. The
// mesh moves behind the others first so that it can grow. Its new index; 0 when the pools
// would overflow (error 1): the mesh is then deleted, unless it could not even be moved.
int16_t SubdivideMesh4(Scene& s, int16_t mesh, int passes);
// Each face split in three at its centre, `passes` times; as above, without merging.
int16_t SubdivideMesh3(Scene& s, int16_t mesh, int passes);
// The first two corners of every face swapped.
void ReverseMeshWinding(Scene& s, int16_t mesh);

}  // namespace viewer3d
