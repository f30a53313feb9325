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

// Menu items of the measuring view.
void FreezeClick(Station& st);
void GrabClick(Station& st);
void LivePreviewClick(Station& st);
void LivePreviewTick(Station& st);
void PreviewTick(Station& st);
void RealImageClick(Station& st);
void BrightnessToggleClick(Station& st);
void VideoSettingsItem(Station& st);

// ---- Video settings windows ----
void ShowVideoBrightnessWindow(Station& st);
void ShowColorSelection(Station& st);
