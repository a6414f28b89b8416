/*
 * Checks Translate and TranslatePivot: what each one moves, what it leaves alone, and the
 * two-decimal status texts. Displacements are measured from the press given to Begin, so repeated
 * Tracks replace each other. The last test passes one polygon through TranslatePivot, Translate,
 * Rotate and Scale in turn, and needs that order because each drag starts from the result of the
 * one before.
 */
#include "Translate.h"
#include "FakeToolView.h"
#include "Rotate.h"
#include "Scale.h"
#include "ToolTestEntities.h"
#include "TranslatePivot.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(Translate, MovesEveryPointAndThePivotByTheDisplacement) {
    auto road = MakeEntity<Road>({{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
    road->SetPivot({100, -40, 0}); // a pivot moved away from the centre moves along, not recalculated
    AddTexture(*road, 0.75);
    FakeToolView view;
    Translate tool;
    EXPECT_EQ(tool.GetCursor(), CursorShape::SizeAll);
    tool.Begin({0, 0}, {0, 0}, {5, 5, 0}, &view, road.get());

    tool.Track({9, 9}, {-100, 80, 0}, 0); // an earlier movement must not accumulate
    tool.Track({0, 0}, {35, -7.5, 0}, 0);
    // The displacement is (35 - 5, -7.5 - 5) = (30, -12.5). These values are exact in binary, so
    // no tolerance is needed.
    ExpectPointsEqual(*road, {{30, -12.5, 0}, {40, -12.5, 0}, {50, -2.5, 0}, {60, -2.5, 0}});
    EXPECT_EQ(road->GetPivot(), Vector3(130, -52.5, 0));
    EXPECT_EQ(tool.GetStatusText(), "Translating by 30.00,-12.50");
    // The width was not set in this test, so 25.0 is what a new road starts with.
    EXPECT_EQ(road->GetWidth(), 25.0);
    EXPECT_EQ(road->GetTexture()->scale, 0.75);
    EXPECT_EQ(view.invalidations, 2);

    tool.Track({0, 0}, {5, 5, 0}, 0);
    ExpectPointsEqual(*road, {{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
    EXPECT_EQ(road->GetPivot(), Vector3(100, -40, 0));
    EXPECT_EQ(tool.GetStatusText(), "Translating by 0.00,0.00");
}

// The two-decimal texts follow printf's rounding exactly, ties and large values included.
TEST(Translate, StatusTextRoundsAsPrintfDoes) {
    // 0.125 and 0.375 are exact ties in binary, while 2.675 is stored slightly below its decimal
    // value and so is not a tie. -0.001 rounds to zero but keeps its sign, and 1e20 prints 21
    // digits before the point.
    const double values[] = {0.125, 0.375, 2.675, -0.005, 1.005, -0.001, 123456.785, 1e20, -3.0};
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    Translate tool;
    tool.Begin({0, 0}, {0, 0}, {0, 0, 0}, nullptr, polygon.get());
    for (double v : values) {
        tool.Track({0, 0}, {v, -v, 0}, 0);
        char expected[128];
        // The expected text comes from the C library at run time, so the test follows its
        // treatment of ties instead of fixing one.
        std::snprintf(expected, sizeof expected, "Translating by %.2f,%.2f", v, -v);
        EXPECT_EQ(tool.GetStatusText(), expected) << v;
    }
}

TEST(TranslatePivot, MovesOnlyThePivot) {
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {8, 0, 0}, {0, 6, 0}});
    FakeToolView view;
    TranslatePivot tool;
    EXPECT_EQ(tool.GetCursor(), CursorShape::SizeAll);
    tool.Begin({0, 0}, {0, 0}, {10, 10, 0}, &view, polygon.get());
    tool.Track({0, 0}, {12.5, 7, 0}, 0);
    // The pivot starts at (4, 3), the middle of the bounding box, and moves by (12.5 - 10, 7 - 10)
    // = (2.5, -3).
    EXPECT_EQ(polygon->GetPivot(), Vector3(6.5, 0, 0));
    ExpectPointsEqual(*polygon, {{0, 0, 0}, {8, 0, 0}, {0, 6, 0}});
    EXPECT_EQ(tool.GetStatusText(), "Translating pivot point by 2.50,-3.00");
    EXPECT_EQ(view.invalidations, 1);

    tool.Revert();
    EXPECT_EQ(polygon->GetPivot(), Vector3(4, 3, 0));
}

// The cursor shows within a square of half side 10 / zoom around the pivot, borders included.
TEST(TranslatePivot, IsUsableOnlyNearThePivot) {
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}});
    // The pivot is (50, 50). At zoom 1, (60, 60) is a corner of the square and counts as near,
    // although it is about 14.1 away in a straight line. At zoom 2 the half side is 5, so (55, 55)
    // is still in and (56, 50) is out.
    const struct {
        Vector3 position;
        double zoom;
        bool near;
    } cases[] = {
        {{50, 50, 0}, 1.0, true},     {{60, 60, 0}, 1.0, true},     {{40, 40, 0}, 1.0, true},
        {{60.01, 50, 0}, 1.0, false}, {{50, 39.99, 0}, 1.0, false}, {{55, 55, 0}, 2.0, true},
        {{56, 50, 0}, 2.0, false},    {{0, 0, 0}, 1.0, false},
    };
    TranslatePivot tool;
    for (const auto& c : cases) {
        EXPECT_EQ(tool.CanUseOn(*polygon, {0, 0}, c.position, c.zoom), c.near)
            << c.position.x << "," << c.position.y << " at zoom " << c.zoom;
    }
}

// A pivot put somewhere by hand moves along with Translate and stays put under Rotate and Scale.
TEST(TranslatePivot, MovedPivotSurvivesLaterTools) {
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    // One complete drag, from press to Finish. Taking a Tool reference lets the same lambda run
    // all four tools on the shared polygon.
    auto drag = [&](Tool& tool, Vector3 from, Vector3 to) {
        tool.Begin({0, 0}, {0, 0}, from, nullptr, polygon.get());
        tool.Track({0, 0}, to, 0);
        tool.Finish();
    };
    TranslatePivot pivotTool;
    drag(pivotTool, {2, 2, 0}, {10, 2, 0});
    EXPECT_EQ(polygon->GetPivot(), Vector3(10, 2, 0));
    Translate translate;
    drag(translate, {0, 0, 0}, {1, 1, 0});
    EXPECT_EQ(polygon->GetPivot(), Vector3(11, 3, 0));
    Rotate rotate;
    // The press is straight right of the pivot (11, 3) and the drag straight above it, a quarter
    // turn counter-clockwise. Point 0 at offset (-10, -2) goes to offset (2, -10).
    drag(rotate, {20, 3, 0}, {11, 12, 0});
    EXPECT_EQ(polygon->GetPivot(), Vector3(11, 3, 0));
    Scale scale;
    // The mouse goes from one unit to two units from the pivot with no shift held, so both axes
    // scale by 2 and offset (2, -10) becomes (4, -20).
    drag(scale, {12, 3, 0}, {13, 3, 0});
    EXPECT_EQ(polygon->GetPivot(), Vector3(11, 3, 0));
    // The quarter turn and the doubling were about the moved pivot: point 0 went from (1, 1) to
    // (13, -7) and then to (15, -17).
    EXPECT_NEAR(polygon->GetPoint(0).x, 15.0, 1e-9);
    EXPECT_NEAR(polygon->GetPoint(0).y, -17.0, 1e-9);
}

} // namespace
