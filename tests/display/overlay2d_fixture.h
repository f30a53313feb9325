/*
 * Puts a plan row of a station into a known pose and gives the overlay tests ways to check what a
 * painter did to it. SetPlan comes first, since it resets the row together with the scales and
 * view centres; a test then changes single values. GeometryBits, taken before and after a painter
 * and compared with ==, shows whether borrowed plan values were put back. Segments sorts the lines
 * out of what a RecordingCanvas collected.
 */
#pragma once
// A station with one plan 0 in a known pose for the 2D overlay tests.
#include <QLineF>
#include <cmath>
#include <cstring>

#include "display/overlay2d.h"
#include "test_support.h"

namespace overlay2d_test {

// Multiplying by this turns degrees into radians, dividing by it turns radians back.
constexpr double Deg = M_PI / 180;

inline void SetGeneral(Station& st, GeneralSlot slot, double value) {
    st.definitions.GeneralSettings[SlotIndex(slot)] = value;
}

// Plan 0: a Brilliant of 200 pixels at (300, 250) in both views, standing as usual (rz 90).
inline void SetPlan(Station& st, int shape = Shapes::Brilliant, int k = 0) {
    // Only row k of the plans is written, but the scales, centres and line positions below belong
    // to the whole station. A test that wants other centres must set them after this call.
    auto& p = st.stonemodel.Plans;
    st.stonemodel.PlanSlot = k;
    p.ShapeType[k] = static_cast<int16_t>(shape);
    p.Diameter[k] = 200;
    p.AspectRatio[k] = 1;
    p.BottomAngle[k] = 41;
    p.TopAngle[k] = 34;
    p.CrownHeight[k] = 15;
    p.Girdle[k] = 3;
    p.TaperAngle[k] = 41;
    p.TotalDepth[k] = 61;
    p.Table[k] = 57;
    p.Obj_Pos_x[k] = 300;
    p.Obj_Pos_y[k] = 250;
    p.Obj_Pos_x_Top[k] = 300;
    p.Obj_Pos_z[k] = 250;
    p.Obj_Rot_x[k] = 0;
    p.Obj_Rot_y[k] = 0;
    p.Obj_Rot_z[k] = 90;
    st.definitions.PixelsPerMm = 100;
    st.definitions.SecondViewPixelsPerMm = 100;
    st.definitions.SideViewCentre = {300, 250};
    st.definitions.TopViewCentre = {300, 250};
    st.measurement.ScaleWidth = 600;
    st.measurement.ScaleHeight = 500;
    st.core.XLinePosition = 400;
    st.core.BrutLine = 380;
    st.core.AdjustLineColumn = 500;
}

// The plan geometry of a row, as raw bytes, for bit-identical comparisons.
struct PlanBits {
    // The array starts zeroed, so the unused tail is equal in two snapshots. The values added must
    // together fit its 512 bytes.
    std::array<unsigned char, 512> bytes{};
    int used = 0;
    template <typename T>
    void Add(const T& v) {
        // Raw bytes tell apart what a number comparison may not, such as 0.0 and -0.0. The type
        // must be trivially copyable.
        std::memcpy(bytes.data() + used, &v, sizeof v);
        used += sizeof v;
    }
    bool operator==(const PlanBits& o) const { return used == o.used && bytes == o.bytes; }
};

inline PlanBits GeometryBits(const Station& st, int k) {
    const auto& p = st.stonemodel.Plans;
    PlanBits b;
    b.Add(p.ShapeType[k]);
    b.Add(p.Diameter[k]);
    b.Add(p.AspectRatio[k]);
    b.Add(p.BottomAngle[k]);
    b.Add(p.TopAngle[k]);
    b.Add(p.CrownHeight[k]);
    b.Add(p.Girdle[k]);
    b.Add(p.TaperAngle[k]);
    b.Add(p.Obj_Pos_x[k]);
    b.Add(p.Obj_Pos_y[k]);
    b.Add(p.Obj_Pos_x_Top[k]);
    b.Add(p.Obj_Pos_z[k]);
    b.Add(p.Obj_Rot_x[k]);
    b.Add(p.Obj_Rot_y[k]);
    b.Add(p.Obj_Rot_z[k]);
    return b;
}

inline double Distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

using Items = std::vector<RecordingCanvas::Item>;

inline Items Segments(const RecordingCanvas& c, int colour = -1) {
    Items out;
    // A negative radius marks a line, the others are circles. Colour -1 takes lines of every
    // colour, while 0 is a colour of its own.
    for (const auto& i : c.items)
        if (i.radius < 0 && (colour < 0 || i.colour == colour)) out.push_back(i);
    return out;
}

}  // namespace overlay2d_test
