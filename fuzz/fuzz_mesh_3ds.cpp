// 3D Studio ".3ds" files: read into a scene that holds a mesh, a camera and a light already. A
// file that is not read leaves that scene as it was.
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
    const SceneMesh record = s->Meshes[1];
    const MeshFileRead r = Read3dsScene(*s, bytes);
    FUZZ_CHECK(r.mesh == 0);
    FUZZ_CHECK(KeptRuns(*s) == kept);
    FUZZ_CHECK(s->Meshes[1].firstVertex == 1 && s->Meshes[1].vertexCount == 3 && s->Meshes[1].faceCount == 1);
    if (!r.ok()) {
        FUZZ_CHECK(s->Counts.meshCount == 1 && s->Counts.cameraCount == 1 && s->Counts.lightCount == 1);
        FUZZ_CHECK(std::memcmp(&s->Meshes[1], &record, sizeof record) == 0);
    }
    CheckScene(*s, EveryNumberFinite(bytes));
    return 0;
}
