#pragma once
// Services of image acquisition and measuring.
#include "core/station.h"
#include "measurement/measurement_state.h"

class QWidget;

void ResumeLiveVideo(Station& st);

// ---- Live video ----
// The colour key and alpha of a window (flags 1 colour key only, 2 alpha only). The main window
// mixes its measuring view over the video this way; other windows take the alpha as opacity.
void SetWindowTransparency(Station& st, QWidget* window, uint32_t color, int alpha, int flags);
// The same for the main window's measuring view, which need not be at hand.
void SetMainTransparency(Station& st, uint32_t color, int alpha, int flags);
// Camera start: reads "\video_.txt" into the camera's properties.
void StartCamera(Station& st);
void readVideo(Station& st);
// Pointer events of the camera picture (12, 13, 14, 17, 30), at camera-picture position (x, y).
void CameraPointerEvent(Station& st, int event, double x, double y);
// The guide-line pick of a press at measuring position P.
void PickGuideLine(Station& st, double px, double py);
// The zoom box: enlarges the region at the zoom point and draws the 15 guide lines.
void Peek(Station& st);
// The 500 ms clock tick (time into the side panel, zoom box while zooming).
void ClockTick(Station& st);

// ---- Frames ----
// Grabs one frame into "\1.bmp" / "\2.bmp" and the measuring picture. False when no new frame
// came (the measuring picture and the frame files keep what they had).
bool GrabFrame(Station& st);

// ---- The picture store (the stored frames) ----
// Puts `picture` into slot `slot` of the stored frames (growing them), held in the form its
// readers take: a silhouette (slots 0..80) as 8-bit grey, each pixel the green level that the
// tracers read as its brightness; a real photo (slot 81 and up) as 24-bit colour. A null picture
// empties the slot.
void StorePicture(Station& st, int slot, const QImage& picture);
// The picture as 8-bit grey of its green levels (a grey picture stays as it is).
QImage GreenLevels(const QImage& picture);
// Takes the picture off the main window's measuring view (the live video shows through).
void SetVideoBrightness(Station& st, int value);
void SetVideoContrast(Station& st, int value);
void SetVideoSaturation(Station& st, int value);
VideoValueSet MeasuringVideoSettings(const Station& st);
VideoValueSet LiveVideoSettings(const Station& st);
// Sends brightness, contrast and saturation in that order.
void ApplyVideoValues(Station& st, const VideoValueSet& values);
void ApplyMeasuringVideoValues(Station& st);
void ApplyLiveVideoValues(Station& st);
void ShortPause(Station& st);

// "&Video_Settings" (menu "&Window"): the camera's property page, while the camera is started.
void VideoSettingsItem(Station& st);

// ---- Video settings windows ----
void ShowVideoBrightnessWindow(Station& st);
void ShowColorSelection(Station& st);
// The video settings window Auto_Form16, which holds register lines under the letter V: made on
// first use when make is set, otherwise null until made.
QWidget* VideoRegisterHolder(Station& st, bool make = true);
// ---- Silhouette measurement ----
class QImage;

// The row every measurement takes as the table plane (trace, side-view analysis, per-view
// diameters, auto-plan): the whole row nearest the X-line. The X-line itself keeps its tenths;
// a trace started between two rows would read every other row twice.
double MeasuringXLineRow(const Station& st);

// Traces the silhouette of the backlit stone in the frame row by row from the X-line upwards
// into SilhouetteEdges and the trace landmarks. The caller applies the measuring video values
// and supplies the grabbed (or frozen) frame. An EdgeThreshold below 1 or an EdgeSpread of 0 or
// more cannot be traced: the view is reported as not measurable and false returned; a null frame
// traces nothing (false).
bool TraceSilhouette(Station& st, const QImage& frame);
// The bruting machine's tracer: follows the left edge upwards from plan 0's girdle by a contrast
// step, finds the culet on plan 0's column and sets UsableHeight and SecondHeight. The caller
// sets the lights and video values and grabs the frame before, and restores the live video and
// hands key code 1 to the command keys after.
void TraceMachineProfile(Station& st, const QImage& frame);

// "Can not Measure ???!!!!": sets MeasureErrorFlag and starts a new stone.
void ReportCannotMeasure(Station& st);
// "Stone too small ...": MeasureErrorFlag is 1 only while the message is up.
void ReportStoneTooSmall(Station& st);

enum class EdgeSide { Left, Right };
// Mean absolute run per row over every pair of rows of the window, as the edge's angle to the
// horizontal in degrees. A window without a pair of rows reports the view and returns the
// previous result.
float FitEdgeSlope(Station& st, EdgeSide side, float fromRow, float toRow);
// Landmarks, edge fits and the two half-measurements of the view ViewIndex. True when both
// halves were measured without a report (HalfMeasurements' Measured flags say the same).
bool AnalyzeSideProfile(Station& st);

// Per-view diameter of a run: the widest row, into ViewDiameterStats. False (after the message)
// when the view has no diameter to give: the outline still widens at the foot of the search
// ("Stone Too Small"), the widest row would be clamped to the view, or the start edge is not
// usable ("Can not Measure").
bool AccumulateViewDiameter(Station& st);
// How far each edge reaches beyond plan 0's outline, into ViewDiameterStats' extremes.
void AccumulateRadiusDeviation(Station& st);
// The widest row of the girdle zone, straight into the plan.
void FindGirdleDiameter(Station& st);
// Tilt of the girdle from the extreme points above the crown: diameter, rotations, position.
void AnalyzeTiltedProfile(Station& st);

// Single-precision minimum and maximum of the statistics.
float MinSingle(float a, float b);
float MaxSingle(float a, float b);

// ---- Multi-view measuring runs and statistics ----
// The 8-view run (Ctrl+A and the others that start it), its variant on frozen stored frames, the
// 16-frame G-minima run, the 40-view diameter-deviation run and its re-measure on stored frames.
void MeasureAllFacets(Station& st);
void MeasureAllFacetsFrozen(Station& st);
void MeasureGMinima(Station& st);
void MeasureDiaDeviation(Station& st);
void RemeasureDiaDeviation(Station& st);
// The sixteen half-measurements paired into eight directions, with minimum, maximum, mean and
// symmetry; the raw copy the statistics start from.
void ComputeProportionStatistics(Station& st);
void CopyRawMeasurements(Station& st);
// True while a measuring run is active (a second one does not start).
bool MeasuringRunActive(const Station& st);

// ---- Busy cover, girdle minima and camera drawing ----
// True while the process-over cover window is up.
bool ProcessOverShown(const Station& st);
// Clears the girdle-minimum values Gminima_ and the second-set girdle values Ghalf_ 0..15.
void ClearGirdleMinima(Station& st);
// Clears the text and lines drawn on the camera picture.
void ClearCameraDrawing(Station& st);
// The second half-measurement set of the 16-frame run paired into directions (girdle to Ghalf_).
void ComputeSecondSetStatistics(Station& st);

// ---- Cover window and toolbar window ----
// The cover laid over the main window during runs and captures, with the grabbed picture.
void ShowBusyCover(Station& st);
// Closes the cover (also the process-over picture).
void HideBusyCover(Station& st);
// The end of a machine cycle: beep and the cover with "\over.bmp".
void ShowProcessOver(Station& st);
// Unloads the cover window when it is loaded.
void UnloadCover(Station& st);
// The cover window while it is loaded, else null.
class mains1;
class main14;
mains1* CoverWindow(Station& st);
// The toolbar window that holds the fitting window's result list; made hidden on first use.
main14& ToolbarWindow(Station& st);
// Traces the view in front of the camera: a new frame while FrozenFlag is 0, else the main
// window's picture. False (after a message where the trace gave none) when nothing was traced.
bool TraceCurrentView(Station& st);
