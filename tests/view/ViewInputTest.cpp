#include "ViewInput.h"

#include "CdocMain.h"
#include "CommandIds.h"
#include "EditController.h"
#include "EditorServices.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "FakeOverlayCanvas.h"
#include "FakeViewWindow.h"
#include "HistorySteps.h"
#include "KVPolygon.h"
#include "LevelExtent.h"
#include "RecordingShell.h"
#include "StatusText.h"
#include "Tool.h"
#include "Tree.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A shell that, like the real one, tells the view about every update of its document.
class ViewShell : public RecordingShell {
public:
    void UpdateAllViews(CdocMain& document) override {
        RecordingShell::UpdateAllViews(document);
        // Null while the fixture builds its document, because the shell exists before the view
        // does.
        if (input) {
            input->OnUpdate();
        }
    }
    ViewInput* input = nullptr;
};

// A level in an 800 x 600 view, driven with plain mouse events and commands. Level (x, y) lies at
// client (x + 400, 300 - y); the fake window picks the topmost entity whose bounds, grown by
// 3 units, hold the pointer.
class ViewInputTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not in the order of this list: services
    // and shell must exist before NewDocument uses them, and the document and window before the
    // view takes references to them.
    ViewInputTest()
        : services("no-icons", "no-textures"), document(services.NewDocument(shell)),
          input(*document, window) {
        // Linked before OnNewDocument, so that any update sent from there already reaches the
        // view.
        shell.input = &input;
        document->OnNewDocument();
        input.Resize(800, 600);
        window.pick = [this](ClientPoint p) {
            // False asks for the position without snapping. A snapped one could hit an entity up
            // to half a grid step away from the pointer.
            const Vector3 at = input.camera.ClientToLevel(p, false);
            for (int i = 0; i < document->GetEntityCount(); ++i) {
                BoundingBox box;
                if (document->GetEntityAt(i)->GetBounds(box)) {
                    box.Inflate({3, 3, 0});
                    if (box.Contains(at)) {
                        return i;
                    }
                }
            }
            return -1;
        };
        // Setup itself logs shell calls and may request redraws. Both records start empty here so
        // that tests can compare exact counts.
        shell.Clear();
        window.invalidations = 0;
    }

    // Level y grows upwards and client y downwards, hence the subtraction: At(-50, 25) is client
    // (350, 275). Fractions are cut off by the casts, so pass whole units. The mapping holds for
    // the first view only; once a test zooms or pans, the same client point shows another level
    // position.
    static ClientPoint At(double x, double y) { return {int(x) + 400, 300 - int(y)}; }
    EditController& Controller() { return *EditController::Of(*document); }
    Entity* Current() { return Controller().GetCurrentEntity(); }
    void Move(ClientPoint p, KeyFlags flags = KeyNone) { input.MouseMove(p, flags); }
    void Press(ClientPoint p, MouseButton button = ButtonLeft) { input.MousePress(button, p, KeyNone); }
    void Release(ClientPoint p, MouseButton button = ButtonLeft) { input.MouseRelease(button, p, KeyNone); }
    void Click(ClientPoint p, MouseButton button = ButtonLeft) {
        // Moved first, as a real pointer would arrive, so the hovered entity or the floating point
        // is up to date when the press comes.
        Move(p);
        Press(p, button);
        Release(p, button);
    }
    void Drag(ClientPoint from, ClientPoint to) {
        Move(from);
        Press(from);
        // A stop halfway makes the drag more than one jump, so a point or tool that wrongly kept
        // an intermediate position would show up in the result.
        Move({(from.x + to.x) / 2, (from.y + to.y) / 2});
        Move(to);
        Release(to);
    }
    // What painting the view does: a new frame, with the mouse marker when it carries one.
    void Frame() {
        // The new frame has to come first: it starts without a marker, and the marker is drawn by
        // XOR, so drawing it over one still on screen would erase it.
        window.NewFrame();
        if (const std::optional<ClientPoint> marker = input.FrameDrawn()) {
            window.XorMouseMarker(*marker);
        }
    }
    static std::vector<Vector3> Points(const Entity& e) {
        std::vector<Vector3> points;
        for (int i = 0; i < e.GetPointCount(); ++i) {
            Vector3 p;
            e.GetPoint(p, i);
            points.push_back(p);
        }
        return points;
    }
    // A finished tree at (x, y) with its rim point r units to the right, selected, in Select.
    Entity* PlaceTree(double x, double y, double r) {
        // Both clicks snap to the grid, so with the step of 25 a radius of 20 gives a rim point 25
        // units away. The document owns the result, which is found at index 0 because new entities
        // are inserted on top.
        Controller().BeginCreate("Tree");
        Click(At(x, y));
        Click(At(x + r, y));
        return document->GetEntityAt(0);
    }

    // Destruction runs in reverse, so the view goes before the window and document it refers to.
    EditorServices services;
    ViewShell shell;
    std::unique_ptr<CdocMain> document;
    FakeViewWindow window;
    ViewInput input;
};

TEST_F(ViewInputTest, PaneTwoSaysWhenTheEntityUnderThePointerLiesOutsideTheDrawableRange) {
    Entity* near = PlaceTree(0, 0, 50);
    Controller().SelectTool(CommandMovePivot);
    // Beyond half the single-precision range GL draws nothing of an entity; just within, it does.
    const std::vector<std::pair<double, std::string>> cases = {
        {1e300, ": outside the drawable range"},
        {-1e300, ": outside the drawable range"},
        {1.71e38, ": outside the drawable range"},
        {1.69e38, ""},
    };
    for (const auto& [at, note] : cases) {
        auto far = std::make_unique<Tree>();
        far->InsertPoint({at, 0, 0}, -1);
        far->InsertPoint({at, 10, 0}, -1);
        far->RecalculatePivot();
        Entity* placed = far.get();
        document->InsertEntity(0, std::move(far));
        document->AssignNameAndNumber(*placed);
        window.pick = [](ClientPoint p) { return p.x > 700 ? 0 : -1; };
        Move({790, 300});
        EXPECT_EQ(input.hoveredEntity, placed);
        EXPECT_EQ(window.panes[2], placed->GetName() + note) << at;
        window.pick = [](ClientPoint p) { return p.x < 700 ? 1 : -1; };
        Move(At(0, 0));
        EXPECT_EQ(window.panes[2], near->GetName());
        document->TakeEntity(0);
    }
}

TEST_F(ViewInputTest, TwoPointKindsArePlacedByTwoClicksOrOneDrag) {
    for (const char* kind : {"Tree", "Sign", "Building"}) {
        for (bool drag : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (drag ? " by drag" : " by clicks"));
            // Entities of earlier rounds stay in the document, so each round compares with its own
            // starting count and looks for the new entity at index 0.
            const int before = document->GetEntityCount();
            ASSERT_TRUE(Controller().BeginCreate(kind));
            if (drag) {
                Drag(At(-50, 25), At(100, -75));
            } else {
                Click(At(-50, 25));
                // The click leaves one fixed point. The second, floating point appears with the
                // next move and follows the pointer until a click fixes it, which for these kinds
                // also finishes the entity.
                EXPECT_EQ(Points(*Current()).size(), 1u);
                Move(At(0, 0));
                EXPECT_EQ(Points(*Current()), (std::vector<Vector3>{{-50, 25, 0}, {0, 0, 0}}));
                Click(At(100, -75));
            }
            ASSERT_EQ(document->GetEntityCount(), before + 1);
            Entity* made = document->GetEntityAt(0);
            EXPECT_STREQ(made->GetClassName(), kind);
            EXPECT_EQ(Points(*made), (std::vector<Vector3>{{-50, 25, 0}, {100, -75, 0}}));
            EXPECT_EQ(Controller().GetMode(), ModeTool);
            EXPECT_EQ(Current(), made);
            // A count left over from this entity would make the next creation believe its first
            // point was already placed.
            EXPECT_EQ(input.placedPoints, 0);
            EXPECT_TRUE(document->IsModified());
        }
    }
}

// Each round places one point fewer than the kind needs, checks that Enter refuses, places the
// missing point and then finishes. For a Road the points are (0, 0), (25, 50), (50, 0) and finally
// (200, 200).
TEST_F(ViewInputTest, OpenKindsAreFinishedByEnterOrARightPress) {
    struct Case {
        const char* kind;
        int needed; // points of the smallest valid count
    };
    for (const Case& c : {Case{"Road", 4}, Case{"KVPolygon", 3}}) {
        for (bool byDrag : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (byDrag ? " by drags" : " by clicks"));
            const int before = document->GetEntityCount();
            ASSERT_TRUE(Controller().BeginCreate(c.kind));
            std::vector<Vector3> expected;
            for (int i = 0; i < c.needed - 1; ++i) {
                expected.push_back({25.0 * i, 50.0 * (i % 2), 0});
            }
            if (byDrag) {
                // A press, a drag and a release place two points.
                Drag(At(expected[0].x, expected[0].y), At(expected[1].x, expected[1].y));
                for (std::size_t i = 2; i < expected.size(); ++i) {
                    Click(At(expected[i].x, expected[i].y));
                }
            } else {
                for (const Vector3& p : expected) {
                    Click(At(p.x, p.y));
                }
            }
            // One point short: Enter leaves the entity as it was, floating point and all.
            Move(At(200, 200));
            // With the floating point the entity already has as many points as it needs, yet Enter
            // must count the placed ones only: a Road holds 4 points here, of which 3 are placed.
            const std::vector<Vector3> shortOne = Points(*Current());
            input.OnCommand(CommandEnter);
            EXPECT_EQ(Controller().GetMode(), ModeCreate);
            EXPECT_EQ(Points(*Current()), shortOne);
            // Clicks never finish these kinds.
            Click(At(200, 200));
            EXPECT_EQ(Controller().GetMode(), ModeCreate);
            expected.push_back({200, 200, 0});
            if (byDrag) {
                // Pressed away from the last point to show that finishing adds no point of its
                // own: (300, 300) must not turn up in the result.
                Press(At(300, 300), ButtonRight);
                Release(At(300, 300), ButtonRight);
                EXPECT_TRUE(window.popups.empty());
            } else {
                input.OnCommand(CommandEnter);
            }
            ASSERT_EQ(document->GetEntityCount(), before + 1);
            EXPECT_STREQ(document->GetEntityAt(0)->GetClassName(), c.kind);
            EXPECT_EQ(Points(*document->GetEntityAt(0)), expected);
            EXPECT_EQ(input.placedPoints, 0);
        }
    }
}

// With one placed point and a floating one, finishing drops both but stays in create mode, so the
// user can begin the same kind again. This differs from a Road with three placed points, which a
// refused Enter leaves untouched.
TEST_F(ViewInputTest, EnterOrARightPressAfterTheFirstClickStartsOver) {
    for (bool right : {false, true}) {
        Controller().BeginCreate("Road");
        Click(At(0, 0));
        Move(At(50, 0));
        ASSERT_EQ(Current()->GetPointCount(), 2);
        if (right) {
            Press(At(50, 0), ButtonRight);
            Release(At(50, 0), ButtonRight);
        } else {
            input.OnCommand(CommandEnter);
        }
        EXPECT_EQ(Controller().GetMode(), ModeCreate);
        EXPECT_EQ(Current()->GetPointCount(), 0);
        EXPECT_EQ(input.placedPoints, 0);
        // The right press has started over instead of asking for a menu, and its release must have
        // used up the flag; if it stayed set, the next right click would open no menu.
        EXPECT_FALSE(input.suppressPopup);
        EXPECT_TRUE(window.popups.empty());
    }
}

// Both ways out of create mode leave the document empty and return to the tool chosen before.
// Rotate is selected first so that the return can be told from a fallback to some default tool.
TEST_F(ViewInputTest, EscapeCancelsAndEnterWithNoPointDiscards) {
    Controller().SelectTool(CommandRotate);
    Controller().BeginCreate("Tree");
    Click(At(0, 0));
    input.OnCommand(CommandEscape);
    EXPECT_EQ(document->GetEntityCount(), 0);
    EXPECT_EQ(Controller().GetMode(), ModeTool);
    EXPECT_EQ(Controller().GetToolId(), CommandRotate);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(input.placedPoints, 0);

    Controller().BeginCreate("Sign");
    input.OnCommand(CommandEnter);
    EXPECT_EQ(Controller().GetMode(), ModeTool);
    EXPECT_EQ(document->GetEntityCount(), 0);
    // Neither the cancelled Tree nor the discarded Sign may mark the document as changed, or
    // closing it would ask to save nothing.
    EXPECT_FALSE(document->IsModified());
}

// Three clicks and a move give three placed points and a floating one. Each Backspace takes back
// one placed point and lets the floating end stay at the pointer, so the counts run 4, 3, 2 and
// then 0: with no placed point left there is nothing for a floating one to hang on.
TEST_F(ViewInputTest, BackspaceRemovesPointsBackToTheMouseMarker) {
    Controller().BeginCreate("KVPolygon");
    Click(At(0, 0));
    Click(At(50, 0));
    Click(At(50, 50));
    Move(At(0, 50));
    ASSERT_EQ(Current()->GetPointCount(), 4);
    input.OnCommand(CommandBackspace);
    // The new last point floats at the pointer.
    EXPECT_EQ(Points(*Current()), (std::vector<Vector3>{{0, 0, 0}, {50, 0, 0}, {0, 50, 0}}));
    input.OnCommand(CommandBackspace);
    EXPECT_EQ(Points(*Current()), (std::vector<Vector3>{{0, 0, 0}, {0, 50, 0}}));
    input.OnCommand(CommandBackspace);
    EXPECT_EQ(Current()->GetPointCount(), 0);
    EXPECT_EQ(input.placedPoints, 0);
    input.OnCommand(CommandBackspace); // nothing left to remove
    EXPECT_EQ(Current()->GetPointCount(), 0);

    Frame();
    // The pointer is at level (0, 50), which is client (400, 250); the marker's corner lies 3
    // pixels left of and above that.
    EXPECT_EQ(window.markersOnScreen, (std::set<std::pair<int, int>>{{400 - 3, 250 - 3}}));
    const int frames = window.invalidations;
    Move(At(60, 60));
    EXPECT_EQ(window.invalidations, frames); // only the marker moves
    // (60, 60) snaps to (50, 50), as 60 / 25 = 2.4 rounds to 2. That is client (450, 250).
    EXPECT_EQ(window.markersOnScreen, (std::set<std::pair<int, int>>{{450 - 3, 250 - 3}}));
}

// Two clicks would finish a Building, but Space keeps it open: it fixes the floating point at (50,
// 50) and adds a new floating one at the same place. Enter then drops the floating one, which
// leaves the two placed points.
TEST_F(ViewInputTest, SpacePlacesAPointAtThePointerWhateverTheKind) {
    Controller().BeginCreate("Building");
    Click(At(0, 0));
    Move(At(50, 50));
    input.OnCommand(CommandSpace);
    EXPECT_EQ(Points(*Current()), (std::vector<Vector3>{{0, 0, 0}, {50, 50, 0}, {50, 50, 0}}));
    input.OnCommand(CommandEnter);
    ASSERT_EQ(document->GetEntityCount(), 1);
    EXPECT_EQ(Points(*document->GetEntityAt(0)), (std::vector<Vector3>{{0, 0, 0}, {50, 50, 0}}));
}

TEST_F(ViewInputTest, TheMouseMarkerFollowsThePointerWithoutANewFrame) {
    Controller().BeginCreate("Tree");
    // Every frame carries exactly one marker, at the snapped pointer, also without a move.
    Move(At(11, -9));
    window.NewFrame();
    const std::optional<ClientPoint> framed = input.FrameDrawn();
    ASSERT_TRUE(framed.has_value());
    // (11, -9) lies within half a step of 25 from the origin, so the marker is at client (400,
    // 300) less 3 each way.
    EXPECT_EQ(*framed, (ClientPoint{400 - 3, 300 - 3}));
    // The view reports where the marker belongs and the painter draws it. Without this step the
    // next move would XOR away a marker that is not on screen and so leave a second one behind.
    window.XorMouseMarker(*framed);
    EXPECT_EQ(input.FrameDrawn(), framed);

    const int frames = window.invalidations;
    Move(At(-40, 40));
    EXPECT_EQ(window.invalidations, frames);
    // (-40, 40) snaps to (-50, 50). The set must hold this marker alone, which shows that the old
    // one was erased by a second XOR.
    EXPECT_EQ(window.markersOnScreen, (std::set<std::pair<int, int>>{{400 - 50 - 3, 300 - 50 - 3}}));
    // (-60, 40) snaps to (-50, 50) again. XORing the marker just once at an unchanged place would
    // wipe it out.
    Move(At(-60, 40));
    EXPECT_EQ(window.markersOnScreen.size(), 1u);

    // After the first click the marker is gone from the frames, and moves draw frames.
    Click(At(0, 0));
    window.NewFrame();
    EXPECT_FALSE(input.FrameDrawn().has_value());
    EXPECT_FALSE(input.markerShown);
    const int xors = window.markerXors;
    Move(At(30, 0));
    EXPECT_EQ(window.markerXors, xors);
    EXPECT_GT(window.invalidations, frames);
}

// Every change to the entity being placed, a resize and every update of the document draw a new
// frame; hovering in a tool mode and the snap toggle do not (see below).
TEST_F(ViewInputTest, PlacingResizingAndUpdatesDrawNewFrames) {
    // Counts with greater-than, not equality, since one action may ask for more than one redraw.
    const auto expectFrame = [this](const char* what, const std::function<void()>& action) {
        const int before = window.invalidations;
        action();
        EXPECT_GT(window.invalidations, before) << what;
    };
    // The order of the steps matters, as each needs what the one before left. Space makes it two
    // placed points, Backspace brings it back to one, Enter then starts over while staying in
    // create mode, and so Escape still has a creation to cancel.
    Controller().BeginCreate("Road");
    Move(At(0, 0));
    expectFrame("left press", [&] { Press(At(0, 0)); });
    Release(At(0, 0));
    expectFrame("move with a point", [&] { Move(At(50, 0)); });
    expectFrame("Space", [&] { input.OnCommand(CommandSpace); });
    expectFrame("Backspace", [&] { input.OnCommand(CommandBackspace); });
    expectFrame("Enter", [&] { input.OnCommand(CommandEnter); });
    expectFrame("Escape", [&] { input.OnCommand(CommandEscape); });
    expectFrame("resize", [&] { input.Resize(640, 480); });
    expectFrame("document update", [&] { document->RefreshAll(); });
}

TEST_F(ViewInputTest, PositionPaneShowsGridPointsOnlyWhileCreating) {
    // Copied into a string because the pointer returned by setlocale may be overwritten by the
    // next call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // a decimal comma must not reach the panes
    Move({411, 290});
    const std::string raw = window.panes[1];
    Controller().BeginCreate("Tree");
    Move({411, 290});
    const std::string snapped = window.panes[1];
    // Put back before the checks, since the locale belongs to the whole process and would affect
    // other tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    // Client (411, 290) is level (11, 10). Outside create mode the pane shows it as it is; while
    // creating it shows the grid point (0, 0) where a click would place a point.
    EXPECT_EQ(raw, "11.000,10.000");
    EXPECT_EQ(snapped, "0.000,0.000");
}

TEST_F(ViewInputTest, HoveringPicksAndSetsTheCursorAndPaneWithoutDrawing) {
    Entity* tree = PlaceTree(0, 0, 50);
    Controller().SelectTool(CommandMovePivot);
    // Choosing the tool and placing the tree may have drawn and logged; the counts below are for
    // the hovering alone.
    window.invalidations = 0;
    shell.Clear();
    Move(At(49, 0)); // on the tree, far from its pivot
    EXPECT_EQ(input.hoveredEntity, tree);
    EXPECT_EQ(window.panes[2], "Tree01");
    EXPECT_EQ(window.cursor, CursorShape::Cross);
    Vector3 pivot;
    tree->GetPivot(pivot);
    Move(At(pivot.x, pivot.y));
    EXPECT_EQ(window.cursor, CursorShape::SizeAll);
    Move(At(300, 200));
    EXPECT_EQ(input.hoveredEntity, nullptr);
    EXPECT_EQ(window.panes[2], "");
    EXPECT_EQ(window.cursor, CursorShape::Cross);
    EXPECT_EQ(window.invalidations, 0);
    // One reset for each of the three moves, also for the second, where the hovered entity stays
    // the same.
    EXPECT_EQ(shell.Count("reset-list:hover"), 3);

    // The snap toggle draws nothing either, and shows as a check mark.
    input.OnCommand(CommandSnapToGrid);
    EXPECT_EQ(window.invalidations, 0);
    EXPECT_FALSE(input.camera.snapToGrid);
    EXPECT_EQ(input.GetCommandState(CommandSnapToGrid)->checked, false);
    // The empty result says that this command is not the view's to describe, as opposed to a
    // command of its own that is switched off.
    EXPECT_FALSE(input.GetCommandState(CommandMoveToTop).has_value());
}

// Each round drags the tree 25 units further and ends the drag another way: 0 stands for releasing
// the button, the other values are the commands sent while it is still held. In the second round
// the press is at 25 and the move to 45 snaps to 50, again a step of 25.
TEST_F(ViewInputTest, AToolDragIsCommittedByAReleaseSpaceOrEnter) {
    Entity* tree = PlaceTree(0, 0, 25);
    Controller().SelectTool(CommandTranslate);
    int expectedX = 0;
    for (int ending : {0, int(CommandSpace), int(CommandEnter)}) {
        document->SetModifiedFlag(false);
        Move(At(expectedX, 0));
        Press(At(expectedX, 0));
        ASSERT_NE(Controller().GetTool(), nullptr);
        Move(At(expectedX + 20, 10), KeyShift); // snapped to (25, 0) off the press
        EXPECT_EQ(window.cursor, CursorShape::SizeAll);
        EXPECT_EQ(shell.message, "Translating by 25.00,0.00");
        if (ending == 0) {
            Release(At(expectedX + 20, 10));
        } else {
            input.OnCommand(ending);
            EXPECT_EQ(Controller().GetTool(), nullptr);
            // The button still has to come up after the key has ended the drag. That late release
            // must neither commit again nor move the tree.
            Release(At(expectedX + 20, 10));
        }
        expectedX += 25;
        EXPECT_EQ(Controller().GetTool(), nullptr);
        EXPECT_EQ(Points(*tree)[0], Vector3(expectedX, 0, 0));
        EXPECT_TRUE(document->IsModified());
        EXPECT_EQ(shell.message, "Ready");
        EXPECT_FALSE(input.dragged);
    }
}

// Both rounds move the tree to (100, 50) and must bring it back to the origin. The left button is
// released after the cancel, which must not commit the movement after all, and the right release
// that cancels must not open a menu either.
TEST_F(ViewInputTest, AToolDragIsCancelledByEscapeOrARightRelease) {
    Entity* tree = PlaceTree(0, 0, 25);
    document->SetModifiedFlag(false);
    Controller().SelectTool(CommandTranslate);
    for (bool escape : {true, false}) {
        Move(At(0, 0));
        Press(At(0, 0));
        Move(At(100, 50));
        EXPECT_EQ(Points(*tree)[0], Vector3(100, 50, 0));
        if (escape) {
            input.OnCommand(CommandEscape);
        } else {
            Press(At(100, 50), ButtonRight);
            Release(At(100, 50), ButtonRight);
        }
        EXPECT_EQ(Controller().GetTool(), nullptr);
        EXPECT_EQ(Points(*tree)[0], Vector3(0, 0, 0));
        EXPECT_TRUE(window.popups.empty());
        Release(At(100, 50));
        EXPECT_FALSE(document->IsModified());
    }
}

TEST_F(ViewInputTest, BackspaceResetsTheToolAndSkipsTheMoveBack) {
    Entity* tree = PlaceTree(0, 0, 25);
    Controller().SelectTool(CommandTranslate);
    Move(At(0, 0));
    Press(At(0, 0));
    Move(At(50, 0));
    EXPECT_EQ(shell.message, "Translating by 50.00,0.00");
    input.OnCommand(CommandBackspace);
    EXPECT_EQ(Points(*tree)[0], Vector3(0, 0, 0));
    // Pane 0 no longer measures the movement undone.
    EXPECT_EQ(shell.message, "Translating by 0.00,0.00");
    // Resetting also sends the pointer back to the press, client (400, 300), which the fake window
    // maps to screen (700, 500).
    ASSERT_EQ(window.pointerMoves.size(), 1u);
    EXPECT_EQ(window.pointerMoves[0], (ScreenPoint{400 + 300, 300 + 200}));
    // Moving the pointer from code produces a mouse event of its own. The view has to skip it, and
    // the moves after it must then count from the press again: the one to (-50, 0) shifts the tree
    // by exactly that much.
    Move(At(0, 0)); // the warp's own movement
    EXPECT_EQ(Points(*tree)[0], Vector3(0, 0, 0));
    Move(At(0, 0));
    Move(At(-50, 0));
    EXPECT_EQ(Points(*tree)[0], Vector3(-50, 0, 0));
    Release(At(-50, 0));
    EXPECT_EQ(Points(*tree)[0], Vector3(-50, 0, 0));
}

// One arrow key press moves the selection by one step as a committed Translate drag would, in
// whatever tool is chosen; a step is the view's grid step, ten of them, or one level unit.
TEST_F(ViewInputTest, ArrowKeysNudgeTheSelectionByGridStepsOrUnits) {
    Entity* tree = PlaceTree(0, 0, 25);
    // A step other than the starting 25 shows that the nudge reads the view's current step. The
    // tree ends at (4, 45): 5 right, 50 up, 1 left and 5 down.
    input.camera.gridStep = 5.0;
    struct Case {
        int tool;
        int dx, dy;
        ViewInput::NudgeStep step;
        Vector3 moved;
    } cases[] = {
        {CommandSelect, 1, 0, ViewInput::NudgeStep::Grid, {5, 0, 0}},
        {CommandRotate, 0, 1, ViewInput::NudgeStep::TenGrids, {0, 50, 0}},
        {CommandTranslate, -1, 0, ViewInput::NudgeStep::Unit, {-1, 0, 0}},
        {CommandReshape, 0, -1, ViewInput::NudgeStep::Grid, {0, -5, 0}},
    };
    for (const Case& c : cases) {
        Controller().SelectTool(c.tool);
        const std::vector<Vector3> before = Points(*tree);
        const Vector3 pivot = tree->GetPivot();
        document->SetModifiedFlag(false);
        shell.Clear();
        EXPECT_TRUE(input.ArrowKey(c.dx, c.dy, c.step));
        EXPECT_EQ(Points(*tree)[0], before[0] + c.moved);
        EXPECT_EQ(Points(*tree)[1], before[1] + c.moved);
        EXPECT_EQ(tree->GetPivot(), pivot + c.moved);
        EXPECT_TRUE(document->IsModified());
        // Exactly one update of the views per key press, so that a nudge does not draw the level
        // several times.
        EXPECT_EQ(shell.Count("views"), 1);
        EXPECT_EQ(Current(), tree);
    }

    // Nothing moves without a selection, while an entity is placed, during a drag, or out of the
    // range of numbers (the move is refused whole).
    const std::vector<Vector3> still = Points(*tree);
    document->SetModifiedFlag(false);
    Controller().SelectTool(CommandTranslate);
    const ClientPoint centre = At(still[0].x, still[0].y);
    Move(centre);
    Press(centre);
    ASSERT_NE(Controller().GetTool(), nullptr);
    // False tells the caller that the key was not used. The live Translate tool holds the
    // positions from the press, so a nudge in between would be mixed up with the drag.
    EXPECT_FALSE(input.ArrowKey(1, 0, ViewInput::NudgeStep::Grid));
    Release(centre);
    // Cleared again after the release, so that the check further down covers the refused nudges
    // alone.
    document->SetModifiedFlag(false);
    Controller().SelectEntity(nullptr);
    EXPECT_FALSE(input.ArrowKey(1, 0, ViewInput::NudgeStep::Grid));
    Controller().BeginCreate("Road");
    EXPECT_FALSE(input.ArrowKey(1, 0, ViewInput::NudgeStep::Grid));
    EXPECT_EQ(Points(*tree), still);
    EXPECT_FALSE(document->IsModified());

    Controller().SelectEntity(tree);
    input.camera.gridStep = 1e308;
    // Ten steps of 1e308 exceed the largest double, about 1.8e308, and become infinite.
    EXPECT_FALSE(input.ArrowKey(1, 0, ViewInput::NudgeStep::TenGrids));
    EXPECT_EQ(Points(*tree), still);
    // One step still fits and takes the tree to about y = 1e308. The next would reach 2e308 and is
    // refused, with all points left where they were.
    EXPECT_TRUE(input.ArrowKey(0, 1, ViewInput::NudgeStep::Grid));
    const std::vector<Vector3> high = Points(*tree);
    EXPECT_FALSE(input.ArrowKey(0, 1, ViewInput::NudgeStep::Grid));
    EXPECT_EQ(Points(*tree), high);
}

// The widget keeps the mouse while a button is held, so releases outside the view arrive: a tool
// dragged out of the window is committed there, and does not stay live with no button held.
TEST_F(ViewInputTest, AReleaseOutsideTheViewEndsTheDrag) {
    Entity* tree = PlaceTree(0, 0, 25);
    Controller().SelectTool(CommandTranslate);
    Move(At(0, 0));
    Press(At(0, 0));
    const ClientPoint outside{-100, 700};
    Move(outside);
    Release(outside);
    EXPECT_EQ(Controller().GetTool(), nullptr);
    EXPECT_EQ(input.buttons, 0);
    EXPECT_FALSE(input.dragged);
    const Vector3 moved = Points(*tree)[0];
    // Client (-100, 700) is level (-500, -400), already a grid point. The press was at the origin,
    // so the tree moves by the same amount; positions outside the view are not clamped to its
    // edge.
    EXPECT_EQ(moved, Vector3(-500, -400, 0));
    Move({-120, 720});
    EXPECT_EQ(Points(*tree)[0], moved);

    // A right click ending outside the view opens no menu; one inside does.
    Press({300, 300}, ButtonRight);
    // The press was inside, so it is the place of the release that decides about the menu.
    Release(outside, ButtonRight);
    EXPECT_TRUE(window.popups.empty());
    Click({300, 300}, ButtonRight);
    EXPECT_EQ(window.popups, (std::vector<ClientPoint>{{300, 300}}));
}

// The right press finishes the road at once, but a menu opens on the release. The flag carries the
// fact that the press was used over to that release, which clears it, so that the next right click
// opens its menu as usual.
TEST_F(ViewInputTest, ARightPressThatFinishesOpensNoPopup) {
    Controller().BeginCreate("Road");
    for (int x : {0, 50, 100, 150}) {
        Click(At(x, 0));
    }
    Move(At(200, 0));
    Press(At(200, 0), ButtonRight);
    EXPECT_EQ(document->GetEntityCount(), 1);
    EXPECT_TRUE(input.suppressPopup);
    Release(At(200, 0), ButtonRight);
    EXPECT_TRUE(window.popups.empty());
    EXPECT_FALSE(input.suppressPopup);
    Click(At(200, 0), ButtonRight);
    EXPECT_EQ(window.popups.size(), 1u);
}

TEST_F(ViewInputTest, PressingOverNothingClearsTheSelection) {
    PlaceTree(0, 0, 25);
    Controller().SelectTool(CommandRotate);
    Move(At(200, 200));
    // The press finds no hovered entity, so even with Rotate chosen no tool starts.
    Press(At(200, 200));
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(Controller().GetTool(), nullptr);
    Release(At(200, 200));
    // In Select a press over an entity only selects it.
    Controller().SelectTool(CommandSelect);
    Move(At(0, 0));
    Press(At(0, 0));
    EXPECT_EQ(Current(), document->GetEntityAt(0));
    EXPECT_EQ(Controller().GetTool(), nullptr);
}

// The popup acts on what was right-clicked: a right press over an entity that is not selected
// selects it before the menu opens; over a selected one, or over nothing, the selection stays.
TEST_F(ViewInputTest, ARightPressSelectsTheEntityUnderItUnlessItIsSelected) {
    Entity* left = PlaceTree(-200, 0, 25);
    Entity* right = PlaceTree(200, 0, 25);
    Controller().SelectTool(CommandTranslate);
    Controller().SelectEntity(left);
    // No move first: the press itself finds what is under it.
    Press(At(200, 0), ButtonRight);
    EXPECT_EQ(Controller().SelectedEntities(), std::vector<Entity*>{right});
    EXPECT_EQ(window.panes[2], "Tree02");
    Release(At(200, 0), ButtonRight);
    EXPECT_EQ(window.popups, (std::vector<ClientPoint>{At(200, 0)}));

    Controller().SelectEntities({left, right}, left, false);
    for (const ClientPoint p : {At(200, 0), At(0, 200)}) {
        Click(p, ButtonRight);
        EXPECT_EQ(Controller().SelectedEntities(), (std::vector<Entity*>{right, left})) << p.x;
    }
    EXPECT_EQ(window.popups.size(), 3u);
}

// The hovered entity is remembered from the last move, so deleting it would leave a pointer to
// freed memory. The update of the document must clear it without waiting for the mouse; the press
// that follows at the same place then finds nothing.
TEST_F(ViewInputTest, ADeletedHoveredEntityIsNeverSelected) {
    PlaceTree(0, 0, 25);
    Controller().SelectTool(CommandTranslate);
    Move(At(0, 0));
    ASSERT_NE(input.hoveredEntity, nullptr);
    ASSERT_EQ(window.panes[2], "Tree01");
    document->DeleteSelected();
    EXPECT_EQ(input.hoveredEntity, nullptr);
    EXPECT_EQ(window.panes[2], "") << "the pane names no entity that is gone";
    Press(At(0, 0));
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(Controller().GetTool(), nullptr);
}

TEST_F(ViewInputTest, MiddleButtonPansAlsoOutsideTheView) {
    Press({400, 300}, ButtonMiddle);
    EXPECT_TRUE(window.captured);
    Move({500, 300});
    // Panning covers 1.25 units per pixel at zoom 1: 100 pixels to the right take the left edge
    // from -400 to -525. The next move adds 400 pixels, or 500 units, and 50 pixels upwards lower
    // the bottom edge by 62.5.
    EXPECT_EQ(input.camera.viewBox.left, -525);
    EXPECT_EQ(window.invalidations, 1);
    Move({900, 250}); // outside, to the right and up
    EXPECT_EQ(input.camera.viewBox.left, -1025);
    EXPECT_EQ(input.camera.viewBox.bottom, -362.5);
    Release({900, 250}, ButtonMiddle);
    EXPECT_FALSE(window.captured);
    Move({950, 250});
    EXPECT_EQ(input.camera.viewBox.left, -1025);
    EXPECT_EQ(window.invalidations, 2);
    // After the pan, hovering picks again.
    EXPECT_FALSE(input.dragged);
}

TEST_F(ViewInputTest, GridCommandsRedrawAndShowTheStep) {
    input.OnCommand(CommandDecreaseGrid);
    // The step runs against the names of the commands: decreasing the grid widens it from 25 to
    // 50, and two increases narrow it through 25 to 10.
    EXPECT_EQ(input.camera.gridStep, 50);
    EXPECT_EQ(window.panes[3], "50.00");
    input.OnCommand(CommandIncreaseGrid);
    input.OnCommand(CommandIncreaseGrid);
    EXPECT_EQ(window.panes[3], "10.00");
    EXPECT_EQ(window.invalidations, 3);

    window.dialogResult = 0.5;
    EXPECT_TRUE(input.OnCommand(CommandSpecifyGrid));
    // The dialog is opened with the current step.
    EXPECT_EQ(window.dialogSteps, std::vector<double>{10});
    EXPECT_EQ(input.camera.gridStep, 0.5);
    EXPECT_EQ(window.panes[3], "0.50");
    EXPECT_EQ(window.invalidations, 4);
    // No result stands for a dialog that was cancelled: the step stays and nothing is redrawn.
    window.dialogResult.reset();
    input.OnCommand(CommandSpecifyGrid);
    EXPECT_EQ(input.camera.gridStep, 0.5);
    EXPECT_EQ(window.invalidations, 4);

    // False hands the command back to the caller, as deleting is not handled by the view.
    EXPECT_FALSE(input.OnCommand(CommandDelete));
}

TEST_F(ViewInputTest, ControlWheelZoomsAboutThePointerAndThePlainWheelPans) {
    const ClientPoint p{600, 100};
    const Vector3 under = input.camera.ClientToLevel(p, false);
    input.Wheel(p, 0, 120, KeyControl);
    EXPECT_DOUBLE_EQ(input.camera.zoom, 1.25);
    EXPECT_EQ(window.panes[4], "125%");
    EXPECT_EQ(window.invalidations, 1);
    input.Wheel(p, 0, -60, KeyControl); // half a notch, from a touchpad
    // The zoom factor is 1.25 to the power of delta / 120, so half a notch back divides by the
    // square root of 1.25 and two halves undo one full notch. A factor proportional to the delta
    // would not return to 1.
    EXPECT_DOUBLE_EQ(input.camera.zoom, 1.25 / std::sqrt(1.25));
    input.Wheel(p, 0, -60, KeyControl);
    EXPECT_NEAR(input.camera.zoom, 1.0, 1e-15);
    EXPECT_NEAR(input.camera.ClientToLevel(p, false).x, under.x, 1e-9);
    EXPECT_NEAR(input.camera.ClientToLevel(p, false).y, under.y, 1e-9);

    input.camera.ZoomAboutCentre(2.0);
    const BoundingBox start = input.camera.viewBox; // 400 by 300 units
    input.Wheel(p, 0, 120, KeyNone);
    // A notch of 120 pans by an eighth of the visible size, here 300 / 8 = 37.5 units up. The -240
    // that follows goes down 75, which ends 37.5 below the start.
    EXPECT_DOUBLE_EQ(input.camera.viewBox.bottom, start.bottom + 300 / 8.0);
    input.Wheel(p, 0, -240, KeyNone);
    EXPECT_DOUBLE_EQ(input.camera.viewBox.bottom, start.bottom - 300 / 8.0);
    EXPECT_EQ(input.camera.viewBox.left, start.left);
    input.Wheel(p, 0, 120, KeyShift);
    // Shift turns the vertical wheel sideways: 400 / 8 = 50 units to the left. The horizontal
    // delta of -240 then goes 100 to the right, which ends 50 right of the start.
    EXPECT_DOUBLE_EQ(input.camera.viewBox.left, start.left - 400 / 8.0);
    input.Wheel(p, -240, 0, KeyNone);
    EXPECT_DOUBLE_EQ(input.camera.viewBox.left, start.left + 400 / 8.0);
    EXPECT_EQ(input.camera.zoom, 2.0);
    // The position pane follows what now lies under the pointer.
    const Vector3 now = input.camera.ClientToLevel(p, false);
    EXPECT_EQ(window.panes[1], FormatStatus("%.3f,%.3f", {now.x, now.y}));

    // A pinch zooms about its centre; a factor that is no number changes nothing.
    const ClientPoint centre{100, 500};
    const Vector3 pinched = input.camera.ClientToLevel(centre, false);
    input.Pinch(centre, 1.5);
    EXPECT_DOUBLE_EQ(input.camera.zoom, 3.0);
    EXPECT_NEAR(input.camera.ClientToLevel(centre, false).x, pinched.x, 1e-9);
    // NaN and negative factors would spoil the zoom for good, as later steps multiply it.
    input.Pinch(centre, std::nan(""));
    input.Pinch(centre, -1);
    EXPECT_DOUBLE_EQ(input.camera.zoom, 3.0);
}

// Whatever moves the view under a still pointer during a Rotate drag, the guide is drawn around
// the pivot where the view now shows it, the drag follows the position now under the pointer, and
// a reset sends the pointer to where the view now shows the press.
TEST_F(ViewInputTest, ADragFollowsTheViewMovingUnderAStillPointer) {
    struct Case {
        const char* name;
        // Moves the view; the middle button moves the pointer too.
        std::function<void(ClientPoint& pointer)> move;
    };
    const Case cases[] = {
        {"Ctrl+wheel", [this](ClientPoint& p) { input.Wheel(p, 0, 120, KeyControl); }},
        {"zoom in", [this](ClientPoint&) { input.OnCommand(CommandZoomIn); }},
        {"zoom out", [this](ClientPoint&) { input.OnCommand(CommandZoomOut); }},
        {"pinch",
         [this](ClientPoint&) {
             input.Pinch({100, 500}, 2.0);
         }},
        {"fit level", [this](ClientPoint&) { input.OnCommand(CommandFitLevel); }},
        {"wheel", [this](ClientPoint& p) { input.Wheel(p, 0, -240, KeyNone); }},
        {"shift+wheel", [this](ClientPoint& p) { input.Wheel(p, 0, 120, KeyShift); }},
        {"middle button",
         [this](ClientPoint& p) {
             Press(p, ButtonMiddle);
             p = {p.x + 40, p.y + 30};
             Move(p);
             Release(p, ButtonMiddle);
         }},
    };
    Entity* tree = PlaceTree(-100, 50, 50);
    const Vector3 pivot = tree->GetPivot();
    Controller().SelectTool(CommandRotate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the first view, where At holds. The Escape at the end of a round
        // has put the tree back as well.
        input.camera.ResetView();
        Move(At(-50, 50));
        Press(At(-50, 50));
        ClientPoint pointer = At(-75, 100);
        Move(pointer);
        ASSERT_NE(Controller().GetTool(), nullptr);
        c.move(pointer);
        const ClientPoint pivotPoint = input.camera.LevelToClientAnywhere(pivot);
        // Guards the test itself: if the view had not moved, the checks below would pass without
        // proving anything.
        ASSERT_NE(pivotPoint, At(pivot.x, pivot.y));

        FakeOverlayCanvas canvas;
        Controller().GetTool()->DrawOverlay(canvas);
        ASSERT_EQ(canvas.ellipses.size(), 1u);
        // The guide's box begins 100 pixels left of and above the pivot at any zoom, so its size
        // is in pixels while its centre follows the level.
        EXPECT_EQ(canvas.ellipses[0].left, pivotPoint.x - 100);
        EXPECT_EQ(canvas.ellipses[0].top, pivotPoint.y - 100);
        ASSERT_EQ(canvas.lines.size(), 1u);
        EXPECT_EQ(canvas.lines[0].x0, pivotPoint.x);
        EXPECT_EQ(canvas.lines[0].y0, pivotPoint.y);
        // The rim point turned towards the position now under the pointer, which pane 1 shows.
        const Vector3 under = input.ClientToLevel(pointer);
        EXPECT_EQ(window.panes[1], FormatStatus("%.3f,%.3f", {under.x, under.y}));
        const Vector3 towards = under - pivot;
        const Vector3 rim = Points(*tree)[1] - pivot;
        // The cross product is zero when the rim and the pointer lie on one line through the
        // pivot; the positive dot product below rules out the opposite side.
        EXPECT_NEAR(rim.x * towards.y - rim.y * towards.x, 0.0, 1e-6);
        EXPECT_GT(rim.x * towards.x + rim.y * towards.y, 0.0);

        window.pointerMoves.clear();
        input.OnCommand(CommandBackspace);
        const ClientPoint press = input.camera.LevelToClientAnywhere({-50, 50, 0});
        // The press is remembered as a level position. Its old client point would now show another
        // part of the level.
        EXPECT_EQ(window.pointerMoves, (std::vector<ScreenPoint>{window.ClientToScreen(press)}));
        input.OnCommand(CommandEscape);
        Release(pointer);
        EXPECT_EQ(Points(*tree)[1], Vector3(-50, 50, 0));
    }
}

// Another view of the level moving leaves the drag of this one as it was.
TEST_F(ViewInputTest, ADragKeepsItsGuideWhenAnotherViewMoves) {
    Entity* tree = PlaceTree(-100, 50, 50);
    Controller().SelectTool(CommandRotate);
    Move(At(-50, 50));
    Press(At(-50, 50));
    Move(At(-75, 100));
    const std::vector<Vector3> dragged = Points(*tree);
    // A second view with its own window and camera on the same document. The tool belongs to the
    // document's controller, so both views can reach it, and the one that did not start the drag
    // must leave it alone.
    FakeViewWindow otherWindow;
    ViewInput other(*document, otherWindow);
    other.Resize(400, 300);
    other.Wheel({10, 10}, 0, 120, KeyControl);
    other.OnCommand(CommandFitLevel);
    FakeOverlayCanvas canvas;
    Controller().GetTool()->DrawOverlay(canvas);
    ASSERT_EQ(canvas.ellipses.size(), 1u);
    EXPECT_EQ(canvas.ellipses[0].left, At(-100, 50).x - 100);
    EXPECT_EQ(canvas.ellipses[0].top, At(-100, 50).y - 100);
    EXPECT_EQ(Points(*tree), dragged);
    Release(At(-75, 100));
}

// The view moving under a still pointer is a movement of the pointer over the level: panes 1 and
// 2, the hovered entity and the point being placed follow it.
TEST_F(ViewInputTest, WhatIsUnderAStillPointerFollowsTheViewMoving) {
    Entity* tree = PlaceTree(200, 75, 20);
    Controller().SelectTool(CommandTranslate);
    // 75 units below the tree's centre, so nothing is hovered until the wheel moves the view up by
    // 600 / 8 = 75.
    const ClientPoint pointer = At(200, 0);
    Move(pointer);
    EXPECT_EQ(window.panes[2], "");
    input.Wheel(pointer, 0, 120, KeyNone); // a notch shows 75 units more above
    EXPECT_EQ(window.panes[1], "200.000,75.000");
    EXPECT_EQ(window.panes[2], "Tree01");
    EXPECT_EQ(input.hoveredEntity, tree);
    EXPECT_EQ(window.cursor, CursorShape::SizeAll);
    // Zooming out by 1.25 takes the pointer from 200 to 250 units off the centre. That is past the
    // rim point at x = 225, even with the 3 units of tolerance.
    input.OnCommand(CommandZoomOut); // about the centre, (0, 75): the pointer is at (250, 75)
    EXPECT_EQ(window.panes[1], "250.000,75.000");
    EXPECT_EQ(window.panes[2], "");
    EXPECT_EQ(input.hoveredEntity, nullptr);

    // The last point of a road being placed stays under the pointer, snapped.
    input.OnCommand(CommandActualSize);
    Controller().BeginCreate("Road");
    Click(pointer);
    input.Wheel(pointer, 0, -120, KeyNone);
    EXPECT_EQ(Points(*Current()), (std::vector<Vector3>{{200, 75, 0}, {200, 0, 0}}));
    EXPECT_EQ(window.panes[1], "200.000,0.000");
}

// The left extreme is at index 100000, the top at 250000 and the bottom at the very last one, so
// losing any part of the measurement loses an edge. The right edge, 999, comes back every thousand
// entities. The entity without points must not pull the extent anywhere.
TEST_F(ViewInputTest, TheExtentOfALargeLevelHoldsEveryEntity) {
    // Enough entities to be measured in parts, each extreme in another part; one has no points.
    const int count = 300000;
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<KVPolygon>();
        if (i != 7) {
            const double x = i == 100000 ? -5000.0 : i % 1000;
            const double y = i == 250000 ? 7000.0 : i == count - 1 ? -3000.0 : 0.0;
            e->InsertPoint(Vector3(x, y, 0), -1);
        }
        // The index equals the current count, so each entity goes to the end and keeps the number
        // the positions above are chosen by.
        document->InsertEntity(i, std::move(e));
    }
    BoundingBox extent;
    ASSERT_TRUE(LevelExtent(*document, extent));
    EXPECT_EQ(extent.left, -5000.0);
    EXPECT_EQ(extent.right, 999.0);
    EXPECT_EQ(extent.bottom, -3000.0);
    EXPECT_EQ(extent.top, 7000.0);
}

TEST_F(ViewInputTest, ZoomAndFitCommands) {
    input.OnCommand(CommandZoomIn);
    input.OnCommand(CommandZoomIn);
    EXPECT_DOUBLE_EQ(input.camera.zoom, 1.5625);
    // 1.5625 is shown rounded to whole percent.
    EXPECT_EQ(window.panes[4], "156%");
    EXPECT_EQ(input.camera.viewBox.Centre(), Vector3(0, 0, 0));
    input.OnCommand(CommandZoomOut);
    EXPECT_DOUBLE_EQ(input.camera.zoom, 1.25);
    input.OnCommand(CommandActualSize);
    EXPECT_EQ(input.camera.zoom, 1.0);
    EXPECT_EQ(window.panes[4], "100%");

    // An empty level fits to the first view.
    input.camera.Pan({0, 0}, {10, 10});
    input.OnCommand(CommandFitLevel);
    EXPECT_EQ(input.camera.viewBox.left, -400);
    EXPECT_EQ(input.camera.viewBox.top, 300);

    EXPECT_FALSE(input.GetCommandState(CommandFitSelection)->enabled);
    // Client (1400, -200) lies outside the view, but clicks are not limited to it, so the tree
    // still lands at (1000, 500).
    PlaceTree(1000, 500, 25); // selected
    Controller().BeginCreate("Road");
    for (const Vector3& p :
         {Vector3(-1000, -500, 0), Vector3(-900, -500, 0), Vector3(-800, -500, 0), Vector3(-700, -500, 0)}) {
        // Points are added to the entity directly, past the view, so no mouse state or snapping is
        // involved.
        Controller().GetCurrentEntity()->InsertPoint(p, -1);
    }
    Controller().EndCreate(false);
    Controller().SelectEntity(document->GetEntityAt(0));
    input.OnCommand(CommandFitLevel);
    // The road's half width of 12.5 counts: -1012.5 .. 1025 by -512.5 .. 525, 5% more on each side.
    EXPECT_DOUBLE_EQ(input.camera.zoom, 800 / (2037.5 * 1.1));
    EXPECT_NEAR(input.camera.viewBox.Centre().x, 6.25, 1e-9);
    EXPECT_NEAR(input.camera.viewBox.Centre().y, 6.25, 1e-9);

    ASSERT_TRUE(input.GetCommandState(CommandFitSelection)->enabled);
    input.OnCommand(CommandFitSelection);
    EXPECT_NEAR(input.camera.viewBox.Centre().x, -850, 1e-9);
    EXPECT_NEAR(input.camera.viewBox.Centre().y, -500, 1e-9);
    // The road spans 300 units plus a half width of 12.5 at each end, which makes 325. Its height
    // is 25, so the width decides again.
    EXPECT_DOUBLE_EQ(input.camera.zoom, 800 / (325 * 1.1));
    EXPECT_EQ(window.panes[4], FormatStatus("%.0f%%", {input.camera.zoom * 100}));
}

TEST_F(ViewInputTest, GainingTheFocusRefreshesPanelsAndCommands) {
    input.FocusGained();
    // The order is part of the check, along with the fact that each refresh happens once.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"hierarchy", "bar", "views", "commands"}));
    EXPECT_EQ(window.panes[3], "25.00");
}

TEST_F(ViewInputTest, KeysDoNothingWhereTheyDoNotApply) {
    PlaceTree(0, 0, 25);
    document->SetModifiedFlag(false);
    window.invalidations = 0;
    for (int command : {CommandEscape, CommandBackspace, CommandSpace, CommandEnter}) {
        // True although nothing happens: the view takes these keys as its own in any mode, so they
        // are not passed on to something else.
        EXPECT_TRUE(input.OnCommand(command));
    }
    EXPECT_EQ(document->GetEntityCount(), 1);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(window.invalidations, 0);
    // With -1 no tool is chosen, which leaves the controller idle.
    Controller().SelectTool(-1);
    for (int command : {CommandEscape, CommandBackspace, CommandSpace, CommandEnter}) {
        input.OnCommand(command);
    }
    EXPECT_EQ(Controller().GetMode(), ModeIdle);
    EXPECT_EQ(window.invalidations, 0);
}

// A minimised level window can still be the active view: Space places the point where the pointer
// last was, not at a position divided by an empty size.
TEST_F(ViewInputTest, SpaceInAMinimisedViewPlacesTheLastPointerPosition) {
    Controller().BeginCreate("Road");
    Move(At(50, 25));
    // With a size of zero a client point can no longer be turned into a level position, so Space
    // has to rely on the one kept from the last move.
    input.Resize(0, 0);
    input.OnCommand(CommandSpace);
    EXPECT_EQ(Points(*Current()), (std::vector<Vector3>{{50, 25, 0}}));
}

// Three trees of radius 5 along the x axis at 0, 50 and 100, the last one on top, nothing selected,
// in Select.
class ViewSelectionTest : public ViewInputTest {
protected:
    ViewSelectionTest() {
        input.camera.snapToGrid = false;
        for (double x : {0.0, 50.0, 100.0}) {
            trees.insert(trees.begin(), PlaceTree(x, 0, 5));
        }
        Controller().SelectNone();
        shell.Clear();
    }
    void CtrlClick(ClientPoint p) {
        Move(p);
        input.MousePress(ButtonLeft, p, KeyControl);
        input.MouseRelease(ButtonLeft, p, KeyControl);
    }
    // A press, a drag through the given points and a release at the last, with flags.
    void DragRectangle(ClientPoint from, std::vector<ClientPoint> through, KeyFlags flags = KeyNone) {
        Move(from, flags);
        input.MousePress(ButtonLeft, from, flags);
        for (ClientPoint p : through) {
            Move(p, flags | KeyLeftButton);
        }
        input.MouseRelease(ButtonLeft, through.back(), flags);
    }
    std::vector<Entity*> Selected() { return Controller().SelectedEntities(); }

    // Top first: x = 100, 50, 0.
    std::vector<Entity*> trees;
};

TEST_F(ViewSelectionTest, CtrlClicksToggleAndStartNoTool) {
    Controller().SelectTool(CommandTranslate);
    CtrlClick(At(0, 0));
    CtrlClick(At(100, 0));
    EXPECT_EQ(Selected(), (std::vector<Entity*>{trees[0], trees[2]}));
    EXPECT_EQ(Current(), trees[0]);
    EXPECT_EQ(shell.message, "2 entities selected");
    CtrlClick(At(100, 0));
    EXPECT_EQ(Selected(), (std::vector<Entity*>{trees[2]}));
    EXPECT_EQ(Controller().GetTool(), nullptr);
    EXPECT_EQ(document->History().Count(), 3);
}

TEST_F(ViewSelectionTest, APressOnASelectedEntityKeepsTheSelectionAndMakesItCurrent) {
    Controller().SelectAll();
    Controller().SelectTool(CommandTranslate);
    Move(At(50, 0));
    Press(At(50, 0));
    EXPECT_EQ(Selected().size(), 3u);
    EXPECT_EQ(Current(), trees[1]);
    ASSERT_NE(Controller().GetTool(), nullptr);
    Release(At(50, 0));
    // A press on an unselected entity selects only it, as with a selection of one.
    CtrlClick(At(0, 0));
    Click(At(0, 0));
    EXPECT_EQ(Selected(), (std::vector<Entity*>{trees[2]}));
    // And a click on nothing selects nothing.
    Click(At(300, 200));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(shell.message, "Ready");
}

TEST_F(ViewSelectionTest, RectanglesSelectWhatLiesInsideOrWhatTheyCrossByDirection) {
    // Left to right, from above the first tree to below the middle of the second: only the first
    // lies wholly inside.
    DragRectangle(At(-20, 20), {At(0, 0), At(50, -20)});
    EXPECT_EQ(Selected(), (std::vector<Entity*>{trees[2]}));
    // Right to left over the same area: the second tree is reached as well.
    DragRectangle(At(50, 20), {At(20, 0), At(-20, -20)});
    EXPECT_EQ(Selected(), (std::vector<Entity*>{trees[1], trees[2]}));
    // With Ctrl the result is added.
    DragRectangle(At(90, 20), {At(120, -20)}, KeyControl);
    EXPECT_EQ(Selected().size(), 3u);
    EXPECT_EQ(shell.message, "3 entities selected");
    // Without, a rectangle over nothing selects nothing.
    DragRectangle(At(200, 200), {At(250, 150)});
    EXPECT_TRUE(Selected().empty());
}

TEST_F(ViewSelectionTest, TheRectangleIsAnXorOutlineOnceThePointerIsThreePixelsAway) {
    const ClientPoint start = At(-20, 20);
    Move(start);
    Press(start);
    Move({start.x + 3, start.y + 3}, KeyLeftButton);
    EXPECT_TRUE(window.rectanglesOnScreen.empty());
    EXPECT_FALSE(input.RectangleCorners());
    const int invalidations = window.invalidations;
    Move({start.x + 4, start.y}, KeyLeftButton);
    ASSERT_EQ(window.rectanglesOnScreen.size(), 1u);
    Move({start.x + 10, start.y + 8}, KeyLeftButton);
    // Moved over nothing without a new frame: the old outline was XOR-ed away.
    ASSERT_EQ(window.rectanglesOnScreen.size(), 1u);
    EXPECT_EQ(window.rectanglesOnScreen.begin()->second, std::make_pair(start.x + 10, start.y + 8));
    EXPECT_EQ(window.invalidations, invalidations);
    // The selection follows the rectangle as it grows over the first tree, before the release.
    Move({start.x + 40, start.y + 30}, KeyLeftButton);
    EXPECT_EQ(Selected(), (std::vector<Entity*>{trees[2]}));
    // A new frame carries it again.
    Frame();
    EXPECT_EQ(window.rectanglesOnScreen.size(), 1u);
    // Escape cancels: the outline goes, the selection is again as the press left it.
    ASSERT_TRUE(input.OnCommand(CommandEscape));
    EXPECT_TRUE(window.rectanglesOnScreen.empty());
    Release({start.x + 40, start.y + 30});
    EXPECT_TRUE(Selected().empty());
}

TEST_F(ViewSelectionTest, ACtrlRectangleCancelledKeepsTheSelection) {
    Click(At(0, 0));
    Move(At(-20, 20));
    input.MousePress(ButtonLeft, At(-20, 20), KeyControl);
    Move(At(120, -20), KeyLeftButton | KeyControl);
    ASSERT_TRUE(input.OnCommand(CommandEscape));
    input.MouseRelease(ButtonLeft, At(120, -20), KeyControl);
    EXPECT_EQ(Selected(), (std::vector<Entity*>{trees[2]}));
    // A right click during the drag cancels too, and opens no popup.
    Move(At(-20, 20));
    input.MousePress(ButtonLeft, At(-20, 20), KeyControl);
    Move(At(120, -20), KeyLeftButton | KeyControl);
    Press(At(120, -20), ButtonRight);
    Release(At(120, -20), ButtonRight);
    input.MouseRelease(ButtonLeft, At(120, -20), KeyControl);
    EXPECT_EQ(Selected(), (std::vector<Entity*>{trees[2]}));
    EXPECT_TRUE(window.popups.empty());
}

TEST_F(ViewSelectionTest, SelectAllNoneAndFitSelection) {
    EXPECT_TRUE(input.GetCommandState(CommandSelectAll)->enabled);
    EXPECT_FALSE(input.GetCommandState(CommandSelectNone)->enabled);
    ASSERT_TRUE(input.OnCommand(CommandSelectAll));
    EXPECT_EQ(Selected().size(), 3u);
    EXPECT_TRUE(input.GetCommandState(CommandSelectNone)->enabled);
    ASSERT_TRUE(input.OnCommand(CommandFitSelection));
    // The three trees span -5 .. 105.
    EXPECT_LE(input.camera.viewBox.left, -5.0);
    EXPECT_GE(input.camera.viewBox.right, 105.0);
    EXPECT_LT(input.camera.viewBox.right - input.camera.viewBox.left, 140.0);
    ASSERT_TRUE(input.OnCommand(CommandSelectNone));
    EXPECT_TRUE(Selected().empty());
    // Not while placing an entity.
    Controller().BeginCreate("Tree");
    EXPECT_FALSE(input.GetCommandState(CommandSelectAll)->enabled);
}

TEST_F(ViewSelectionTest, InsideOutlinesPickTheBuildingOrTreeAboveWhatTheOutlinesFound) {
    Controller().BeginCreate("Building");
    Click(At(-50, -50));
    Click(At(-10, -10));
    Entity* building = document->GetEntityAt(0);
    // What GL finds is the tree at 0 .. below, the building's outline missed.
    window.pick = [this](ClientPoint) { return document->GetEntityCount() - 1; };
    Move(At(-30, -30));
    EXPECT_EQ(input.hoveredEntity, building);
    // Inside a tree's circle too: the tree at x = 100 lies on top.
    window.pick = [](ClientPoint) { return -1; };
    Move(At(101, 1));
    EXPECT_EQ(input.hoveredEntity, trees[0]);
    Move(At(-30, -30));
    EXPECT_EQ(input.hoveredEntity, building);
    // Unchecked, picking is what GL finds.
    Controller().SetPickInside(false);
    Move(At(-31, -30));
    EXPECT_EQ(input.hoveredEntity, nullptr);
}

// Two roads in the Edit Curve tool: A has a corner joint at (100, 0) and ends at (200, 0), where B
// begins 6 units off.
class CurveToolTest : public ViewInputTest {
protected:
    CurveToolTest() {
        a = MakeRoad(
            {{0, 0, 0}, {25, 50, 0}, {75, 50, 0}, {100, 0, 0}, {125, 50, 0}, {175, 50, 0}, {200, 0, 0}});
        b = MakeRoad({{206, 0, 0}, {250, -25, 0}, {300, -25, 0}, {350, 0, 0}});
        Controller().SelectTool(CommandEditCurve);
        Controller().SelectEntity(nullptr);
        shell.Clear();
    }

    Entity* MakeRoad(const std::vector<Vector3>& points) {
        Controller().BeginCreate("Road");
        for (const Vector3& p : points) {
            Current()->InsertPoint(p, -1);
        }
        Entity* road = Current();
        Controller().EndCreate(false);
        return road;
    }

    void RightClick(ClientPoint p) {
        Move(p);
        Press(p, ButtonRight);
        Release(p, ButtonRight);
    }

    // The level as saved and every entity's state, bit for bit.
    struct Snapshot {
        std::string bytes;
        std::vector<std::unique_ptr<Entity>> states;
    };
    Snapshot Take() const {
        Snapshot s{document->Writer().FormatToString(), {}};
        for (const auto& entity : document->Entities()) {
            s.states.push_back(CopyEntityState(*entity));
        }
        return s;
    }
    void ExpectLevel(const Snapshot& s, const std::string& what) const {
        EXPECT_EQ(document->Writer().FormatToString(), s.bytes) << what;
        ASSERT_EQ(document->GetEntityCount(), static_cast<int>(s.states.size())) << what;
        for (int i = 0; i < document->GetEntityCount(); ++i) {
            EXPECT_TRUE(SameEntityState(*document->GetEntityAt(i), *s.states[i])) << what << ", entity " << i;
        }
    }

    Entity* a = nullptr;
    Entity* b = nullptr;
};

TEST_F(CurveToolTest, EveryActionIsOneStepThatUndoesToTheLevelBitForBit) {
    const struct {
        std::string step;
        std::function<void()> act;
        int entities;
        int pointsOfA;
    } cases[] = {
        {"Insert Joint Road01",
         [&] {
             Click(At(50, 37));
             input.MouseDoubleClick(ButtonLeft, At(50, 37), KeyNone);
             Release(At(50, 37));
         },
         2, 10},
        {"Split Road Here Road01",
         [&] {
             RightClick(At(50, 37));
             input.OnCommand(CommandSplitRoadHere);
         },
         3, 4},
        {"Reverse Road Road01",
         [&] {
             RightClick(At(50, 37));
             input.OnCommand(CommandReverseRoad);
         },
         2, 7},
        {"Smooth Joint Road01",
         [&] {
             RightClick(At(102, 3));
             input.OnCommand(CommandSmoothJoint);
         },
         2, 7},
        {"Make Corner Road01",
         [&] {
             RightClick(At(102, 3));
             input.OnCommand(CommandMakeCorner);
         },
         2, 7},
        {"Remove Joint Road01",
         [&] {
             RightClick(At(102, 3));
             input.OnCommand(CommandRemoveJoint);
         },
         2, 4},
        {"Join Roads Road01",
         [&] {
             Controller().SelectEntity(a);
             Controller().ToggleEntity(b);
             input.OnCommand(CommandJoinRoads);
         },
         1, 10},
        {"Edit Curve Road01", [&] { Drag(At(100, 0), At(125, 25)); }, 2, 7},
        // B's start dropped on A's end: the handle beside it turns to continue A.
        {"Edit Curve Road02",
         [&] {
             input.camera.snapToGrid = false;
             Drag(At(206, 0), At(200, 0));
             input.camera.snapToGrid = true;
         },
         2, 7},
    };
    const Snapshot before = Take();
    for (const auto& c : cases) {
        const int steps = document->History().Index();
        c.act();
        EXPECT_EQ(document->History().Index(), steps + 1) << c.step;
        EXPECT_EQ(document->History().Step(steps).Name(), c.step);
        EXPECT_EQ(document->GetEntityCount(), c.entities) << c.step;
        EXPECT_EQ(a->GetPointCount(), c.pointsOfA) << c.step;
        const Snapshot after = Take();
        document->Undo();
        ExpectLevel(before, "undoing " + c.step);
        document->Redo();
        ExpectLevel(after, "redoing " + c.step);
        document->Undo();
        Controller().SelectEntity(nullptr);
    }
}

TEST_F(CurveToolTest, SplitAndJoinMeetExactlyAndKeepTheFirstRoadsLooks) {
    a->SetColour({0.25, 0.5, 0.75});
    a->SetWidth(7.5);
    RightClick(At(50, 37));
    input.OnCommand(CommandSplitRoadHere);
    ASSERT_EQ(document->GetEntityCount(), 3);
    Entity* second = document->GetEntityAt(document->PositionOf(a) - 1);
    EXPECT_EQ(second->GetName(), "Road03");
    EXPECT_EQ(second->GetPoint(0), a->GetPoint(-1)) << "the two meet exactly";
    EXPECT_EQ(second->GetColour(), a->GetColour());
    EXPECT_EQ(second->GetWidth(), 7.5);

    // Near a joint, the split is at the joint, and a double click adds none.
    document->Undo();
    RightClick(At(102, 3));
    input.OnCommand(CommandSplitRoadHere);
    ASSERT_EQ(document->GetEntityCount(), 3);
    EXPECT_EQ(a->GetPointCount(), 4);
    EXPECT_EQ(a->GetPoint(-1), Vector3(100, 0, 0));
    EXPECT_EQ(document->GetEntityAt(document->PositionOf(a) - 1)->GetPointCount(), 4);
    document->Undo();
    Click(At(97, 4));
    input.MouseDoubleClick(ButtonLeft, At(97, 4), KeyNone);
    Release(At(97, 4));
    EXPECT_EQ(a->GetPointCount(), 7);

    // B (second selected) joins A's end, 6 units off: within 10 pixels at zoom 1, not at zoom 2.
    Controller().SelectEntity(nullptr);
    Controller().SelectEntity(a);
    Controller().ToggleEntity(b);
    const int aAt = document->PositionOf(a);
    input.camera.zoom = 2.0;
    EXPECT_FALSE(input.GetCommandState(CommandJoinRoads)->enabled);
    input.camera.zoom = 1.0;
    ASSERT_TRUE(input.GetCommandState(CommandJoinRoads)->enabled);
    input.OnCommand(CommandJoinRoads);
    ASSERT_EQ(document->GetEntityCount(), 1);
    EXPECT_EQ(document->GetEntityAt(0), a);
    EXPECT_EQ(a->GetName(), "Road01");
    EXPECT_EQ(a->GetColour(), Vector3(0.25, 0.5, 0.75));
    EXPECT_EQ(a->GetWidth(), 7.5);
    EXPECT_EQ(a->GetPoint(6), Vector3(200, 0, 0)) << "the joint is the first road's end";
    EXPECT_EQ(a->GetPoint(7), Vector3(244, -25, 0)) << "B's handle moved with its end";
    EXPECT_EQ(aAt, 1);
    EXPECT_EQ(Controller().GetCurrentEntity(), a);
}

TEST_F(CurveToolTest, ADroppedEndJoinsSmoothlyUnlessControlIsHeldOrTheToolIsReshape) {
    // A arrives at (200, 0) from (175, 50): B's handle must leave along (25, -50).
    const auto dropB = [&](KeyFlags release) {
        Move(At(206, 0));
        Press(At(206, 0));
        Move(At(200, 0));
        input.MouseRelease(ButtonLeft, At(200, 0), release);
    };
    const double length = std::hypot(250.0 - 206.0, -25.0);
    input.camera.snapToGrid = false;
    dropB(KeyNone);
    ASSERT_EQ(b->GetPoint(0), Vector3(200, 0, 0));
    const Vector3 handle = b->GetPoint(1) - b->GetPoint(0);
    EXPECT_NEAR(std::hypot(handle.x, handle.y), length, 1e-9);
    EXPECT_NEAR(std::atan2(handle.y, handle.x), std::atan2(-50.0, 25.0), 1e-12);
    EXPECT_EQ(shell.message, "Road end joined smoothly");
    document->Undo();

    dropB(KeyControl);
    EXPECT_EQ(b->GetPoint(1), Vector3(244, -25, 0)) << "a corner: the handle only moved with its end";
    EXPECT_EQ(shell.message, "Ready");
    document->Undo();

    Controller().SelectTool(CommandReshape);
    dropB(KeyNone);
    EXPECT_EQ(b->GetPoint(0), Vector3(200, 0, 0));
    EXPECT_EQ(b->GetPoint(1), Vector3(250, -25, 0)) << "Reshape moves the one point";
}

TEST_F(CurveToolTest, ThePopupOffersRoadCommandsOverARoadInTheCurveToolOnly) {
    RightClick(At(50, 37));
    EXPECT_EQ(input.PopupRoadCommands(), (std::vector<int>{CommandSplitRoadHere, CommandReverseRoad}));
    RightClick(At(102, 3));
    EXPECT_EQ(input.PopupRoadCommands(),
              (std::vector<int>{CommandSplitRoadHere, CommandReverseRoad, CommandSmoothJoint,
                                CommandMakeCorner, CommandRemoveJoint}));
    EXPECT_TRUE(input.GetCommandState(CommandRemoveJoint)->enabled);
    // At B's end there is nothing to split off; B has one segment to keep.
    RightClick(At(350, 0));
    EXPECT_FALSE(input.GetCommandState(CommandSplitRoadHere)->enabled);
    EXPECT_TRUE(input.GetCommandState(CommandReverseRoad)->enabled);
    RightClick(At(-50, 200));
    EXPECT_TRUE(input.PopupRoadCommands().empty()) << "over nothing";
    RightClick(At(50, 37));
    document->DeleteSelected();
    EXPECT_TRUE(input.PopupRoadCommands().empty()) << "the road is gone";
    EXPECT_TRUE(input.OnCommand(CommandReverseRoad));
    document->Undo();
    Controller().SelectTool(CommandReshape);
    RightClick(At(50, 37));
    EXPECT_TRUE(input.PopupRoadCommands().empty()) << "another tool";
    EXPECT_FALSE(input.GetCommandState(CommandSplitRoadHere)->enabled);
}

// A level for snapping: Road01 starts at A, whose coordinates a sum of the offsets cannot give back
// exactly; Road02 and Road03 lie apart from it.
class ViewSnapTest : public ViewInputTest {
protected:
    static constexpr Vector3 A{0.1 + 0.2, 1.0 / 3.0, 0.0};

    ViewSnapTest() {
        road01 = AddRoad({A, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
        road02 = AddRoad({{100, 100, 0}, {110, 100, 0}, {120, 100, 0}, {130, 100, 0}});
        road03 = AddRoad({{100, 200, 0}, {110, 200, 0}, {120, 200, 0}, {130, 200, 0}});
        document->SetModifiedFlag(false);
    }
    Entity* AddRoad(const std::vector<Vector3>& points) {
        std::unique_ptr<Entity> road = document->Registry().CreateEntity("Road");
        for (const Vector3& p : points) {
            road->InsertPoint(p, -1);
        }
        road->RecalculatePivot();
        document->AssignNameAndNumber(*road);
        Entity* added = road.get();
        document->Apply(MakeInsertionStep("Add", 0, std::move(road)));
        return added;
    }
    ClientPoint ClientOf(const Vector3& p) {
        ClientPoint c;
        EXPECT_TRUE(input.camera.LevelToClient(p, c));
        return c;
    }
    static bool Same(const Vector3& a, const Vector3& b) {
        return std::memcmp(&a.x, &b.x, sizeof(double)) == 0 && std::memcmp(&a.y, &b.y, sizeof(double)) == 0;
    }
    std::string Marker() const {
        const auto marker = input.SnapMarkerShown();
        return marker ? marker->label : "none";
    }

    Entity* road01 = nullptr;
    Entity* road02 = nullptr;
    Entity* road03 = nullptr;
};

TEST_F(ViewSnapTest, APlacedPointSnapsWithinTenPixelsAtAnyZoomOntoTheTargetsOwnNumbers) {
    for (const double zoom : {0.25, 1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        input.camera.ZoomAboutCentre(zoom);
        Controller().BeginCreate("Tree");
        const ClientPoint end = ClientOf(A);
        Move({end.x - 9, end.y});
        EXPECT_EQ(window.panes[1], "0.300,0.333");
        EXPECT_EQ(Marker(), "Road01 end");
        EXPECT_EQ(input.SnapMarkerShown()->centre, end);
        // Before the first point the mouse marker sits on the target too.
        Frame();
        EXPECT_EQ(window.markersOnScreen.count(
                      {end.x - ViewInput::kMarkerSize / 2, end.y - ViewInput::kMarkerSize / 2}),
                  1u);
        Press({end.x - 9, end.y});
        Release({end.x - 9, end.y});
        ASSERT_EQ(Current()->GetPointCount(), 1);
        EXPECT_TRUE(Same(Current()->GetPoint(0), A));
        // Beyond ten pixels the grid holds again, and the marker goes.
        Move({end.x - 12, end.y + 1});
        EXPECT_EQ(Marker(), "none");
        EXPECT_EQ(Current()->GetPoint(1), input.ClientToLevel({end.x - 12, end.y + 1}));
        input.OnCommand(CommandEscape);
        input.camera.ZoomAboutCentre(1.0);
    }
}

TEST_F(ViewSnapTest, AltOrTheUncheckedAidLeavesThePointerOnTheGridAsBefore) {
    Controller().BeginCreate("Building");
    const ClientPoint end = ClientOf(A);
    Move({end.x + 3, end.y}, KeyAlt);
    EXPECT_EQ(Marker(), "none");
    EXPECT_EQ(window.panes[1], "0.000,0.000");
    Controller().SetSnapToEntities(false);
    Move({end.x + 3, end.y});
    EXPECT_EQ(Marker(), "none");
    Press({end.x + 3, end.y});
    EXPECT_EQ(Current()->GetPoint(0), Vector3(0, 0, 0));
    input.OnCommand(CommandEscape);
    Release({end.x + 3, end.y});

    // A drag with Alt held: the grid's displacement, as before.
    Controller().SetSnapToEntities(true);
    Controller().SelectTool(CommandReshape);
    Move(At(100, 100));
    Press(At(100, 100));
    Move(At(31, 0), KeyAlt);
    EXPECT_EQ(road02->GetPoint(0), Vector3(25, 0, 0));
    EXPECT_EQ(Marker(), "none");
    Move(At(31, 0));
    EXPECT_EQ(road02->GetPoint(0), Vector3(30, 0, 0));
    EXPECT_EQ(Marker(), "Road01 end");
    EXPECT_EQ(window.panes[1], "30.000,0.000");
    Release(At(31, 0));
    EXPECT_EQ(Marker(), "none");
}

TEST_F(ViewSnapTest, ReshapeSnapsTheDraggedPointAndMayCloseALoopButNeverOntoItself) {
    input.camera.snapToGrid = false;
    Controller().SelectTool(CommandReshape);
    // Road02's end onto its own start: a loop.
    Move(At(130, 100));
    Press(At(130, 100));
    Move(At(104, 104));
    EXPECT_EQ(Marker(), "Road02 end");
    EXPECT_EQ(road02->GetPoint(3), Vector3(100, 100, 0));
    input.OnCommand(CommandEscape);
    Release(At(104, 104));

    // A point barely moved does not snap back onto its own place (at zoom 2 its neighbours, 10
    // units away, lie beyond the reach of 5).
    input.camera.ZoomAboutCentre(2.0);
    const ClientPoint second = ClientOf({110, 100, 0});
    Move(second);
    Press(second);
    Move({second.x + 2, second.y});
    EXPECT_EQ(Marker(), "none");
    EXPECT_EQ(road02->GetPoint(1), Vector3(111, 100, 0));
    Release({second.x + 2, second.y});
}

TEST_F(ViewSnapTest, TranslateLandsTheNearestPointExactlyAndUndoAndRedoKeepIt) {
    Controller().SelectTool(CommandTranslate);
    const std::vector<Vector3> before = Points(*road02);
    Move(At(130, 100));
    Press(At(130, 100));
    Move(At(60, 50));
    Move(At(2, 1));
    EXPECT_EQ(Marker(), "Road01 end");
    EXPECT_EQ(window.panes[1], "0.300,0.333");
    EXPECT_TRUE(Same(road02->GetPoint(3), A));
    // The others by the one offset that took point 4 there.
    const Vector3 d = road02->GetPoint(0) - before[0];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(road02->GetPoint(i), before[i] + d) << i;
    }
    EXPECT_NEAR(d.x, A.x - 130, 1e-12);
    EXPECT_NEAR(d.y, A.y - 100, 1e-12);
    // Backspace starts over: nothing is snapped until the pointer moves again.
    input.OnCommand(CommandBackspace);
    EXPECT_EQ(Marker(), "none");
    EXPECT_EQ(Points(*road02), before);
    Move(At(2, 1));
    Move(At(2, 1));
    EXPECT_TRUE(Same(road02->GetPoint(3), A));
    Release(At(2, 1));
    const std::vector<Vector3> after = Points(*road02);
    document->Undo();
    EXPECT_EQ(Points(*road02), before);
    document->Redo();
    EXPECT_TRUE(Same(road02->GetPoint(3), A));
    EXPECT_EQ(Points(*road02), after);
}

TEST_F(ViewSnapTest, ASelectionMovesByOneOffsetSnappingByThePressedEntity) {
    Controller().SelectTool(CommandTranslate);
    Controller().SelectEntities({road02, road03}, road02, false);
    const std::vector<Vector3> before02 = Points(*road02), before03 = Points(*road03);
    Move(At(130, 100));
    Press(At(130, 100));
    Move(At(2, 1));
    EXPECT_EQ(Marker(), "Road01 end");
    EXPECT_TRUE(Same(road02->GetPoint(3), A));
    const Vector3 d = road03->GetPoint(0) - before03[0];
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(road03->GetPoint(i), before03[i] + d) << i;
    }
    EXPECT_EQ(road02->GetPoint(0), before02[0] + d);
    // Not onto a selected entity: Road03's start, where Road02's end would come, is no target.
    Move(At(104, 204 - 100 + 100));
    EXPECT_NE(Marker(), "Road03 end");
    Move(At(2, 1));
    Release(At(2, 1));
    const std::vector<Vector3> after02 = Points(*road02), after03 = Points(*road03);
    EXPECT_TRUE(Same(after02[3], A));
    document->Undo();
    EXPECT_EQ(Points(*road02), before02);
    EXPECT_EQ(Points(*road03), before03);
    document->Redo();
    EXPECT_TRUE(Same(road02->GetPoint(3), A));
    EXPECT_EQ(Points(*road03), after03);
}

TEST_F(ViewSnapTest, MovePivotPointPutsThePivotOnATarget) {
    Controller().SelectTool(CommandMovePivot);
    const ClientPoint pivot = ClientOf(road02->GetPivot());
    const ClientPoint to = ClientOf({10, 0, 0});
    Move(pivot);
    Press(pivot);
    Move({to.x + 2, to.y - 2});
    EXPECT_EQ(Marker(), "Road01 point 2");
    EXPECT_EQ(road02->GetPivot(), Vector3(10, 0, 0));
    Release({to.x + 2, to.y - 2});
    EXPECT_EQ(road02->GetPivot(), Vector3(10, 0, 0));
}

TEST_F(CurveToolTest, ADropSnappedNearAnEndJoinsThereAndAJointsHandlesFollowItsSnap) {
    // B's start, dragged to within 10 pixels of A's end, lands exactly on it and continues A.
    Move(At(206, 0));
    Press(At(206, 0));
    Move(At(203, 4));
    Release(At(203, 4));
    ASSERT_EQ(b->GetPoint(0), Vector3(200, 0, 0));
    const Vector3 handle = b->GetPoint(1) - b->GetPoint(0);
    EXPECT_NEAR(std::hypot(handle.x, handle.y), std::hypot(44.0, 25.0), 1e-9);
    EXPECT_NEAR(std::atan2(handle.y, handle.x), std::atan2(-50.0, 25.0), 1e-12);
    EXPECT_EQ(shell.message, "Road end joined smoothly");
    document->Undo();

    // A's joint snapped onto B's start: its handles keep their offsets from it.
    Move(At(100, 0));
    Press(At(100, 0));
    Move(At(205, 2));
    EXPECT_EQ(shell.message, "Joint moved by (106, 0)");
    Release(At(205, 2));
    EXPECT_EQ(a->GetPoint(3), Vector3(206, 0, 0));
    EXPECT_EQ(a->GetPoint(2), Vector3(181, 50, 0));
    EXPECT_EQ(a->GetPoint(4), Vector3(231, 50, 0));
}

} // namespace
