/*
 * Drives the Reshape tool through Begin, Track, Reset and Revert on polygons and a road, and
 * checks points, pivot, status text and redraws. Begin picks the control point nearest the press.
 * Track puts that point at its starting position plus the mouse's displacement since the press, so
 * successive drags do not add up. Without Shift the pivot is then recalculated; with Shift it
 * stays. Revert brings back the points and the pivot as they were at Begin.
 */
#include "Reshape.h"
#include "FakeToolView.h"
#include "ToolTestEntities.h"

#include <gtest/gtest.h>

namespace {

// A square with its pivot at (5, 5).
std::unique_ptr<KVPolygon> MakeSquare() {
    return MakeEntity<KVPolygon>({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
}

TEST(Reshape, MovesTheNearestPointByTheDisplacementAndRecentresThePivot) {
    auto square = MakeSquare();
    FakeToolView view;
    Reshape tool;
    EXPECT_EQ(tool.GetCursor(), CursorShape::SizeAll);
    tool.Begin({0, 0}, {0, 0}, {9, 8, 0}, &view, square.get());
    // Leaves no trace in the result: the next Track measures from the press at (9, 8) again, not
    // from here.
    tool.Track({0, 0}, {-30, 40, 0}, 0);
    tool.Track({0, 0}, {14, 6, 0}, 0);
    // The point keeps its offset from the mouse: it goes to (15, 8), not to the mouse at (14, 6).
    ExpectPointsEqual(*square, {{0, 0, 0}, {10, 0, 0}, {15, 8, 0}, {0, 10, 0}});
    // The pivot is the centre of the bounds, x 0 to 15 and y 0 to 10. The mean of the four points
    // would give x 6.25 instead.
    EXPECT_EQ(square->GetPivot(), Vector3(7.5, 5, 0));
    EXPECT_EQ(tool.GetStatusText(), "Translating control point 3 by 5.00,-2.00");
    EXPECT_EQ(view.invalidations, 2);

    tool.Revert();
    ExpectPointsEqual(*square, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_EQ(square->GetPivot(), Vector3(5, 5, 0));
}

TEST(Reshape, ShiftKeepsThePivotWhereTheLastRecalculationLeftIt) {
    auto square = MakeSquare();
    Reshape tool;
    tool.Begin({0, 0}, {0, 0}, {9, 8, 0}, nullptr, square.get());
    tool.Track({0, 0}, {14, 6, 0}, KeyShift);
    EXPECT_EQ(square->GetPivot(), Vector3(5, 5, 0));
    EXPECT_EQ(tool.GetStatusText(), "Translating control point 3 by 5.00,-2.00 (preserving control point)");

    // This drag without Shift moves the pivot to (7.5, 5). The Shift drag after it takes the point
    // on to x 20, where a recalculation would give pivot x 10, yet 7.5 stays.
    tool.Track({0, 0}, {14, 6, 0}, 0);
    tool.Track({0, 0}, {19, 6, 0}, KeyShift);
    ExpectPointsEqual(*square, {{0, 0, 0}, {10, 0, 0}, {20, 8, 0}, {0, 10, 0}});
    EXPECT_EQ(square->GetPivot(), Vector3(7.5, 5, 0));
}

TEST(Reshape, ChoosesTheNearestPointWithTheLowestIndexOnATie) {
    const struct {
        Vector3 press;
        int point; // counted from 1, as the status text does
        std::vector<Vector3> expected;
    } cases[] = {
        {{5, 0, 0}, 1, {{1, 1, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},     // halfway between 1 and 2
        {{5, 5, 0}, 1, {{1, 1, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},     // equally far from all four
        {{100, 100, 0}, 3, {{0, 0, 0}, {10, 0, 0}, {11, 11, 0}, {0, 10, 0}}}, // far away, still the nearest
        {{-1, 9.5, 0}, 4, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {1, 11, 0}}},
    };
    for (const auto& c : cases) {
        auto square = MakeSquare();
        Reshape tool;
        tool.Begin({0, 0}, {0, 0}, c.press, nullptr, square.get());
        // Dragging by exactly (1, 1) from the press shifts the chosen point alone by one unit each
        // way, which shows which point Begin picked.
        tool.Track({0, 0}, {c.press.x + 1, c.press.y + 1, 0}, 0);
        ExpectPointsEqual(*square, c.expected);
        EXPECT_EQ(tool.GetStatusText(),
                  "Translating control point " + std::to_string(c.point) + " by 1.00,1.00");
    }
}

// The cursor shows within a square of half side 2 / zoom around any point, borders included.
TEST(Reshape, IsUsableOnlyNearAControlPoint) {
    auto square = MakeSquare();
    const struct {
        Vector3 position;
        double zoom;
        bool near;
    } cases[] = {
        {{2, 2, 0}, 1.0, true},    {{2.01, 0, 0}, 1.0, false}, {{8, -2, 0}, 1.0, true},
        {{12, 12, 0}, 1.0, true},  {{5, 5, 0}, 1.0, false},    {{4, 4, 0}, 0.5, true},
        {{1.5, 0, 0}, 2.0, false}, {{0, 11, 0}, 2.0, true},
    };
    Reshape tool;
    for (const auto& c : cases) {
        // At zoom 1 the half side is 2, so x 2.01 misses. At zoom 0.5 it is 4, so (4, 4) counts;
        // at zoom 2 it is 1, so x 1.5 misses while (0, 11) lies on the border around (0, 10).
        EXPECT_EQ(tool.CanUseOn(*square, {0, 0}, c.position, c.zoom), c.near)
            << c.position.x << "," << c.position.y << " at zoom " << c.zoom;
    }
    KVPolygon empty;
    EXPECT_FALSE(tool.CanUseOn(empty, {0, 0}, {0, 0, 0}, 1.0));
}

TEST(Reshape, EntityWithoutPointsIsLeftAlone) {
    KVPolygon empty;
    empty.SetPivot({3, 4, 0});
    FakeToolView view;
    Reshape tool;
    tool.Begin({1, 2}, {0, 0}, {7, 7, 0}, &view, &empty);
    tool.Track({0, 0}, {9, 9, 0}, 0);
    tool.Track({0, 0}, {9, 9, 0}, KeyShift);
    tool.Reset();
    tool.Revert();
    EXPECT_EQ(empty.GetPointCount(), 0);
    EXPECT_EQ(empty.GetPivot(), Vector3(3, 4, 0));
    EXPECT_EQ(tool.GetStatusText(), "");
    // Begin, two Tracks, Reset and Revert ask for three redraws in all, even with no point to
    // move.
    EXPECT_EQ(view.invalidations, 3);
}

// Recentring a road drops the points that do not complete a segment, which can take the moved point
// with it; later movements must not write past the shortened list.
TEST(Reshape, RoadThatLosesTheMovedPointToTrimming) {
    Road road;
    for (const Vector3& p :
         {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(20, 0, 0), Vector3(30, 0, 0), Vector3(40, 0, 0)}) {
        road.InsertPoint(p, -1);
    }
    road.SetPivot({20, 0, 0});
    Reshape tool;
    // The press at x 41 picks the fifth point, at x 40, which is the one that trimming drops.
    tool.Begin({0, 0}, {0, 0}, {41, 0, 0}, nullptr, &road);
    tool.Track({0, 0}, {42, 3, 0}, 0);
    tool.Track({0, 0}, {43, 5, 0}, 0);
    ExpectPointsEqual(road, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    // Centre of the four points left, x 0 to 30; the dropped point no longer counts.
    EXPECT_EQ(road.GetPivot(), Vector3(15, 0, 0));

    // Revert has to restore the number of points too, not just their positions, and the pivot that
    // was set by hand before Begin.
    tool.Revert();
    ExpectPointsEqual(road, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
    EXPECT_EQ(road.GetPivot(), Vector3(20, 0, 0));
}

} // namespace
