#pragma once
// Image acquisition and measuring state.
#include <array>
#include <cstdint>

struct ProportionStatistics {
    double Bot_Min = 41, Bot_Max = 41;          // pavilion angle
    double Top_Min = 34, Top_Max = 34;          // crown angle
    double Crn_Hgt_Min = 15, Crn_Hgt_Max = 15;  // crown height
    double Pav_Hgt_Min = 45, Pav_Hgt_Max = 45;  // pavilion height
    double Tbl_Min = 60, Tbl_Max = 50;          // table
    double Grd_Min = 4, Grd_Max = 4;            // girdle
    std::array<double, 3> Further{};
};

struct MeasurementState {
    int16_t FrozenFlag = 0;
    int16_t PhotoMode = 0;
    ProportionStatistics Stats;
};
