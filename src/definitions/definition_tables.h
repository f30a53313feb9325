#pragma once
// Value types of the settings records and the per-shape tables.
#include <QString>
#include <array>
#include <cstdint>

// Grading limits of one shape: nine class rows of nine columns from the table file; row 9 of
// each limit column is the grading's own closing limit.
struct CutClassColumns {
    std::array<double, 9> Rank{};
    std::array<double, 10> PavilionAngle{}, CrownAngle{}, TotalHeight{}, Table{}, Girdle{};
    std::array<float, 10> LWRatio{};
    std::array<double, 10> PavilionHeight{}, CrownHeight{};
};

// Allowed symmetry deviations of one shape: eight rows of eleven columns.
struct SymmetryColumns {
    std::array<double, 8> Diameter{}, PavilionAngle{}, CrownAngle{}, CrownHeight{}, TotalHeight{}, Table{},
        Girdle{}, Tkout{}, Tkopn{};
    std::array<float, 8> TableOffCentre{};
    std::array<double, 8> PavilionHeight{};
};

// Twelve parameter sets (function keys F1..F12).
struct StandardRow {
    double PavilionAngle = 0, CrownAngle = 0, CrownHeight = 0, Girdle = 0;
};
struct AutoPlanRow {
    double PavilionAngle = 0, CrownAngle = 0;
    float CrownHeight = 0;
    double Girdle = 0;
};
struct AutoPlanTable {
    std::array<AutoPlanRow, 12> Rows{};
    double MinLength = 0;
    float MaxLength = 0;
};

// "comp.cfg": five 8-character fields.
struct FileDefinitionValues {
    QString DataFileName = QString(8, ' ');
    QString Company = QString(8, ' ');
    QString Operator = QString(8, ' ');
    QString StandardsPrefix = QString(8, ' ');
    QString DataDirectory = QString(8, ' ');
};
