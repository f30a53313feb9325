#pragma once
// Plan slots and their parameters. The arrays are indexed by plan slot 0..3; the measuring runs
// and statistics also use them per direction (0..8) and per half (0..15), so they hold 18 rows.
#include <QByteArray>
#include <QColor>
#include <map>
#include <vector>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class RecordFile;

constexpr int PlanRows = 18;
constexpr int PlanSlots = 4;

// Shape codes.
namespace Shapes {
constexpr int Brilliant = 1, Marquise = 2, Pear = 3, Oval = 4, Heart = 5, Princess = 6, Baguette = 7,
              Emerald = 8, Triangle = 9, Radiant = 10, Trilliant = 11, SquareRadiant = 12;
}

template <typename T>
using PlanArray = std::array<T, PlanRows>;

struct PlanParameters {
    PlanArray<int16_t> ShapeType{};
    PlanArray<double> Diameter{};     // side-view image pixels (the plan's width)
    PlanArray<double> AspectRatio{};  // length / width
    PlanArray<double> BottomAngle{};  // pavilion angle, degrees; pavilion depth % for shapes 7..12
    PlanArray<float> TopAngle{};      // crown angle, degrees
    PlanArray<double> CrownHeight{};  // per cent of the diameter
    PlanArray<double> Girdle{};       // per cent
    PlanArray<float> TotalDepth{};    // per cent, computed
    PlanArray<float> Table{};         // per cent, as the weight estimate left it
    PlanArray<double> GirdleBreakSlope{};
    PlanArray<double> TaperAngle{};    // shape's taper value, not below 0
    PlanArray<double> Corner{};        // 0..100
    PlanArray<double> PlanAuxValue{};  // 0..10
    PlanArray<double> Obj_Pos_x{};     // side view, picture pixels
    PlanArray<double> Obj_Pos_y{};
    PlanArray<double> Obj_Pos_x_Top{};  // top view
    PlanArray<double> Obj_Pos_z{};
    PlanArray<double> Obj_Rot_x{};  // rotations about axes 1, 2, 3 (degrees)
    PlanArray<double> Obj_Rot_y{};
    PlanArray<double> Obj_Rot_z{};
    PlanArray<float> XLine{};  // entry 0 is the X-line position
    PlanArray<double> GirdleBreak{};
    PlanArray<double> Weight{};        // estimated carat weight, 3 decimals
    PlanArray<QString> PlanCutName{};  // overall cut class name as last shown (5 characters)
};

// What the last proportion refresh started from; the dispatchers compare against it.
struct ChangeSnapshot {
    int PlanSlot = -1;
    double Diameter = 0, PavilionAngle = 0;
    float CrownAngle = 0;
    double Girdle = 0, CrownHeight = 0, PosX = 0, TopPosX = 0, TopPosY = 0;
    double RotX = 0, RotY = 0, RotZ = 0;
    double Plan0PosY = 0, Plan1PosX = 0, Plan0TopPosX = 0;
    float StoneAngle = 0;
    float XLinePosition = 0;
    double BrutLine = 0;
    int16_t AdjustLineColumn = 0;
};

// The brut line as the last proportion refresh showed it: its axis, its position and the target
// it measured (none in "Tbl/Con" mode with no target option).
struct BrutLineShownState {
    bool Valid = false;
    bool Row = true;
    double Line = 0;
    std::optional<double> Target;
};

// The eight emerald step values of "\emr.txt"; 0 until read.
struct EmeraldStepValues {
    double B1 = 0, P1 = 0, B3 = 0, P3 = 0, T1 = 0, C1 = 0, T3 = 0;
    float C3 = 0;
};

// Graded cut quantities, in the order of the band search.
namespace CutQuantity {
constexpr int PavilionAngle = 0, CrownAngle = 1, Table = 2, TotalDepth = 3, PavilionDepth = 4,
              CrownHeight = 5, Girdle = 6, LengthWidth = 7, Count = 8;
}
// Graded symmetry deviations.
namespace SymmetryQuantity {
constexpr int Diameter = 0, PavilionAngle = 1, CrownAngle = 2, CrownHeight = 3, Table = 4, Girdle = 5,
              Tkout = 6, Tkopn = 7, TableOffCentre = 8, PavilionDepth = 9, Count = 10;
}
// Cut class codes: 1..9 the class rows, 19 IDEAL, 0 a value outside every band of its column.
namespace CutCodes {
constexpr int16_t OutOfBand = 0, Ideal = 19, StartUp = 5;
}
// Symmetry code of a deviation in no band.
constexpr int16_t SymmetryNoBand = 8;

// Measured values the grading reads besides the plan (view diameters and the deviation values
// of the last measuring run).
struct GradingMeasurements {
    double DiaMin = 999, DiaMax = 5, DiaMean = 0;  // view diameters, pixels
    double GirdleMinimaMean = 0;
    double Tkout = 0, Tkopn = 0, TblOut = 0;
};

// What the proportion refresh shows: texts and colours of the side panel's boxes and labels, by
// control name, as the last refresh (or the alarm blink) left them. The side panel shows them.
struct ResultPanelTexts {
    std::map<QString, QString> Text;
    std::map<QString, QColor> Fore;
    std::map<QString, QColor> Back;
    // The text of a box, empty when none was set.
    QString At(const QString& name) const {
        const auto it = Text.find(name);
        return it == Text.end() ? QString() : it->second;
    }
};

// The plan-mesh generators' work lists, indexed from 1: vertices (x, y, z) and quads (corners A,
// B, C and D; a triangle repeats a corner). Entries a build does not write keep an earlier
// build's values. They hold the 4000 entries of the plan's pool region.
// The split points that the shape fitting leaves: points on the cutting outline of the rough,
// kept as whole plane outlines (Mode -1) or as pairs of edge points (Mode 0). Y is the height of
// the slicing plane a point lies in.
struct SplitPoints {
    bool Made = false;  // a split has left its points (none is made in this station yet)
    int Mode = 0;
    std::vector<float> X;
    std::vector<int32_t> Y;
    std::vector<int16_t> Z;
};

struct PlanMeshWorkLists {
    static constexpr int Capacity = 4000;
    std::vector<double> X = std::vector<double>(Capacity + 1);
    std::vector<double> Y = std::vector<double>(Capacity + 1);
    std::vector<double> Z = std::vector<double>(Capacity + 1);
    std::vector<double> A = std::vector<double>(Capacity + 1);
    std::vector<double> B = std::vector<double>(Capacity + 1);
    std::vector<double> C = std::vector<double>(Capacity + 1);
    std::vector<int16_t> D = std::vector<int16_t>(Capacity + 1);
    int WorkVertexCount = 0;
    int WorkQuadCount = 0;
};

struct StoneModelState {
    int PlanSlot = 0;
    PlanParameters Plans;
    double CurrentWeightAdjust = 130;
    double CurrentGirdleAllowance = 130;
    PlanMeshWorkLists PlanMeshWork;
    SplitPoints SplitPointSet;
    // Why the last mesh build was refused, as the operator was told; empty once a build goes on.
    QString PlanMeshNote;
    ChangeSnapshot Snapshot;
    BrutLineShownState BrutLineShown;
    // The target (whole microns, as its box writes it) the line showed when a running job last
    // kept its own against it; the refusal is told once for it. None while nothing is kept.
    std::optional<QString> TargetKeptAgainst;
    double CombinedTilt = 0;
    int16_t RunGradingFlag = 0;  // measuring-run flag: 1 or 2 after an 8-view run
    double UsableHeight = 0;
    double SecondHeight = 0;       // the refined usable height of the auto-plan's second pass
    int16_t OptimizeStopFlag = 0;  // -1 stops the optimize list
    int RefreshCount = 0;          // how many proportion refreshes ran (the change check's effect)

    // Weight estimate of the current plan.
    float TablePercent = 0;
    double TableWidthMm = 0;
    double Spread = 0;
    int16_t Deduct = 0;
    double Kori = 0;
    EmeraldStepValues EmeraldParameters;
    // Star ratio and lower-girdle depth (per cent) of the last plan data file or import of the
    // outside planning program's export; nothing reads them.
    float ImportedStarRatio = 0;
    float ImportedLowerGirdleDepth = 0;

    // Size, charni and girdle classes.
    int SizeClass = 0;
    float CHARNI = 0;
    int GirdleClass = 0;

    // Cut and symmetry grades of the last graded plan.
    std::array<int16_t, CutQuantity::Count> CutClass{5, 5, 5, 5, 5, 5, 5, 5};
    int16_t OverallCutClass = CutCodes::StartUp;
    std::array<double, CutQuantity::Count> ClassRank{};
    double OverallClassRank = 0;
    std::array<int16_t, SymmetryQuantity::Count> SymmetryClass{8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    int16_t OverallSymmetryClass = SymmetryNoBand;
    GradingMeasurements Measured;

    // The standards file of the current shape ("STD" + shape code + ".dpf"), read-only, and the
    // last standards record read from it (a buffer of its own).
    QString StandardsFileName;
    int64_t StandardsFileLength = 0;
    std::shared_ptr<RecordFile> StandardsFile;
    QByteArray StandardsRecord;

    // ---- Proportion refresh and result panel ----
    ResultPanelTexts Panel;
    // A user weight kept in (0, 50]; 0.01 or less keeps the size and charni boxes as they were.
    double UserWeight = 1;
    double StarValue = 50, UpperValue = 50;
    // Table-line and culet-line distances in millimetres, 2 decimals.
    double TL_value = 0, CL_value = 0, CL1_value = 0;
    // Tilt direction (degrees, multiples of 4.5), tilt magnitude (degrees), height offset (mm).
    double Tbl3 = 0, Tbl4 = 0, Tbl5 = 0;
    // The view rotation about the first axis (degrees).
    double World_Rot_x = 0;
    // Angle of the Y guide line (degrees).
    float YLineAngle = 0;
    // 1 after the operator's vacuum-off key.
    int16_t VacuumFlag = 0;
    // Radius of imported model mesh C in millimetres by encoder count of a 400-count turn (empty
    // until built).
    std::vector<double> ModelCRadiusTable;
    // The outside planning program's export: checked (the model files may be read), the model
    // meshes' shared scale (pixels per model unit) and centre, the row the side panel places the
    // brut line from, and why each builder (facets, vertices of meshes A, B, C) last refused its file.
    bool RecutExportChecked = false;
    double ModelMeshScale = 0;
    std::array<double, 3> ModelMeshCentre{};
    double MeshALimitRow = 0;
    std::array<QString, 6> ModelFileNotes;
    // The size text of the last refresh.
    QString SizeText;
    // Blink phase of the alarm boxes: weight, diameter, cut.
    std::array<int16_t, 3> AlarmPhase{};
    // The main window's weight label: " " + weight "0.000" + " Crt".
    QString MainWeightLabel;
};
