#pragma once

#include "Vector3.h"

#include <vector>

// One vertex of a road's triangle strip: position and texture coordinates.
struct RoadStripVertex {
    double x, y;
    double s, t;
};

// Degree-3 Bernstein basis and its derivative; 0 for j outside 0..3.
double Bernstein(int j, double t);
double BernsteinDerivative(int j, double t);

// The point at parameter t of the segment whose four control points start at p.
Vector3 SegmentPoint(const Vector3* p, double t);

// A segment samples once per 20 units of control polygon. A road takes at most this many steps per
// draw (or one per segment, if it has more segments): longer roads share them out, so only roads far
// larger than any screen are drawn coarser.
constexpr long long kRoadStepBudget = 1 << 16;

// The steps of one segment (its four control points from p): one per 20 units of control polygon, at
// least one (a shorter segment would sample at 0/0), at most kRoadStepBudget (this also catches
// infinite and NaN lengths). The segment is sampled at t = i / steps for i = 0 .. steps.
long long RoadSegmentSteps(const Vector3* p);

// The triangle strip of a road over its complete segments (3k + 1 points), two vertices per sample;
// empty below four points. textureScale is the binding's scale and only affects s. With steps, segment
// s takes steps[s] steps (at least one) whatever the road's length; otherwise RoadSegmentSteps each,
// within kRoadStepBudget for the whole road.
std::vector<RoadStripVertex> BuildRoadStrip(const std::vector<Vector3>& points, double width,
                                            double textureScale,
                                            const std::vector<long long>* steps = nullptr);
