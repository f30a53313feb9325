#pragma once
// Settings records, calibration and class tables applied to the program.
#include <QPointF>
#include <array>
#include <cstdint>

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
};
