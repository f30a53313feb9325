#pragma once
// What the report windows show, computed from the station without any window: the standard
// report, the 8- and 16-facet reports, the side view, the girdle plot and the four plans. A cell
// whose value was never measured (or divides by a value that was not) shows NotMeasured.
#include <QLineF>
#include <QString>
#include <array>
#include <vector>

#include "core/station.h"

inline const QString NotMeasured = QStringLiteral("---");

// ---- Standard report (report 0) ----
struct StandardReportTexts {
    std::array<QString, 73> Field;  // the value cells by index
    std::array<QString, 4> Header;  // date, lot, weight, user weight
    QString ShapeName;              // the first 10 characters of CurrentShapeName
};
// The titles of the three rows that the grading settings choose (pavilion depth, table, total
// depth): "Pav Depth " or "Act Pav-Hgt", "Table " or "TblMax", "Tot Height" or "Act Height".
std::array<QString, 3> StandardReportTitles(const Station& st);
// Grades the current plan and the measured deviations (what opening the report does).
void GradeForStandardReport(Station& st);
// Every cell in the fine or the coarse formats. When Grd_Min_Max is 0 the three G-min
// statistics are first derived from the bezel girdle and kept in the statistics.
StandardReportTexts FillStandardReport(Station& st, bool fine);

// ---- Facet reports (report 6) ----
struct FacetReportTexts {
    std::array<QString, 136> Field;  // direction cells
    std::array<QString, 55> Stat;    // Avrg/Min/Max cells and single values
    std::array<QString, 4> Header;
};
// True when report 6 shows the 16-facet report (slot 85 not 0).
bool SixteenFacetReportChosen(const Station& st);
// Opening either facet report: the next grading takes the G-min girdle.
void ArmGirdleMinimumGrading(Station& st);
// The 8-facet report's load: the total height mean from the measured height and plan 0.
void SetTotalHeightMeanFromPlan(Station& st);
bool PrincessFacetReport(const Station& st);
FacetReportTexts FillEightFacetReport(const Station& st, bool fine);
// totalHeight: the 16-facet report's own total height per cent of its load (NaN when unknown).
double SixteenFacetTotalHeight(const Station& st);
FacetReportTexts FillSixteenFacetReport(const Station& st, bool fine, double totalHeight);

// ---- Side view (report 9) ----
// The eighteen labels; in the average set label 17 is null (it keeps what it shows).
std::array<QString, 18> ShowFirstSideView(const Station& st);
std::array<QString, 18> ShowAverageSideView(const Station& st);

// ---- Girdle plot (report 7) ----
// The two traces in window pixels: the upper one, then the lower one mirrored about y 90.
std::vector<QLineF> GirdlePlotLines(const Station& st);

// ---- Four plans (report 13) ----
struct FourPlansTexts {
    std::array<QString, 26> Cell;  // Label2 by index (empty where nothing is written)
    std::array<QString, 2> RowTitle;
    int BestPlan = 0;  // 0 or 1: the row highlighted
};
FourPlansTexts FillFourPlans(const Station& st);
