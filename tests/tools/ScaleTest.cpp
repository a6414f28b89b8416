/*
 * Drives the Scale tool through Begin and Track and compares points, status text, pivot and width
 * with values worked out by hand. One table covers single drags with the aspect locked (no shift)
 * and unlocked (KeyShift). A second test chains drags on one tool to show that each Track starts
 * from the entity as it was at the press, not from the previous result. Begin has to come first,
 * because the press position is what the factors are measured against.
 */
#include "Scale.h"
#include "FakeToolView.h"
#include "ToolTestEntities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Points at offsets (-10, -10), (10, -10) and (-10, 10) from the pivot (20, 10).
std::unique_ptr<KVPolygon> MakeTriangle() {
    // The pivot is the middle of the bounding box, x (10 + 30) / 2 and y (0 + 20) / 2. The mean of
    // the corners would be about (16.67, 6.67).
    return MakeEntity<KVPolygon>({{10, 0, 0}, {30, 0, 0}, {10, 20, 0}});
}

TEST(Scale, ScalesAboutThePivot) {
    // The usual press (23, 14) lies (3, 4) from the pivot, a distance of 5. Locked, a drag to (26,
    // 18) is 10 away and gives 10 / 5 = 2. Unlocked, each axis has its own signed quotient: (29,
    // 12) is (9, 2) away and gives 9 / 3 = 3 and 2 / 4 = 0.5.
    const struct {
        const char* name;
        Vector3 press, drag;
        unsigned keys;
        std::vector<Vector3> expected;
        const char* status;
    } cases[] = {
        {"twice the distance",
         {23, 14, 0},
         {26, 18, 0},
         0,
         {{0, -10, 0}, {40, -10, 0}, {0, 30, 0}},
         "Scaling by 2.00 (aspect locked)"},
        // Locked, the factor is a ratio of lengths: through the pivot the entity is not mirrored.
        {"through the pivot",
         {23, 14, 0},
         {17, 6, 0},
         0,
         {{10, 0, 0}, {30, 0, 0}, {10, 20, 0}},
         "Scaling by 1.00 (aspect locked)"},
        // On the pivot the mouse counts as one unit away: 1 / 5.
        {"mouse on the pivot",
         {23, 14, 0},
         {20, 10, 0},
         0,
         {{18, 8, 0}, {22, 8, 0}, {18, 12, 0}},
         "Scaling by 0.20 (aspect locked)"},
        {"press on the pivot",
         {20, 10, 0},
         {100, 300, 0},
         0,
         {{10, 0, 0}, {30, 0, 0}, {10, 20, 0}},
         "Scaling by 1.00 (aspect locked)"},
        {"unlocked",
         {23, 14, 0},
         {29, 12, 0},
         KeyShift,
         {{-10, 5, 0}, {50, 5, 0}, {-10, 15, 0}},
         "Scaling by 3.00,0.50 (aspect unlocked)"},
        {"unlocked, across in x",
         {23, 14, 0},
         {17, 14, 0},
         KeyShift,
         {{30, 0, 0}, {10, 0, 0}, {30, 20, 0}},
         "Scaling by -1.00,1.00 (aspect unlocked)"},
        {"unlocked, across in y",
         {23, 14, 0},
         {23, 2, 0},
         KeyShift,
         {{10, 30, 0}, {30, 30, 0}, {10, -10, 0}},
         "Scaling by 1.00,-2.00 (aspect unlocked)"},
        // A press on the pivot's vertical line gives nothing to divide by in x: x stays unscaled.
        {"unlocked, press above the pivot",
         {20, 14, 0},
         {50, 18, 0},
         KeyShift,
         {{10, -10, 0}, {30, -10, 0}, {10, 30, 0}},
         "Scaling by 1.00,2.00 (aspect unlocked)"},
        {"unlocked, press on the pivot",
         {20, 10, 0},
         {50, 18, 0},
         KeyShift,
         {{10, 0, 0}, {30, 0, 0}, {10, 20, 0}},
         "Scaling by 1.00,1.00 (aspect unlocked)"},
        // Other key bits mean nothing to the tool.
        {"other keys",
         {23, 14, 0},
         {26, 18, 0},
         1u | 8u,
         {{0, -10, 0}, {40, -10, 0}, {0, 30, 0}},
         "Scaling by 2.00 (aspect locked)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto triangle = MakeTriangle();
        FakeToolView view;
        Scale tool;
        EXPECT_EQ(tool.GetCursor(), CursorShape::Scale);
        tool.Begin({0, 0}, {0, 0}, c.press, &view, triangle.get());
        tool.Track({0, 0}, c.drag, c.keys);
        ExpectPointsNear(*triangle, c.expected);
        EXPECT_EQ(tool.GetStatusText(), c.status);
        EXPECT_EQ(triangle->GetPivot(), Vector3(20, 10, 0));
        // The single redraw comes from Track; Begin adds none.
        EXPECT_EQ(view.invalidations, 1);
    }
}

TEST(Scale, ShiftSwitchesModesWithoutCompoundingAndThePressGivesTheEntityBack) {
    auto road = MakeEntity<Road>({{10, 0, 0}, {30, 0, 0}, {30, 20, 0}, {10, 20, 0}});
    road->SetWidth(8.0);
    Scale tool;
    tool.Begin({0, 0}, {0, 0}, {23, 14, 0}, nullptr, road.get());
    tool.Track({0, 0}, {29, 12, 0}, KeyShift);
    // If this drag built on the one before, the factors would be 6 and 1 and point 0 would land on
    // (-40, 0) instead of (0, -10).
    tool.Track({0, 0}, {26, 18, 0}, 0);
    ExpectPointsNear(*road, {{0, -10, 0}, {40, -10, 0}, {40, 30, 0}, {0, 30, 0}});
    EXPECT_EQ(road->GetWidth(), 8.0); // the width does not scale with the road

    // Back on the press both quotients are exactly 1 (3 / 3 and 4 / 4), so the points are compared
    // without a tolerance.
    tool.Track({0, 0}, {23, 14, 0}, KeyShift);
    ExpectPointsEqual(*road, {{10, 0, 0}, {30, 0, 0}, {30, 20, 0}, {10, 20, 0}});
    // Moves the road off its start again, so that the locked return on the next line has something
    // to undo.
    tool.Track({0, 0}, {26, 18, 0}, 0);
    tool.Track({0, 0}, {23, 14, 0}, 0);
    ExpectPointsEqual(*road, {{10, 0, 0}, {30, 0, 0}, {30, 20, 0}, {10, 20, 0}});
    EXPECT_EQ(tool.GetStatusText(), "Scaling by 1.00 (aspect locked)");
}

} // namespace
