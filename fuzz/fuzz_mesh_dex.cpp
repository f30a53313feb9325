// The viewer's ".dex" mesh files: read into a scene that holds a mesh already, and what a read
// mesh writes read back.
#include "display/viewer3d/mesh_files.h"
#include "fuzz_mesh_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietSceneLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace viewer3d;
    const QByteArray bytes = Bytes(data, size);
    Scene* s = &SceneWithOneMesh();
    const QByteArray kept = KeptRuns(*s);
    const MeshFileRead r = ReadDexMesh(*s, bytes);
    FUZZ_CHECK(r.ok() == (r.mesh != 0));
    FUZZ_CHECK(s->Counts.meshCount == (r.ok() ? 2 : 1));
    FUZZ_CHECK(KeptRuns(*s) == kept);
    FUZZ_CHECK(s->Meshes[1].firstVertex == 1 && s->Meshes[1].vertexCount == 3 && s->Meshes[1].faceCount == 1);
    CheckScene(*s, EveryNumberFinite(bytes));
    if (!r.ok()) return 0;
    // What it writes is a file that reads into an empty scene.
    const QByteArray written = WriteDexMesh(*s, r.mesh);
    Scene& empty = FreshScene(1);
    const MeshFileRead again = ReadDexMesh(empty, written);
    FUZZ_CHECK(again.ok() && again.mesh == 1);
    FUZZ_CHECK(empty.Meshes[1].faceCount <= s->Meshes[r.mesh].faceCount);
    return 0;
}
