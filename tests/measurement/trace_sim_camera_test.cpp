// The tracer on the simulated camera's pictures: the traced edges against the geometry the
// camera drew.
#include <gtest/gtest.h>

#include <cmath>

#include "measure_fixtures.h"
#include "measurement/measurement_services.h"
#include "platform/sim/sim_camera.h"
#include "test_support.h"

TEST(TraceOnSimulatedCamera, EdgesFollowTheRenderedGeometryRowByRow) {
    // The tracer's sub-pixel term moves an edge by at most (255 - Th) / (10 Th) of a pixel inside
    // the first pixel at or past the threshold, so on an anti-aliased edge it lands within a
    // pixel of the true edge: this test holds 1.2 px on every row and 0.8 px on average. The
    // edge spread, which moves both edges by whole pixels, is taken off again.
    struct Case {
        double angle;
        SimStone stone;
    } cases[] = {
        {0, SimStone{}},
        {30, SimStone{360, 420, 55, 33, -1, 3.5, 41, 0, 0, 0, 0}},
        {45, SimStone{380, 0, 60, 35, -1, 2.5, 40.5, 10, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        TestStation ts;
        Station& st = *ts;
        SimPlacement place;
        fixtures::Calibrate(st, place.AxisColumn, static_cast<float>(place.XLineRow));
        SimulatedCamera cam;
        cam.SetStone(c.stone);
        cam.SetPlacement(place);
        ASSERT_TRUE(TraceSilhouette(st, cam.Render(c.angle)));
        const SimStoneHeights h = StoneHeights(c.stone);
        const int top = static_cast<int>(std::ceil(place.XLineRow - h.Total)) + 3;
        const int start = static_cast<int>(place.XLineRow) - st.definitions.Calibration1[15] + 2;
        double worst = 0, sum = 0;
        int n = 0;
        for (int row = start; row >= top; --row) {
            const auto truth = SilhouetteAt(c.stone, place, c.angle, row);
            ASSERT_TRUE(truth) << row;
            // The search starts on the centre column: an off-axis culet may leave it.
            if (truth->Left > place.AxisColumn - 2 || truth->Right < place.AxisColumn + 2) break;
            const int spread = st.definitions.Calibration1[48];
            for (double d : {st.measurement.SilhouetteEdges.LeftAt(row) + spread - truth->Left,
                             st.measurement.SilhouetteEdges.RightAt(row) - spread - truth->Right}) {
                worst = std::max(worst, std::fabs(d));
                sum += std::fabs(d);
                ++n;
            }
        }
        ASSERT_GT(n, 100);
        EXPECT_LE(worst, 1.2) << "angle " << c.angle;
        EXPECT_LE(sum / n, 0.8) << "angle " << c.angle;
    }
}
