#include "RoadJoints.h"
#include "RoadGeometry.h"
#include "RoadMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

double Distance(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double Size(const std::vector<Vector3>& points) {
    double left = points[0].x, right = left, bottom = points[0].y, top = bottom;
    for (const Vector3& p : points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    }
    return std::hypot(right - left, top - bottom);
}

// The farthest any sample of from lies from the centre line of to.
double Deviation(const std::vector<Vector3>& from, const std::vector<Vector3>& to) {
    double worst = 0.0;
    for (int s = 0; s < RoadSegments(from); ++s) {
        for (int i = 0; i <= 200; ++i) {
            const Vector3 p = SegmentPoint(from.data() + 3 * s, i / 200.0);
            const RoadPlace place = NearestRoadPlace(to, p);
            worst = std::max(worst, Distance(p, SegmentPoint(to.data() + 3 * place.segment, place.t)));
        }
    }
    return worst;
}

double Angle(const Vector3& a, const Vector3& b) {
    return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
}

Vector3 OnCircle(double radius, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {radius * std::cos(a), radius * std::sin(a), 0.0};
}

// Two circular arcs of 45 degrees each, as cubics, joined at 45 degrees.
std::vector<Vector3> QuarterCircle() {
    const double r = 100.0, k = 4.0 / 3.0 * std::tan(std::numbers::pi / 16.0) * r;
    std::vector<Vector3> points;
    for (int arc = 0; arc < 2; ++arc) {
        const double a0 = 45.0 * arc, a1 = a0 + 45.0;
        const Vector3 p0 = OnCircle(r, a0), p3 = OnCircle(r, a1);
        const Vector3 t0 = OnCircle(1.0, a0 + 90.0), t1 = OnCircle(1.0, a1 + 90.0);
        if (arc == 0) {
            points.push_back(p0);
        }
        points.push_back({p0.x + k * t0.x, p0.y + k * t0.y, 0});
        points.push_back({p3.x - k * t1.x, p3.y - k * t1.y, 0});
        points.push_back(p3);
    }
    return points;
}

std::vector<Vector3> Split(std::vector<Vector3> points, double t) {
    InsertJoint(points, {0, t});
    return points;
}

TEST(RoadJoints, RemovingAJointFitsOneSegmentWithinABoundAndKeepsEndsAndDirections) {
    const std::vector<Vector3> s = {{0, 0, 0}, {100, 200, 0}, {200, -200, 0}, {300, 0, 0}};
    const struct {
        const char* what;
        std::vector<Vector3> points;
        double bound; // of the deviation, as a share of the road's size
    } shapes[] = {
        {"a split straight line", Split({{0, 0, 0}, {30, 0, 0}, {60, 0, 0}, {90, 0, 0}}, 0.4), 1e-9},
        {"a split cubic", Split({{0, 0, 0}, {40, 90, 0}, {160, 90, 0}, {200, 0, 0}}, 0.3), 1e-9},
        {"a split S curve", Split(s, 0.5), 1e-9},
        {"a split S far from the origin",
         Split({{1e6, 1e6, 0}, {1e6 + 100, 1e6 + 200, 0}, {1e6 + 200, 1e6 - 200, 0}, {1e6 + 300, 1e6, 0}},
               0.7),
         1e-9},
        {"a quarter circle of two arcs", QuarterCircle(), 5e-4},
        {"a smooth wave",
         {{0, 0, 0}, {50, 50, 0}, {100, 50, 0}, {150, 0, 0}, {200, -50, 0}, {250, -50, 0}, {300, 0, 0}},
         0.01},
        {"a corner",
         {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 50, 0}, {100, 100, 0}},
         0.04},
        {"handles on their ends",
         {{0, 0, 0}, {0, 0, 0}, {50, 40, 0}, {100, 0, 0}, {150, -40, 0}, {200, 0, 0}, {200, 0, 0}},
         0.02},
    };
    for (const auto& shape : shapes) {
        std::vector<Vector3> points = shape.points;
        ASSERT_TRUE(RemoveJoint(points, 3)) << shape.what;
        ASSERT_EQ(points.size(), 4u) << shape.what;
        EXPECT_EQ(points.front(), shape.points.front()) << shape.what;
        EXPECT_EQ(points.back(), shape.points.back()) << shape.what;
        // The curve leaves and arrives as it did.
        const Vector3 leaves = EndDirectionPoint(shape.points, true) - shape.points.front();
        const Vector3 arrives = shape.points.back() - EndDirectionPoint(shape.points, false);
        EXPECT_NEAR(Angle(leaves, points[1] - points[0]), 0.0, 1e-9) << shape.what;
        EXPECT_NEAR(Angle(arrives, points[3] - points[2]), 0.0, 1e-9) << shape.what;
        const double size = Size(shape.points);
        EXPECT_LE(Deviation(shape.points, points), shape.bound * size) << shape.what;
        EXPECT_LE(Deviation(points, shape.points), shape.bound * size) << shape.what;
    }
}

TEST(RoadJoints, RemoveJointWorksOnInnerJointsOnly) {
    const std::vector<Vector3> three = {{0, 0, 0},    {10, 10, 0}, {20, 10, 0}, {30, 0, 0},  {40, -10, 0},
                                        {50, -10, 0}, {60, 0, 0},  {70, 10, 0}, {80, 10, 0}, {90, 0, 0}};
    for (const int index : {-3, 0, 1, 2, 4, 9, 12}) {
        std::vector<Vector3> points = three;
        EXPECT_FALSE(RemoveJoint(points, index)) << index;
        EXPECT_EQ(points, three) << index;
    }
    std::vector<Vector3> points = three;
    ASSERT_TRUE(RemoveJoint(points, 6));
    EXPECT_EQ(points.size(), 7u);
    EXPECT_EQ(std::vector<Vector3>(points.begin(), points.begin() + 4),
              std::vector<Vector3>(three.begin(), three.begin() + 4))
        << "the segment before stays as it was";
    std::vector<Vector3> one = {{0, 0, 0}, {10, 10, 0}, {20, 10, 0}, {30, 0, 0}};
    EXPECT_FALSE(RemoveJoint(one, 3)) << "a road keeps its one segment";
}

TEST(RoadJoints, AJointIsSmoothWithinOneDegree) {
    const auto joint = [](double degrees, double inLength, double outLength) {
        const Vector3 out = OnCircle(outLength, degrees);
        return std::vector<Vector3>{{-90, 0, 0}, {-60, 0, 0}, {-inLength, 0, 0}, {0, 0, 0},
                                    out,         {60, 30, 0}, {90, 0, 0}};
    };
    const struct {
        double degrees, inLength, outLength;
        bool smooth;
    } cases[] = {
        {0.0, 20, 5, true},     {0.99, 20, 20, true},   {-0.99, 1, 40, true}, {1.01, 20, 20, false},
        {-1.01, 20, 20, false}, {180.0, 20, 20, false}, {0.0, 0, 20, false},  {0.0, 20, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSmoothJoint(joint(c.degrees, c.inLength, c.outLength), 3), c.smooth)
            << c.degrees << " degrees, handles " << c.inLength << " and " << c.outLength;
    }
    EXPECT_FALSE(IsSmoothJoint(joint(0, 20, 20), 0)) << "an end is no joint";
}

TEST(RoadJoints, TheOppositeHandleTurnsOntoTheLineAndKeepsItsLength) {
    const Vector3 joint{10, 10, 0};
    const Vector3 turned = OppositeHandle(joint, {10, 20, 0}, {17, 10, 0});
    EXPECT_NEAR(turned.x, 10.0, 1e-12);
    EXPECT_NEAR(turned.y, 3.0, 1e-12);
    EXPECT_EQ(OppositeHandle(joint, joint, {17, 10, 0}), (Vector3{17, 10, 0})) << "no line through the joint";
}

TEST(RoadJoints, SmoothJointAndMakeCornerSetTheHandles) {
    std::vector<Vector3> points = {{-90, 0, 0}, {-60, 0, 0}, {-20, 0, 0}, {0, 0, 0},
                                   {0, 10, 0},  {60, 30, 0}, {90, 0, 0}};
    ASSERT_FALSE(IsSmoothJoint(points, 3));
    std::vector<Vector3> smooth = points;
    ASSERT_TRUE(SmoothJoint(smooth, 3));
    EXPECT_TRUE(IsSmoothJoint(smooth, 3));
    EXPECT_NEAR(Distance(smooth[2], smooth[3]), 20.0, 1e-9) << "lengths kept";
    EXPECT_NEAR(Distance(smooth[4], smooth[3]), 10.0, 1e-9);
    EXPECT_NEAR(std::atan2(smooth[4].y, smooth[4].x), std::numbers::pi / 4, 1e-9) << "halving the turn";
    EXPECT_FALSE(SmoothJoint(smooth, 3)) << "smooth already";

    std::vector<Vector3> corner = points;
    ASSERT_TRUE(MakeCorner(corner, 3));
    EXPECT_EQ(corner[2], corner[3]);
    EXPECT_EQ(corner[4], corner[3]);
    EXPECT_FALSE(IsSmoothJoint(corner, 3));
    EXPECT_FALSE(MakeCorner(corner, 3)) << "a corner already";
    // From a corner, the handles take a third of each chord along the line of the joints beside it.
    ASSERT_TRUE(SmoothJoint(corner, 3));
    EXPECT_TRUE(IsSmoothJoint(corner, 3));
    EXPECT_NEAR(corner[2].x, -30.0, 1e-9);
    EXPECT_NEAR(corner[4].x, 30.0, 1e-9);
}

// Road A runs from (0, 0) to (90, 0); road B is one segment meeting one of its ends.
TEST(RoadJoints, JoiningKeepsTheFirstRoadsWayInAllFourOrientations) {
    const std::vector<Vector3> a = {{0, 0, 0}, {30, 10, 0}, {60, 10, 0}, {90, 0, 0}};
    const std::vector<Vector3> away = {{90, 0, 0}, {120, -10, 0}, {150, -10, 0}, {180, 0, 0}};
    const std::vector<Vector3> before = {{-90, 0, 0}, {-60, 20, 0}, {-30, 20, 0}, {0, 0, 0}};
    const Vector3 nudge{0.25, -0.5, 0};
    const struct {
        const char* what;
        std::vector<Vector3> b;
        bool firstAtStart, secondAtStart;
        std::vector<Vector3> expected;
    } cases[] = {
        {"end to start", away, false, true, {a[0], a[1], a[2], a[3], away[1], away[2], away[3]}},
        {"end to end", ReversedRoad(away), false, false, {a[0], a[1], a[2], a[3], away[1], away[2], away[3]}},
        {"start to end", before, true, false, {before[0], before[1], before[2], a[0], a[1], a[2], a[3]}},
        {"start to start",
         ReversedRoad(before),
         true,
         true,
         {before[0], before[1], before[2], a[0], a[1], a[2], a[3]}},
    };
    for (const auto& c : cases) {
        std::vector<Vector3> b = c.b;
        // The second's end a little off: the joint is the first's point, and the handle moves with it.
        Vector3& end = c.secondAtStart ? b.front() : b.back();
        Vector3& handle = c.secondAtStart ? b[1] : b[2];
        end += nudge;
        handle += nudge;
        const std::optional<RoadJoin> join = NearestRoadJoin(a, b);
        ASSERT_TRUE(join) << c.what;
        EXPECT_EQ(join->firstAtStart, c.firstAtStart) << c.what;
        EXPECT_EQ(join->secondAtStart, c.secondAtStart) << c.what;
        EXPECT_DOUBLE_EQ(join->gap, std::hypot(nudge.x, nudge.y)) << c.what;
        EXPECT_EQ(JoinedRoad(a, b, *join), c.expected) << c.what;
    }
    EXPECT_FALSE(NearestRoadJoin(a, {{0, 0, 0}, {1, 1, 0}})) << "a road without a segment";
}

} // namespace
