#pragma once
// What the plan-mesh generators share while they fill the work lists: angles in degrees, the
// writing of one vertex or one quad, and the measures that every shape takes from its plan.
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "base/numeric.h"
#include "core/station.h"

namespace planmesh {

using num::TanDeg;
inline double SinDeg(double degrees) { return std::sin(degrees * num::DegreeFactor); }
inline double CosDeg(double degrees) { return std::cos(degrees * num::DegreeFactor); }
inline double AtanDeg(double x) { return std::atan(x) / num::DegreeFactor; }

inline void SetVertex(PlanMeshWorkLists& w, int i, double x, double y, double z) {
    w.X[i] = x;
    w.Y[i] = y;
    w.Z[i] = z;
}

// Entry `to` takes the x, y and z of entry `from`, each multiplied by its factor.
inline void MirrorVertex(PlanMeshWorkLists& w, int to, int from, double fx, double fz, double fy = 1) {
    SetVertex(w, to, fx * w.X[from], fy * w.Y[from], fz * w.Z[from]);
}

inline void SetQuad(PlanMeshWorkLists& w, int i, int a, int b, int c, int d) {
    w.A[i] = a;
    w.B[i] = b;
    w.C[i] = c;
    w.D[i] = static_cast<int16_t>(d);
}

using Quad = std::array<int, 4>;

// Writes the quads from entry `first` on; the number of the entry after the last.
inline int SetQuads(PlanMeshWorkLists& w, int first, std::initializer_list<Quad> quads) {
    for (const Quad& q : quads) SetQuad(w, first++, q[0], q[1], q[2], q[3]);
    return first;
}

// Index k taken round a ring of n entries.
constexpr int Wrap(int k, int n) { return ((k % n) + n) % n; }

// The measures of the current plan (W is the builder's, already in the view's pixels).
struct PlanMeasures {
    double W, R, L, Gd, Hc, PA;
    float CA;  // crown angle: its differences are formed in single precision
};

inline PlanMeasures MeasuresOf(const Station& st, double W) {
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double R = p.AspectRatio[k];
    return {W, R, W * R, W * p.Girdle[k] / 100, W * p.CrownHeight[k] / 100, p.BottomAngle[k], p.TopAngle[k]};
}

}  // namespace planmesh
