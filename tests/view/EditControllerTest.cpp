#include "EditController.h"

#include "CdocMain.h"
#include "CommandIds.h"
#include "CursorShape.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "FakeToolView.h"
#include "HistorySteps.h"
#include "RecordingShell.h"
#include "TempDir.h"
#include "TextureLibrary.h"
#include "Tool.h"
#include "ToolRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A level with its controller, driven the way the level view drives them.
class EditControllerTest : public ::testing::Test {
protected:
    // OnNewDocument has to run before Of, since it is what gives the document its controller.
    // Clearing the shell afterwards keeps the messages of this setup out of the tests'
    // expectations.
    EditControllerTest()
        : registry(EntityRegistry::Build("no-icons")), tools(ToolRegistry::Build()),
          document(*registry, library, shell, EditController::Factory(*tools)) {
        document.OnNewDocument();
        controller = EditController::Of(document);
        shell.Clear();
    }

    // Places the points of a new entity and finishes it, as clicks followed by Enter do.
    Entity* Create(const std::string& kind, const std::vector<Vector3>& points) {
        // A refused kind is only recorded as a failure here. The lines below would then
        // dereference a null current entity, so callers must pass a registered kind.
        EXPECT_TRUE(controller->BeginCreate(kind));
        for (const Vector3& p : points) {
            controller->GetCurrentEntity()->InsertPoint(p, -1);
        }
        // The pointer is taken before EndCreate because in continuous mode the current entity
        // afterwards is already the next one.
        Entity* entity = controller->GetCurrentEntity();
        controller->EndCreate(false);
        return entity;
    }

    // A left press over entity (or over nothing): select it, then start and begin the chosen tool.
    bool Press(Entity* entity, const Vector3& position) {
        // Selecting comes first because StartTool acts on the current entity. The call is skipped
        // when the entity is already current, so a tool left live by an earlier press is ended by
        // StartTool and not by a change of selection.
        if (entity != controller->GetCurrentEntity()) {
            controller->SelectEntity(entity);
        }
        // A press over nothing has already cleared the selection by now. With the Select tool
        // StartTool returns false, so false means that no drag has begun and Drag must not be
        // called.
        if (entity == nullptr || !controller->StartTool()) {
            return false;
        }
        controller->GetTool()->Begin({10, 20}, {0, 0}, position, &view, entity);
        return true;
    }

    // Needs a live tool, that is a Press that returned true, because GetTool is null otherwise.
    void Drag(const Vector3& position) { controller->GetTool()->Track({30, 40}, position, 0); }

    // Lists the names in drawing order with the topmost first, which is also where new entities
    // go.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entity : document.Entities()) {
            names.push_back(entity->GetName());
        }
        return names;
    }

    // The document is declared after the objects it is built from, so it is constructed after them
    // and destroyed before them. The view also comes before it and so outlives it.
    std::unique_ptr<EntityRegistry> registry;
    TextureLibrary library;
    std::unique_ptr<ToolRegistry> tools;
    RecordingShell shell;
    FakeToolView view;
    CdocMain document;
    EditController* controller = nullptr;
};

TEST_F(EditControllerTest, NewLevelStartsInTheSelectTool) {
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(&controller->GetDocument(), &document);
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(controller->GetToolId(), CommandSelect);
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr);
    EXPECT_EQ(controller->GetTool(), nullptr);
    EXPECT_FALSE(controller->continuous);
    EXPECT_EQ(controller->defaultCursor, CursorShape::Cross);
}

TEST_F(EditControllerTest, RoadIsBuiltPointByPointAndSelectedWhenFinished) {
    // Rotate is chosen before creation so that the return to it at the end can be told apart from
    // a fall back to the default Select tool.
    controller->SelectTool(CommandRotate);
    ASSERT_TRUE(controller->BeginCreate("Road"));
    Entity* road = controller->GetCurrentEntity();
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(controller->GetMode(), ModeCreate);
    EXPECT_EQ(shell.message, "Creating new Road");
    EXPECT_EQ(road->GetName(), "Road01");
    EXPECT_EQ(road->GetNumber(), 1);
    EXPECT_EQ(document.GetEntityCount(), 0) << "an entity being made is not in the level";
    EXPECT_FALSE(document.HasSelection());

    // Six clicks; Enter drops the floating sixth point, and five are a valid count.
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(20, 40, 0), Vector3(30, 40, 0),
                             Vector3(90, 90, 0), Vector3(95, 95, 0)}) {
        road->InsertPoint(p, -1);
    }
    // Index -1 removes the last point. That leaves five, which passes the count check, and
    // EndCreate then cuts them to four.
    road->RemovePoint(-1, nullptr);
    ASSERT_TRUE(road->HasValidPointCount());
    shell.Clear();
    controller->EndCreate(false);

    ASSERT_EQ(document.GetEntityCount(), 1);
    EXPECT_EQ(document.GetEntityAt(0), road);
    EXPECT_EQ(road->pickIndex.value, 0);
    EXPECT_EQ(road->GetPointCount(), 4) << "trimmed to whole segments";
    // The four points left are (0,0), (10,0), (20,40) and (30,40), whose middle is (15,20). Had
    // the fifth point at (90,90) still counted, the pivot would lie elsewhere.
    EXPECT_EQ(road->GetPivot(), Vector3(15, 20, 0));
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(controller->GetToolId(), CommandRotate) << "the tool chosen before creation";
    EXPECT_EQ(controller->GetCurrentEntity(), road);
    EXPECT_TRUE(document.HasSelection());
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(shell.message, "Ready");
    EXPECT_TRUE(shell.Has("reset-list:selection"));
    EXPECT_TRUE(shell.Has("commands"));
    EXPECT_TRUE(shell.Has("views"));

    // A new entity is inserted at index 0 and pushes the others down, so the first road's pick
    // index must move from 0 to 1. A stale index would make a pick refer to the wrong entity.
    Entity* second = Create("Road", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Road02", "Road01"}));
    EXPECT_EQ(second->pickIndex.value, 0);
    EXPECT_EQ(road->pickIndex.value, 1);
}

TEST_F(EditControllerTest, CancelledTreeNeverReachesTheLevel) {
    ASSERT_TRUE(controller->BeginCreate("Tree"));
    controller->GetCurrentEntity()->InsertPoint({5, 5, 0}, -1);
    controller->EndCreate(true);

    EXPECT_EQ(document.GetEntityCount(), 0);
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(controller->GetToolId(), CommandSelect);
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr);
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(shell.message, "Ready");

    // The cancelled tree uses up neither its name nor its number, so the next one is again Tree01
    // with number 1.
    ASSERT_TRUE(controller->BeginCreate("Tree"));
    EXPECT_EQ(controller->GetCurrentEntity()->GetName(), "Tree01");
    EXPECT_EQ(controller->GetCurrentEntity()->GetNumber(), 1);
}

TEST_F(EditControllerTest, ContinuousAddingStartsTheNextUntilCancelled) {
    controller->continuous = true;
    ASSERT_TRUE(controller->BeginCreate("Sign"));
    controller->GetCurrentEntity()->InsertPoint({0, 0, 0}, -1);
    controller->GetCurrentEntity()->InsertPoint({0, 10, 0}, -1);
    shell.Clear();
    // Finishing one sign starts the next at once. The first is already in the level by then, which
    // is why the new one is named Sign02.
    controller->EndCreate(false);

    EXPECT_EQ(controller->GetMode(), ModeCreate);
    ASSERT_NE(controller->GetCurrentEntity(), nullptr);
    EXPECT_EQ(controller->GetCurrentEntity()->GetName(), "Sign02");
    EXPECT_EQ(shell.message, "Creating new Sign");
    EXPECT_FALSE(shell.Has("reset-list:selection")) << "the list highlight stays on";
    EXPECT_EQ(Names(), std::vector<std::string>{"Sign01"});
    EXPECT_TRUE(controller->continuous);

    // Cancelling drops the unfinished Sign02 and also turns continuous off, otherwise creation
    // could never be left this way. Sign01 stays in the level.
    controller->EndCreate(true);
    EXPECT_FALSE(controller->continuous);
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr);
    EXPECT_EQ(document.GetEntityCount(), 1);
    EXPECT_TRUE(shell.Has("reset-list:selection"));
}

TEST_F(EditControllerTest, ChoosingAnotherKindDiscardsTheHalfMadeEntity) {
    ASSERT_TRUE(controller->BeginCreate("Road"));
    controller->GetCurrentEntity()->InsertPoint({0, 0, 0}, -1);
    // A second BeginCreate needs no EndCreate before it. The road is dropped without reaching the
    // level, and the tree still gets number 1.
    ASSERT_TRUE(controller->BeginCreate("Tree"));

    EXPECT_STREQ(controller->GetCurrentEntity()->GetClassName(), "Tree");
    EXPECT_EQ(controller->GetCurrentEntity()->GetNumber(), 1);
    EXPECT_EQ(shell.message, "Creating new Tree");
    EXPECT_EQ(controller->GetMode(), ModeCreate);
    EXPECT_EQ(document.GetEntityCount(), 0);
}

TEST_F(EditControllerTest, UnknownKindLeavesTheControllerIdle) {
    // A kind the registry does not know leaves idle mode, not the previous tool mode, and the list
    // highlight is reset. EndCreate after such a failure has to be harmless, since there is no
    // entity to finish.
    EXPECT_FALSE(controller->BeginCreate("Bridge"));
    EXPECT_EQ(controller->GetMode(), ModeIdle);
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr);
    EXPECT_TRUE(shell.Has("reset-list:selection"));
    controller->EndCreate(false);
    EXPECT_EQ(document.GetEntityCount(), 0);
}

TEST_F(EditControllerTest, ToolCommandOrHierarchyChoiceEndsCreationWithoutAdding) {
    Entity* tree = Create("Tree", {{0, 0, 0}, {5, 0, 0}});

    ASSERT_TRUE(controller->BeginCreate("Road"));
    // The selection ends up empty and does not return to the tree that was selected before the
    // road was begun.
    controller->SelectTool(CommandTranslate);
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(controller->GetToolId(), CommandTranslate);
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr);
    EXPECT_EQ(document.GetEntityCount(), 1);

    // Chosen in the tree, or pasted: the creation ends as a cancelled one does, so that neither the
    // status text nor the entity list still tells of it.
    ASSERT_TRUE(controller->BeginCreate("Road"));
    controller->continuous = true;
    shell.Clear();
    // The message repaints the views at once; they must find the selection, not the discarded road.
    std::vector<Entity*> shown;
    // The callback runs inside SetMessageText, so it records the current entity at the moment the
    // message is sent. Exactly one entry is expected, which also proves that the message is sent
    // once.
    shell.onMessage = [&] { shown.push_back(controller->GetCurrentEntity()); };
    controller->SelectEntity(tree);
    // The callback holds a reference to the local vector while the shell belongs to the fixture,
    // so it must be removed before the vector goes out of scope.
    shell.onMessage = nullptr;
    EXPECT_EQ(shown, std::vector<Entity*>{tree});
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(controller->GetCurrentEntity(), tree);
    EXPECT_EQ(document.GetEntityCount(), 1);
    EXPECT_EQ(Names(), std::vector<std::string>{"Tree01"});
    EXPECT_EQ(shell.message, "Ready");
    EXPECT_TRUE(shell.Has("reset-list:selection"));
    EXPECT_FALSE(controller->continuous);
}

TEST_F(EditControllerTest, SelectToolKeepsTheSelectionAndNegativeIdGoesIdle) {
    Entity* tree = Create("Tree", {{0, 0, 0}, {5, 0, 0}});
    controller->SelectTool(CommandScale);
    EXPECT_EQ(controller->GetCurrentEntity(), tree);
    EXPECT_EQ(controller->GetToolId(), CommandScale);
    // Zero is ignored and changes neither tool nor mode. A negative id goes idle and clears the
    // selection, yet the last tool id stays readable.
    controller->SelectTool(0);
    EXPECT_EQ(controller->GetToolId(), CommandScale);
    EXPECT_EQ(controller->GetMode(), ModeTool);
    controller->SelectTool(-1);
    EXPECT_EQ(controller->GetMode(), ModeIdle);
    EXPECT_EQ(controller->GetToolId(), CommandScale);
    EXPECT_FALSE(document.HasSelection());
}

// A selected road shows its handle lines under Edit Curve only: the views redraw when a choice of
// tool turns them on or off, and for no other choice.
TEST_F(EditControllerTest, ChoosingEditCurveOverARoadOrLeavingItRedrawsTheViews) {
    Entity* sign = Create("Sign", {{0, 0, 0}, {0, 10, 0}});
    Entity* road = Create("Road", {{0, 0, 0}, {10, 0, 0}, {20, 5, 0}, {30, 5, 0}});
    const struct {
        Entity* selected;
        int from, to;
        bool shows, redraws;
    } cases[] = {
        {road, CommandReshape, CommandEditCurve, true, true},
        {road, CommandEditCurve, CommandRotate, false, true},
        {road, CommandEditCurve, -1, false, true},
        {road, CommandReshape, CommandTranslate, false, false},
        {road, CommandEditCurve, CommandEditCurve, true, false},
        {sign, CommandReshape, CommandEditCurve, false, false},
        {nullptr, CommandReshape, CommandEditCurve, false, false},
    };
    for (const auto& c : cases) {
        controller->SelectTool(c.from);
        controller->SelectEntity(c.selected);
        shell.Clear();
        controller->SelectTool(c.to);
        EXPECT_EQ(controller->ShowsHandleLines(), c.shows) << c.from << " to " << c.to;
        EXPECT_EQ(shell.Has("views"), c.redraws) << c.from << " to " << c.to;
    }
}

TEST_F(EditControllerTest, SelectPressOnlySelects) {
    Entity* tree = Create("Tree", {{0, 0, 0}, {5, 0, 0}});
    controller->SelectEntity(nullptr);
    // Press returns false although the tree does get selected, because the Select tool starts no
    // drag. GetTool therefore stays null.
    EXPECT_FALSE(Press(tree, {1, 1, 0}));
    EXPECT_EQ(controller->GetCurrentEntity(), tree);
    EXPECT_EQ(controller->GetTool(), nullptr);
    EXPECT_FALSE(Press(nullptr, {50, 50, 0}));
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr) << "a press over empty space clears the selection";
    EXPECT_FALSE(controller->StartTool());
}

TEST_F(EditControllerTest, DraggedToolCommitsOnReleaseOrRevertsOnCancel) {
    Entity* building = Create("Building", {{0, 0, 0}, {10, 20, 0}});
    controller->SelectTool(CommandTranslate);
    // Creating the building has marked the level as modified, so the flag is reset to make the
    // later checks show the effect of the drag alone.
    document.SetModifiedFlag(false);

    ASSERT_TRUE(Press(building, {5, 5, 0}));
    // The drag from (5,5) to (25,-5) moves by (20,-10), so the corner (0,0) goes to (20,-10) and
    // (10,20) to (30,10). The points change during the drag already, before any commit.
    Drag({25, -5, 0});
    EXPECT_EQ(building->GetPoint(0), Vector3(20, -10, 0));
    EXPECT_EQ(building->GetPoint(1), Vector3(30, 10, 0));
    controller->EndTool(true);
    EXPECT_EQ(building->GetPoint(0), Vector3(0, 0, 0));
    EXPECT_EQ(building->GetPoint(1), Vector3(10, 20, 0));
    EXPECT_EQ(building->GetPivot(), Vector3(5, 10, 0));
    EXPECT_EQ(controller->GetTool(), nullptr);
    EXPECT_FALSE(document.IsModified()) << "cancel never marks the level";
    EXPECT_EQ(shell.message, "Ready");

    ASSERT_TRUE(Press(building, {5, 5, 0}));
    Drag({25, -5, 0});
    shell.Clear();
    controller->EndTool(false);
    EXPECT_EQ(building->GetPoint(0), Vector3(20, -10, 0));
    // The pivot follows on commit, from (5,10) by (20,-10) to (25,0).
    EXPECT_EQ(building->GetPivot(), Vector3(25, 0, 0));
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(controller->GetTool(), nullptr);
    EXPECT_EQ(controller->GetCurrentEntity(), building);
    EXPECT_TRUE(shell.Has("views"));
    EXPECT_EQ(shell.message, "Ready");

    // After the commit the tool is gone, so a later cancel cannot bring back its backup.
    controller->EndTool(false);
    controller->EndTool(true);
    EXPECT_EQ(building->GetPoint(0), Vector3(20, -10, 0)) << "no live tool: nothing happens";
}

TEST_F(EditControllerTest, ReleaseWithoutMovingAddsNoStepAndLeavesTheLevelUnmodified) {
    Entity* tree = Create("Tree", {{0, 0, 0}, {5, 0, 0}});
    controller->SelectTool(CommandRotate);
    document.SetModifiedFlag(false);
    // The step count is taken after creation, which may have added steps of its own. Starting and
    // ending a tool without a change must not add an undo step that would do nothing.
    const int steps = document.History().Count();
    ASSERT_TRUE(Press(tree, {0, 0, 0}));
    controller->EndTool(false);
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(document.History().Count(), steps);
}

TEST_F(EditControllerTest, PressWhileAToolIsStillLiveKeepsItsChangesAsACommit) {
    Entity* building = Create("Building", {{0, 0, 0}, {10, 10, 0}});
    controller->SelectTool(CommandTranslate);
    document.SetModifiedFlag(false);
    ASSERT_TRUE(Press(building, {0, 0, 0}));
    Drag({5, 0, 0});

    // The release happened outside the view; the next press starts over.
    ASSERT_TRUE(Press(building, {5, 0, 0}));
    EXPECT_EQ(building->GetPoint(0), Vector3(5, 0, 0));
    EXPECT_TRUE(document.IsModified());
    controller->EndTool(true);
    EXPECT_EQ(building->GetPoint(0), Vector3(5, 0, 0)) << "the new tool's backup holds the committed state";
}

TEST_F(EditControllerTest, DeletingTheSelectionDuringADragEndsTheTool) {
    Entity* tree = Create("Tree", {{0, 0, 0}, {5, 0, 0}});
    Create("Tree", {{50, 0, 0}, {55, 0, 0}});
    controller->SelectTool(CommandTranslate);
    ASSERT_TRUE(Press(tree, {0, 0, 0}));
    Drag({3, 3, 0});
    // The status text is set by hand, as a view would during a drag. Without it the shell could
    // still hold an earlier "Ready" and the check after the delete would prove nothing.
    shell.SetMessageText(controller->GetTool()->GetStatusText());

    // The live tool works on the entity being deleted, so it has to end together with it. The mode
    // and the chosen tool id stay as they were, ready for the next selection.
    document.DeleteSelected();
    EXPECT_EQ(shell.message, "Ready") << "no tool is left to tell of";
    EXPECT_EQ(controller->GetTool(), nullptr);
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr);
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(controller->GetToolId(), CommandTranslate);
    EXPECT_EQ(Names(), std::vector<std::string>{"Tree02"});
    controller->EndTool(false); // the release that follows finds nothing to do
    EXPECT_EQ(document.GetEntityCount(), 1);
}

TEST_F(EditControllerTest, CursorFollowsTheChosenTool) {
    struct Case {
        int toolId;
        int argument;
        CursorShape expected;
    };
    // An argument of 0 asks for the chosen tool's cursor and a known tool id overrides the choice.
    // With Select chosen, passing CommandTranslate gives SizeAll, while -1 and the unknown 9999
    // both give the cross.
    for (const Case& c :
         {Case{CommandRotate, 0, CursorShape::Rotate}, Case{CommandScale, 0, CursorShape::Scale},
          Case{CommandMovePivot, 0, CursorShape::SizeAll}, Case{CommandChangeWidth, 0, CursorShape::SizeNS},
          Case{CommandTextureScale, 0, CursorShape::SizeWE}, Case{CommandSelect, 0, CursorShape::Cross},
          Case{CommandRotate, -1, CursorShape::Cross},
          Case{CommandSelect, CommandTranslate, CursorShape::SizeAll},
          Case{CommandRotate, 9999, CursorShape::Cross}}) {
        controller->SelectTool(c.toolId);
        controller->UseCursor(c.argument, view);
        EXPECT_EQ(view.cursor, c.expected) << c.toolId << " " << c.argument;
    }
}

TEST_F(EditControllerTest, WholeSessionSurvivesSavingAndLoading) {
    Create("Road", {{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
    Entity* tree = Create("Tree", {{40, 40, 0}, {44, 40, 0}});
    Create("Building", {{-10, -10, 0}, {-5, -5, 0}});
    controller->SelectTool(CommandTranslate);
    ASSERT_TRUE(Press(tree, {40, 40, 0}));
    Drag({50, 40, 0});
    controller->EndTool(false);
    // Creation order Road, Tree, Building gives the drawing order Building, Tree, Road. The tree
    // is still selected after its drag, so it is the one that moves to the top.
    document.ChangeDrawingOrder(MoveToTop);
    document.FlipVertical();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Tree01", "Building01", "Road01"}));

    TempDir dir;
    ASSERT_TRUE(document.OnSaveDocument(dir.File("session.kv")));
    RecordingShell otherShell;
    CdocMain reopened(*registry, library, otherShell, EditController::Factory(*tools));
    ASSERT_TRUE(reopened.OnOpenDocument(dir.File("session.kv")));
    const EditController* other = EditController::Of(reopened);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetMode(), ModeTool);
    EXPECT_EQ(other->GetToolId(), CommandSelect);
    ASSERT_EQ(reopened.GetEntityCount(), 3);
    const std::vector<std::string> kinds = {"Tree", "Building", "Road"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(reopened.GetEntityAt(i)->GetClassName(), kinds[i].c_str());
        EXPECT_EQ(reopened.GetEntityAt(i)->Points(), document.GetEntityAt(i)->Points()) << kinds[i];
    }
    // The tree's first point goes from (40,40) to (50,40) by the drag and to (50,-40) by the flip,
    // so all of these edits must have reached the saved file.
    EXPECT_EQ(reopened.GetEntityAt(0)->GetPoint(0), Vector3(50, -40, 0));
    // Numbers follow the position in the loaded level and not the order of creation: the tree on
    // top gets 1 and the road, which was created first, gets 3.
    EXPECT_EQ(reopened.GetEntityAt(0)->GetNumber(), 1);
    EXPECT_EQ(reopened.GetEntityAt(2)->GetNumber(), 3);
}

} // namespace

TEST_F(EditControllerTest, TexturesMissingFromTheFolderSurviveSavingCancelledToolsAndCopies) {
    // The fixture's library is empty: none of the level's textures can be found.
    const std::string original = TempDir::Read("levels/town.kv");
    ASSERT_NE(original.find(" asphalt.png 1.000000 "), std::string::npos);
    ASSERT_TRUE(document.OnOpenDocument("levels/town.kv"));
    // The pointer from the fixture belongs to the level that was just replaced and must not be
    // used any more.
    controller = EditController::Of(document); // opening made a new one
    EXPECT_EQ(document.GetMissingTextureWords(),
              (std::vector<std::string>{"grass.png", "water.png", "asphalt.png", "brick.bmp"}));
    EXPECT_EQ(document.Writer().FormatToString(), original);

    Entity* grass = document.GetEntityAt(document.GetEntityCount() - 1);
    ASSERT_EQ(grass->GetTexture()->missingWord, "grass.png");
    controller->SelectTool(CommandTextureScale);
    ASSERT_TRUE(Press(grass, {0, 0, 0}));
    Drag({200, 100, 0});
    // Shows that the drag really changed the texture scale. Without this the comparison after the
    // cancel would also pass for a tool that did nothing.
    EXPECT_NE(grass->GetTexture()->scale, 2.0);
    controller->EndTool(true);
    controller->SelectTool(CommandTranslate);
    ASSERT_TRUE(Press(grass, {0, 0, 0}));
    Drag({30, 0, 0});
    controller->EndTool(true);
    // Comparing the whole text shows that both cancels restored the points and the texture,
    // including the file name whose image could not be found.
    EXPECT_EQ(document.Writer().FormatToString(), original);

    const std::unique_ptr<Entity> copy = grass->CreateSame();
    ASSERT_TRUE(copy->CopyFrom(*grass));
    std::string copied;
    std::string line;
    copy->WriteLine(copied, library);
    grass->WriteLine(line, library);
    EXPECT_EQ(copied, line);
    // The 37 characters end right after "2.000", so the check covers the colour, the missing
    // texture's name and the start of its scale, but none of the points.
    EXPECT_EQ(copied.substr(0, 37), "KVPolygon 178 178 178 grass.png 2.000");

    TempDir dir;
    ASSERT_TRUE(document.OnSaveDocument(dir.File("town.kv")));
    EXPECT_EQ(TempDir::Read(dir.File("town.kv")), original);
    document.OnNewDocument();
    controller = EditController::Of(document);
    EXPECT_TRUE(document.GetMissingTextureWords().empty());
}

TEST_F(EditControllerTest, CancellingCreationReturnsToTheChosenTool) {
    Create("Sign", {{0, 0, 0}, {0, 10, 0}});
    controller->SelectTool(CommandRotate);
    ASSERT_TRUE(controller->BeginCreate("Tree"));
    controller->EndCreate(true);
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(controller->GetToolId(), CommandRotate);
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr);

    // Choosing no tool during creation also discards the half-made entity: it never becomes a
    // selection that stands outside the level.
    ASSERT_TRUE(controller->BeginCreate("Tree"));
    controller->SelectTool(-1);
    EXPECT_EQ(controller->GetMode(), ModeIdle);
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr);
    // Returning from idle to a tool must not revive the discarded tree. The level still holds just
    // the sign.
    controller->SelectTool(CommandTranslate);
    EXPECT_FALSE(document.HasSelection());
    EXPECT_EQ(document.GetEntityCount(), 1);
}

TEST_F(EditControllerTest, SelectingAnotherEntityDuringADragCommitsTheTool) {
    Entity* first = Create("Sign", {{0, 0, 0}, {0, 10, 0}});
    Entity* second = Create("Sign", {{50, 0, 0}, {50, 10, 0}});
    controller->SelectTool(CommandTranslate);
    document.SetModifiedFlag(false);
    ASSERT_TRUE(Press(first, {0, 0, 0}));
    Drag({5, 0, 0});
    // Changing the selection ends the live tool as a commit and not as a cancel, so the first sign
    // keeps its shift from (0,0) to (5,0).
    controller->SelectEntity(second); // as the hierarchy tree or a paste would
    EXPECT_EQ(controller->GetTool(), nullptr);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(first->GetPoint(0), Vector3(5, 0, 0));
    EXPECT_EQ(controller->GetCurrentEntity(), second);
}

TEST_F(EditControllerTest, CancelKeepsThePickIndexOfAnEntityMovedDuringTheDrag) {
    Create("Sign", {{0, 0, 0}, {0, 10, 0}});
    Entity* moved = Create("Sign", {{50, 0, 0}, {50, 10, 0}});
    Entity* below = document.GetEntityAt(1);
    controller->SelectTool(CommandTranslate);
    controller->SelectEntity(below);
    ASSERT_TRUE(Press(below, {0, 0, 0}));
    Drag({5, 0, 0});
    // The tool's backup was taken while this sign had index 1, and the reorder gives it index 0
    // during the drag. The cancel has to restore the points but leave the index alone, or the
    // order checks below would answer for the old position.
    document.ChangeDrawingOrder(MoveToTop);
    controller->EndTool(true);
    EXPECT_EQ(document.GetEntityAt(0), below);
    EXPECT_EQ(below->pickIndex.value, 0);
    EXPECT_EQ(moved->pickIndex.value, 1);
    EXPECT_EQ(below->GetPoint(0), Vector3(0, 0, 0));
    EXPECT_TRUE(document.CanChangeDrawingOrder(MoveDown));
    EXPECT_FALSE(document.CanChangeDrawingOrder(MoveUp));
}

// Three trees in drawing order c (top), b, a.
class SelectionTest : public EditControllerTest {
protected:
    SelectionTest() {
        a = Create("Tree", {{0, 0, 0}, {5, 0, 0}});
        b = Create("Tree", {{100, 0, 0}, {105, 0, 0}});
        c = Create("Tree", {{0, 100, 0}, {5, 100, 0}});
        shell.Clear();
    }

    std::vector<Entity*> Order() const {
        std::vector<Entity*> order;
        for (const auto& entity : document.Entities()) {
            order.push_back(entity.get());
        }
        return order;
    }

    Entity* a = nullptr;
    Entity* b = nullptr;
    Entity* c = nullptr;
};

// The selection a Ctrl rectangle adds to follows the list while it is dragged, and comes back when
// the rectangle is cancelled. Top first: c b a.
TEST_F(SelectionTest, ARectangleAddsToTheSelectionItStartedFromAsTheListChanges) {
    controller->SelectEntity(b);
    controller->BeginRectangle(true);
    Entity* d = Create("Tree", {{50, 50, 0}, {55, 50, 0}});
    controller->SelectEntity(b);
    controller->UpdateRectangle({0});
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{d, b}));
    EXPECT_EQ(controller->GetCurrentEntity(), b);
    shell.Clear();
    controller->UpdateRectangle({0});
    EXPECT_FALSE(shell.Has("hierarchy")) << "the same selection again refreshes nothing";
    controller->UpdateRectangle({0, 3});
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{d, b, a}));
    document.Undo();
    controller->UpdateRectangle({0});
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{c, b}));
    controller->EndRectangle(true);
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{b}));
    // Without Ctrl each update replaces the selection.
    controller->BeginRectangle(false);
    controller->UpdateRectangle({0, 2});
    controller->UpdateRectangle({2});
    controller->EndRectangle(false);
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{a}));
    EXPECT_EQ(controller->GetCurrentEntity(), a);
}

TEST_F(SelectionTest, ToggleAddsAndTakesOutWithTheLastClickedCurrent) {
    controller->SelectEntity(a);
    controller->ToggleEntity(c);
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{c, a}));
    EXPECT_EQ(controller->GetCurrentEntity(), c);
    EXPECT_EQ(shell.message, "2 entities selected");
    EXPECT_TRUE(controller->HasSelection());
    EXPECT_TRUE(document.HasSelection());

    controller->ToggleEntity(b);
    EXPECT_EQ(controller->SelectionCount(), 3);
    EXPECT_EQ(shell.message, "3 entities selected");
    // Taking out the current one makes the top selected entity current.
    controller->ToggleEntity(b);
    EXPECT_EQ(controller->GetCurrentEntity(), c);
    EXPECT_FALSE(controller->IsSelected(b));
    controller->ToggleEntity(c);
    EXPECT_EQ(controller->GetCurrentEntity(), a);
    EXPECT_EQ(shell.message, "Ready");
    controller->ToggleEntity(a);
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr);
    EXPECT_FALSE(controller->HasSelection());
    EXPECT_TRUE(shell.Has("hierarchy") && shell.Has("views") && shell.Has("commands"));
}

TEST_F(SelectionTest, OneSelectedEntityLeavesTheStatusTextAlone) {
    controller->SelectEntity(b);
    controller->SelectEntities({a}, nullptr, false);
    EXPECT_EQ(controller->GetCurrentEntity(), a);
    EXPECT_FALSE(shell.calls.end() !=
                 std::find_if(shell.calls.begin(), shell.calls.end(),
                              [](const std::string& call) { return call.rfind("message:", 0) == 0; }));
}

TEST_F(SelectionTest, SelectingManyReplacesOrAddsAndKeepsTheCurrentWhenItStays) {
    controller->SelectEntity(b);
    controller->SelectEntities({c, a}, nullptr, true);
    EXPECT_EQ(controller->SelectionCount(), 3);
    EXPECT_EQ(controller->GetCurrentEntity(), b);
    controller->SelectEntities({c, a}, nullptr, false);
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{c, a}));
    EXPECT_EQ(controller->GetCurrentEntity(), a);
    controller->SelectEntities({c, a}, c, false);
    EXPECT_EQ(controller->GetCurrentEntity(), c);
    controller->MakeCurrent(a);
    EXPECT_EQ(controller->GetCurrentEntity(), a);
    controller->MakeCurrent(b); // not selected
    EXPECT_EQ(controller->GetCurrentEntity(), a);

    controller->SelectAll();
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{c, b, a}));
    EXPECT_EQ(controller->GetCurrentEntity(), a);
    controller->SelectNone();
    EXPECT_EQ(controller->GetCurrentEntity(), nullptr);
    EXPECT_EQ(controller->SelectionCount(), 0);
    EXPECT_EQ(shell.message, "Ready");
}

TEST_F(SelectionTest, TheSelectionFollowsTheListAndSurvivesToolChanges) {
    controller->SelectEntities({a, c}, c, false);
    controller->SelectTool(CommandRotate);
    EXPECT_EQ(controller->SelectionCount(), 2);
    // Moving the bottom entity to the top shifts the others; the set keeps the same entities.
    document.ChangeDrawingOrder(MoveToTop, a);
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{a, c}));
    EXPECT_FALSE(controller->IsSelected(b));
    // A new entity on top is not selected, and the others keep theirs.
    Entity* d = Create("Tree", {{50, 50, 0}, {55, 50, 0}});
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{d}));
    controller->SelectEntities({a, b, c}, c, false);
    // Undoing the creation takes the new entity out again; then the current entity leaves the level.
    document.Undo();
    EXPECT_EQ(document.GetEntityCount(), 3);
    controller->SelectEntities({a, b, c}, a, false);
    const int position = document.PositionOf(a);
    std::unique_ptr<Entity> taken = document.TakeEntity(position);
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{c, b}));
    EXPECT_EQ(controller->GetCurrentEntity(), c);
    document.InsertEntity(position, std::move(taken));
    EXPECT_EQ(controller->SelectionCount(), 2);
}

TEST_F(SelectionTest, CreatingClearsTheSelectionAndSelectingEndsACreation) {
    controller->SelectAll();
    ASSERT_TRUE(controller->BeginCreate("Road"));
    EXPECT_EQ(controller->SelectionCount(), 0);
    EXPECT_FALSE(controller->IsSelected(a));
    controller->GetCurrentEntity()->InsertPoint({1, 1, 0}, -1);
    controller->ToggleEntity(b);
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(controller->GetCurrentEntity(), b);
    EXPECT_EQ(document.GetEntityCount(), 3);
    ASSERT_TRUE(controller->BeginCreate("Road"));
    controller->SelectAll();
    EXPECT_EQ(controller->SelectionCount(), 3);
    EXPECT_NE(controller->GetCurrentEntity(), nullptr);
    EXPECT_TRUE(controller->IsSelected(controller->GetCurrentEntity()));
}

TEST_F(SelectionTest, GroupPivotIsTheCentreOfTheBoundsUntilPlacedAndResetsWithTheSet) {
    controller->SelectEntity(a);
    EXPECT_FALSE(controller->GroupPivot());
    controller->SelectEntities({a, b}, nullptr, true);
    // The trees' bounds are their circles: -5 .. 105 by -5 .. 5.
    ASSERT_TRUE(controller->GroupPivot());
    EXPECT_EQ(*controller->GroupPivot(), Vector3(50, 0, 0));
    b->ReplacePoint({200, 0, 0}, 0);
    b->ReplacePoint({205, 0, 0}, 1);
    EXPECT_EQ(*controller->GroupPivot(), Vector3(100, 0, 0));
    controller->SetGroupPivot({7, 8, 0});
    EXPECT_EQ(*controller->GroupPivot(), Vector3(7, 8, 0));
    controller->ToggleEntity(c);
    EXPECT_EQ(controller->GroupPivot()->y, 50.0);
}

// Drags of a selection of several, as the view drives them: the press keeps the selection.
class GroupDragTest : public SelectionTest {
protected:
    GroupDragTest() {
        controller->SelectAll();
        before = document.Writer().FormatToString();
        for (const auto& entity : document.Entities()) {
            states.push_back(CopyEntityState(*entity));
        }
    }
    void GroupPress(int toolId, Entity* pressed, const Vector3& position) {
        controller->SelectTool(toolId);
        controller->MakeCurrent(pressed);
        ASSERT_TRUE(controller->StartTool());
        controller->BeginTool({10, 20}, {0, 0}, position, view, *pressed);
    }
    std::string GroupDrag(const Vector3& position, KeyFlags flags = 0) {
        return controller->TrackTool({30, 40}, position, flags);
    }
    // Every entity bit for bit as at the start, and the level's file the same.
    void ExpectAsBefore() {
        ASSERT_EQ(document.GetEntityCount(), static_cast<int>(states.size()));
        for (int i = 0; i < document.GetEntityCount(); ++i) {
            EXPECT_TRUE(SameEntityState(*document.GetEntityAt(i), *states[static_cast<std::size_t>(i)])) << i;
        }
        EXPECT_EQ(document.Writer().FormatToString(), before);
    }
    static void ExpectNear(const Vector3& a, const Vector3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
    }

    std::string before;
    std::vector<std::unique_ptr<Entity>> states;
};

TEST_F(GroupDragTest, TranslateMovesAllByOneOffsetAsOneStepThatUndoesExactly) {
    const int steps = document.History().Count();
    GroupPress(CommandTranslate, b, {100, 0, 0});
    EXPECT_EQ(GroupDrag({125, -50, 0}), "Translating by 25.00,-50.00 (3 entities)");
    EXPECT_EQ(a->GetPoint(0), Vector3(25, -50, 0));
    EXPECT_EQ(c->GetPoint(1), Vector3(30, 50, 0));
    EXPECT_EQ(b->GetPivot(), Vector3(125, -50, 0));
    controller->EndTool(false);
    ASSERT_EQ(document.History().Count(), steps + 1);
    EXPECT_EQ(document.History().Step(steps).Name(), "Translate 3 entities");
    const std::string after = document.Writer().FormatToString();
    controller->SelectEntity(a);
    document.Undo();
    ExpectAsBefore();
    // Undo selects everything the step changed.
    EXPECT_EQ(controller->SelectionCount(), 3);
    document.Redo();
    EXPECT_EQ(document.Writer().FormatToString(), after);
    EXPECT_EQ(a->GetPoint(0), Vector3(25, -50, 0));
    EXPECT_EQ(shell.message, "3 entities selected");
}

TEST_F(GroupDragTest, RotateTurnsAboutTheSelectionCentreOrEachEntitysOwnPivot) {
    // The trees' bounds: -5 .. 105 both ways, centre (50, 50). A quarter turn counter-clockwise.
    GroupPress(CommandRotate, b, {150, 50, 0});
    EXPECT_EQ(controller->ToolCentre(*b), Vector3(50, 50, 0));
    EXPECT_EQ(GroupDrag({50, 150, 0}), "Rotating by 90.00 degrees (3 entities)");
    ExpectNear(a->GetPoint(0), {100, 0, 0});
    ExpectNear(a->GetPivot(), {100, 0, 0});
    ExpectNear(b->GetPoint(0), {100, 100, 0});
    controller->EndTool(false);
    document.Undo();
    ExpectAsBefore();

    controller->SetPivotChoice(PivotChoice::EachOwn);
    GroupPress(CommandRotate, b, {200, 0, 0});
    EXPECT_EQ(controller->ToolCentre(*b), b->GetPivot());
    GroupDrag({100, 100, 0});
    ExpectNear(a->GetPoint(1), {0, 5, 0});
    ExpectNear(c->GetPoint(1), {0, 105, 0});
    EXPECT_EQ(a->GetPivot(), states[2]->GetPivot());
    // Escape puts every entity back.
    controller->EndTool(true);
    ExpectAsBefore();
}

TEST_F(GroupDragTest, ScaleAboutEitherPivotAndBackspaceResetsThemAll) {
    GroupPress(CommandScale, a, {100, 50, 0});
    EXPECT_EQ(GroupDrag({150, 50, 0}), "Scaling by 2.00 (aspect locked) (3 entities)");
    ExpectNear(a->GetPoint(0), {-50, -50, 0});
    ExpectNear(c->GetPivot(), {-50, 150, 0});
    controller->ResetTool();
    ExpectAsBefore();
    controller->EndTool(false);
    ExpectAsBefore();

    controller->SetPivotChoice(PivotChoice::EachOwn);
    GroupPress(CommandScale, a, {10, 0, 0});
    GroupDrag({20, 0, 0});
    ExpectNear(b->GetPoint(1), {110, 0, 0});
    ExpectNear(b->GetPivot(), {100, 0, 0});
    controller->EndTool(false);
    document.Undo();
    ExpectAsBefore();
}

TEST_F(GroupDragTest, MovePivotPointPlacesTheGroupPivotAndReshapeMovesThePressedEntityOnly) {
    GroupPress(CommandMovePivot, a, {50, 50, 0});
    GroupDrag({60, 40, 0});
    controller->EndTool(false);
    ExpectAsBefore();
    EXPECT_EQ(*controller->GroupPivot(), Vector3(60, 40, 0));
    // Rotate then turns about it.
    EXPECT_EQ(controller->ToolCentre(*a), Vector3(60, 40, 0));

    GroupPress(CommandReshape, a, {5, 0, 0});
    EXPECT_EQ(GroupDrag({5, 10, 0}), "Translating control point 2 by 0.00,10.00");
    EXPECT_EQ(a->GetPoint(1), Vector3(5, 10, 0));
    EXPECT_TRUE(SameEntityState(*b, *states[1]));
    controller->EndTool(false);
    EXPECT_EQ(controller->SelectionCount(), 3);
}

TEST_F(GroupDragTest, WidthChangesTheRoadsAndTextureScaleEveryBindingByTheSameFactor) {
    Entity* road = Create("Road", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    Entity* road2 = Create("Road", {{0, 50, 0}, {10, 50, 0}, {20, 50, 0}, {30, 50, 0}});
    road->SetWidth(10);
    road2->SetWidth(4);
    controller->SelectEntities({road, road2, a}, nullptr, false);
    GroupPress(CommandChangeWidth, road, {0, 0, 0});
    EXPECT_EQ(GroupDrag({0, 3, 0}), "Changing width by 3.00 (2 entities)");
    EXPECT_EQ(road->GetWidth(), 13.0);
    EXPECT_EQ(road2->GetWidth(), 7.0);
    EXPECT_EQ(a->GetWidth(), states[2]->GetWidth());
    controller->EndTool(false);
    EXPECT_EQ(document.History().Step(document.History().Index() - 1).Name(), "Change width 2 entities");
    document.Undo();
    EXPECT_EQ(road->GetWidth(), 10.0);
    EXPECT_EQ(road2->GetWidth(), 4.0);
    EXPECT_EQ(controller->SelectionCount(), 2);

    road->SetTexture(std::make_unique<TextureBinding>());
    road->GetTexture()->scale = 1.0;
    road2->SetTexture(std::make_unique<TextureBinding>());
    road2->GetTexture()->scale = 0.5;
    controller->SelectEntities({road, road2}, road, false);
    GroupPress(CommandTextureScale, road, {0, 0, 0});
    EXPECT_EQ(GroupDrag({250, 0, 0}), "Texture scale is 2.00 (2 entities)");
    EXPECT_EQ(road->GetTexture()->scale, 2.0);
    EXPECT_EQ(road2->GetTexture()->scale, 1.0);
    controller->EndTool(false);
    document.Undo();
    EXPECT_EQ(road2->GetTexture()->scale, 0.5);
    document.Redo();
    EXPECT_EQ(road2->GetTexture()->scale, 1.0);
}

TEST_F(GroupDragTest, ADragBackToThePressAddsNoStepAndNudgingMovesTheWholeSelection) {
    const int steps = document.History().Count();
    GroupPress(CommandRotate, a, {150, 50, 0});
    GroupDrag({50, 150, 0});
    GroupDrag({150, 50, 0});
    controller->EndTool(false);
    EXPECT_EQ(document.History().Count(), steps);
    ExpectAsBefore();

    ASSERT_TRUE(controller->Nudge(0, 25));
    EXPECT_EQ(document.History().Count(), steps + 1);
    EXPECT_EQ(a->GetPoint(0), Vector3(0, 25, 0));
    EXPECT_EQ(b->GetPoint(0), Vector3(100, 25, 0));
    document.Undo();
    ExpectAsBefore();
    EXPECT_EQ(controller->SelectionCount(), 3);
}

TEST_F(SelectionTest, DeleteAndTheDrawingOrderTakeTheWholeSelection) {
    Entity* d = Create("Tree", {{50, 50, 0}, {55, 50, 0}});
    // Top first: d c b a. Selected: d and b.
    const std::string before = document.Writer().FormatToString();
    struct Case {
        OrderMove move;
        bool possible;
        std::vector<Entity*> once;
        std::vector<Entity*> twice;
    };
    // The block keeps its order and stops at the ends.
    const Case cases[] = {
        {MoveUp, true, {d, b, c, a}, {d, b, c, a}},
        {MoveToTop, true, {d, b, c, a}, {d, b, c, a}},
        {MoveDown, true, {c, d, a, b}, {c, a, d, b}},
        {MoveToBottom, true, {c, a, d, b}, {c, a, d, b}},
    };
    for (const Case& test : cases) {
        controller->SelectEntities({d, b}, nullptr, false);
        EXPECT_EQ(document.CanChangeDrawingOrder(test.move), test.possible) << test.move;
        const int steps = document.History().Index();
        document.ChangeDrawingOrder(test.move);
        EXPECT_EQ(Order(), test.once) << test.move;
        // Undo and redo select the whole block, the members that stayed in place too.
        document.Undo();
        EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{d, b})) << test.move;
        document.Redo();
        EXPECT_EQ(Order(), test.once) << test.move;
        EXPECT_EQ(controller->SelectedEntities().size(), 2u) << test.move;
        document.ChangeDrawingOrder(test.move);
        EXPECT_EQ(Order(), test.twice) << test.move;
        EXPECT_FALSE(document.CanChangeDrawingOrder(test.move)) << test.move;
        EXPECT_EQ(controller->SelectedEntities().size(), 2u);
        document.GoToStep(steps);
        EXPECT_EQ(document.Writer().FormatToString(), before);
    }
    controller->SelectEntities({d, b}, nullptr, false);
    document.DeleteSelected();
    EXPECT_EQ(Order(), (std::vector<Entity*>{c, a}));
    EXPECT_EQ(controller->SelectionCount(), 0);
    document.Undo();
    EXPECT_EQ(document.Writer().FormatToString(), before);
    EXPECT_EQ(controller->SelectedEntities(), (std::vector<Entity*>{d, b}));
}

TEST_F(SelectionTest, DuplicateCopiesTheSelectionOnTopAStepAwayAndSelectsTheCopies) {
    controller->SelectEntities({c, a}, nullptr, false);
    const std::string before = document.Writer().FormatToString();
    ASSERT_TRUE(controller->Duplicate({25, -25, 0}));
    ASSERT_EQ(document.GetEntityCount(), 5);
    const std::vector<Entity*> copies = controller->SelectedEntities();
    ASSERT_EQ(copies, (std::vector<Entity*>{document.GetEntityAt(0), document.GetEntityAt(1)}));
    // c's copy above a's, as the originals lie.
    EXPECT_EQ(copies[0]->GetPoint(0), Vector3(25, 75, 0));
    EXPECT_EQ(copies[1]->GetPoint(1), Vector3(30, -25, 0));
    EXPECT_EQ(copies[0]->GetName(), "Tree04");
    EXPECT_EQ(copies[1]->GetName(), "Tree05");
    EXPECT_EQ(document.History().Step(document.History().Index() - 1).Name(), "Duplicate 2 entities");
    document.Undo();
    EXPECT_EQ(document.Writer().FormatToString(), before);
    controller->SelectEntity(b);
    ASSERT_TRUE(controller->Duplicate({25, -25, 0}));
    EXPECT_EQ(document.History().Step(document.History().Index() - 1).Name(), "Duplicate Tree04");
    EXPECT_EQ(controller->GetCurrentEntity(), document.GetEntityAt(0));
    controller->SelectNone();
    EXPECT_FALSE(controller->Duplicate({25, -25, 0}));
}
