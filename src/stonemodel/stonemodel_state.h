#pragma once
// Plan slots and their parameters. The arrays are indexed by plan slot 0..3; the measuring runs
// and statistics also use them per direction (0..8) and per half (0..15), so they hold 18 rows.
#include <array>
#include <cstdint>

constexpr int PlanRows = 18;

// Shape codes.
namespace Shapes {
constexpr int Brilliant = 1, Marquise = 2, Pear = 3, Oval = 4, Heart = 5, Princess = 6,
              Baguette = 7, Emerald = 8, Triangle = 9, Radiant = 10, Trilliant = 11,
              SquareRadiant = 12;
}

template <typename T>
using PlanArray = std::array<T, PlanRows>;

struct PlanParameters {
    PlanArray<int16_t> ShapeType{};
    PlanArray<double> Diameter{};        // image pixels
    PlanArray<double> LWRatio{};
    PlanArray<double> PavilionAngle{};   // degrees
    PlanArray<float> CrownAngle{};       // degrees
    PlanArray<double> CrownHeight{};     // per cent of the diameter
    PlanArray<double> Girdle{};          // per cent
    PlanArray<float> TotalHeight{};      // per cent
    PlanArray<float> Table{};            // per cent
    PlanArray<double> GirdleBreakSlope{};
    PlanArray<double> TaperAngle{};
    PlanArray<double> Corner{};
    PlanArray<double> Auxiliary{};
    PlanArray<double> PosX{};            // side view, picture pixels
    PlanArray<double> PosY{};
    PlanArray<double> TopPosX{};         // top view
    PlanArray<double> TopPosY{};
    PlanArray<double> RotX{};            // rotations about axes 1, 2, 3 (degrees)
    PlanArray<double> RotY{};
    PlanArray<double> RotZ{};
    PlanArray<float> XLine{};            // entry 0 is the X-line position
    PlanArray<double> GirdleBreak{};
    PlanArray<double> Weight{};          // estimated carat weight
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
    double BrutLineRow = 0;
    int16_t AdjustLineColumn = 0;
};

struct StoneModelState {
    int PlanSlot = 0;
    PlanParameters Plans;
    double CurrentWeightAdjust = 130;
    double CurrentGirdleAllowance = 130;
    int PlanMeshStride = 5000;
    ChangeSnapshot Snapshot;
    double CombinedTilt = 0;
    int16_t RunGradingFlag = 0;
    double UsableHeight = 0;
    double SecondHeight = 0;
    int RefreshCount = 0;  // how many proportion refreshes ran (the change check's effect)
};
