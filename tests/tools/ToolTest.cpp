/*
 * Checks the life cycle that the tools share: Begin backs up the entity, Track applies a movement
 * and redraws, Revert restores the backup, Reset also puts the pointer back on the press, and
 * Finish leaves the entity in its latest state. The base Tool serves where no change to the entity
 * is wanted, Translate where a visible one is needed, and the registry supplies a tool per command
 * for the reset texts. The last test guards the status texts against the process locale.
 */
#include "Tool.h"
#include "FakeOverlayCanvas.h"
#include "FakeToolView.h"
#include "ToolRegistry.h"
#include "ToolTestEntities.h"
#include "Translate.h"

#include "CommandIds.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(Tool, NewToolIsInertAndAcceptsEveryEntity) {
    Tool tool;
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    EXPECT_EQ(tool.GetCursor(), CursorShape::Arrow);
    EXPECT_EQ(tool.GetStatusText(), "");
    // The position is far outside the polygon, so the base class accepts regardless of where the
    // mouse is.
    EXPECT_TRUE(tool.CanUseOn(*polygon, {0, 0}, {1000, 1000, 0}, 1.0));

    // Nothing was begun: none of these may reach for an entity, a backup or a view.
    FakeOverlayCanvas canvas;
    tool.DrawOverlay(canvas);
    tool.Track({1, 1}, {1, 1, 0}, 0);
    tool.Revert();
    tool.Reset();
    tool.Finish();
    EXPECT_TRUE(canvas.ellipses.empty());
    EXPECT_TRUE(canvas.lines.empty());
}

TEST(Tool, BeginKeepsAnIndependentBackupAndDoesNotRedraw) {
    auto road = MakeEntity<Road>({{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
    road->SetName("Road01");
    road->SetNumber(3);
    road->SetWidth(12.0);
    AddTexture(*road, 1.5);
    FakeToolView view;
    Tool tool;
    tool.Begin({5, 6}, {7, 8}, {0, 0, 0}, &view, road.get());
    // Begin changes nothing visible, so the first redraw is left to Track.
    EXPECT_EQ(view.invalidations, 0);

    // Whatever happens to the entity afterwards, Revert restores the state at the press.
    road->SetPoint({-5, -5, 0}, 1);
    // Index -1 appends. The road now has five points, so Revert has to bring back the count as
    // well as the coordinates.
    road->InsertPoint({99, 99, 0}, -1);
    road->SetPivot({50, 50, 0});
    road->SetWidth(1.0);
    // Edits the binding in place through its pointer. A backup that shared the binding would hold
    // 9.0 too, and the check for 1.5 below would fail.
    road->GetTexture()->scale = 9.0;
    tool.Revert();
    ExpectPointsEqual(*road, {{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
    EXPECT_EQ(road->GetPivot(), Vector3(15, 5, 0));
    EXPECT_EQ(road->GetWidth(), 12.0);
    ASSERT_NE(road->GetTexture(), nullptr);
    EXPECT_EQ(road->GetTexture()->scale, 1.5);
    EXPECT_EQ(road->GetName(), "Road01");
    EXPECT_EQ(road->GetNumber(), 3);
}

TEST(Tool, EachTrackRedrawsTheWholeView) {
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    FakeToolView view;
    Tool tool;
    tool.Begin({0, 0}, {0, 0}, {0, 0, 0}, &view, polygon.get());
    tool.Track({1, 0}, {1, 0, 0}, KeyShift);
    tool.Track({2, 0}, {2, 0, 0}, 0);
    EXPECT_EQ(view.invalidations, 2);
    // The base tool changes nothing and says nothing.
    ExpectPointsEqual(*polygon, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    EXPECT_EQ(tool.GetStatusText(), "");
}

TEST(Tool, ResetRestoresTheEntityAndPutsThePointerBackOnThePress) {
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    FakeToolView view;
    Translate tool;
    tool.Begin({40, 60}, {20, 30}, {2, 2, 0}, &view, polygon.get());
    tool.Track({50, 50}, {12, 7, 0}, 0);
    // Taken after the drag, so that the redraw made by Reset is counted on its own.
    const int before = view.invalidations;

    tool.Reset();
    ExpectPointsEqual(*polygon, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    EXPECT_EQ(polygon->GetPivot(), Vector3(2, 2, 0));
    ASSERT_EQ(view.pointerMoves.size(), 1u);
    // The pointer is placed in screen coordinates: the press (40, 60) from Begin plus the view's
    // offset. The second pair, (20, 30), is where the pivot is on screen and must not be used
    // here.
    EXPECT_EQ(view.pointerMoves[0].x, 40 + FakeToolView::kScreenOffset.x);
    EXPECT_EQ(view.pointerMoves[0].y, 60 + FakeToolView::kScreenOffset.y);
    EXPECT_EQ(view.invalidations, before + 1);

    // The tool stays live with the same start.
    tool.Track({45, 60}, {5, 2, 0}, 0);
    // The displacement is still measured from the press at (2, 2), so (5, 2) moves the points by
    // (3, 0).
    ExpectPointsEqual(*polygon, {{3, 0, 0}, {7, 0, 0}, {3, 4, 0}});
}

// After a reset the status text is what a movement back to the press point shows (not the measure
// of the movement undone), and the entity is exactly as the press found it, pivot included.
TEST(Tool, ResetShowsTheStatusOfThePressPointAndKeepsTheEntityAsItWas) {
    const auto registry = ToolRegistry::Build();
    // The texts show a zero displacement, a zero angle or a factor of one, except for the texture,
    // whose text gives the scale itself and so returns to the 2.00 set below.
    struct Case {
        int command;
        const char* resetText;
    } cases[] = {
        {CommandTranslate, "Translating by 0.00,0.00"},
        {CommandMovePivot, "Translating pivot point by 0.00,0.00"},
        {CommandRotate, "Rotating by 0.00 degrees"},
        {CommandScale, "Scaling by 1.00 (aspect locked)"},
        {CommandChangeWidth, "Changing width by 0.00"},
        {CommandReshape, "Translating control point 2 by 0.00,0.00"},
        {CommandTextureScale, "Texture scale is 2.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resetText);
        auto road = MakeEntity<Road>({{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
        AddTexture(*road, 2.0);
        // A pivot off the points' centre, which recalculating it would move.
        road->SetPivot({3, 4, 0});
        FakeToolView view;
        std::unique_ptr<Tool> tool = registry->CreateTool(c.command);
        ASSERT_NE(tool, nullptr);
        // The press (11, 1) is next to the road's second point (10, 0), which Reshape picks up and
        // counts from one as control point 2.
        tool->Begin({40, 60}, {20, 30}, {11, 1, 0}, &view, road.get());
        tool->Track({90, 20}, {61, 41, 0}, 0);
        // Makes sure the drag showed something else first; otherwise the check after Reset could
        // pass without Reset doing anything.
        ASSERT_NE(tool->GetStatusText(), c.resetText);
        tool->Reset();
        EXPECT_EQ(tool->GetStatusText(), c.resetText);
        ExpectPointsEqual(*road, {{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
        EXPECT_EQ(road->GetPivot(), Vector3(3, 4, 0));
        EXPECT_EQ(road->GetTexture()->scale, 2.0);
    }
}

TEST(Tool, DeletingALiveToolLeavesTheEntityInItsLatestState) {
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    FakeToolView view;
    {
        // The inner scope destroys the tool before the points are checked, so a destructor that
        // put the backup back would show.
        Translate tool;
        tool.Begin({0, 0}, {0, 0}, {0, 0, 0}, &view, polygon.get());
        tool.Track({0, 0}, {1, 1, 0}, 0);
        tool.Finish();
    }
    ExpectPointsEqual(*polygon, {{1, 1, 0}, {5, 1, 0}, {1, 5, 0}});
}

// A process locale with a decimal comma (as a desktop session may set) must not reach status texts.
TEST(Tool, StatusTextsKeepTheDecimalPointUnderACommaLocale) {
    // A null locale only queries the current name. It is copied into a string because later
    // setlocale calls may overwrite the returned buffer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"};
    bool found = false;
    for (const char* name : names) {
        // setlocale gives null for a locale that is not installed, and several spellings are tried
        // because systems name them differently. The decimal point is checked too, since a name
        // alone does not prove a comma.
        if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
            found = true;
            break;
        }
    }
    if (!found) {
        // A candidate may have been set and then rejected for lacking a comma, so the old locale
        // is restored before GTEST_SKIP returns from the test.
        std::setlocale(LC_NUMERIC, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    Translate tool;
    tool.Begin({0, 0}, {0, 0}, {0, 0, 0}, nullptr, polygon.get());
    tool.Track({0, 0}, {1.5, -2.25, 0}, 0);
    const std::string text = tool.GetStatusText();
    // Restored before the comparison, so neither a failure message nor a later test runs under the
    // comma locale. With the comma the text would read 1,50,-2,25.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(text, "Translating by 1.50,-2.25");
}

} // namespace
