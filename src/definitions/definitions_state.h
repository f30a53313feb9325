#pragma once
// Settings records, calibration and class tables applied to the program.
#include <QPointF>
#include <array>
#include <cstdint>

// Class tables of the current shape as the stone model grades against them.
// Cut classes: rank of class rows 0..8 and a limit column per graded quantity (rows 0..8 from the
// table file, row 9 the grading's own closing limit). The table column runs downwards.
struct CutClassColumns {
    std::array<double, 9> Rank{};
    std::array<double, 10> PavilionAngle{}, CrownAngle{}, TotalDepth{}, Table{}, Girdle{},
        PavilionDepth{}, CrownHeight{};
    std::array<float, 10> LengthWidth{};
};
// Symmetry: allowed deviations, rows 0..4 FR, GD, VG, EX, ID; rows 5..7 as the file holds them.
struct SymmetryColumns {
    std::array<double, 8> Diameter{}, PavilionAngle{}, CrownAngle{}, CrownHeight{}, TotalDepth{},
        Table{}, Girdle{}, Tkout{}, Tkopn{}, PavilionDepth{};
    std::array<float, 8> TableOffCentre{};
};
// One standard proportion set (Ctrl/Alt+F1..F12).
struct StandardSet {
    double PavilionAngle = 0, CrownAngle = 0, CrownHeight = 0, Girdle = 0;
};

struct DefinitionsState {
    double PixelsPerMm = 100;
    double SecondViewPixelsPerMm = 100;
    QPointF SideViewCentre{384, 288};
    QPointF TopViewCentre{384, 288};
    int32_t StepsPer45Degrees = 100;
    int32_t CalibrationStepDelay = 0;   // "dly": axis-1 step delay and feed pulse delay
    std::array<int16_t, 100> Calibration1{};  // "PLN"
    std::array<int16_t, 100> Calibration2{};  // "PLN2"
    std::array<double, 100> GeneralSettings{}; // "CLRS" slots
    int16_t MotorOption = 0;                   // general settings "Motor"
    bool LiveCalibrationSave = false;
    CutClassColumns CutClassTable;
    SymmetryColumns SymmetryClassTable;
    std::array<StandardSet, 12> StandardsTable{};
    std::array<double, 12> ShapeWeightAdjust{};  // by shape type 1..12
};
