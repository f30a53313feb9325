#pragma once
// The stages of the mark-point ordering, as computations the chain runs one after another.
#include <vector>

#include "marking/marking_internal.h"

namespace marking {

// The angle in degrees, 0..360, of a point seen as (u, v) from the centre of the split points.
double PointSortAngle(double u, double v);
// Which coordinate the angle is taken about: 0 Y, 1 Z, 2 X (the one of the smallest extent).
int SortAxisCode(const Point3& extent);
// The split points (image pixels) in increasing angle through the table [ABC-TBL] of "\db1.mdb";
// equal angles keep the order of the file. False with a reason on a database error.
bool OrderPointsByAngle(Station& st, const std::vector<Point3>& split, std::vector<Point3>& sorted,
                        QString& error);
// The ring of whole-micron points with points filled into every gap wider than the point gap,
// closed back to its first point, which it ends with.
std::vector<Point3> FillPointGaps(const std::vector<Point3>& ring, double pointGap);
// Radius, height and angle of a point about the rough's axis, in the X-Z plane, to 2 decimals.
Point3 PolarMarkPoint(const Point3& p);

}  // namespace marking
