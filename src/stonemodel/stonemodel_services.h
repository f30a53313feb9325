#pragma once
// Services of the stone model that other subsystems call.
#include "core/station.h"
#include "stonemodel/stonemodel_state.h"

// Recompute and show the current plan; records the change snapshot first.
void RefreshProportions(Station& st);
// Force the current plan's shape into 1..12 and put it in force: weight adjustment, girdle
// allowance, the shape's standards file; after start-up also releases the key lock.
void ApplyPlanShape(Station& st);
// Reads "\diam_.txt" (controller port, mesh scale, offsets, counts per revolution) and the outside
// planning program's export.
void ImportRecutExport(Station& st);
// Records what the next change check compares against.
void RecordChangeSnapshot(Station& st);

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
// Reads the plan data file named in "diamread.txt" into plan 0.
void ReadPlanDataFile(Station& st);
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
void ModelAVertices(Station& st);
void ModelAFacets(Station& st);
void ModelBVertices(Station& st);
void ModelBFacets(Station& st);
void ModelCVertices(Station& st);
void ModelCFacets(Station& st);
