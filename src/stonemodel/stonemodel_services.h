#pragma once
// Services of the stone model that other subsystems call.
#include <QColor>
#include <functional>
#include <optional>

#include "core/station.h"
#include "stonemodel/stonemodel_state.h"

// Recompute and show the current plan; records the change snapshot first.
void RefreshProportions(Station& st);
// The side panel's feed figures (left to cut, fed, to cut) from the job's target, safety and fed
// amounts, into the result panel's texts: the refresh's own step, and what follows each change
// of an amount during a job.
namespace panel {
void FillFeedFigures(Station& st);
}
// True when the refresh would cut this diameter (pixels) down to the view: a measured diameter
// it would clamp is not a measurement.
bool RefreshClampsDiameter(const Station& st, double diameterPx);
// ---- The outside planning program's export ----
// Its names, from [planning] of the program folder's "station.ini": the nine-character prefix of
// the export's "VERSION_NUMBER", its name and short name in the messages.
struct PlanningProgramNames {
    QString ProductPrefix;
    QString Name;
    QString ShortName;
};
PlanningProgramNames PlanningProgram(const Station& st);
// The export "test.txt" of the stone's data folder, and a value of its section
// "NumericalParameters".
QString RecutExportPath(const Station& st);
QString ReadRecutExportValue(const Station& st, const QString& key);
// The export's checks: the version starts with the product prefix; the stone file name ends in
// "ox2z" or "ox2Z".
bool RecutVersionMatches(const Station& st, const QString& version);
bool RecutStoneFileMatches(const QString& stoneFileName);
// Reads "\diam_.txt" (controller port, mesh scale, counts per turn; counts of 0 or fewer are
// refused with a warning) and takes the export of the data folder over: plan 0 a Brilliant of the
// exported values, plans 1 and 2 the imported meshes A and B, all lying on the machine axis. A
// missing export, another shape (both told), another version or stone file leave the plans and
// clear RecutExportChecked.
void ImportRecutExport(Station& st);
// Records what the next change check compares against.
void RecordChangeSnapshot(Station& st);
// The change check that ends both key dispatchers: compares the plan index, the main values of
// the current plan, the stone angle and the guide lines with the snapshot, stopping at the first
// that differs. The stone angle is first recomputed from the encoder and the offset and brought
// into 0..360. The two orders differ only in where the side-view positions of plans 0 and 1
// come; the shortcut order also stores the value it found changed as its copy.
enum class ChangeCheckOrder { CommandKeys, ShortcutKeys };
bool PlanDiffersFromSnapshot(Station& st, ChangeCheckOrder order);
// Runs RefreshProportions once when PlanDiffersFromSnapshot; true when it ran.
bool RefreshWhenPlanChanged(Station& st, ChangeCheckOrder order);

// ---- The brut line ----
// The brut line lies the bruting target (microns, the side panel's Mic11) outside the girdle
// edge of the bruted plan (plan 0; the current plan in machine layout 2), measured across the
// girdle in that plan's pose. A lying plan (turned nearer 90 or -90 than 0 or 180 about the third
// axis) shows its girdle edges on the rows Obj_Pos_y -/+ D/2: the line is a row, the target above
// the upper edge. An upright plan shows them on the columns Obj_Pos_x -/+ D/2: the line is a
// column, the target right of the right edge. With "Tbl/Con" 1 the line is a row measured from
// the X-line by the bruting panel's target option (TABLE, PAVILION, CROWN).
bool BrutLineIsRow(const Station& st);
// The point's coordinate along the brut line's axis: its row or its column.
double AlongBrutLine(const Station& st, double x, double y);
// Where the target puts the line; none in "Tbl/Con" mode with no target option.
std::optional<double> BrutLineForTarget(const Station& st, double microns);
// The target the line stands for; none in "Tbl/Con" mode with no target option.
std::optional<double> BrutingTargetOfLine(const Station& st);
// The refresh's hold on the line: a plan turned onto the other axis takes an unmoved line along at
// its target; the line never lies inside the girdle edge (in "Tbl/Con" mode below the X-line) nor
// below 10.
void KeepBrutLineInPlace(Station& st);
// The line where the view holds it: `line` itself, or the girdle edge (the X-line) or row or
// column 10 where it would lie past them.
double BrutLineTheViewHolds(const Station& st, double line);
// Records the line and its target as shown.
void RecordBrutLineShown(Station& st, std::optional<double> target);

// ---- Result panel ----
// One tick of the alarm blink (the main window's Timer3): each box whose critical flag is set
// (weight ScWeight, diameter ScMainP(0), cut ScCutOver) alternates between the colour of
// general setting 5 and black.
void BlinkAlarmBoxes(Station& st);
// Text colour of a grade rank: red 255 - 15 x rank (black from rank 17 on).
QColor RankColour(double rank);
// The 16 standard colours by number 0..15.
QColor QBColour(int n);
// The 5-character class name of a cut code (blanks for a value in no band).
QString ClassNameText(const Station& st, int code);
// The number text of a single-precision value (up to 7 significant digits).
QString SingleNumberText(float x);
// The encoder count of a 400-count turn at a stone angle, with one leading blank.
QString EncoderCountText(double worldRotZ, int* count = nullptr);

// ---- Plan slots ----
// The plan model's start-up values (four plans, current-plan pose); scaleWidthPx is the main
// window's scale width.
void SetPlanStartupDefaults(Station& st, double scaleWidthPx);
// Begins a new stone: plan 0 current and back at the view centres, the view reset. Refused, with
// the guard's line, while a bruting job runs or pauses.
void ResetStoneModel(Station& st);
// Loads standard proportion set n (0..11) of the current shape into the current plan.
void ApplyStandardRecord(Station& st, int32_t n);

// ---- Weight and classes of the current plan ----
// Table, weight, spread and deduct.
void EstimatePlanWeight(Station& st);
// Sets the star value back to 50.
void FindRIR_1(Station& st);
// Size class of the current plan's weight, then its charni value.
void WeightClass(Station& st);
void FindCharni(Station& st);
// Girdle thickness class of a girdle value (per cent) on the current plan.
void GradeGirdleThickness(Station& st, double girdleValue);
// The size text shown and stored for the current plan's weight.
QString CurrentSizeText(const Station& st);

// ---- Grading ----
// Cut codes and ranks of the current plan, symmetry codes of the measured deviations.
void GradeCutAndSymmetry(Station& st);

// ---- Auto-plan ----
// Ctrl+J after the trace: plan 0 stands upright (turn 0 about the third axis) and the current
// plan (plan 0 when plan 2 or 3 was current) becomes the largest plan of its proportions that fits
// into the traced silhouette: diameter 100 x usable height / total depth, placed on the
// silhouette's centre at the girdle row, or found by SearchGirdleRow where the silhouette is too
// narrow there. With "KG-J" 2 a second pass fits to the culet edge found on the machine axis.
// Plan 0 ends on the machine axis. Writes UsableHeight, SecondHeight and StoneTopRow.
void FitPlanToSilhouette(Station& st);
// The row search: walks up from the tracing start row through the crown until the plan's crown
// height is reached, then through the girdle zone for the widest row; sets the diameter and the
// place (10 pixels when the rows run out), nothing when the start row is unusable.
void SearchGirdleRow(Station& st);
// The widest row above the tracing start row, in top-view pixels, as the plan's diameter.
void FitPlanToWidestRow(Station& st);
// Up to ten passes of: total depth from the stone's height, graded; girdle and crown angle from the
// standards row the total depth's cut rank selects; crown height from the brut line; the pavilion
// kept within the row's; the crown angle held to a table within the crown heights of rows 0
// and 1.
void RedistributePlanProportions(Station& st);
// The optimize list: for each row of table OPTIMIZE in "optimize.mdb" the current plan takes the
// row's angles, crown height and girdle, is fitted and weighed; the last plan of a weight kept is
// handed on (ShapeRef) and restored at the end. Returns the rows run.
struct OptimizeHandOffs {
    std::function<void()> Yield;              // between rows: events, and the stop request
    std::function<void()> ShapeRef;           // the fitting window's "Shape Ref"
    std::function<void()> SelectFirstResult;  // the first row of the results list
    std::function<void()> Restore;            // the fitting window's "Restore"
};
int OptimizeFromTable(Station& st, const OptimizeHandOffs& handOffs = {});

// ---- Shapes' mesh builders ----

// ---- Plan parameter files ----
// Alt+Y: reads the plan data file named in "diamread.txt" into plan 0 (shape, diameter and length
// in millimetres, angles, crown height, girdle, star ratio, lower-girdle depth), then loads the
// shape's tables, refreshes and applies the shape. A missing file or a record that is missing or
// not a number changes nothing and tells the operator which file and record.
void ReadPlanDataFile(Station& st);
// The emerald step values of "emr.txt" (three header lines, then B1, P1, B3, P3, T1, C1, T3, C3).
// Reading does nothing when the file is absent and changes nothing unless all eight values are
// read (the operator is told); writing rewrites the file whole, creating it when absent. Both
// are true when the values were read or written.
bool ReadEmeraldParameters(Station& st);
bool WriteEmeraldParameters(Station& st);
// The emerald parameters dialog Form2 loaded and unloaded unseen (the emerald shape key): the
// values are read, and with nothing edited nothing is written.
void ReloadEmeraldParameters(Station& st);
// Readers of plan parameter texts that nothing calls: the shape file of the fitting window
// (tags "S1", "S2", "S3", "S10", "S11", "S12", "S4", each followed by its values) and a five-line
// parameter text. Each reads the whole file into the current plan or changes nothing; true when
// the plan was changed.
bool ReadShapeParameterFile(Station& st, const QString& path);
bool ReadParameterText(Station& st, const QString& path);
// ---- Plan meshes ----
// The plan mesh store is entries 1..4000 of the viewer's vertex and face pools (mesh 1): every
// build of any plan writes there. StoreVertices copies the work vertices 1..WorkVertexCount and
// zeroes the rest; StoreTriangles splits the work quads 1..WorkQuadCount into faces by the
// current plan's shape and clears the corners of the rest. Face colour and shade stay.
void StoreVertices(Station& st);
void StoreTriangles(Station& st);
// "Spli&t": the split points into the plan region of the vertex pool (pairs as one outline, z
// negated) and into "abc4.txt" of the program folder, one " x  y  z " line each. More points than
// the region holds are refused with a message, and "abc4.txt" stays as it was; so it does when no
// split has left points. False when nothing was written.
bool ExportSplitPoints(Station& st);
// Clears every face of the plan region (the split points keep their vertices).
void ClearSplitMeshFaces(Station& st);
// What every parametric vertex builder shares: nothing happens for a diameter of 0; the mesh is
// built in the current view's pixels (W scaled by the top view's factor) without changing the
// plan; `count` entries are stored, unless one is not finite, when nothing is stored.
void BuildPlanVertices(Station& st, int count, const std::function<void(Station&, double W)>& shape);
// The twelve marker points (work entries 175..186) of the round, marquise and heart builders.
void SetMarkerVertices(Station& st, double W);
// Vertices, then facets, of the current plan for its shape type.
void RoundVertices(Station& st);
void RoundFacets(Station& st);
void MarquiseVertices(Station& st);
void MarquiseFacets(Station& st);
void PearVertices(Station& st);
void PearFacets(Station& st);
void OvalVertices(Station& st);
void OvalFacets(Station& st);
void HeartVertices(Station& st);
void HeartFacets(Station& st);
void PrincessVertices(Station& st);
void PrincessFacets(Station& st);
void BaguetteVertices(Station& st);
void BaguetteFacets(Station& st);
void EmeraldVertices(Station& st);
void EmeraldFacets(Station& st);
void RadiantVertices(Station& st);
void RadiantFacets(Station& st);
// Generator pairs that no shape type selects: a triangle of three-point rings, the plain
// (rectangular) baguette whose depth follows from the pavilion angle, and the girdle band alone.
void TriangleVertices(Station& st);
void TriangleFacets(Station& st);
void PlainBaguetteVertices(Station& st);
void PlainBaguetteFacets(Station& st);
void GirdleSlabVertices(Station& st);
void GirdleSlabFacets(Station& st);
void ModelAVertices(Station& st);
void ModelAFacets(Station& st);
void ModelBVertices(Station& st);
void ModelBFacets(Station& st);
void ModelCVertices(Station& st);
void ModelCFacets(Station& st);
