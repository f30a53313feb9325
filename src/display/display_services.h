#pragma once
// Services of the overlay and the 3D viewer.
#include "core/station.h"

// Clears the overlay picture and draws every shown plan and the guide lines into it; the measuring
// view's paint shows it. In photo mode's side view the stored image of the view angle becomes the
// view's still first.
void RedrawPlanOutlines(Station& st);
// The guide lines over the planned stone: crosshair, Dia-Lines and target line, X-line, brut and
// adjust lines (or the tilted Y-line), the edit marks and the plan number.
void DrawGuideLines(Station& st);

// ---- Photo mode ----
// Side view: shows the stored rotation image of the view angle as the main window's background.
void ShowImageForRotation(Station& st);
// Loads the top-view photograph (stored picture 80 of the shown set) into RotationSource and
// RotationTarget; true when there is one as wide as the measuring view.
bool LoadTopViewPhoto(Station& st);
// Turns RotationSource about the top-view centre by the view angle into RotationTarget; does
// nothing unless the source is as wide as the measuring view.
void RotateImage(Station& st);


class QPainter;
class QSize;
// Paints the overlay (plans, guide lines) over the measuring view.
void PaintOverlay(Station& st, QPainter& p, const QSize& size);
// Paints the measuring view of the given size: the frame (the camera's or a still; black when
// null) filling it, and the overlay over it with its colour key see-through, translucent in alpha
// mode.
void PaintMeasuringView(Station& st, QPainter& p, const QSize& size, const QImage& frame);

// ---- The 3D scene and the overlay picture ----
// The start-up scene on the measuring view: one orthographic camera, one light and, unless
// "Old 3D" is set, mesh 1 with room for the plan meshes, shown and coloured "no-1".
void PrepareScene(Station& st, const QString& commandLineMesh = QString());

// ---- Mesh files ----
// A file that cannot be read is named in one message (during start-up, in the start-up
// message) and leaves the scene as it was.
// Reads a ".dex" file into a new scene mesh; its index, 0 when nothing was read.
int ReadMeshFile(Station& st, const QString& path);
// Adds the meshes, cameras and lights of a ".3ds" file to the scene; false when it was not read.
bool Load3dsFile(Station& st, const QString& path);
// Writes scene mesh `mesh` as a ".dex" file, replacing the file; false with the reason.
bool WriteMeshFile(Station& st, int mesh, const QString& path, QString* error = nullptr);
// The filter of the model file's open dialog.
extern const char* const ModelFileFilter;
// The open dialog of a model file, then LoadModelFile; a cancelled dialog changes nothing.
void OpenModelFile(Station& st);
// The scene's meshes replaced by those of a ".dex" or ".3ds" file (by its name's last three
// characters); the current mesh is the file's (mesh 1 for a ".3ds" file, whose meshes are
// coloured white). A file that cannot be read leaves every mesh in place.
void LoadModelFile(Station& st, const QString& path);

// ---- The "3D-Settin&gs" menu ----
// The current mesh coloured: 0 white, 1 random colours, 2 a gradient from red at its lowest y
// to blue at its highest; shade 0.5 (random for 1).
void ColorCurrentMesh(Station& st, int option);
void SetCurrentLightEnabled(Station& st, bool on);
// Draw mode 0 double-sided, 1 metallic, 2 atmosphere, 3 colour-correct of the current camera.
void SetCurrentCameraMode(Station& st, int mode, bool on);
// The viewer's about box.
void ShowViewerAbout(Station& st);
// The overlay picture sized to the measuring view (enlarged by OverlayZoom) and cleared to the
// colour key.
void ClearOverlay(Station& st);
// The measuring view's size (the scale size while there is no main window).
QSize OverlayViewSize(const Station& st);
// What the renderer reads of the station: view, centres, zoom, raster operation, draw style,
// the current plan's shape and the overlay colours.
viewer3d::RenderView RenderViewOf(const Station& st);
// The visible flag of scene mesh record `mesh` (record k + 1 shows plan slot k, also beyond
// the live meshes).
void SetSceneMeshVisible(Station& st, int mesh, bool visible);
bool SceneMeshVisible(const Station& st, int mesh);

// ---- The 2D overlay ----
// Draws plan 0 as lines over the measuring view in two passes: mode 1 colours them by the
// general settings ("2,3,4", then "no-1"), any other mode erases (colour key). The mode variable
// is left holding the second pass's colour. Plan 0 is current afterwards.
void DrawModelOverlay(Station& st, int& mode);

// ---- The fancy outline ----
// Moves the current fancy plan's outline so that its widest circle sits on the view centre.
void CenterFancyPlan(Station& st);
