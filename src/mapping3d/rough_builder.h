#pragma once
// Building the rough from the 80 silhouettes of a rotation set: each image traced into a slice,
// the rotation axis from the 0- and 180-degree slices, and for horizontal planes every
// PlaneHeight pixels from the top of the silhouettes down to the base row, the left silhouette
// edges of neighbouring views intersected as support lines into the plane's outline.
#include <QImage>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "mapping3d/rough_model.h"
#include "mapping3d/silhouette_image.h"

struct RoughBuildSettings {
    int BaseRow = 0;          // the stone's base line, a whole image row counted from the top
    int Resolution = 1;       // walk stride in pixels
    int16_t PlaneHeight = 5;  // plane spacing in pixels
    int LightBGCutoff = 64;
    int DarkBGCutoff = 32;
    // The total height in pixels is the tallest slice x (1000 + heightCorrection) / 1000 +
    // diameterPx x girdleShare / 1000.
    double HeightCorrection = 0;
    double DiameterPx = 0;
    double GirdleShare = 0;
};

struct RoughBuildHooks {
    // Called once per image and once per plane with the progress value and its maximum.
    std::function<void(int value, int maximum)> Progress;
    // Polled once per image and once per plane; true stops the build with no rough.
    std::function<bool()> CancelRequested;
};

struct RoughBuildResult {
    std::unique_ptr<clsObject> Rough;  // none when cancelled or when no plane could be made
    QString Message;                   // why there is no rough
    int TotalHeightPx = 0;
    int ImagesWithoutSlice = 0;
};

// Two neighbouring views whose left silhouette edges are crossed as support lines: their image
// numbers and their view angles in degrees.
struct SliceCrossing {
    int Image1 = 0, Image2 = 0;
    float Angle1 = 0, Angle2 = 0;
};
// The crossings of the slices of `images` (image numbers in image order) at `angles` (degrees):
// each slice with the next, and the last with the second one, since the first view comes round
// again at 360 degrees. A pair of one direction does not cross and is left out.
std::vector<SliceCrossing> SliceCrossings(const std::vector<int>& images, const std::vector<float>& angles);

// Builds the rough from images 0..79 (fewer when fewer are given).
RoughBuildResult buildObjectFromImages(const std::vector<QImage>& images, const RoughBuildSettings& settings,
                                       const RoughBuildHooks& hooks = {});

class Station;
// The build from the station's image set (frames 0..79 of the stored frames): the base row from
// the current plan's X-line, the height correction from the first calibration and the general
// settings, and Esc's AbortFlag as the cancel request, polled between images and planes while
// pending events run. A set that is not loaded gives no rough and says so.
RoughBuildResult BuildRoughFromImageSet(Station& st, RoughBuildSettings settings);
