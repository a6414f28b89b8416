#include "RoadGeometry.h"

#include "RoadMesh.h"

#include <algorithm>
#include <cstddef>

namespace {

Vector3 Lerp(const Vector3& a, const Vector3& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0};
}

int SegmentCount(const std::vector<Vector3>& points) {
    return points.size() < 4 ? 0 : static_cast<int>((points.size() - 1) / 3);
}

double SquaredDistance(const Vector3& a, const Vector3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

bool InsertJoint(std::vector<Vector3>& points, RoadPlace place) {
    const double t = place.t;
    if (place.segment < 0 || place.segment >= SegmentCount(points) || !(t > 0.0 && t < 1.0)) {
        return false;
    }
    const std::size_t s = 3 * static_cast<std::size_t>(place.segment);
    const Vector3 p0 = points[s], p1 = points[s + 1], p2 = points[s + 2], p3 = points[s + 3];
    const Vector3 a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
    const Vector3 ab = Lerp(a, b, t), bc = Lerp(b, c, t);
    const Vector3 joint = Lerp(ab, bc, t);
    const Vector3 replaced[] = {a, ab, joint, bc, c};
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(s + 1),
                 points.begin() + static_cast<std::ptrdiff_t>(s + 3));
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(s + 1), std::begin(replaced),
                  std::end(replaced));
    return true;
}

bool SplitRoad(const std::vector<Vector3>& points, RoadPlace place, std::vector<Vector3>& first,
               std::vector<Vector3>& second) {
    const int segments = SegmentCount(points);
    if (place.segment < 0 || place.segment >= segments || !(place.t >= 0.0 && place.t <= 1.0)) {
        return false;
    }
    std::vector<Vector3> split = points;
    // The joint the road is cut at.
    int joint = place.segment + (place.t == 1.0 ? 1 : 0);
    if (place.t > 0.0 && place.t < 1.0) {
        InsertJoint(split, place);
        joint = place.segment + 1;
    }
    if (joint <= 0 || joint >= SegmentCount(split)) {
        return false;
    }
    const auto cut = split.begin() + 3 * static_cast<std::ptrdiff_t>(joint);
    first.assign(split.begin(), cut + 1);
    second.assign(cut, split.end());
    return true;
}

std::vector<Vector3> ReversedRoad(const std::vector<Vector3>& points) {
    return {points.rbegin(), points.rend()};
}

RoadPlace NearestRoadPlace(const std::vector<Vector3>& points, const Vector3& p) {
    RoadPlace best;
    double bestDistance = -1.0;
    // Each segment's nearest sample is refined, not only the nearest of all: samples a step apart
    // on two segments can tie, or the coarser one win, where the other segment passes nearer.
    for (int s = 0; s < SegmentCount(points); ++s) {
        const Vector3* control = points.data() + 3 * s;
        const long long steps = RoadSegmentSteps(control);
        double t = 0.0, distance = -1.0;
        for (long long i = 0; i <= steps; ++i) {
            const double u = static_cast<double>(i) / static_cast<double>(steps);
            const double d = SquaredDistance(SegmentPoint(control, u), p);
            if (distance < 0.0 || d < distance) {
                distance = d;
                t = u;
            }
        }
        // Golden-section search between the nearest sample's neighbours.
        const double step = 1.0 / static_cast<double>(steps);
        double low = std::max(0.0, t - step), high = std::min(1.0, t + step);
        const double ratio = 0.6180339887498949;
        for (int i = 0; i < 80 && high - low > 1e-15; ++i) {
            const double m1 = high - (high - low) * ratio, m2 = low + (high - low) * ratio;
            if (SquaredDistance(SegmentPoint(control, m1), p) <
                SquaredDistance(SegmentPoint(control, m2), p)) {
                high = m2;
            } else {
                low = m1;
            }
        }
        const double refined = 0.5 * (low + high);
        const double refinedDistance = SquaredDistance(SegmentPoint(control, refined), p);
        if (refinedDistance < distance) {
            t = refined;
            distance = refinedDistance;
        }
        if (bestDistance < 0.0 || distance < bestDistance) {
            bestDistance = distance;
            best = {s, t};
        }
    }
    return best;
}
