#pragma once
// A Brilliant's cut-class and symmetry tables for grading tests: the ranks run worst 5 at both
// ends to the best 1 in row 4 (EX); every symmetry column allows 5, 3, 2, 1, 0.5.
#include "definitions/definitions_state.h"

namespace fixtures {

inline void FillBrilliantClassTables(DefinitionsState& d) {
    CutClassColumns& c = d.CutClassTable;
    c.Rank = {5, 4, 3, 2, 1, 2, 3, 4, 5};
    c.PavilionAngle = {38, 39, 39.8, 40.4, 40.6, 41.2, 41.6, 42.2, 43};
    c.CrownAngle = {28, 30, 31.5, 32.5, 33.5, 35.5, 36.5, 37.5, 39};
    c.Table = {70, 66, 63, 61, 59, 54, 52, 50, 48};
    c.TotalHeight = {55, 57, 58, 59, 59.5, 63, 64, 65, 67};
    c.PavilionHeight = {38, 40, 41.5, 42.2, 42.5, 44, 45, 46, 48};
    c.CrownHeight = {9, 10.5, 12, 13, 13.5, 16, 17, 18, 19};
    c.Girdle = {0, 0.5, 1, 1.5, 2, 3.5, 4.5, 5.5, 7};
    c.LWRatio = {0.9f, 0.95f, 0.97f, 0.98f, 0.99f, 1.01f, 1.02f, 1.03f, 1.05f};
    SymmetryColumns& s = d.SymmetryClassTable;
    for (auto* col : {&s.Diameter, &s.PavilionAngle, &s.CrownAngle, &s.CrownHeight, &s.TotalHeight, &s.Table,
                      &s.Girdle, &s.Tkout, &s.Tkopn, &s.PavilionHeight})
        *col = {5, 3, 2, 1, 0.5, 0, 0, 0};
    s.TableOffCentre = {5, 3, 2, 1, 0.5f, 0, 0, 0};
}

}  // namespace fixtures
