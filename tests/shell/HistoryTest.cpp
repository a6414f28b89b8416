#include "CdocMain.h"
#include "ColourTextureBarLogic.h"
#include "CommandIds.h"
#include "CommandStates.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityClipboard.h"
#include "EntityRegistry.h"
#include "FakeToolView.h"
#include "HistoryPanel.h"
#include "HistorySteps.h"
#include "RecordingShell.h"
#include "ResourceTables.h"
#include "TempDir.h"
#include "TextureLibrary.h"
#include "Tool.h"
#include "ToolRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Act draws from this list with random() % 7, so that number must change whenever an id is added
// or removed. The naming test also needs each tool here to start on a textured Road and to have a
// menu item whose text is the step name.
constexpr int kToolIds[] = {CommandTranslate,   CommandRotate,  CommandScale,       CommandMovePivot,
                            CommandChangeWidth, CommandReshape, CommandTextureScale};

class HistoryTest : public ::testing::Test {
protected:
    // Level hands these objects to the documents it makes, so the tests keep documents as locals,
    // which are destroyed before the fixture's members.
    std::unique_ptr<EntityRegistry> registry = EntityRegistry::Build("no-icons");
    std::unique_ptr<ToolRegistry> tools = ToolRegistry::Build();
    std::unique_ptr<TextureLibrary> library = TextureLibrary::Build();
    // One shell serves every document of a test, so its event counts are not split by document.
    RecordingShell shell;
    FakeToolView view;
    // Lives as long as the fixture, so in the random test a paste may bring in an entity copied
    // while an earlier level of the loop was open.
    EntityClipboard clipboard;

    // An empty path gives a new document. A failed open is recorded with the path but does not
    // stop the test, and the document is returned all the same.
    std::unique_ptr<CdocMain> Level(const std::string& path = "") {
        auto document =
            std::make_unique<CdocMain>(*registry, *library, shell, EditController::Factory(*tools));
        EXPECT_TRUE(path.empty() ? document->OnNewDocument() : document->OnOpenDocument(path)) << path;
        return document;
    }

    static std::string Hex(double value) {
        char text[40];
        // %a writes the double in hexadecimal without rounding, so values that differ only in the
        // last bit give different text: 0.1 + 0.2 and 0.3 would look alike with %f. It also tells
        // -0 from 0, which == does not. The longest finite value takes 25 characters with its
        // space, well inside the buffer.
        std::snprintf(text, sizeof text, "%a ", value);
        return text;
    }
    static std::string Hex(const Vector3& v) { return Hex(v.x) + Hex(v.y) + Hex(v.z); }

    // Every field of every entity, exactly, in list order with its pick index, and the names and
    // number the level would give next: two equal dumps are the same level.
    std::string Dump(CdocMain& document) const {
        std::string out;
        for (int i = 0; i < document.GetEntityCount(); ++i) {
            const Entity& e = *document.GetEntityAt(i);
            out += std::to_string(e.pickIndex.value) + " " + e.GetClassName() + " " + e.GetName() + " " +
                   std::to_string(e.GetNumber()) + " " + Hex(e.GetColour()) + Hex(e.GetPivot()) +
                   Hex(e.GetWidth());
            for (const Vector3& p : e.Points()) {
                out += Hex(p);
            }
            if (const TextureBinding* t = e.GetTexture()) {
                out += std::string(t->enabled ? "on " : "off ") + Hex(t->scale) +
                       library->GetTextureName(t->texture, true) + "|" + t->missingWord;
            }
            out += "\n";
        }
        for (const std::string& kind : registry->GetKindNames()) {
            // The probe is named but never added to the document, which shows the next free name
            // and number of its kind. This relies on AssignNameAndNumber using nothing up: the
            // same state is dumped more than once and must give the same text each time.
            auto probe = registry->CreateEntity(kind);
            document.AssignNameAndNumber(*probe);
            out += probe->GetName() + " " + std::to_string(probe->GetNumber()) + "\n";
        }
        return out;
    }

    Entity* Pick(CdocMain& document, std::mt19937& random) {
        // An empty level would otherwise mean a division by zero in the modulo below. Callers must
        // be ready for null.
        if (document.GetEntityCount() == 0) {
            return nullptr;
        }
        return document.GetEntityAt(static_cast<int>(random() % document.GetEntityCount()));
    }

    static double Coordinate(std::mt19937& random) {
        // The draw of 0 to 800 becomes an int before 400 is taken off, because the unsigned result
        // would wrap instead of going negative. The range is -300 to 300 in steps of 0.75, so a
        // draw of 401 gives 0.75 and a draw of 0 gives -300. All these values are exact in binary.
        return static_cast<double>(static_cast<int>(random() % 801) - 400) * 0.75;
    }
    // Initialisers in braces are evaluated left to right, so x is drawn before y.
    static Vector3 Position(std::mt19937& random) { return {Coordinate(random), Coordinate(random), 0}; }
    static ClientPoint Point(std::mt19937& random) {
        return {static_cast<int>(random() % 800), static_cast<int>(random() % 600)};
    }

    // One random user action of any kind on document (a paste may come from other).
    void Act(CdocMain& document, CdocMain& other, std::mt19937& random) {
        EditController& controller = *EditController::Of(document);
        Entity* entity = Pick(document, random);
        switch (random() % 13) {
        case 0:
        case 1: { // a drag, sometimes restarted with Backspace, sometimes cancelled
            if (entity == nullptr) {
                break;
            }
            controller.SelectTool(kToolIds[random() % 7]);
            controller.SelectEntity(entity);
            if (!controller.StartTool()) {
                break;
            }
            controller.GetTool()->Begin(Point(random), Point(random), Position(random), &view, entity);
            const int moves = 1 + static_cast<int>(random() % 3);
            for (int i = 0; i < moves; ++i) {
                controller.GetTool()->Track(Point(random), Position(random),
                                            random() % 2 ? KeyShift : KeyNone);
                if (random() % 5 == 0) {
                    controller.GetTool()->Reset();
                }
            }
            controller.EndTool(random() % 6 == 0);
            break;
        }
        case 2: { // a creation, sometimes cancelled
            static const std::pair<const char*, int> kinds[] = {
                {"Road", 4}, {"Road", 7}, {"Building", 2}, {"KVPolygon", 5}, {"Sign", 2}, {"Tree", 2}};
            const auto& [kind, points] = kinds[random() % 6];
            controller.BeginCreate(kind);
            for (int i = 0; i < points; ++i) {
                controller.GetCurrentEntity()->InsertPoint(Position(random), -1);
            }
            controller.EndCreate(random() % 8 == 0);
            break;
        }
        case 3:
            controller.SelectEntity(entity);
            document.DeleteSelected();
            break;
        case 4:
            controller.SelectEntity(entity);
            if (random() % 2) {
                clipboard.Cut(&document);
            } else {
                clipboard.Copy(&document);
            }
            break;
        case 5:
            if (random() % 3 == 0) {
                EditController::Of(other)->SelectEntity(Pick(other, random));
                clipboard.Copy(&other);
            }
            clipboard.Paste(&document);
            break;
        case 6:
            controller.SelectEntity(entity);
            document.ChangeDrawingOrder(static_cast<OrderMove>(static_cast<int>(random() % 4) - 1));
            break;
        case 7:
            if (random() % 2) {
                document.FlipHorizontal();
            } else {
                document.FlipVertical();
            }
            break;
        case 8:
            if (entity != nullptr) {
                // Now and then the colour it has already.
                const SwatchColour swatch = random() % 4 == 0 ? SwatchFromColour(entity->GetColour())
                                                              : MakeSwatch(random() % 256, random() % 256, 0);
                SetEntityColour(document, *entity, swatch);
            }
            break;
        case 9:
            if (entity != nullptr) {
                const Texture* texture = library->GetTextureCount() > 0
                                             ? library->GetTextureAt(random() % library->GetTextureCount())
                                             : nullptr;
                if (random() % 2) {
                    SetTextureEnabled(document, *entity, random() % 3 != 0, texture);
                } else {
                    ChooseTexture(document, *entity, texture);
                }
            }
            break;
        case 10:
            if (entity != nullptr) {
                SetTextureScale(document, *entity, 0.5 * static_cast<double>(random() % 5));
            }
            break;
        case 11: { // a nudge by a step whose sums round, now and then one that is refused
            controller.SelectTool(CommandSelect);
            controller.SelectEntity(entity);
            const double d = random() % 9 == 0 ? std::numeric_limits<double>::infinity()
                                               : 0.1 * static_cast<double>(random() % 7);
            controller.Nudge(random() % 2 ? d : -d, random() % 2 ? 0.3 : -0.7);
            break;
        }
        default: { // several changes of entities as one step
            std::vector<std::unique_ptr<HistoryStep>> parts;
            for (int i = 1 + static_cast<int>(random() % 3); i > 0; --i) {
                Entity* part = Pick(document, random);
                if (part == nullptr) {
                    break;
                }
                switch (random() % 4) {
                case 0:
                    parts.push_back(MakeTranslationStep("part", {part}, {0.1 * Coordinate(random), 0.3, 0}));
                    break;
                case 1:
                    parts.push_back(MakeColourStep("part", {part}, {0.25, 0.5, 1.0}));
                    break;
                case 2:
                    parts.push_back(MakeRemovalStep("part", document, *part));
                    break;
                default:
                    parts.push_back(MakeInsertionStep("part", 0, CopyEntityState(*part)));
                    break;
                }
            }
            if (!parts.empty()) {
                document.Apply(MakeCompositeStep("Several", std::move(parts)));
                controller.SelectEntity(nullptr);
            }
            break;
        }
        }
    }

    // What the history says it holds is what its steps hold.
    static std::size_t StepBytes(const LevelHistory& history) {
        std::size_t bytes = 0;
        for (int i = 0; i < history.Count(); ++i) {
            bytes += history.Step(i).Bytes();
        }
        return bytes;
    }

    // Walks a level through random steps, undoing and redoing at random, and compares every state the
    // history reaches with the dump taken when the level first stood there.
    void RunRandomHistory(CdocMain& document, CdocMain& other, unsigned seed) {
        std::mt19937 random(seed);
        std::vector<std::string> states{Dump(document)};
        for (int round = 0; round < 400; ++round) {
            const int before = document.History().Index();
            const unsigned choice = random() % 8;
            if (choice == 0 && document.CanUndo()) {
                document.Undo();
                ASSERT_EQ(document.History().Index(), before - 1);
            } else if (choice == 1 && document.CanRedo()) {
                document.Redo();
                ASSERT_EQ(document.History().Index(), before + 1);
            } else {
                const int count = document.History().Count();
                const std::uint64_t revision = document.History().Revision();
                Act(document, other, random);
                ASSERT_EQ(StepBytes(document.History()), document.History().Bytes()) << "round " << round;
                const int index = document.History().Index();
                if (index == before && count == index && document.History().Revision() != revision) {
                    // Taken into the newest step: that step now leads to the new state.
                    ASSERT_GT(index, 0);
                    states.back() = Dump(document);
                    continue;
                }
                if (index == before) {
                    ASSERT_EQ(document.History().Count(), count) << "no step, nothing discarded";
                    ASSERT_EQ(Dump(document), states[static_cast<std::size_t>(index)])
                        << "an action that adds no step leaves the level as it was, round " << round;
                    continue;
                }
                ASSERT_EQ(index, before + 1) << "one action, one step";
                ASSERT_EQ(document.History().Count(), index) << "the steps that could be redone are gone";
                states.resize(static_cast<std::size_t>(before) + 1);
                states.push_back(Dump(document));
                continue;
            }
            ASSERT_EQ(Dump(document), states[static_cast<std::size_t>(document.History().Index())])
                << "round " << round << " after " << (choice == 0 ? "undo" : "redo");
        }
    }
};

TEST_F(HistoryTest, RandomStepsOnEveryLevelUndoToTheOpenedBytesAndRedoToTheEditedOnes) {
    TempDir dir;
    // A level naming a texture file that does not exist beside an entity with null for its
    // texture, so both forms go through the history and the writer too.
    const std::string missing =
        dir.Write("missing.kv", "Tree 10 20 30 nosuch.png 0.500000 2 1.000000 2.000000 3.000000 4.000000\n"
                                "Sign 1 2 3 null 1.0 2 -5.000000 -5.000000 5.000000 5.000000\n");
    // Each level gets its own fixed seed, 1 to 5 in list order, so adding a level anywhere but at
    // the end changes the runs of those after it.
    unsigned seed = 1;
    for (const std::string& path :
         {std::string("levels/town.kv"), std::string("levels/crossroads.kv"),
          std::string("levels/serpentine.kv"), std::string("levels/empty.kv"), missing}) {
        SCOPED_TRACE(path);
        std::unique_ptr<CdocMain> document = Level(path);
        std::unique_ptr<CdocMain> other = Level("levels/town.kv");
        const std::string opened = document->Writer().FormatToString();
        // The level written above is left out because its hand-typed numbers, such as 1.0, need
        // not be in the form the writer gives. Later checks compare with opened, the writer's own
        // text, and so hold for it as well.
        if (path != missing) {
            ASSERT_EQ(opened, TempDir::Read(path)) << "the level reads in full as written";
        }
        RunRandomHistory(*document, *other, seed++);
        // A failed ASSERT inside RunRandomHistory returns only from that function, so the test has
        // to stop itself here.
        if (HasFatalFailure()) {
            return;
        }
        // Guards against a run that passes because hardly any action produced a step.
        ASSERT_GT(document->History().Count(), 50);
        // The random run can stop in the middle of the history, so it is first taken to its newest
        // step. That state is what the final redo must reach again.
        while (document->CanRedo()) {
            document->Redo();
        }
        const std::string edited = document->Writer().FormatToString();
        const std::string editedDump = Dump(*document);
        while (document->CanUndo()) {
            document->Undo();
        }
        // Nothing has been saved since opening, so index 0 is still the clean state.
        EXPECT_FALSE(document->IsModified());
        const std::string saved = dir.File("saved.kv");
        ASSERT_TRUE(document->OnSaveDocument(saved)) << document->GetLastError();
        EXPECT_EQ(TempDir::Read(saved), opened);
        // Saving at index 0 must keep the steps that can be redone. Going forward again then
        // leaves the saved state, which is why the document counts as modified below.
        while (document->CanRedo()) {
            document->Redo();
        }
        EXPECT_TRUE(document->IsModified());
        EXPECT_EQ(document->Writer().FormatToString(), edited);
        EXPECT_EQ(Dump(*document), editedDump);
    }
}

TEST_F(HistoryTest, StepsAreNamedAfterTheActionAndTheEntityTheyChanged) {
    std::unique_ptr<CdocMain> document = Level("levels/town.kv");
    EditController& controller = *EditController::Of(*document);
    const auto lastName = [&] { return document->History().Step(document->History().Index() - 1).Name(); };
    controller.BeginCreate("Road");
    const std::string road = controller.GetCurrentEntity()->GetName();
    ASSERT_EQ(road.rfind("Road", 0), 0u);
    for (int i = 0; i < 4; ++i) {
        controller.GetCurrentEntity()->InsertPoint({10.0 * i, 5.0 * i, 0}, -1);
    }
    controller.EndCreate(false);
    EXPECT_EQ(lastName(), "Create " + road);
    Entity* entity = document->GetEntityAt(0);
    SetTextureEnabled(*document, *entity, true, nullptr);
    EXPECT_EQ(lastName(), "Texture " + road);
    for (int id : kToolIds) {
        controller.SelectTool(id);
        controller.SelectEntity(entity);
        ASSERT_TRUE(controller.StartTool());
        controller.GetTool()->Begin({100, 100}, {50, 50}, {5, 5, 0}, &view, entity);
        controller.GetTool()->Track({160, 130}, {25, -15, 0}, KeyNone);
        controller.EndTool(false);
        ASSERT_TRUE(document->CanUndo());
        const std::string item = MenuItemText(id);
        EXPECT_EQ(lastName(), item.substr(0, item.find('\t')) + " " + road);
    }
    document->ChangeDrawingOrder(MoveToBottom);
    EXPECT_EQ(lastName(), "Move to bottom " + road);
    document->ChangeDrawingOrder(MoveUp);
    EXPECT_EQ(lastName(), "Move up " + road);
    document->FlipVertical();
    EXPECT_EQ(lastName(), "Flip vertical");
    SetEntityColour(*document, *entity, MakeSwatch(1, 2, 3));
    EXPECT_EQ(lastName(), "Colour " + road);
    SetTextureScale(*document, *entity, 3.0);
    EXPECT_EQ(lastName(), "Texture scale " + road);
    controller.SelectEntity(entity);
    const double x = entity->GetPoint(0).x;
    ASSERT_TRUE(controller.Nudge(5, 0));
    EXPECT_EQ(lastName(), "Nudge " + road);
    document->Undo();
    EXPECT_EQ(entity->GetPoint(0).x, x);
    document->Redo();
    EXPECT_EQ(entity->GetPoint(0).x, x + 5);
    controller.SelectEntity(entity);
    clipboard.Cut(document.get());
    EXPECT_EQ(lastName(), "Cut " + road);
    clipboard.Paste(document.get());
    EXPECT_EQ(lastName(), "Paste " + road) << "the name free again after the cut";
    clipboard.Paste(document.get());
    const std::string pasted = document->GetEntityAt(0)->GetName();
    EXPECT_NE(pasted, road);
    EXPECT_EQ(lastName(), "Paste " + pasted) << "the name the pasted entity got";
    document->DeleteSelected();
    EXPECT_EQ(lastName(), "Delete " + pasted);

    // The menu item names the step and comes back plain once there is none.
    EXPECT_EQ(CommandStates(document.get(), CommandUndo, false)->text, "&Undo Delete " + pasted + "\tCtrl+Z");
    EXPECT_EQ(CommandStates(document.get(), CommandRedo, false)->text, "&Redo\tCtrl+Y");
    EXPECT_FALSE(CommandStates(document.get(), CommandRedo, false)->enabled);
    document->Undo();
    EXPECT_EQ(CommandStates(document.get(), CommandRedo, false)->text, "&Redo Delete " + pasted + "\tCtrl+Y");
    EXPECT_EQ(CommandStates(document.get(), CommandUndo, false)->text, "&Undo Paste " + pasted + "\tCtrl+Z");
    document->GoToStep(0);
    EXPECT_EQ(CommandStates(document.get(), CommandUndo, false)->text, "&Undo\tCtrl+Z");
    EXPECT_FALSE(CommandStates(document.get(), CommandUndo, false)->enabled);
}

TEST_F(HistoryTest, NudgesOfTheSameSelectionWithinASecondAreOneStep) {
    std::unique_ptr<CdocMain> document = Level("levels/town.kv");
    EditController& controller = *EditController::Of(*document);
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    controller.clock = [&] { return now; };
    Entity* a = document->GetEntityAt(0);
    Entity* b = document->GetEntityAt(1);
    const std::unique_ptr<Entity> opened = CopyEntityState(*a);
    controller.SelectTool(CommandSelect);
    controller.SelectEntity(a);
    const auto nudge = [&](std::chrono::milliseconds after) {
        now += after;
        return controller.Nudge(0.1, -0.7);
    };
    const auto count = [&] { return document->History().Count(); };

    // Sums that round: 0.1 three times is not 0.3, and undo and redo give the exact bits back.
    ASSERT_TRUE(nudge(0ms));
    ASSERT_TRUE(nudge(400ms));
    ASSERT_FALSE(controller.Nudge(std::numeric_limits<double>::infinity(), 0)) << "refused, no step";
    ASSERT_TRUE(nudge(999ms)) << "each nudge within a second of the one before";
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(document->History().Bytes(), StepBytes(document->History()))
        << "the merged step's size is counted";
    EXPECT_EQ(document->History().Step(0).Name(), "Nudge " + a->GetName());
    const std::unique_ptr<Entity> nudged = CopyEntityState(*a);
    document->Undo();
    EXPECT_TRUE(SameEntityState(*a, *opened));
    document->Redo();
    EXPECT_TRUE(SameEntityState(*a, *nudged));

    // Each of these starts a step of its own.
    struct Case {
        const char* what;
        std::function<void()> between;
        std::chrono::milliseconds after;
    };
    const Case cases[] = {
        {"a second after the last", [] {}, 1000ms},
        {"after a save", [&] { document->SetModifiedFlag(false); }, 10ms},
        {"after an undo", [&] { document->Undo(); }, 10ms},
        {"of another entity", [&] { controller.SelectEntity(b); }, 10ms},
        {"after another step", [&] { SetEntityColour(*document, *b, MakeSwatch(9, 9, 9)); }, 10ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(nudge(0ms));
        c.between();
        const int before = document->History().Index();
        ASSERT_TRUE(nudge(c.after));
        EXPECT_EQ(document->History().Index(), before + 1);
        EXPECT_EQ(count(), before + 1);
    }
    // The steps cover exactly what they did: all the way back is the level as opened.
    document->GoToStep(0);
    EXPECT_TRUE(SameEntityState(*a, *opened));
}

TEST_F(HistoryTest, UndoSelectsTheStepsEntityAndWaitsWhilePlacingOrDragging) {
    std::unique_ptr<CdocMain> document = Level("levels/town.kv");
    EditController& controller = *EditController::Of(*document);
    controller.SelectTool(CommandRotate);
    Entity* top = document->GetEntityAt(0);
    Entity* second = document->GetEntityAt(1);
    controller.SelectEntity(second);
    document->ChangeDrawingOrder(MoveToTop);
    controller.SelectEntity(top);
    document->DeleteSelected();
    EXPECT_EQ(controller.GetCurrentEntity(), nullptr);

    document->Undo();
    EXPECT_EQ(controller.GetCurrentEntity(), top) << "the deleted entity is back, the same one";
    EXPECT_EQ(controller.GetMode(), ModeTool);
    EXPECT_EQ(controller.GetToolId(), CommandRotate) << "the tool stays";
    document->Redo();
    EXPECT_EQ(controller.GetCurrentEntity(), nullptr) << "deleted again: nothing selected";
    document->Undo();

    const auto undoEnabled = [&] { return CommandStates(document.get(), CommandUndo, false)->enabled; };
    const auto redoEnabled = [&] { return CommandStates(document.get(), CommandRedo, false)->enabled; };
    EXPECT_TRUE(undoEnabled());
    EXPECT_TRUE(redoEnabled());
    shell.Clear();
    ASSERT_TRUE(controller.StartTool());
    EXPECT_EQ(shell.Count("commands"), 1) << "the buttons learn that the drag started";
    controller.GetTool()->Begin({1, 1}, {0, 0}, {0, 0, 0}, &view, second);
    EXPECT_FALSE(undoEnabled()) << "during a drag";
    EXPECT_FALSE(redoEnabled());
    EXPECT_FALSE(MayMoveInHistory(*document));
    shell.Clear();
    controller.EndTool(true);
    EXPECT_GE(shell.Count("commands"), 1) << "and that it ended";
    EXPECT_EQ(document->History().Count(), 2) << "a cancelled drag adds nothing, nor discards the redo";
    controller.BeginCreate("Tree");
    EXPECT_TRUE(undoEnabled()) << "a kind chosen, no point placed yet";
    controller.GetCurrentEntity()->InsertPoint({5, 5, 0}, -1);
    EXPECT_FALSE(undoEnabled()) << "while placing";
    EXPECT_FALSE(MayMoveInHistory(*document));
    controller.EndCreate(true);
    EXPECT_TRUE(undoEnabled());
    // An undo with a kind chosen and no point placed leaves the creation for the step's entity.
    controller.BeginCreate("Tree");
    document->Undo();
    EXPECT_EQ(controller.GetMode(), ModeTool);
    EXPECT_EQ(controller.GetCurrentEntity(), second) << "the moved entity";
    EXPECT_EQ(document->GetEntityAt(1), second);
}

TEST_F(HistoryTest, TheModifiedFlagFollowsTheHistoryThroughSaves) {
    TempDir dir;
    std::unique_ptr<CdocMain> document = Level("levels/crossroads.kv");
    EXPECT_FALSE(document->IsModified());
    document->FlipHorizontal();
    document->FlipVertical();
    EXPECT_TRUE(document->IsModified());
    ASSERT_TRUE(document->OnSaveDocument(dir.File("a.kv")));
    EXPECT_FALSE(document->IsModified());
    // Drops the events recorded so far, so the counts below start from zero.
    shell.Clear();
    document->Undo();
    EXPECT_TRUE(document->IsModified()) << "before the save";
    EXPECT_EQ(shell.Count("modified-changed"), 1);
    document->Undo();
    EXPECT_TRUE(document->IsModified()) << "at the opened state, which is no longer the saved one";
    // Steps forward over two steps in one call. The second undo left the flag as it was and sent
    // no event, so the return to the saved step brings the count from 1 to 2 only.
    document->GoToStep(2);
    EXPECT_FALSE(document->IsModified()) << "back at the save";
    EXPECT_EQ(shell.Count("modified-changed"), 2);
    document->Undo();
    // Pushed at index 1, this discards the saved second step. The index is 2 again, yet the level
    // is not the saved one, so comparing with the old index would wrongly report it unmodified.
    document->FlipHorizontal();
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->History().CleanIndex(), -1) << "the saved step was discarded";
    document->Undo();
    document->Undo();
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->Writer().FormatToString(), TempDir::Read("levels/crossroads.kv"));

    // Reopening starts with an empty history.
    ASSERT_TRUE(document->OnOpenDocument("levels/crossroads.kv"));
    EXPECT_EQ(document->History().Count(), 0);
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(document->CanRedo());
}

// A step of a given size that changes nothing.
class SizedStep : public HistoryStep {
public:
    // The size is whatever the test states, so the memory limit can be reached with exact numbers
    // and without real entities.
    SizedStep(std::string name, std::size_t bytes_) : HistoryStep(std::move(name)), bytes(bytes_) {}
    void Undo(CdocMain&) override {}
    void Redo(CdocMain&) override {}
    std::size_t Bytes() const override { return bytes; }
    Entity* Affected(const CdocMain&, bool) const override { return nullptr; }

private:
    std::size_t bytes;
};

TEST(LevelHistoryTest, TheOldestStepsGoPastTheMemoryLimitAndTheSavedStateWithThem) {
    LevelHistory history;
    history.SetMemoryLimit(1000);
    history.Push(std::make_unique<SizedStep>("a", 400));
    history.SetClean();
    history.Push(std::make_unique<SizedStep>("b", 400));
    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(history.CleanIndex(), 1);
    EXPECT_EQ(HistoryRows(history), (std::vector<std::string>{"<opened>", "a", "b"}));
    history.Push(std::make_unique<SizedStep>("c", 400));
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(HistoryRows(history), (std::vector<std::string>{"<oldest kept>", "b", "c"}))
        << "the level as opened can no longer be reached";
    EXPECT_EQ(history.Step(0).Name(), "b");
    EXPECT_EQ(history.Index(), 2);
    EXPECT_EQ(history.CleanIndex(), 0) << "the saved state is that before b";
    EXPECT_EQ(history.Bytes(), 800u);
    history.Push(std::make_unique<SizedStep>("d", 400));
    EXPECT_EQ(history.CleanIndex(), -1) << "dropped: never clean again until saved";
    history.Push(std::make_unique<SizedStep>("huge", 5000));
    ASSERT_EQ(history.Count(), 1) << "the newest step stays, however large";
    EXPECT_EQ(history.Step(0).Name(), "huge");
    EXPECT_TRUE(history.CanUndo());
    history.Clear();
    EXPECT_EQ(HistoryRows(history), std::vector<std::string>{"<opened>"}) << "a level opened again";
}

} // namespace
