#pragma once
// The simulated camera: the backlit silhouette of a synthetic stone of known dimensions, seen from
// the side at the current stone angle, so that a measurement can be checked against the truth.
//
// Picture coordinates: x grows to the right, y (rows) grows downwards, and pixel (i, j) is the
// square [i - 0.5, i + 0.5] x [j - 0.5, j + 0.5], so whole numbers are pixel centres. The stone
// stands table-down on the X-line: its table plane lies on row `XLineRow`, the crown above it,
// then the girdle, then the pavilion up to the culet (towards row 0). The rotation axis is the
// vertical line through column `AxisColumn`.
#include <QColor>
#include <QImage>
#include <functional>
#include <optional>
#include <vector>

#include "platform/camera.h"

// A brilliant: a round (or oval) table, a conical crown up to the girdle, a cylindrical girdle and
// a conical pavilion down to the culet. All heights are per cent of `Diameter`.
struct SimStone {
    double Diameter = 400;           // pixels, along the stone's own u axis (along x at angle 0)
    double SecondDiameter = 0;       // pixels, along the v axis; 0 = round (the same as Diameter)
    double TablePercent = 57;        // table width, per cent of each diameter
    double CrownAngle = 34;          // degrees, measured across Diameter
    double CrownHeightPercent = -1;  // < 0: follows from table and crown angle; else given
    double GirdlePercent = 3;        // girdle thickness
    double PavilionAngle = 41;       // degrees, measured across Diameter
    // Centre of the stone off the rotation axis, in the stone's own frame (turns with the stone):
    // at angle 0, OffsetX moves the silhouette to the right and OffsetY towards the camera.
    double OffsetX = 0;
    double OffsetY = 0;
    // The stone axis leans by TiltDeg towards the direction TiltDirectionDeg of the stone's own
    // frame (0 = its u axis); the table centre stays on the X-line.
    double TiltDeg = 0;
    double TiltDirectionDeg = 0;
};

// Heights of the parts of a stone, in pixels.
struct SimStoneHeights {
    double Crown = 0;
    double Girdle = 0;
    double Pavilion = 0;
    double Total = 0;
};
SimStoneHeights StoneHeights(const SimStone& stone);

struct SimPlacement {
    int Width = 768;
    int Height = 576;
    double XLineRow = 400;    // row of the table plane
    double AxisColumn = 384;  // column of the rotation axis
};

struct SilhouetteSpan {
    double Left = 0;   // x of the left edge
    double Right = 0;  // x of the right edge
};

// The silhouette of the stone turned to angleDeg on the (fractional) row: where its left and
// right edges lie, or nothing when the row misses the stone. The renderer draws exactly this.
std::optional<SilhouetteSpan> SilhouetteAt(const SimStone& stone, const SimPlacement& placement,
                                           double angleDeg, double row);

// Faults the simulated camera shows on demand.
struct SimCameraFaults {
    enum class Blank { None, Background, Black };
    bool CaptureFails = false;       // CaptureStill answers false with an empty capture
    Blank BlankFrame = Blank::None;  // the frame shows only the backlight, or is black
    // A dark streak this many pixels long sticking out of the left edge, two rows high, at
    // DustRowsAboveGirdle rows above the top of the girdle.
    int DustSpikeLength = 0;
    double DustRowsAboveGirdle = 40;
    bool TouchBorder = false;     // the whole picture moved left until the stone is 2 px off the border
    bool LowBluePalette = false;  // the stone drawn in RGB(8, 8, 8) and RGB(30, 30, 10), alternately
    // A soft lens and a noisy sensor: the picture blurred by a box of 2 x BlurRadius + 1 pixels,
    // then every channel of every pixel moved by a fixed pattern of up to NoiseAmplitude levels.
    int BlurRadius = 0;
    int NoiseAmplitude = 0;
};

class SimulatedCamera : public Camera {
public:
    using AngleSource = std::function<double()>;  // stone angle in degrees

    SimulatedCamera();

    void SetStone(const SimStone& stone);
    const SimStone& Stone() const { return stone_; }
    void SetPlacement(const SimPlacement& placement);
    const SimPlacement& Placement() const { return placement_; }
    void SetFaults(const SimCameraFaults& faults);
    const SimCameraFaults& Faults() const { return faults_; }
    void SetAngleSource(AngleSource source);
    void SetAngle(double angleDeg);  // a fixed angle instead of a source
    double CurrentAngle() const;

    // Picture levels at neutral video values.
    static constexpr QRgb Backlight = 0xffd8dce4;    // RGB(216, 220, 228)
    static constexpr QRgb StoneColour = 0xff0e0f12;  // RGB(14, 15, 18)

    // The picture of the stone at angleDeg with the current video values.
    QImage Render(double angleDeg) const;

    bool IsAvailable() const override { return true; }
    QImage LiveFrame() override;
    // Changes when the stone turns or the picture's settings change.
    quint64 FrameNumber() override;
    bool CaptureStill(StillCapture& out) override;
    void SetVideoValues(const VideoValues& values) override;
    VideoValues GetVideoValues() const override { return video_; }
    void SetProperty(int number, double value) override;
    // Its property page: brightness (0), contrast (1) and saturation (3), each 0..255.
    std::vector<CameraControl> Controls() override;
    bool SetControl(uint32_t id, int value) override;

    int Captures = 0;  // stills delivered
    struct PropertySet {
        int Number;
        double Value;
    };
    std::vector<PropertySet> PropertiesSet;  // every SetProperty, in order

private:
    SimStone stone_;
    SimPlacement placement_;
    SimCameraFaults faults_;
    VideoValues video_;
    AngleSource angle_;
    // The last live picture and what it was drawn from.
    QImage cached_;
    double cachedAngle_ = 0;
    quint64 rendered_ = 0;
    bool cacheValid_ = false;
};
