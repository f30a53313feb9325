#pragma once
// Image acquisition and measuring state.
#include <QImage>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// Rows of the per-plan arrays (the same as the stone model's plan rows).
constexpr int PlanRowsForRuns = 18;

struct ProportionStatistics {
    double Bot_Min = 41, Bot_Max = 41;          // pavilion angle
    double Top_Min = 34, Top_Max = 34;          // crown angle
    double Crn_Hgt_Min = 15, Crn_Hgt_Max = 15;  // crown height
    double Pav_Hgt_Min = 45, Pav_Hgt_Max = 45;  // pavilion height
    double Tbl_Min = 60, Tbl_Max = 50;          // table
    double Grd_Min = 4, Grd_Max = 4;            // girdle (written under Grd_Bzl_Min, Grd_Bzl_Max)
    std::array<double, 3> Further{};

    // Means and the further values of the statistics; the names are the result-file keys.
    double Dia_Min = 999, Dia_Max = 5, Dia_Mean = 0;  // diameter, px
    double Bot_Mean = 0, Top_Mean = 0, Pav_Hgt_Mean = 0, Crn_Hgt_Mean = 0, Tbl_Mean = 0;
    double Grd_Mean = 0;                                        // girdle mean (Grd_Bzl_Mean)
    double Grd_Min_Min = 0, Grd_Min_Max = 0, Grd_Min_Mean = 0;  // over the Gminima_ values
    double Ghalf_Min = 0, Ghalf_Max = 0, Ghalf_Mean = 0;        // over the Ghalf_ values
    double Tik_out = 0, Tbl_out = 0;                            // culet and table off-centre
    double Tik1 = 0, Tik2 = 0, Tbl1 = 0, Tbl2 = 0;              // culet and table offsets of fancy shapes
    double Tik_opn_Max = 0;                                     // largest spare value
    double MaxTotalHeight = 0;                                  // per cent
    // The girdle-break accumulator and its extremes (recomputed by a Princess run only).
    double GirdleBreakSum = 0, GirdleBreakMax = 0, GirdleBreakMin = 0;
};

// How the measuring view is mixed over the video (the main window's layering).
struct WindowTransparency {
    uint32_t ColorKey = 0xFF00FF;  // RGB with red in the low byte, as stored
    int Alpha = 150;
    int Flags = 1;  // 1 colour key only, 2 alpha only
};

// Brightness, contrast and saturation, 0..255.
struct VideoValueSet {
    int16_t Brightness = 128;
    int16_t Contrast = 128;
    int16_t Saturation = 128;
};

// One overlay object: "Diamond 3D", "Rough 3D", "Dia-Line", "X - Line", "[ = Brut Line",
// "] = Adj Line".
struct OverlayColor {
    uint32_t Color = 0;  // RGB, red in the low byte
    int Red = 0, Green = 0, Blue = 0;
    int16_t Opacity = 0;  // 0..100
    int16_t Fill = 0;
};

// The overlay objects before a stone is loaded: "Diamond 3D" green, "Rough 3D" cyan, "Dia-Line"
// azure, "X - Line" orange, "[ = Brut Line" red, "] = Adj Line" blue, each fully opaque and
// unfilled, so a new station shows its plan and guide lines.
inline std::array<OverlayColor, 6> StartOverlayColors() {
    const uint32_t colours[6] = {0x00FF00, 0xFFFF00, 0xFFA000, 0x0080FF, 0x0000FF, 0xFF0000};
    std::array<OverlayColor, 6> table{};
    for (int i = 0; i < 6; ++i) {
        OverlayColor& o = table[i];
        o.Color = colours[i];
        o.Red = static_cast<int>(colours[i] & 0xFF);
        o.Green = static_cast<int>((colours[i] >> 8) & 0xFF);
        o.Blue = static_cast<int>((colours[i] >> 16) & 0xFF);
        o.Opacity = 100;
    }
    return table;
}
// ---- Silhouette measurement ----

// Left and right edge x of the traced silhouette, by table index (image row + EdgeRowOffset).
// A trace writes only the entries it reaches; the others keep what they held.
struct EdgeTables {
    std::vector<double> Left, Right;

    bool Holds(long long index) const {
        return index >= 0 && index < static_cast<long long>(Left.size()) &&
               index < static_cast<long long>(Right.size());
    }
    // Grows both tables to at least n entries; entries already there keep their values.
    void EnsureSize(size_t n) {
        if (Left.size() < n) Left.resize(n, 0.0);
        if (Right.size() < n) Right.resize(n, 0.0);
    }
    // The edge at row r taken to the nearest whole row (halves to even); 0 (no edge) outside
    // the tables.
    double LeftAt(double r) const;
    double RightAt(double r) const;
};

constexpr int LandmarkCount = 51;
// Half-measurement entries: halves 0..15 of a run, 16 and 17 for the analysis that closes the
// 16-frame run.
constexpr int HalfEntries = 18;

// One set of half-measurements (entry v: left half of view v, entry v + 1: right half).
// The second set uses only diameter, pavilion angle, crown angle, crown height and girdle.
struct HalfMeasurementSet {
    std::array<float, HalfEntries> Diameter{};        // pixels
    std::array<double, HalfEntries> PavilionAngle{};  // degrees
    std::array<double, HalfEntries> CrownAngle{};     // degrees
    std::array<double, HalfEntries> CrownHeight{};    // per cent of the diameter
    std::array<double, HalfEntries> Girdle{};         // per cent
    std::array<double, HalfEntries> TotalHeight{};    // per cent
    std::array<double, HalfEntries> Table{};          // per cent
    std::array<double, 19> GirdleBreakSlope{};        // degrees
    std::array<float, HalfEntries> Spare{};
    // True when the last analysis of the entry's view finished without a report: the entry holds
    // a measurement of that view and not what an earlier view left.
    std::array<bool, HalfEntries> Measured{};
};

struct HalfMeasurementTables {
    HalfMeasurementSet First;
    HalfMeasurementSet Second;
};

// Extremes and sum of the view diameters (or radius deviations) of a run.
struct DiameterExtremes {
    float Minimum = 999;
    float Maximum = 5;
    double Sum = 0;
    int Count = 0;  // diameters added to the sum
    void Reset() { *this = DiameterExtremes{}; }
};

// The sixteen halves of a run paired into eight directions (the slope has a ninth entry).
struct DirectionMeasurements {
    std::array<double, 8> Table{}, Diameter{}, PavilionAngle{}, CrownAngle{}, CrownHeight{}, Girdle{},
        TotalHeight{};
    std::array<double, 9> Slope{};
    std::array<float, 8> Spare{};
    // The second set of the 16-frame run; its girdle goes to Ghalf_.
    std::array<double, 8> SecondDiameter{}, SecondPavilionAngle{}, SecondCrownAngle{}, SecondCrownHeight{};
};

// The main window's progress bar ProgressBar1 as the runs drive it.
struct RunProgressState {
    bool Visible = false;
    int Maximum = 100;
    int Value = 0;
};

struct MeasurementState {
    int16_t FrozenFlag = 0;
    // The view shows a still that the Video menu's Freeze item offers to release: its caption
    // reads "Un&Freeze" while true, "&Freeze" while false. Not FrozenFlag, which the runs keep:
    // "&Real Image" shows a still without setting that.
    bool ViewFrozen = false;
    // The Video menu's brightness item has put the measuring brightness and contrast in force:
    // it reads "&Brt-2" while true (the next click puts the live ones back), "&Brt-1" while false.
    bool MeasuringBrightnessOn = false;
    int16_t PhotoMode = 0;
    ProportionStatistics Stats;

    // Live video and grabbing.
    WindowTransparency MainTransparency;
    bool CameraOk = false;
    double VideoOffsetX = 0;
    int16_t VideoOffsetY = 0;
    float ScaleWidth = 768, ScaleHeight = 576;  // measuring view extents in pixels
    QImage MeasuringPicture;                    // Picture2: the last grabbed frame, where the tracer reads
    int GrabCount = 0;                          // frames grabbed since start
    QPoint ZoomPoint;
    bool ZoomActive = false;  // the bruting panel's zoom button reads "ZOOM"
    QImage ZoomPicture;       // the zoom box's enlarged picture
    int ZoomOffsetDigit = 0;
    QString ClockText;
    std::array<OverlayColor, 6> OverlayColorTable = StartOverlayColors();
    // Silhouette measurement.
    EdgeTables SilhouetteEdges;
    std::array<float, LandmarkCount> ProfileLandmarks{};
    HalfMeasurementTables HalfMeasurements;
    int16_t MeasureErrorFlag = 0;
    int16_t ViewIndex = 0;
    int16_t CrownFromPlanFlag = 0;
    int16_t NoRotationFlag = 0;
    int16_t TwoViewFlag = 0;
    int16_t SecondSetFlag = 0;
    double PresetCrownAngle = 0;
    double PresetGirdle = 0;
    double PresetCrownHeight = 0;
    DiameterExtremes ViewDiameterStats;
    // A side profile has been analysed to the end since start-up: the direction values are
    // measurements.
    bool SideProfileFlag = false;
    float LastFitAngle = 0;  // the edge fit's last result
    // The measuring view's size in pixels (the size of the last traced frame).
    int ViewWidth = 768;
    int ViewHeight = 576;
    // Profile plot of the overlay painter: start column and step.
    double ProfilePlotColumn = 0;
    int ProfilePlotStep = 5;
    // The current plan's projected profile in view pixels: x at even, y at odd entries (0..43
    // in use); the measuring runs write entries 0 and 4, the left and right edge x.
    std::array<double, 51> OutlinePoints{};
    double StoneTopRow = 0;
    // Report-picture zoom factor: 1 from start-up, set by the report pictures.
    double ReportPictureZoom = 1;
    // Overlay options that the tilt check reads (the key dispatchers set them).
    int16_t FancyOutlineMode = 0;
    int MeasureReports = 0;  // reports shown so far (both kinds)

    // ---- Multi-view runs and statistics ----
    DirectionMeasurements Directions;
    std::array<double, 16> Gminima_{};               // girdle-minimum values (filled by a loaded record)
    std::array<float, 16> Ghalf_{};                  // second-set girdle per direction
    std::array<double, PlanRowsForRuns> Twist_{};    // per-direction twist (not measured here)
    std::array<float, PlanRowsForRuns> PlanSpare{};  // per-plan spare values (always 0)
    bool RunActive = false;                          // a measuring run holds the station
    int16_t PortBit32Flag = 0;                       // mirrors bit 32 of OutputPortByte
    int16_t ProcessOverShown = 0;                    // the cover shows the process-over picture
    RunProgressState Progress;
    int CoverLoads = 0;  // how often the cover has been shown
};
