#pragma once

#include "Vector3.h"

#include <vector>

// Edits of a road's point list (complete segments, 3k + 1 points) that keep its centre line: the
// curve drawn through the new points is the old one.

// A place on a road's centre line: segment s (points 3s .. 3s + 3) at parameter t in [0, 1].
struct RoadPlace {
    int segment = 0;
    double t = 0.0;
};

// Splits the segment at t by de Casteljau: the points with a new joint there and its two handles
// (three points more). False, leaving points alone, when the place is not inside the road (t not
// strictly between 0 and 1, or no such segment).
bool InsertJoint(std::vector<Vector3>& points, RoadPlace place);

// The two roads that meet exactly at the place: first runs from the road's start to it, second from
// it to the road's end. A place at a joint splits there without a new joint. False, leaving both
// alone, when either road would have no segment (the place at an end of the road) or the place is
// not on it.
bool SplitRoad(const std::vector<Vector3>& points, RoadPlace place, std::vector<Vector3>& first,
               std::vector<Vector3>& second);

// The same curve run the other way: the points in reverse order.
std::vector<Vector3> ReversedRoad(const std::vector<Vector3>& points);

// The place of the road's centre line nearest to p (the drawing's samples, then refined between the
// neighbours of the nearest); segment 0 at t 0 for a road without a segment.
RoadPlace NearestRoadPlace(const std::vector<Vector3>& points, const Vector3& p);
