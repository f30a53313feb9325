// Auto-plan: the largest plan of its own proportions that fits into the traced side-view
// silhouette, placed on it.
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>
#include <cmath>

#include "base/numeric.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// The measuring path works on the whole row nearest the X-line.
double MeasuringXLineRow(const Station& st) { return num::Nearest(st.core.XLinePosition); }

// Angles are held in degrees throughout; these two helpers are the way in and out of radians.
double TanDeg(double degrees) { return std::tan(degrees * num::DegreeFactor); }
double AtanDeg(double x) { return std::atan(x) / num::DegreeFactor; }

// Calibration and settings the fit reads.
int HeightCorrection(const Station& st) { return st.definitions.Calibration1[32]; }  // per mille
// Rows between the X-line and the row where the silhouette walks start; the walks add it back when
// they measure a height.
int TraceMargin(const Station& st) { return st.definitions.Calibration1[15]; }
int VideoTopOffset(const Station& st) { return st.definitions.Calibration1[25]; }
int TotalHeightAdjust(const Station& st) { return num::ToInt16(Setting(st, GeneralSlot::TotalHeightAdjust)); }
bool DiaCentering(const Station& st) { return Setting(st, GeneralSlot::Center) != 0; }

// The corrected height from the X-line up to a row, with the current plan's diameter.
double HeightToRow(const Station& st, double row) {
    const auto& sm = st.stonemodel;
    // Picture rows grow downwards, so a row above the X-line gives a positive height. With the
    // X-line at 500, row 100, a correction of 5, diameter 300 and adjustment 10: 400 * 1.005 + 3 =
    // 405. The result depends on the current plan's diameter, so it must be computed again
    // whenever that diameter changes.
    return (MeasuringXLineRow(st) - row) * (1000.0 + HeightCorrection(st)) / 1000 +
           sm.Plans.Diameter[sm.PlanSlot] * TotalHeightAdjust(st) / 1000;
}

double TopRow(const Station& st) { return st.measurement.ProfileLandmarks[28]; }

void ComputeUsableHeight(Station& st) { st.stonemodel.UsableHeight = HeightToRow(st, TopRow(st)); }

// Plan 0 back on the machine axis.
void PutPlanZeroOnAxis(Station& st) { st.stonemodel.Plans.Obj_Pos_x[0] = st.definitions.SideViewCentre.x(); }

// Places the current plan's centre column (and depth) on a silhouette centre c, as seen at the
// view angle; the dia-centering machine keeps plan 0 where it is, and so does a fancy centring on
// a bruting machine.
void CentreOnSilhouette(Station& st, double c) {
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    // On a machine model other than 0, centring is skipped while a fancy outline mode is set; the
    // plan then keeps its column and depth.
    const bool centringFree = st.core.MachineModel == 0 || st.measurement.FancyOutlineMode == 0;
    if (!centringFree || (k == 0 && DiaCentering(st))) return;
    const double cenxTop = st.definitions.SideViewCentre.x(), cenyElev = st.definitions.TopViewCentre.y();
    // The offset from the machine axis as it appears in the picture; positive when the silhouette
    // centre lies left of the axis.
    const double d = cenxTop - c;
    if (st.core.OverlayStyle == 3) {
        p.Obj_Pos_x[k] = c;
        p.Obj_Pos_z[k] = cenyElev + d;
    } else {
        // The apparent offset is split between column and depth by the view angle. With the axis
        // at 400, c at 390 and a view of 30 degrees, the column becomes 400 - 8.66 = 391.34 and
        // the depth moves by 5.
        const double view = st.core.ViewAngle * num::DegreeFactor;
        p.Obj_Pos_x[k] = cenxTop - d * std::cos(view);
        p.Obj_Pos_z[k] = cenyElev + d * std::sin(view);
    }
}

// The second-pass scan: the first brightness step of more than 30 within 70 rows of the expected
// culet, on the machine axis, gives the refined height.
void ScanForCulet(Station& st) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    // Has to come before the column is read below, because the scan runs along plan 0's position.
    PutPlanZeroOnAxis(st);
    // The stone is seen with its culet up, so the expected culet lies above the girdle position by
    // half the diameter times the tangent of the pavilion angle: for 300 and 41 degrees, about 130
    // rows.
    const double e = p.Obj_Pos_y[k] - p.Diameter[k] / 2 * TanDeg(p.BottomAngle[k]);
    const QImage& picture = st.measurement.MeasuringPicture;
    const int column = num::NearestInt(p.Obj_Pos_x[0]);
    // Answers false outside the picture, so a pair of rows that reaches over the border is skipped
    // instead of read.
    auto green = [&picture, column](double row, int& value) {
        const int r = num::NearestInt(row);
        if (column < 0 || column >= picture.width() || r < 0 || r >= picture.height()) return false;
        value = qGreen(picture.pixel(column, r));
        return true;
    };
    int found = -71;
    // Runs from 70 rows below the expected culet to 70 above it, comparing each row with the one
    // over it, so the lowest qualifying step wins.
    for (int i = 70; i >= -70; --i) {
        int p1 = 0, p2 = 0;
        if (!green(e + i, p1) || !green(e + i - 1, p2)) continue;
        if (std::abs(p2 - p1) > 30) {
            auto& P = st.measurement.ProfileLandmarks;
            P[48] = static_cast<float>(VideoTopOffset(st) + e + i - 2);
            sm.SecondHeight = HeightToRow(st, P[48]);
            found = i;
            break;
        }
    }
    // Without a step, found stays at -71 and the second pass works with the height of the first; a
    // step met only at the last offset, -70, is treated the same way.
    if (found <= -70) sm.SecondHeight = sm.UsableHeight;
}

}  // namespace

// Finds the girdle by walking up the silhouette from just above the X-line: first to the row where
// the crown height is reached, then on to the widest row below the pavilion. FitPlanToSilhouette
// falls back on it when the stone is narrower than the calculated diameter. It changes the current
// plan's diameter and position and leaves its angles and percentages alone.
void SearchGirdleRow(Station& st) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    auto& m = st.measurement;
    auto& P = m.ProfileLandmarks;
    const auto& e = m.SilhouetteEdges;
    const int slot = sm.PlanSlot;
    const double W = m.ScaleWidth, Hp = m.ScaleHeight;
    const int margin = TraceMargin(st);

    // Step 1: the start row and its edges.
    const double r0 = MeasuringXLineRow(st) - margin;
    const double R0 = e.RightAt(r0);
    // Edges within 10 columns of the scale's borders, or 5 columns or less apart, are not taken as
    // a stone; the plan then stays as it was.
    if (R0 < 10 || R0 > W - 10) return;
    const double L0 = e.LeftAt(r0);
    if (R0 - L0 <= 5 || L0 < 10 || L0 > W - 10) return;
    P[15] = P[1] = static_cast<float>(r0);
    P[14] = static_cast<float>(R0);
    P[0] = static_cast<float>(L0);

    // Step 2; the half-measurement entry of the view shares the diameter array.
    double& D = p.Diameter[slot];
    // D is a reference into the plan, so each assignment below changes the stored diameter at
    // once, and ComputeUsableHeight at the end sees the final one.
    D = R0 - L0;
    const int half = m.ViewIndex + 1;
    // The index comes from the view and not from the plan, hence the range check before writing.
    if (D > 0 && half >= 0 && half < PlanRows) p.Diameter[half] = D;

    // Reads the edges k rows above the start row and leaves them in the landmarks; P[4], the left
    // edge, is picked up again after each accepted row.
    auto readRow = [&](int k) {
        P[10] = static_cast<float>(e.RightAt(r0 - k));
        P[4] = static_cast<float>(e.LeftAt(r0 - k));
        return static_cast<double>(P[10]) - P[4];
    };

    // Step 3: the crown walk.
    int k = 0;
    double ratio = 0;
    // Climbs until the height above the X-line, in percent of the width at that row, reaches the
    // plan's crown height. With margin 5, width 300 and crown height 15, that happens at k = 40:
    // 45 * 100 / 300 = 15. A row without width ends the walk and keeps the last diameter.
    while (k < Hp - 10 && ratio < p.CrownHeight[slot]) {
        const double width = readRow(k);
        if (width <= 0) break;
        D = width;
        ratio = (margin + k) * 100.0 / width;
        ++k;
    }
    P[2] = P[4];
    P[3] = static_cast<float>(k);

    // Step 4: the girdle walk.
    const double pavilionReach = p.Girdle[slot] + 50 * TanDeg(p.BottomAngle[slot]);
    // Stops where the room left below the top row is just enough for girdle and pavilion, about
    // 139 rows for a diameter of 300. The limit moves with D as wider rows are found.
    while (k < Hp - 10 && (r0 - k) > TopRow(st) + D * pavilionReach / 100) {
        const double width = readRow(k);
        if (width <= 0) break;
        // Equal widths also count, so the highest of several equally wide rows is taken. Rows no
        // higher than 16 percent of their own width above the X-line are passed over.
        if (width >= D && (margin + k) * 100.0 / width > 16) {
            D = width;
            P[2] = P[4];
            P[3] = static_cast<float>(k);
        }
        ++k;
    }

    // Steps 5 and 6.
    if (k < Hp - 10) {
        CentreOnSilhouette(st, P[2] + D / 2);
        // The position is the upper edge of the girdle, so the girdle's thickness is taken off the
        // row found: 9 rows for a diameter of 300 and a girdle of 3 percent.
        p.Obj_Pos_y[slot] = (r0 - P[3] + 1) - D * p.Girdle[slot] / 100;
    } else {
        // The walk used up the picture height without an end, so the plan gets a token diameter
        // and keeps its old position.
        D = 10;
    }
    // Step 7.
    ComputeUsableHeight(st);
}

// Takes the diameter from the measured height and the plan's total depth, then checks that the
// silhouette is wide enough at the girdle. If so, the plan is centred there; if not,
// SearchGirdleRow looks for the place. A second pass, run only when the KgJ setting is 2, repeats
// this with the height refined by ScanForCulet.
void FitPlanToSilhouette(Station& st) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const auto& e = st.measurement.SilhouetteEdges;
    for (int pass = 1; pass <= 2; ++pass) {
        // Step 1: plan 0 stands upright; plans 2 and 3 hand the fit to plan 0.
        p.Obj_Rot_z[0] = 0;
        // The slot change outlasts this call, so a caller must read PlanSlot again afterwards.
        if (sm.PlanSlot > 1) sm.PlanSlot = 0;
        const int k = sm.PlanSlot;
        // Steps 2 and 3.
        if (pass == 1) ComputeUsableHeight(st);
        const double H = pass == 1 ? sm.UsableHeight : sm.SecondHeight;
        const double depth = p.TotalDepth[k];
        if (depth == 0) return;
        // A height of 180 rows and a total depth of 60 percent give a diameter of 300. A depth of
        // zero has already left the method, since it would divide by zero.
        const double D = 100 * H / depth;
        // Steps 4 and 5.
        const double b = num::Floor(MeasuringXLineRow(st) - D * p.CrownHeight[k] / 100);
        // Written as a negated test so that a row that is not a number is refused too. Leaving
        // here also skips step 9, so the stone's top row keeps its earlier value.
        if (!(b >= 0 && b < static_cast<double>(std::min(e.Left.size(), e.Right.size())))) return;
        const double w = e.RightAt(b) - e.LeftAt(b);
        // Steps 6 and 7.
        if (w >= D) {
            CentreOnSilhouette(st, e.LeftAt(b) + w / 2);
            p.Obj_Pos_y[k] = b - D * p.Girdle[k] / 100;
            p.Diameter[k] = D;
        } else {
            SearchGirdleRow(st);
        }
        // Step 8.
        if (pass != 1 || Setting(st, GeneralSlot::KgJ) != 2) break;
        // Needs the position and diameter that the first pass has just stored, as they give the
        // expected culet row.
        ScanForCulet(st);
    }

    // Step 9.
    const int k = sm.PlanSlot;
    const auto& d = st.definitions;
    // The diameter may have changed since the height was computed, and the height includes a share
    // of it.
    ComputeUsableHeight(st);
    PutPlanZeroOnAxis(st);
    // Carries the side-view offset into the other view by the ratio of the scales: 20 pixels at 40
    // per mm become 15 at 30 per mm. Plan 0 was just put on the axis, so its offset is zero.
    if (!DiaCentering(st) && d.PixelsPerMm != 0)
        p.Obj_Pos_x_Top[k] = d.TopViewCentre.x() + (p.Obj_Pos_x[k] - d.SideViewCentre.x()) *
                                                       d.SecondViewPixelsPerMm / d.PixelsPerMm;
    st.measurement.StoneTopRow = MeasuringXLineRow(st) - sm.UsableHeight;
}

// Works on a silhouette in the second view's scale: the widest row gives the diameter, and its row
// and centre become the plan's depth and top-view column. Obj_Pos_y and the proportions are not
// touched.
void FitPlanToWidestRow(Station& st) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    auto& m = st.measurement;
    const auto& e = m.SilhouetteEdges;
    const auto& d = st.definitions;
    const int slot = sm.PlanSlot;
    const double W = m.ScaleWidth, Hp = m.ScaleHeight;

    const double r0 = MeasuringXLineRow(st) - TraceMargin(st);
    const double R0 = e.RightAt(r0);
    if (R0 < 10 || R0 > W - 10) return;
    const double L0 = e.LeftAt(r0);
    if (R0 - L0 <= 5 || L0 < 10 || L0 > W - 10) return;

    // Turns second-view pixels into side-view pixels, the unit of Diameter: a width of 300 at 30
    // per mm becomes 400 at 40 per mm.
    const double toSide = d.SecondViewPixelsPerMm != 0 ? d.PixelsPerMm / d.SecondViewPixelsPerMm : 0;
    double widest = 0;
    int k = 0;
    for (; k < Hp - 10; ++k) {
        const double left = e.LeftAt(r0 - k), width = e.RightAt(r0 - k) - left;
        if (width <= 0) break;
        // Strictly greater, so the lowest of equally wide rows is kept, the walk going upwards.
        if (width > widest) {
            widest = width;
            p.Diameter[slot] = width * toSide;
            p.Obj_Pos_z[slot] = r0 - k;
            p.Obj_Pos_x_Top[slot] = left + width / 2;
        }
    }
    // No row without width was met before the limit, so the outline has no upper end and the
    // diameter found is dropped for 10.
    if (k >= Hp - 10) p.Diameter[slot] = 10;
    ComputeUsableHeight(st);
    m.StoneTopRow = MeasuringXLineRow(st) - sm.UsableHeight;
    st.View().ClearStill();
}

// Fits the proportions to the measured depth at a fixed diameter. Each pass grades the depth,
// takes girdle and angles from the matching standards row, and gives the pavilion what crown and
// girdle leave. As new proportions can change the grade, it repeats up to ten times.
void RedistributePlanProportions(Station& st) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    const auto& table = st.definitions.StandardsTable;
    // Cut-class ranks of the total depth, best first, and the standards row each selects.
    static constexpr std::array<int, 9> RankOfRow{12, 10, 8, 6, 1, 7, 9, 11, 13};
    const double X = st.core.XLinePosition;
    for (int pass = 0; pass < 10; ++pass) {
        const double D = p.Diameter[k];
        if (D == 0) return;
        const float before = p.TotalDepth[k];
        p.TotalDepth[k] = static_cast<float>((X - st.measurement.StoneTopRow) * 100 / D);
        // Compares the measured depth with the sum stored by the previous pass; when they agree,
        // the proportions already fill the stone. A capped pavilion makes that sum smaller, so the
        // passes then go on.
        if (pass > 0 && p.TotalDepth[k] == before) break;
        GradeCutAndSymmetry(st);
        const int rank = num::NearestInt(sm.ClassRank[CutQuantity::TotalDepth]);
        // Rank 1 selects row 4 and rank 6 row 3. A rank missing from the list, such as 2, leaves
        // row at -1 and the plan's own girdle and angles stand.
        int row = -1;
        for (int i = 0; i < static_cast<int>(RankOfRow.size()); ++i)
            if (RankOfRow[i] == rank) row = i;
        double pavilionLimit = 50 * TanDeg(p.BottomAngle[k]);
        if (row >= 0) {
            p.Girdle[k] = table[row].Girdle;
            p.TopAngle[k] = static_cast<float>(table[row].CrownAngle);
            pavilionLimit = 50 * TanDeg(table[row].PavilionAngle);
        }
        p.CrownHeight[k] = (X - st.core.BrutLine) * 100 / D;
        // With a depth of 60, a crown of 15 and a girdle of 3, 42 percent is left. At a pavilion
        // angle of 41 degrees the limit is 43.5, so 42 stays and the angle becomes atan(42 / 50),
        // about 40 degrees.
        double pavilion = p.TotalDepth[k] - p.CrownHeight[k] - p.Girdle[k];
        if (pavilion > pavilionLimit) pavilion = pavilionLimit;
        // The table that the crown height and angle leave, kept within the standards' crown
        // heights of rows 0 and 1; the crown angle follows a table that was held.
        const double crownAngle = p.TopAngle[k];
        if (TanDeg(crownAngle) != 0) {
            // A crown height of 15 at 34.5 degrees leaves a table of about 56.4 percent.
            const double tablePercent = 100 - 2 * p.CrownHeight[k] / TanDeg(crownAngle);
            // The two rows may stand in either order, while std::clamp needs its lower bound
            // first.
            const double lo = std::min(table[0].CrownHeight, table[1].CrownHeight);
            const double hi = std::max(table[0].CrownHeight, table[1].CrownHeight);
            const double held = std::clamp(tablePercent, lo, hi);
            // A table of 100 or more would make the divisor zero or negative. Held at 60 with a
            // crown height of 15, the angle becomes atan(30 / 40), about 36.9 degrees.
            if (held != tablePercent && held < 100)
                p.TopAngle[k] = static_cast<float>(AtanDeg(2 * p.CrownHeight[k] / (100 - held)));
        }
        p.TotalDepth[k] = static_cast<float>(p.CrownHeight[k] + p.Girdle[k] + pavilion);
        p.BottomAngle[k] = AtanDeg(pavilion / 50);
    }
}

// Tries each row of proportions in the table on the current silhouette and returns how many were
// fitted; a missing or unopenable file gives 0. The hand-offs are optional and are tested before
// each call.
int OptimizeFromTable(Station& st, const OptimizeHandOffs& handOffs) {
    const QString path = st.FilePath("optimize.mdb");
    if (!QFileInfo(path).isFile()) return 0;
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    // The station's address keeps the connection name apart from that of another station in the
    // same process.
    const QString name = QStringLiteral("optimize_%1").arg(reinterpret_cast<quintptr>(&st));
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q(db);
            struct Kept {
                double Pavilion, Girdle, CrownHeight, X, Y, XTop, Z, Diameter;
                float Crown;
            };
            std::optional<Kept> kept;
            sm.OptimizeStopFlag = 0;
            if (q.exec("SELECT * FROM OPTIMIZE")) {
                while (q.next()) {
                    if (handOffs.Yield) handOffs.Yield();
                    // Checked straight after Yield, so a stop requested during it ends the run
                    // before this row touches the plan.
                    if (sm.OptimizeStopFlag == -1) break;
                    const QSqlRecord r = q.record();
                    auto value = [&](const char* column) {
                        return num::ReadNumber(r.value(column).toString());
                    };
                    // Read anew for each row, because the fit may have moved the work to plan 0.
                    const int k = sm.PlanSlot;
                    const double crown = value("crown");
                    p.BottomAngle[k] = value("Pavilion");
                    p.TopAngle[k] = static_cast<float>(crown);
                    // Half of what the table leaves, times the crown angle's tangent: 34.5 degrees
                    // and a table of 56 give about 15.1 percent.
                    p.CrownHeight[k] = std::tan(crown * 3.14 / 180) * (100 - value("table")) / 2;
                    p.Girdle[k] = value("Girdle");
                    // Comes before the fit, which divides by the total depth; this loop does not
                    // set that value itself.
                    RefreshProportions(st);
                    FitPlanToSilhouette(st);
                    EstimatePlanWeight(st);
                    ++rows;
                    const int f = sm.PlanSlot;
                    if (p.Weight[f] >= 0) {
                        // Each row with a weight of zero or more replaces the one before, so the
                        // last such row remains. The values must follow the order of the fields in
                        // Kept.
                        kept = Kept{p.BottomAngle[f], p.Girdle[f],    p.CrownHeight[f],
                                    p.Obj_Pos_x[f],   p.Obj_Pos_y[f], p.Obj_Pos_x_Top[f],
                                    p.Obj_Pos_z[f],   p.Diameter[f],  p.TopAngle[f]};
                        if (handOffs.ShapeRef) handOffs.ShapeRef();
                    }
                }
            }
            // Later rows have overwritten the plan, so the kept one is written back before the
            // hand-offs run. If none was kept, the plan stays as the last row left it.
            if (kept) {
                const int f = sm.PlanSlot;
                p.BottomAngle[f] = kept->Pavilion;
                p.TopAngle[f] = kept->Crown;
                p.CrownHeight[f] = kept->CrownHeight;
                p.Girdle[f] = kept->Girdle;
                p.Obj_Pos_x[f] = kept->X;
                p.Obj_Pos_y[f] = kept->Y;
                p.Obj_Pos_x_Top[f] = kept->XTop;
                p.Obj_Pos_z[f] = kept->Z;
                p.Diameter[f] = kept->Diameter;
            }
            if (handOffs.SelectFirstResult) handOffs.SelectFirstResult();
            if (handOffs.Restore) handOffs.Restore();
            RefreshProportions(st);
        }
        db.close();
    }
    // Qt requires that no QSqlDatabase or QSqlQuery of a connection is alive when it is removed;
    // the inner block above ends their lifetime first.
    QSqlDatabase::removeDatabase(name);
    return rows;
}
