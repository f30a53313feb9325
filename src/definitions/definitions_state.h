#pragma once
// Settings records, calibration and class tables applied to the program.
#include <QPointF>
#include <QString>
#include <array>
#include <cstdint>

#include "definitions/definition_tables.h"
#include "definitions/general_slots.h"
#include "definitions/price_state.h"

struct DefinitionsState {
    double PixelsPerMm = 100;
    double SecondViewPixelsPerMm = 100;
    QPointF SideViewCentre{384, 288};
    QPointF TopViewCentre{384, 288};
    int32_t StepsPer45Degrees = 100;
    int32_t CalibrationStepDelay = 0;           // "dly": axis-1 step delay and feed pulse delay
    std::array<int16_t, 100> Calibration1{};    // "PLN"
    std::array<int16_t, 100> Calibration2{};    // "PLN2"
    std::array<double, 100> GeneralSettings{};  // "CLRS" slots
    int16_t MotorOption = 0;                    // general settings "Motor"
    bool LiveCalibrationSave = false;

    // ---- Record editors: settings, calibration, per-shape tables, file definition ----
    std::array<int16_t, 100>
        SettingsRecord{};  // "CLRS" as stored (GeneralSettings holds the values in effect)
    QString LanFolderPrefix = "    ";
    int16_t CalibrationSet = 0;
    bool UseImageSetCalibration = false;
    // Factor pair 1 of Calibration-1 as last applied or gauged (whole part, hundredths).
    double FactorWhole = 100, FactorHundredths = 0;
    std::array<int16_t, 5> LensTable{};  // Calibration-1 slots 35..38 and 48
    int VideoLeft = 0, VideoTop = 0, VideoWidth = 768, VideoHeight = 576;
    CutClassColumns CutClassTable;
    SymmetryColumns SymmetryClassTable;
    std::array<double, 12> ShapeWeightAdjust{};
    QString CurrentShapeName = "Brilliant";
    std::array<StandardRow, 12> StandardsTable{};
    AutoPlanTable AutoPlanPresets;
    FileDefinitionValues FileDefinition;
    // The lab set last chosen in the lab sets window (its caption).
    QString CurrentLabName;

    // ---- Pricing ----
    PriceCalculatorState Price;
};
