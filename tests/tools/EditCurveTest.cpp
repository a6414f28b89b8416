#include "EditCurve.h"
#include "FakeToolView.h"
#include "RoadJoints.h"
#include "ToolTestEntities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Two segments meeting at (30, 0); the joint is smooth, its handles 10 and 20 long.
std::unique_ptr<Road> MakeSmoothRoad() {
    return MakeEntity<Road>(
        {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 0, 0}, {50, 0, 0}, {60, 10, 0}, {70, 0, 0}});
}

std::vector<Vector3> Points(const Entity& entity) {
    std::vector<Vector3> points;
    for (int i = 0; i < entity.GetPointCount(); ++i) {
        points.push_back(entity.GetPoint(i));
    }
    return points;
}

double Length(const Vector3& v) {
    return std::hypot(v.x, v.y);
}

TEST(EditCurve, AJointMovesWithItsHandles) {
    auto road = MakeSmoothRoad();
    FakeToolView view;
    EditCurve tool;
    tool.Begin({0, 0}, {0, 0}, {31, 1, 0}, &view, road.get());
    tool.Track({0, 0}, {43, -2, 0}, 0);
    ExpectPointsEqual(
        *road, {{0, 0, 0}, {10, 10, 0}, {32, -3, 0}, {42, -3, 0}, {62, -3, 0}, {60, 10, 0}, {70, 0, 0}});
    EXPECT_EQ(tool.GetStatusText(), "Joint moved by (12, -3)");
    tool.Track({0, 0}, {31.5, 1.25, 0}, 0);
    EXPECT_EQ(tool.GetStatusText(), "Joint moved by (0.5, 0.25)");
    tool.Track({0, 0}, {11, 2, 0}, 0);
    EXPECT_EQ(tool.GetStatusText(), "Joint moved by (-20, 1)");
    EXPECT_EQ(road->GetPivot(), Vector3(35, 5, 0)) << "recentred";
    // A road end moves with its one handle.
    EditCurve end;
    end.Begin({0, 0}, {0, 0}, {70, 0, 0}, nullptr, road.get());
    end.Track({0, 0}, {70, 5, 0}, 0);
    EXPECT_EQ(road->GetPoint(6), Vector3(70, 5, 0));
    EXPECT_EQ(road->GetPoint(5), Vector3(60, 15, 0));
    EXPECT_EQ(end.GetStatusText(), "Road end moved by (0, 5)");
    end.Revert();
    tool.Revert();
    ExpectPointsEqual(*road, Points(*MakeSmoothRoad()));
}

TEST(EditCurve, AHandleOfASmoothJointTurnsTheOtherAndKeepsItsLength) {
    const struct {
        const char* what;
        std::vector<Vector3> points;
        KeyFlags keys;
        Vector3 press, to;
        const char* status;
        bool smoothAfter;
    } cases[] = {
        {"smooth",
         Points(*MakeSmoothRoad()),
         0,
         {20, 0, 0},
         {20, 10, 0},
         "Handle turned, joint kept smooth",
         true},
        {"smooth, the handle after",
         Points(*MakeSmoothRoad()),
         0,
         {50, 0, 0},
         {50, -20, 0},
         "Handle turned, joint kept smooth",
         true},
        {"smooth, Alt breaks it",
         Points(*MakeSmoothRoad()),
         KeyAlt,
         {20, 0, 0},
         {20, 10, 0},
         "Handle moved, joint broken",
         false},
        {"a corner",
         {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 0, 0}, {40, 10, 0}, {60, 10, 0}, {70, 0, 0}},
         0,
         {20, 0, 0},
         {20, 10, 0},
         "Handle moved, corner kept",
         false},
        {"a handle of an end",
         Points(*MakeSmoothRoad()),
         0,
         {10, 10, 0},
         {10, 20, 0},
         "Handle moved by (0, 10)",
         true},
    };
    for (const auto& c : cases) {
        auto road = MakeEntity<Road>({});
        for (const Vector3& p : c.points) {
            road->InsertPoint(p, -1);
        }
        road->RecalculatePivot();
        EditCurve tool;
        tool.Begin({0, 0}, {0, 0}, c.press, nullptr, road.get());
        const int dragged = tool.PointIndex();
        const int other = dragged % 3 == 2 ? dragged + 2 : dragged - 2;
        tool.Track({0, 0}, c.to, c.keys);
        EXPECT_EQ(tool.GetStatusText(), c.status) << c.what;
        EXPECT_EQ(road->GetPoint(dragged), c.points[dragged] + (c.to - c.press)) << c.what;
        EXPECT_EQ(IsSmoothJoint(Points(*road), 3), c.smoothAfter) << c.what;
        if (c.smoothAfter && other >= 0 && other < road->GetPointCount()) {
            EXPECT_NEAR(Length(road->GetPoint(other) - road->GetPoint(3)),
                        Length(c.points[other] - c.points[3]), 1e-12)
                << c.what;
        } else if (other >= 0 && other < road->GetPointCount()) {
            EXPECT_EQ(road->GetPoint(other), c.points[other]) << c.what << ": the other handle stays";
        }
    }
}

TEST(EditCurve, AJointLyingOnItsHandlesIsTheOneDragged) {
    auto road = MakeEntity<Road>(
        {{0, 0, 0}, {10, 10, 0}, {30, 0, 0}, {30, 0, 0}, {30, 0, 0}, {60, 10, 0}, {70, 0, 0}});
    EditCurve tool;
    tool.Begin({0, 0}, {0, 0}, {30, 1, 0}, nullptr, road.get());
    EXPECT_EQ(tool.PointIndex(), 3);
}

TEST(EditCurve, OtherKindsAreReshaped) {
    auto square = MakeEntity<KVPolygon>({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EditCurve tool;
    tool.Begin({0, 0}, {0, 0}, {9, 8, 0}, nullptr, square.get());
    tool.Track({0, 0}, {14, 6, 0}, 0);
    ExpectPointsEqual(*square, {{0, 0, 0}, {10, 0, 0}, {15, 8, 0}, {0, 10, 0}});
    EXPECT_EQ(tool.GetStatusText(), "Translating control point 3 by 5.00,-2.00");
    EXPECT_FALSE(tool.JoinSmoothly({0, 0, 0}));
}

TEST(EditCurve, ADroppedEndContinuesTheOtherRoadThroughTheJoint) {
    auto road = MakeSmoothRoad();
    EditCurve tool;
    tool.Begin({0, 0}, {0, 0}, {70, 0, 0}, nullptr, road.get());
    tool.Track({0, 0}, {80, 0, 0}, 0);
    // The other road arrives at (80, 0) from (80, -10): going up.
    ASSERT_TRUE(tool.JoinSmoothly({80, -10, 0}));
    EXPECT_EQ(road->GetPoint(6), Vector3(80, 0, 0));
    const Vector3 handle = road->GetPoint(5);
    EXPECT_NEAR(handle.x, 80.0, 1e-12);
    EXPECT_NEAR(handle.y, 10.0 * std::sqrt(2.0), 1e-12) << "on the far side, the length kept";
    EditCurve joint;
    joint.Begin({0, 0}, {0, 0}, {30, 0, 0}, nullptr, road.get());
    EXPECT_FALSE(joint.JoinSmoothly({80, -10, 0})) << "not an end";
}

} // namespace
