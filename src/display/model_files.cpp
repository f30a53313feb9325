// The viewer's mesh files on disk: the ".dex" and ".3ds" readers over the station's scene, the
// ".dex" writer and the open dialog of a model file.
#include <QApplication>
#include <QFileDialog>

#include "base/text_files.h"
#include "core/core_services.h"
#include "display/display_services.h"
#include "display/viewer3d/mesh_files.h"
#include "display/viewer3d/mesh_ops.h"
#include "display/viewer3d/shading.h"

namespace {

// The largest mesh file read: a ".dex" of full pools is under a megabyte.
constexpr qint64 MaxMeshFileBytes = 64 * 1024 * 1024;

enum class ModelKind { None, Dex, Studio3ds };

// By the last three characters of the name, in lower case.
ModelKind KindOf(const QString& path) {
    const QString ending = path.right(3).toLower();
    if (ending == "dex") return ModelKind::Dex;
    if (ending == "3ds") return ModelKind::Studio3ds;
    return ModelKind::None;
}

void TellUnreadable(Station& st, const QString& path, const QString& why) {
    ReportFileProblem(st,
                      "\"" + FileLabel(st, path) + "\": the mesh file could not be read (" + why +
                          "); the 3D scene was left as it was",
                      InformationTitle);
}

bool ReadModelBytes(Station& st, const QString& path, QByteArray& bytes) {
    QString why;
    if (textfile::ReadRegularFile(path, bytes, MaxMeshFileBytes, &why)) return true;
    TellUnreadable(st, path, why);
    return false;
}

viewer3d::MeshFileRead ReadModel(viewer3d::Scene& s, ModelKind kind, const QByteArray& bytes) {
    return kind == ModelKind::Dex ? viewer3d::ReadDexMesh(s, bytes) : viewer3d::Read3dsScene(s, bytes);
}

}  // namespace

const char* const ModelFileFilter = "Dex3D Files (*.dex);;3D Studio Files (*.3ds);;All Files (*.*)";

int ReadMeshFile(Station& st, const QString& path) {
    QByteArray bytes;
    if (!ReadModelBytes(st, path, bytes)) return 0;
    const viewer3d::MeshFileRead r = viewer3d::ReadDexMesh(st.display.Scene, bytes);
    if (!r.ok()) TellUnreadable(st, path, r.error);
    return r.mesh;
}

bool Load3dsFile(Station& st, const QString& path) {
    QByteArray bytes;
    if (!ReadModelBytes(st, path, bytes)) return false;
    const viewer3d::MeshFileRead r = viewer3d::Read3dsScene(st.display.Scene, bytes);
    if (!r.ok()) TellUnreadable(st, path, r.error);
    return r.ok();
}

bool WriteMeshFile(Station& st, int mesh, const QString& path, QString* error) {
    const QByteArray bytes = viewer3d::WriteDexMesh(st.display.Scene, static_cast<int16_t>(mesh));
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("there is no mesh %1").arg(mesh);
        return false;
    }
    return textfile::WriteBytesAtomic(path, bytes, error);
}

void LoadModelFile(Station& st, const QString& path) {
    using namespace viewer3d;
    const ModelKind kind = KindOf(path);
    if (kind == ModelKind::None) return;
    QByteArray bytes;
    if (!ReadModelBytes(st, path, bytes)) return;
    // The scene's meshes make way for the file's only once it is known to read: a trial in an
    // empty scene, which the scene below is once its meshes are gone.
    {
        Scene trial;
        InitScene(trial);
        const MeshFileRead r = ReadModel(trial, kind, bytes);
        if (!r.ok()) {
            TellUnreadable(st, path, r.error);
            return;
        }
    }
    Scene& s = st.display.Scene;
    const bool camera = s.IsLiveCamera(s.CurrentCamera), light = s.IsLiveLight(s.CurrentLight);
    KeepSceneItems(s, 0, s.CurrentCamera, s.CurrentLight);
    // The kept camera and light now stand first.
    s.CurrentCamera = camera ? s.Counts.firstCamera : 0;
    s.CurrentLight = light ? s.Counts.firstLight : 0;
    const MeshFileRead r = ReadModel(s, kind, bytes);
    if (!r.ok()) TellUnreadable(st, path, r.error);
    if (kind == ModelKind::Dex) {
        s.CurrentMesh = r.mesh;
    } else {
        s.CurrentMesh = 1;
        ColorAllMeshes(s, {255, 255, 255}, 0.5f);
    }
}

void OpenModelFile(Station& st) {
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(),
                                                      st.ProgramFolder(), ModelFileFilter);
    if (path.isEmpty()) return;
    LoadModelFile(st, path);
}
