#pragma once
// The fancy-shape facet guide (report 10): the lines it shows for the current plan, and its window.
#include <QString>
#include <array>

#include "core/station.h"

struct FacetGuideLines {
    // The information block, items 0..31 in eight rows of four, and item 32 beside the ratio.
    // An item that cannot be computed (a divisor of 0) is empty.
    std::array<QString, 33> Items;
    QString ShapeName;  // the first 10 characters of CurrentShapeName
    QString Ratio;      // "Ratio=1:" ...
    bool ShapeShown = true;
    // The facet lines; FacetCount of them are shown (5 marquise, 9 pear, none otherwise).
    std::array<QString, 9> Facets;
    int FacetCount = 0;
};

// The L/W band (0..4) of a marquise (2) or a pear (3) with the ratio; 0 for other shapes.
int FacetBand(int shape, double ratio);
// Every line of the guide for the current plan.
FacetGuideLines FacetGuide(const Station& st);

// The facet guide window Marqu, filled afresh for the current stone and shown.
void ShowFacetGuide(Station& st);
