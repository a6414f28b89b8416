#pragma once

#include "Vector3.h"

#include <vector>

// The shape of a road's centre line as the drawing computes it (the degree-3 Bernstein basis of the
// road mesh, sampled at the drawing's steps), for the checks and their fixes. points are a road's
// complete segments (3k + 1 points); directions are of unit length.

// The direction of travel leaving segment s at its end (reaching) or at its start (!reaching):
// the tangent of the curve there, or where the nearest handles coincide with the end, the direction
// towards the next control point that differs. False when all four points coincide.
bool SegmentTangent(const std::vector<Vector3>& points, int segment, bool atEnd, Vector3& direction);

// The direction pointing out of the road at its first point (start) or its last.
bool RoadOutward(const std::vector<Vector3>& points, bool start, Vector3& direction);

// The angle between two unit directions, in degrees (0 .. 180).
double AngleBetween(const Vector3& a, const Vector3& b);

// The smallest radius of curvature along the segment whose control points start at p, and where it
// is; false when the segment is straight (or a point). Found at the drawing's samples, then refined
// between the neighbours of the tightest one.
bool TightestCurve(const Vector3* p, double& radius, Vector3& place);

// A unit vector along v; false when v has no length (or is not finite).
bool Unit(const Vector3& v, Vector3& out);
