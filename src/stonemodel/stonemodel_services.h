#pragma once
// Services of the stone model that other subsystems call.
#include <QColor>
#include <functional>

#include "core/station.h"
#include "stonemodel/stonemodel_state.h"

// Recompute and show the current plan; records the change snapshot first.
void RefreshProportions(Station& st);
// True when the refresh would cut this diameter (pixels) down to the view: a measured diameter
// it would clamp is not a measurement.
bool RefreshClampsDiameter(const Station& st, double diameterPx);
// Reads "\diam_.txt" (controller port, mesh scale, offsets, counts per revolution) and the outside
// planning program's export.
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
// Begins a new stone: plan 0 current and back at the view centres, the view reset.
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

// ---- Auto-plan, plan data file and the shapes' mesh builders ----
// Sizes and places the current plan inside the traced silhouette.
void FitPlanToSilhouette(Station& st);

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
