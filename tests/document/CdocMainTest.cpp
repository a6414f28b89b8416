#include "CdocMain.h"

#include "AllocationBudget.h"
#include "Building.h"
#include "DocumentObserver.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "RecordingShell.h"
#include "TempDir.h"
#include "TextureLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the view's controller: the selection and mode are set by the test, and the calls
// the document makes go to the shared log.
class StubController : public DocumentController {
public:
    // The log is held by reference, so entries outlive the controller when the document replaces
    // it.
    explicit StubController(std::vector<std::string>& log_) : log(log_) {}
    void SelectTool(int commandId) override {
        log.push_back("select-tool:" + std::to_string(commandId));
        mode = ModeTool;
    }
    void SelectEntity(Entity* entity) override {
        log.push_back(entity == nullptr ? "select-entity:none" : "select-entity:" + entity->GetName());
        current = entity;
        mode = ModeTool;
    }
    void RefreshCommandStates() override { log.push_back("controller-commands"); }
    Entity* GetCurrentEntity() const override { return current; }
    EditMode GetMode() const override { return mode; }

    std::vector<std::string>& log;
    Entity* current = nullptr;
    EditMode mode = ModeIdle;
};

class CdocMainTest : public ::testing::Test {
protected:
    CdocMainTest()
        : registry(EntityRegistry::Build("no-icons")), document(*registry, library, shell, [this](CdocMain&) {
              auto controller = std::make_unique<StubController>(log);
              // The raw pointer is taken before ownership passes to the document, and it is valid
              // until the document releases that controller. A later call of the factory
              // overwrites it.
              stub = controller.get();
              ++controllersMade;
              return controller;
          }) {
        document.OnNewDocument();
        shell.Clear();
        log.clear();
    }

    // Adds an entity of a kind at the bottom, named and numbered the way a finished or pasted one
    // enters; a given name replaces the automatic one.
    Entity* Add(const std::string& kind, std::vector<Vector3> points = {}, const std::string& name = "") {
        // The kind must be a registered one: CreateEntity gives null for others and the result is
        // used unchecked.
        auto entity = registry->CreateEntity(kind);
        for (const Vector3& p : points) {
            // Position -1 appends, so the points keep the order of the argument.
            entity->InsertPoint(p, -1);
        }
        entity->RecalculatePivot();
        document.AssignNameAndNumber(*entity);
        if (!name.empty()) {
            entity->SetName(name);
        }
        return document.InsertEntity(document.GetEntityCount(), std::move(entity));
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entity : document.Entities()) {
            names.push_back(entity->GetName());
        }
        return names;
    }

    // The list position doubles as the pick index, so insertions, removals and moves must renumber
    // the entities they shift. Tests rely on this when they pass pickIndex.value to TakeEntity.
    void ExpectPickIndexesArePositions() const {
        for (int i = 0; i < document.GetEntityCount(); ++i) {
            EXPECT_EQ(document.Entities()[i]->pickIndex.value, i);
        }
    }

    std::unique_ptr<EntityRegistry> registry;
    TextureLibrary library;
    RecordingShell shell;
    std::vector<std::string> log;
    StubController* stub = nullptr;
    int controllersMade = 0;
    // Declared last so that it is built after, and destroyed before, the members it refers to. The
    // factory writes to log, stub and controllersMade, which must therefore be initialised before
    // the document can call it.
    CdocMain document;
};

// The lowest free name is sought within a kind, the lowest free number across all kinds. After the
// removal numbers 1, 3 and 4 are in use, so the next road is Road02 with number 2. Road04, Tree02
// and Sign01 then get 5, 6 and 7.
TEST_F(CdocMainTest, NamesFillGapsPerKindAndNumbersAcrossKinds) {
    Add("Road");
    Entity* second = Add("Road");
    Add("Road");
    Add("Tree");
    ASSERT_EQ(Names(), (std::vector<std::string>{"Road01", "Road02", "Road03", "Tree01"}));
    document.TakeEntity(second->pickIndex.value); // Road01, Road03, Tree01 with numbers 1, 3, 4

    EXPECT_EQ(Add("Road")->GetName(), "Road02");
    EXPECT_EQ(document.Entities().back()->GetNumber(), 2);
    EXPECT_EQ(Add("Road")->GetName(), "Road04");
    EXPECT_EQ(Add("Tree")->GetName(), "Tree02");
    EXPECT_EQ(Add("Sign")->GetName(), "Sign01");
    EXPECT_EQ(document.Entities().back()->GetNumber(), 7);
    ExpectPickIndexesArePositions();
}

// Two digits are a minimum width, not a limit: 1 gives Road01, 99 gives Road99 and 100 gives
// Road100.
TEST_F(CdocMainTest, HundredthRoadIsRoad100) {
    for (int i = 1; i < 100; ++i) {
        Add("Road");
    }
    EXPECT_EQ(document.Entities().back()->GetName(), "Road99");
    EXPECT_EQ(Add("Road")->GetName(), "Road100");
    EXPECT_EQ(document.Entities().back()->GetNumber(), 100);
}

TEST_F(CdocMainTest, PastedCopyGetsFreshNameAndNumber) {
    Entity* original = Add("Road", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    auto copy = original->CreateSame();
    copy->CopyFrom(*original);
    // Must follow CopyFrom, so that whatever the copy took over from the original is replaced. The
    // original holds Road01 and 1, so the copy gets Road02 and 2, although it then goes in above
    // the original.
    document.AssignNameAndNumber(*copy);
    EXPECT_EQ(copy->GetName(), "Road02");
    EXPECT_EQ(copy->GetNumber(), 2);
    document.InsertEntity(0, std::move(copy));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Road02", "Road01"}));
    ExpectPickIndexesArePositions();
}

// With one entity in the list, positions 0 and 1 are valid for inserting but just 0 for taking. A
// refusal returns null and leaves the list as it was.
TEST_F(CdocMainTest, InsertAndTakeOutsideTheListAreRefused) {
    Add("Tree");
    EXPECT_EQ(document.InsertEntity(2, registry->CreateEntity("Tree")), nullptr);
    EXPECT_EQ(document.InsertEntity(-1, registry->CreateEntity("Tree")), nullptr);
    EXPECT_EQ(document.InsertEntity(0, nullptr), nullptr);
    EXPECT_EQ(document.TakeEntity(1), nullptr);
    EXPECT_EQ(document.TakeEntity(-1), nullptr);
    EXPECT_EQ(document.GetEntityCount(), 1);
}

// Follows the list through the notifications for single entities, which is what observers that
// take no several-at-once notifications are told.
class MirroringObserver : public DocumentObserver {
public:
    void EntityInserted(CdocMain&, int position, Entity& entity) override {
        rows.insert(rows.begin() + position, &entity);
    }
    void EntityRemoved(CdocMain&, int position, Entity&) override { rows.erase(rows.begin() + position); }
    std::vector<Entity*> rows;
};

TEST_F(CdocMainTest, SeveralEntitiesGoOutAndComeBackInOnePass) {
    MirroringObserver mirror;
    for (int i = 0; i < 150; ++i) {
        mirror.rows.push_back(Add("Tree"));
    }
    document.AddObserver(mirror);
    const std::vector<std::string> before = Names();
    const auto listed = [&] {
        std::vector<Entity*> entities;
        for (const auto& entity : document.Entities()) {
            entities.push_back(entity.get());
            EXPECT_EQ(document.PositionOf(entity.get()), static_cast<int>(entities.size()) - 1);
        }
        return entities;
    };

    const std::vector<int> positions{0, 5, 6, 80, 149};
    std::vector<std::unique_ptr<Entity>> taken = document.TakeEntities(positions);
    ASSERT_EQ(taken.size(), positions.size());
    EXPECT_EQ(taken[2]->GetName(), "Tree07");
    EXPECT_EQ(document.GetEntityCount(), 145);
    EXPECT_EQ(document.GetEntityAt(5)->GetName(), "Tree09");
    EXPECT_EQ(mirror.rows, listed());
    EXPECT_EQ(document.PositionOf(taken[0].get()), -1);

    // Positions that are not ascending places of the list change nothing.
    for (const std::vector<int>& wrong : std::vector<std::vector<int>>{{}, {3, 3}, {5, 2}, {-1}, {145}}) {
        EXPECT_TRUE(document.TakeEntities(wrong).empty());
    }
    const std::vector<std::vector<int>> misfits{{0, 5, 6, 80}, {0, 5, 6, 80, 150}, {0, 5, 5, 80, 149}};
    for (const std::vector<int>& wrong : misfits) {
        EXPECT_FALSE(document.InsertEntities(wrong, taken));
        EXPECT_EQ(taken.size(), positions.size());
    }
    EXPECT_EQ(document.GetEntityCount(), 145);

    ASSERT_TRUE(document.InsertEntities(positions, taken));
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(mirror.rows, listed());
    document.RenumberStaleIndices();
    ExpectPickIndexesArePositions();
    document.RemoveObserver(mirror);
}

TEST_F(CdocMainTest, DrawingOrderMovesExchangeOrJumpToAnEnd) {
    struct Case {
        OrderMove move;
        int from;
        std::vector<std::string> expected;
    };
    // Position 0 is the top. MoveDown and MoveUp exchange two neighbours, so A, B, C becomes B, A,
    // C when 0 moves down. The jumps shift the entities passed on the way: moving 0 to the bottom
    // gives B, C, A.
    for (const Case& c : {Case{MoveDown, 0, {"B", "A", "C"}}, Case{MoveUp, 2, {"A", "C", "B"}},
                          Case{MoveToBottom, 0, {"B", "C", "A"}}, Case{MoveToTop, 2, {"C", "A", "B"}},
                          Case{MoveUp, 1, {"B", "A", "C"}}, Case{MoveDown, 1, {"A", "C", "B"}}}) {
        document.DeleteContents();
        document.OnNewDocument();
        for (const char* name : {"A", "B", "C"}) {
            Add("Tree", {}, name);
        }
        // Set after OnNewDocument, which has replaced the controller, so stub is the current one
        // here.
        stub->current = document.GetEntityAt(c.from);
        stub->mode = ModeTool;
        document.SetModifiedFlag(false);
        shell.Clear();
        log.clear();

        document.ChangeDrawingOrder(c.move);
        EXPECT_EQ(Names(), c.expected) << "move " << c.move << " from " << c.from;
        ExpectPickIndexesArePositions();
        EXPECT_TRUE(document.IsModified());
        // The exact match shows that a move refreshes the command states without selecting
        // anything anew.
        EXPECT_EQ(log, std::vector<std::string>{"controller-commands"});
        EXPECT_TRUE(shell.Has("hierarchy") && shell.Has("views"));
    }
}

TEST_F(CdocMainTest, DrawingOrderIgnoresMissingEntitiesAndMovesPastTheEnds) {
    Entity* a = Add("Tree");
    Add("Tree");
    document.SetModifiedFlag(false);
    document.ChangeDrawingOrder(MoveToTop); // nothing selected
    document.ChangeDrawingOrder(MoveUp, a);
    document.ChangeDrawingOrder(MoveDown, document.GetEntityAt(1));
    // Its pick index equals that of the first listed entity, so a lookup by index alone would move
    // Tree01 instead. The document has to check that the entity itself is in the list.
    auto outsider = registry->CreateEntity("Tree"); // pick index 0, but not in the list
    document.ChangeDrawingOrder(MoveToBottom, outsider.get());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tree01", "Tree02"}));
    EXPECT_FALSE(document.IsModified());

    document.ChangeDrawingOrder(MoveDown, a); // an explicit entity needs no selection
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tree02", "Tree01"}));
}

TEST_F(CdocMainTest, DeleteSelectedClearsTheSelectionFirstAndFreesTheName) {
    Add("Road");
    Entity* middle = Add("Road");
    Add("Road");
    stub->current = middle;
    stub->mode = ModeTool;
    EXPECT_TRUE(document.HasSelection());

    document.DeleteSelected();
    // The controller holds a plain pointer to the selected entity, so it must be told to let go
    // before the entity is removed and can be destroyed.
    EXPECT_EQ(log.front(), "select-entity:none");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Road01", "Road03"}));
    ExpectPickIndexesArePositions();
    EXPECT_TRUE(document.IsModified());
    EXPECT_FALSE(document.HasSelection());
    EXPECT_EQ(Add("Road")->GetName(), "Road02");
}

// An entity still being created is the controller's current one but is not in the list, so it does
// not count as a selection and deleting must leave it and the flag alone.
TEST_F(CdocMainTest, DeleteSelectedNeedsAListedSelection) {
    Add("Road");
    auto beingCreated = registry->CreateEntity("Road");
    stub->current = beingCreated.get();
    stub->mode = ModeCreate;
    EXPECT_FALSE(document.HasSelection());
    document.DeleteSelected();
    EXPECT_EQ(document.GetEntityCount(), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(document.IsModified());
}

// A horizontal flip negates x and a vertical one negates y. Pivots are computed anew from the
// points: (-10, 5) and (-30, 25) give (-20, 15). The pivot moved to (100, 100) is therefore lost,
// and undoing both flips ends at (20, 15).
TEST_F(CdocMainTest, FlipsMirrorAboutTheAxesAndRecentrePivots) {
    Entity* building = Add("Building", {{10, 5, 0}, {30, 25, 0}});
    Entity* road = Add("Road", {{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
    road->SetWidth(7.5);
    building->SetPivot({100, 100, 0}); // moved away by the pivot tool

    document.FlipHorizontal();
    EXPECT_EQ(building->GetPoint(0), Vector3(-10, 5, 0));
    EXPECT_EQ(building->GetPoint(1), Vector3(-30, 25, 0));
    EXPECT_EQ(building->GetPivot(), Vector3(-20, 15, 0));
    EXPECT_EQ(road->GetPoint(3), Vector3(-30, 10, 0));
    EXPECT_EQ(road->GetWidth(), 7.5);
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(shell.Has("views"));

    document.FlipVertical();
    EXPECT_EQ(building->GetPoint(1), Vector3(-30, -25, 0));
    EXPECT_EQ(building->GetPivot(), Vector3(-20, -15, 0));
    document.FlipVertical();
    document.FlipHorizontal();
    EXPECT_EQ(building->GetPoint(0), Vector3(10, 5, 0));
    EXPECT_EQ(building->GetPoint(1), Vector3(30, 25, 0));
    EXPECT_EQ(building->GetPivot(), Vector3(20, 15, 0));
    EXPECT_EQ(road->GetPoint(2), Vector3(20, 10, 0));
}

// The flag starts false, so of the four calls the first and third change it and the other two must
// stay silent.
TEST_F(CdocMainTest, ModifiedFlagTellsTheShellOnlyOfChanges) {
    document.SetModifiedFlag(true);
    document.SetModifiedFlag(true);
    document.SetModifiedFlag(false);
    document.SetModifiedFlag(false);
    EXPECT_EQ(shell.Count("modified-changed"), 2);
}

TEST_F(CdocMainTest, NewDocumentDropsEverythingAndSelectsTheSelectTool) {
    Add("Tree");
    document.SetModifiedFlag(true);
    const int before = controllersMade;
    EXPECT_TRUE(document.OnNewDocument());
    EXPECT_EQ(controllersMade, before + 1);
    EXPECT_EQ(document.GetController(), stub);
    EXPECT_EQ(document.GetEntityCount(), 0);
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(log, std::vector<std::string>{"select-tool:140"});
    EXPECT_TRUE(shell.Has("hierarchy") && shell.Has("bar") && shell.Has("views"));
    // Names and numbers start over, since they depend on the entities now in the list.
    EXPECT_EQ(Add("Tree")->GetName(), "Tree01");
    EXPECT_EQ(document.Entities().back()->GetNumber(), 1);
}

// No new controller is made here, so HasSelection must cope with having none. The shell's calls
// are compared exactly, order included.
TEST_F(CdocMainTest, DeleteContentsReleasesControllerAndEntities) {
    Add("Tree");
    document.DeleteContents();
    EXPECT_EQ(document.GetController(), nullptr);
    EXPECT_EQ(document.GetEntityCount(), 0);
    EXPECT_FALSE(document.HasSelection());
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"hierarchy", "bar", "commands"}));
}

TEST_F(CdocMainTest, SaveWritesBottomFirstAndLoadRestoresOrderWithFreshNames) {
    TempDir dir;
    Add("Road", {{0, 0, 0}, {50, 0, 0}, {100, 50, 0}, {100, 100, 0}}, "Road05");
    Add("Road", {{0, 0, 0}, {0, 10, 0}, {0, 20, 0}, {0, 30, 0}}, "Road02");
    Add("Tree", {{20, 30, 0}, {25, 30, 0}});
    document.Entities()[0]->SetWidth(12.5);
    document.SetModifiedFlag(true);

    ASSERT_TRUE(document.OnSaveDocument(dir.File("level.kv")));
    EXPECT_FALSE(document.IsModified());
    // Entity names are not written. The count after 1.0 gives the number of points, followed by x
    // and y pairs without z. Roads end with their width: 25 where the test sets none, 12.5 where
    // it does.
    EXPECT_EQ(TempDir::Read(dir.File("level.kv")),
              "Tree 255 0 0 null 1.0 2 20.000000 30.000000 25.000000 30.000000\r\n"
              "Road 255 127 63 null 1.0 4 0.000000 0.000000 0.000000 10.000000 0.000000 20.000000 "
              "0.000000 30.000000 25.000000\r\n"
              "Road 255 127 63 null 1.0 4 0.000000 0.000000 50.000000 0.000000 100.000000 50.000000 "
              "100.000000 100.000000 12.500000\r\n");

    RecordingShell otherShell;
    std::vector<std::string> otherLog;
    CdocMain loaded(*registry, library, otherShell,
                    [&otherLog](CdocMain&) { return std::make_unique<StubController>(otherLog); });
    ASSERT_TRUE(loaded.OnOpenDocument(dir.File("level.kv")));
    ASSERT_EQ(loaded.GetEntityCount(), 3);
    std::vector<std::string> names;
    std::vector<int> numbers;
    for (const auto& entity : loaded.Entities()) {
        names.push_back(entity->GetName());
        numbers.push_back(entity->GetNumber());
    }
    // Position 0 is on the file's last line yet becomes Road01 with number 1, so naming follows
    // the list from the top and not the lines of the file. The saved Road05 is now Road01,
    // recognisable by its width of 12.5.
    EXPECT_EQ(names, (std::vector<std::string>{"Road01", "Road02", "Tree01"}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loaded.Entities()[0]->GetWidth(), 12.5);
    // This is the middle of the points' extent; their average would be (62.5, 37.5).
    EXPECT_EQ(loaded.Entities()[0]->GetPivot(), Vector3(50, 50, 0));
    EXPECT_EQ(loaded.Entities()[1]->GetPoint(3), Vector3(0, 30, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.Entities()[i]->pickIndex.value, i);
    }
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(otherLog.front(), "select-tool:140");
    EXPECT_TRUE(otherShell.Has("views"));
    EXPECT_EQ(loaded.GetLastReadResult().stopLine, 0);
}

TEST_F(CdocMainTest, LoadingStopsAtAWordThatIsNoKind) {
    TempDir dir;
    const std::string path =
        dir.Write("level.kv", "Building 0 255 255 null 1.0 2 0 0 10 10\r\n"
                              "Bridge 1 2 3\r\n"
                              "Road 255 127 63 null 1.0 4 0 0 50 0 100 50 100 100 12.5\r\n"
                              "Tree 255 0 0 null 1.0 2 20 30 25 30\r\n");
    ASSERT_TRUE(document.OnOpenDocument(path));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tree01", "Road01"}));
    EXPECT_EQ(document.GetLastReadResult().stopLine, 2);
    EXPECT_EQ(document.GetLastReadResult().unreadLines, 2);
    EXPECT_EQ(Add("Building")->GetNumber(), 3);
    EXPECT_EQ(Add("Road")->GetName(), "Road02");
}

// A large level is named and searched for missing textures in parts: the names and numbers are those
// of one entity after the other, and each missing texture word is listed once, in the order of the
// file's lines.
TEST_F(CdocMainTest, ALargeLevelIsNamedAndItsMissingTexturesListedInTheFileOrder) {
    TempDir dir;
    std::string text;
    std::vector<std::string> words;
    for (int i = 0; i < 300000; ++i) {
        // New words come all through the file, among words seen long before.
        const std::string word = i % 3 == 0   ? "null"
                                 : i % 3 == 1 ? "w" + std::to_string(i / 997) + ".png"
                                              : "t" + std::to_string(i * 7919 % 1009) + ".png";
        if (word != "null" && std::find(words.begin(), words.end(), word) == words.end()) {
            words.push_back(word);
        }
        text += std::string(i % 2 ? "Tree" : "Sign") + " 1 2 3 " + word + " 1.0 2 0 0 1 1\r\n";
    }
    ASSERT_TRUE(document.OnOpenDocument(dir.Write("large.kv", text)));
    ASSERT_EQ(document.GetEntityCount(), 300000);
    EXPECT_EQ(document.GetMissingTextureWords(), words);
    // Position 0 is the file's last line, an odd one: a tree.
    EXPECT_EQ(document.GetEntityAt(0)->GetName(), "Tree01");
    EXPECT_EQ(document.GetEntityAt(1)->GetName(), "Sign01");
    EXPECT_EQ(document.GetEntityAt(299999)->GetName(), "Sign150000");
    EXPECT_EQ(document.GetEntityAt(299999)->GetNumber(), 300000);
    const Entity* added = Add("Sign");
    EXPECT_EQ(added->GetName(), "Sign150001");
    EXPECT_EQ(added->GetNumber(), 300001);
}

TEST_F(CdocMainTest, EmptyFileOpensAsAnEmptyLevelInTheSelectState) {
    TempDir dir;
    Add("Tree");
    const int before = controllersMade;
    ASSERT_TRUE(document.OnOpenDocument(dir.Write("empty.kv", "")));
    EXPECT_EQ(document.GetEntityCount(), 0);
    EXPECT_EQ(controllersMade, before + 1);
    // Opening a file also refreshes the command states, which starting a new document does not.
    EXPECT_EQ(log, (std::vector<std::string>{"select-tool:140", "controller-commands"}));
    EXPECT_EQ(stub->GetMode(), ModeTool);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(CdocMainTest, OpeningAMissingFileFailsAndKeepsTheLevel) {
    Add("Tree");
    document.SetModifiedFlag(true);
    // Kept just for comparison: the same controller afterwards shows that a failed open does not
    // tear down the level first.
    StubController* old = stub;
    TempDir dir;
    EXPECT_FALSE(document.OnOpenDocument(dir.File("absent.kv")));
    EXPECT_FALSE(document.GetLastError().empty());
    EXPECT_FALSE(document.GetLastReadResult().ok);
    EXPECT_EQ(document.GetEntityCount(), 1);
    EXPECT_EQ(document.GetController(), old);
    EXPECT_TRUE(document.IsModified());
}

TEST_F(CdocMainTest, RunningOutOfMemoryWhileLoadingFailsLikeAnUnreadableFile) {
    TempDir dir;
    Add("Tree", {{0, 0, 0}, {5, 0, 0}});
    const std::string before = document.Writer().FormatToString();
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        // A line takes 43 bytes with its line ending, so the whole file is 860,000 bytes.
        text += "KVPolygon 1 1 1 brick.bmp 2 3 0 0 1 0 0 1\r\n";
    }
    const std::string path = dir.Write("large.kv", text);

    // Memory runs out for the read buffer, for the first entities, and in the middle of the level.
    for (const std::size_t budget : {1 << 20, (1 << 20) + 4096, 2 << 20, 4 << 20, 6 << 20}) {
        std::vector<std::string> calls;
        // Built before the budget starts, so that the refusals hit the opening of the file and not
        // the setup.
        CdocMain opening(*registry, library, shell,
                         [&calls](CdocMain&) { return std::make_unique<StubController>(calls); });
        bool opened = false;
        bool refused = false;
        {
            // The budget covers the opening alone. It must end before the checks below, whose
            // messages allocate memory too, so its answer is copied out while it still lives.
            AllocationBudget limit(budget);
            opened = opening.OnOpenDocument(path);
            refused = limit.Refused();
        }
        ASSERT_TRUE(refused) << budget;
        EXPECT_FALSE(opened) << budget;
        EXPECT_EQ(opening.GetLastError(), "Cannot allocate memory");
        EXPECT_FALSE(opening.GetLastReadResult().ok);
        EXPECT_EQ(opening.GetEntityCount(), 0);
        EXPECT_EQ(opening.GetController(), nullptr);
        EXPECT_TRUE(opening.GetMissingTextureWords().empty());
        EXPECT_FALSE(opening.IsModified());
    }
    EXPECT_EQ(document.Writer().FormatToString(), before) << "the level already open is unchanged";

    // A null factory is allowed: the document then opens a level without a controller.
    CdocMain opening(*registry, library, shell, nullptr);
    ASSERT_TRUE(opening.OnOpenDocument(path)) << "with memory again the same file opens";
    EXPECT_EQ(opening.GetEntityCount(), 20000);
}

TEST_F(CdocMainTest, FailedSaveReportsWhyAndStaysModified) {
    TempDir dir;
    Add("Tree", {{0, 0, 0}, {1, 0, 0}});
    document.SetModifiedFlag(true);
    // The parent folder does not exist, so the file cannot be created.
    EXPECT_FALSE(document.OnSaveDocument(dir.File("missing-folder/level.kv")));
    EXPECT_FALSE(document.GetLastError().empty());
    EXPECT_TRUE(document.IsModified());
}

// Logs what the document tells its observers, with the list's length at the time of each call.
class RecordingObserver : public DocumentObserver {
public:
    void EntityInserted(CdocMain& d, int position, Entity& e) override {
        Log(d, "inserted:" + std::to_string(position) + ":" + e.GetName());
    }
    void EntityRemoved(CdocMain& d, int position, Entity& e) override {
        Log(d, "removed:" + std::to_string(position) + ":" + e.GetName());
    }
    void EntityMoved(CdocMain& d, int from, int to) override {
        Log(d, "moved:" + std::to_string(from) + ":" + std::to_string(to));
    }
    void EntityChanged(CdocMain& d, Entity& e) override { Log(d, "changed:" + e.GetName()); }
    void AllEntitiesChanged(CdocMain& d) override { Log(d, "all-changed"); }
    void EntitiesReset(CdocMain& d) override { Log(d, "reset"); }
    // Does not go through Log, which would ask a document that is being destroyed for its entity
    // count.
    void DocumentDestroyed(CdocMain&) override { calls.push_back("destroyed"); }

    void Log(CdocMain& d, const std::string& call) {
        calls.push_back(call + "/" + std::to_string(d.GetEntityCount()));
    }
    std::vector<std::string> calls;
};

// The observer is added twice but hears a change once. Moving an entity already at the top and
// changing one outside the list stay silent. The number after the slash proves the timing: the
// removal reports 2 of 3 entities left, with the removed one still alive to give its name.
TEST_F(CdocMainTest, ObserversHearEachListChangeAfterItHappened) {
    RecordingObserver observer;
    document.AddObserver(observer);
    document.AddObserver(observer);
    Add("Road");
    Add("Tree");
    Entity* building = Add("Building");
    document.ChangeDrawingOrder(MoveToTop, building);
    document.ChangeDrawingOrder(MoveToTop, building);
    document.EntityChanged(*building);
    auto stray = registry->CreateEntity("Sign");
    document.EntityChanged(*stray);
    document.FlipVertical();
    stub->current = building;
    stub->mode = ModeTool;
    document.DeleteSelected();
    EXPECT_EQ(observer.calls,
              (std::vector<std::string>{"inserted:0:Road01/1", "inserted:1:Tree01/2",
                                        "inserted:2:Building01/3", "moved:2:0/3", "changed:Building01/3",
                                        "all-changed/3", "removed:0:Building01/2"}));

    observer.calls.clear();
    TempDir dir;
    ASSERT_TRUE(document.OnOpenDocument(dir.Write("level.kv", "Tree 255 0 0 null 1.0 2 20 30 25 30\r\n")));
    document.DeleteContents();
    // Opening gives two resets, one for the emptied list and one for the loaded entity, instead of
    // an insertion per entity. DeleteContents adds the third.
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"reset/0", "reset/1", "reset/0"}));

    observer.calls.clear();
    document.RemoveObserver(observer);
    Add("Road");
    EXPECT_TRUE(observer.calls.empty());
}

TEST_F(CdocMainTest, ObserversAreToldWhenTheDocumentGoes) {
    RecordingObserver observer;
    {
        CdocMain other(*registry, library, shell, nullptr);
        other.AddObserver(observer);
    }
    // Destruction sends this one call, with no reset before it.
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"destroyed"}));
}

} // namespace
