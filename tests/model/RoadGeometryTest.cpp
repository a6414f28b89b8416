#include "RoadGeometry.h"
#include "RoadMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// The road's centre line at u in [0, segments]: segment floor(u) at the rest.
Vector3 At(const std::vector<Vector3>& points, double u) {
    const int segments = static_cast<int>((points.size() - 1) / 3);
    const int s = std::min(static_cast<int>(std::floor(u)), segments - 1);
    const double t = u - s;
    Vector3 c;
    for (int j = 0; j < 4; ++j) {
        c.x += Bernstein(j, t) * points[3 * s + j].x;
        c.y += Bernstein(j, t) * points[3 * s + j].y;
    }
    return c;
}

int Segments(const std::vector<Vector3>& points) {
    return static_cast<int>((points.size() - 1) / 3);
}

// The extent of the control points, the measure of "kept within 1e-9".
double Size(const std::vector<Vector3>& points) {
    double left = points[0].x, right = left, bottom = points[0].y, top = bottom;
    for (const Vector3& p : points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    }
    return std::hypot(right - left, top - bottom);
}

// Samples the old curve and, through map, the new one at the same places.
void ExpectSameCurve(const std::vector<Vector3>& before, const std::vector<Vector3>& after,
                     const std::function<double(double)>& map, const char* what) {
    const double tolerance = 1e-9 * Size(before);
    const int samples = 1000 * Segments(before);
    double worst = 0.0;
    for (int i = 0; i <= samples; ++i) {
        const double u = Segments(before) * static_cast<double>(i) / samples;
        worst = std::max(worst, (At(before, u) - At(after, map(u))).Length());
    }
    EXPECT_LE(worst, tolerance) << what;
}

const struct {
    const char* what;
    std::vector<Vector3> points;
} kShapes[] = {
    {"straight", {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {150, 0, 0}}},
    {"S curve, two segments",
     {{0, 0, 0}, {100, 200, 0}, {200, -200, 0}, {300, 0, 0}, {400, 200, 0}, {300, 400, 0}, {0, 400, 0}}},
    {"a loop with a cusp", {{0, 0, 0}, {300, 300, 0}, {-300, 300, 0}, {0, 0, 0}}},
    {"far from the origin",
     {{1e6, -1e6, 0}, {1e6 + 40, -1e6 + 10, 0}, {1e6 + 80, -1e6 - 30, 0}, {1e6 + 120, -1e6, 0}}},
    {"coinciding handles", {{0, 0, 0}, {0, 0, 0}, {70, 70, 0}, {70, 70, 0}}},
};

TEST(RoadGeometry, InsertingAJointKeepsTheShapeAndAddsThreePoints) {
    for (const auto& shape : kShapes) {
        for (const int segment : {0, Segments(shape.points) - 1}) {
            for (const double t : {1e-6, 0.3, 0.5, 0.999999}) {
                std::vector<Vector3> points = shape.points;
                ASSERT_TRUE(InsertJoint(points, {segment, t})) << shape.what;
                ASSERT_EQ(points.size(), shape.points.size() + 3) << shape.what;
                ExpectSameCurve(
                    shape.points, points,
                    [&](double u) {
                        if (u < segment) {
                            return u;
                        }
                        if (u >= segment + 1) {
                            return u + 1;
                        }
                        const double local = u - segment;
                        return local < t ? segment + local / t : segment + 1 + (local - t) / (1 - t);
                    },
                    shape.what);
                // The ends and the untouched segments keep their numbers exactly.
                EXPECT_EQ(points.front(), shape.points.front());
                EXPECT_EQ(points.back(), shape.points.back());
            }
        }
    }
}

TEST(RoadGeometry, SplittingGivesTwoRoadsMeetingExactlyOnTheOldCurve) {
    for (const auto& shape : kShapes) {
        const int last = Segments(shape.points) - 1;
        for (const RoadPlace place : {RoadPlace{0, 0.25}, RoadPlace{last, 0.75}, RoadPlace{0, 1.0}}) {
            std::vector<Vector3> first, second;
            const bool split = SplitRoad(shape.points, place, first, second);
            if (place.t == 1.0 && last == 0) {
                EXPECT_FALSE(split) << shape.what << ": at the road's end";
                continue;
            }
            ASSERT_TRUE(split) << shape.what;
            EXPECT_EQ(first.back(), second.front()) << shape.what;
            // Joined again, the two are the old road with at most one joint more.
            std::vector<Vector3> joined = first;
            joined.insert(joined.end(), second.begin() + 1, second.end());
            std::vector<Vector3> expected = shape.points;
            if (place.t < 1.0) {
                InsertJoint(expected, place);
            }
            EXPECT_EQ(joined, expected) << shape.what;
            EXPECT_EQ(Segments(first), place.segment + 1) << shape.what;
        }
    }
}

TEST(RoadGeometry, ReversingRunsTheSameCurveBackwards) {
    for (const auto& shape : kShapes) {
        const std::vector<Vector3> reversed = ReversedRoad(shape.points);
        const double segments = Segments(shape.points);
        ExpectSameCurve(
            shape.points, reversed, [&](double u) { return segments - u; }, shape.what);
        EXPECT_EQ(ReversedRoad(reversed), shape.points) << shape.what;
    }
}

TEST(RoadGeometry, PlacesOutsideTheRoadChangeNothing) {
    const std::vector<Vector3> road = kShapes[1].points;
    const struct {
        RoadPlace place;
        bool inserts, splits;
    } cases[] = {
        {{0, 0.0}, false, false}, {{1, 1.0}, false, false}, {{0, 1.0}, false, true},
        {{1, 0.0}, false, true},  {{2, 0.5}, false, false}, {{-1, 0.5}, false, false},
        {{0, NAN}, false, false}, {{0, 1.5}, false, false},
    };
    for (const auto& c : cases) {
        std::vector<Vector3> points = road;
        EXPECT_EQ(InsertJoint(points, c.place), c.inserts) << c.place.segment << ' ' << c.place.t;
        EXPECT_EQ(points, road);
        std::vector<Vector3> first = {{1, 2, 0}}, second = first;
        EXPECT_EQ(SplitRoad(road, c.place, first, second), c.splits) << c.place.segment << ' ' << c.place.t;
        if (!c.splits) {
            EXPECT_EQ(first.size(), 1u);
        }
    }
    std::vector<Vector3> shortRoad = {{0, 0, 0}, {1, 1, 0}};
    EXPECT_FALSE(InsertJoint(shortRoad, {0, 0.5}));
}

TEST(RoadGeometry, TheNearestPlaceLiesOnTheCurveNextToThePoint) {
    const std::vector<Vector3>& road = kShapes[1].points;
    for (const double u : {0.0, 0.1, 0.37, 0.5, 1.2, 1.8, 2.0}) {
        const Vector3 on = At(road, u);
        const RoadPlace place = NearestRoadPlace(road, on);
        EXPECT_LE((At(road, place.segment + place.t) - on).Length(), 1e-6) << u;
    }
    EXPECT_EQ(NearestRoadPlace({}, {1, 1, 0}).segment, 0);
    // Samples of the short segment and of the long one tie at 9 units from (45, 0), which lies on
    // the long one.
    const std::vector<Vector3> line = {{0, 0, 0},  {12, 0, 0}, {24, 0, 0}, {36, 0, 0},
                                       {54, 0, 0}, {72, 0, 0}, {90, 0, 0}};
    const RoadPlace place = NearestRoadPlace(line, {45, 0, 0});
    EXPECT_EQ(place.segment, 1);
    EXPECT_NEAR(At(line, place.segment + place.t).x, 45.0, 1e-9);
}

} // namespace
