#pragma once
// Colours of the 3D viewer and the lighting of a face. Rounding is to the nearest integer with
// halves to the even neighbour.
#include <cstdint>

#include "display/viewer3d/scene.h"

namespace viewer3d {

// An RGB long: red in the lowest byte, green in the second, blue in the third.
SceneColor ColorFromLong(int32_t v);
SceneColor ScaleColor(const SceneColor& c, float f);
// Channel sums, not clamped (held at the ends of the 16-bit range).
SceneColor AddColor(const SceneColor& a, const SceneColor& b);
SceneColor LerpColor(const SceneColor& a, const SceneColor& b, float t);
SceneColor RandomColor(Scene& s);

// The colour of a face (or a face corner) at point q with normal n, lit by every switched-on
// light under the camera's Metallic, Atmosphere and Color-Correct flags.
SceneColor ShadeFace(Scene& s, const Vector3& q, const Vector3& n, int16_t face, int16_t camera);

// Every face of the mesh gets a random colour and a random shade in [0, 1).
void RandomFaceColors(Scene& s, int16_t mesh);
// Faces coloured from a at the mesh's lowest extent to b at its highest along the axis.
void GradientFaceColors(Scene& s, int16_t mesh, int16_t axis, const SceneColor& a, const SceneColor& b,
                        float shade);
// Every face of the mesh moved the fraction t of the way to colour c and shade `shade`.
void FadeFaceColors(Scene& s, int16_t mesh, const SceneColor& c, float shade, float t);

}  // namespace viewer3d
