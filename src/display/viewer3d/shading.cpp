/*
 * Computes face colours, either by lighting a point or by recolouring the faces of a mesh.
 * ShadeFace adds up the enabled lights, cuts the sum to the displayable range and then blends it
 * with the face's own colour and the atmosphere. The mesh functions write colour and shade into
 * the face pool, where ShadeFace reads them later. Intermediate colours may exceed 255, because
 * the helpers hold channels only to the 16-bit range.
 */
#include "display/viewer3d/shading.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "display/viewer3d/mesh_ops.h"

namespace viewer3d {

namespace {

// Nearest (halves to even), held inside the 16-bit range; not a number gives 0.
int16_t Channel(double v) {
    // std::clamp would let a NaN through, and converting that to an integer is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<int16_t>(std::clamp(num::Nearest(v), -32768.0, 32767.0));
}

double Limit01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Advances the scene's shared generator, so each call also changes what its other users draw next.
float Uniform01(Scene& s) { return std::uniform_real_distribution<float>(0.0f, 1.0f)(s.Random); }

}  // namespace

// The top byte is ignored. 0xFF8040 gives red 64, green 128 and blue 255; the divisions are exact,
// so nothing is rounded.
SceneColor ColorFromLong(int32_t v) {
    return {static_cast<int16_t>(v & 255), Channel((v & 65280) / 256.0), Channel((v & 16711680) / 65536.0)};
}

SceneColor ScaleColor(const SceneColor& c, float f) {
    return {Channel(c.r * double(f)), Channel(c.g * double(f)), Channel(c.b * double(f))};
}

SceneColor AddColor(const SceneColor& a, const SceneColor& b) {
    return {Channel(double(a.r) + b.r), Channel(double(a.g) + b.g), Channel(double(a.b) + b.b)};
}

SceneColor LerpColor(const SceneColor& a, const SceneColor& b, float t) {
    const double u = t;
    return {Channel(a.r + u * (b.r - a.r)), Channel(a.g + u * (b.g - a.g)), Channel(a.b + u * (b.b - a.b))};
}

SceneColor RandomColor(Scene& s) {
    const float r = Uniform01(s), g = Uniform01(s), b = Uniform01(s);
    return {Channel(255.0 * r), Channel(255.0 * g), Channel(255.0 * b)};
}

// The point, the normal, the lights and the camera position must share one coordinate system,
// since they are subtracted directly. A face index outside the pool or a camera that is not live
// gives black.
SceneColor ShadeFace(Scene& s, const Vector3& q, const Vector3& n, int16_t face, int16_t camera) {
    if (face < 0 || face > PoolLast || !s.IsLiveCamera(camera)) return {};
    const MeshFace& fc = s.FacePool[face];
    const SceneCamera& cam = s.Cameras[camera];
    SceneColor sum;
    double h = 0;
    for (int i = s.Counts.firstLight; i <= s.LastLight(); ++i) {
        const SceneLight& light = s.Lights[i];
        if (light.enabled != On) continue;
        // Spot factor: 1 inside the hotspot cone, falling to 0 at the falloff cone.
        double spot = 1;
        // A falloffCos of 0 or less means a light without a cone. With hotspotCos 0.9 and
        // falloffCos 0.5, a point at cosine 0.7 gets (0.5 - 0.7) / (0.5 - 0.9) = 0.5.
        if (light.falloffCos > 0) {
            const Vector3 axis = AnglesToDirection({light.rotationZ, light.rotationX, light.rotationY});
            spot = std::max(0.0f, CosAngle3(axis, SubtractVector3(q, light.position)));
            if (light.falloffCos == light.hotspotCos)
                ReportSceneError(s, LightSettingsError);
            else
                spot = Limit01((double(light.falloffCos) - spot) /
                               (double(light.falloffCos) - light.hotspotCos));
        }
        // A surface turned away from the light has a negative cosine and gets no diffuse light.
        const double diffuse = std::max(0.0f, CosAngle3(SubtractVector3(light.position, q), n));
        if (cam.metallic == On) {
            // For light from behind the surface the reflection is the zero vector, for which
            // CosAngle3 gives 0, so no highlight appears.
            const Vector3 reflected = ReflectVector3(SubtractVector3(q, light.position), n);
            h = std::max(0.0f, CosAngle3(reflected, SubtractVector3(cam.position, q)));
        }
        // Light fades with distance only under atmosphere. With a range of 100 to 300, a point 150
        // away gets (300 - 150) / 200 = 0.75.
        double range = 1;
        if (cam.atmosphere == On) {
            if (light.rangeEnd == light.rangeStart)
                ReportSceneError(s, LightSettingsError);
            else
                range = Limit01((double(light.rangeEnd) - DistanceVector3(q, light.position)) /
                                (double(light.rangeEnd) - light.rangeStart));
        }
        SceneColor part;
        // With colour correction the face colour enters here, per light, and shade weighs only the
        // highlight. Without it the light colour is gathered alone and the face colour is mixed in
        // at the end.
        if (cam.colorCorrect == On)
            part = ScaleColor(
                AddColor(ScaleColor(fc.color, float(diffuse)), ScaleColor(light.color, float(h * fc.shade))),
                float(range * spot));
        else
            part = ScaleColor(light.color, float((diffuse + h * fc.shade) * range * spot));
        sum = AddColor(sum, part);
    }
    // The cut comes after all lights are added, so a bright light does not hide later ones in the
    // other channels.
    for (int16_t* c : {&sum.r, &sum.g, &sum.b})
        if (*c >= 256) *c = 255;
    double fog = 1;
    if (cam.atmosphere == On) {
        if (cam.fogFar == cam.fogNear)
            ReportSceneError(s, ProjectionError);
        else
            fog = Limit01((double(cam.fogFar) - DistanceVector3(q, cam.position)) /
                          (double(cam.fogFar) - cam.fogNear));
    }
    if (cam.colorCorrect == On) return LerpColor(cam.atmosphereColor, sum, float(fog));
    // Shade 0 shows the plain face colour and shade 1 the light sum. Fog 1 leaves the result
    // untouched, which is also the case with atmosphere off, and fog 0 leaves only the atmosphere
    // colour.
    return LerpColor(cam.atmosphereColor, LerpColor(fc.color, sum, fc.shade), float(fog));
}

void RandomFaceColors(Scene& s, int16_t mesh) {
    if (!s.IsLiveMesh(mesh)) return;
    const SceneMesh& m = s.Meshes[mesh];
    for (int f = m.firstFace; f <= LastIndex(m.firstFace, m.faceCount); ++f) {
        s.FacePool[f].color = RandomColor(s);
        s.FacePool[f].shade = Uniform01(s);
    }
}

// Each face is placed by the mean of its three corners along the axis (1 x, 2 y, 3 z). With a mesh
// from 10 to 30 and corners at 12, 14 and 19, the mean 15 lies 5 / 20 = 0.25 of the way from a to
// b.
void GradientFaceColors(Scene& s, int16_t mesh, int16_t axis, const SceneColor& a, const SceneColor& b,
                        float shade) {
    if (!s.IsLiveMesh(mesh)) return;
    auto along = [axis](const Vector3& v) -> double {
        return axis == 1 ? v.x : axis == 2 ? v.y : axis == 3 ? v.z : 0.0;
    };
    const double low = along(MeshMinCorner(s, mesh));
    const double extent = static_cast<float>(along(MeshMaxCorner(s, mesh)) - low);
    const SceneMesh& m = s.Meshes[mesh];
    for (int f = m.firstFace; f <= LastIndex(m.firstFace, m.faceCount); ++f) {
        MeshFace& fc = s.FacePool[f];
        double c = 0;
        if (axis >= 1 && axis <= 3) {
            double sum = 0;
            for (int16_t k : {fc.cornerA, fc.cornerB, fc.cornerC})
                if (k >= 0 && k <= PoolLast) sum += along(s.VertexPool[k]);
            c = static_cast<float>(sum / 3 - low);
        }
        // A mesh flat along the axis, or an axis outside 1..3, has extent 0; all faces then get
        // colour a and no division takes place.
        fc.color = extent == 0 ? a : LerpColor(a, b, static_cast<float>(c / extent));
        fc.shade = shade;
    }
}

// t = 1 lands on the target. Repeated small steps round the colour each time, so a channel change
// below one half is lost, while shade keeps its fraction.
void FadeFaceColors(Scene& s, int16_t mesh, const SceneColor& c, float shade, float t) {
    if (!s.IsLiveMesh(mesh)) return;
    const SceneMesh& m = s.Meshes[mesh];
    for (int f = m.firstFace; f <= LastIndex(m.firstFace, m.faceCount); ++f) {
        MeshFace& fc = s.FacePool[f];
        fc.color = LerpColor(fc.color, c, t);
        fc.shade = static_cast<float>(fc.shade + (double(shade) - fc.shade) * t);
    }
}

}  // namespace viewer3d
