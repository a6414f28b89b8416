#pragma once

#include "Vector3.h"

#include <vector>

// The median, over the points, of the distance from each to its nearest other point (0 for fewer
// than two points). Found with a k-d tree, so that it costs n log n; for more than 50,000 points,
// over every k-th point only, so that about 50,000 are measured.
double MedianSpacing(const std::vector<Vector3>& points);
