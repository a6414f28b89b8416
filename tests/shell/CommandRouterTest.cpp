/*
 * Checks which link of a CommandRouter gets a command, first with fake links and then with
 * DocumentCommands working on a real level. The router is given a function that returns the links
 * in order; the first link that reports a state for a command decides, and Execute runs the
 * command there if that state is enabled. Execute returns whether the command was carried out,
 * which the tests compare with what the links recorded or with the entities left in the level.
 */
#include "CommandRouter.h"

#include "CdocMain.h"
#include "CommandIds.h"
#include "DocumentCommands.h"
#include "DocumentFramework.h"
#include "EditController.h"
#include "EditorServices.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "FakeFrameworkUi.h"
#include "FrameworkCommands.h"
#include "RecentFileList.h"
#include "RecordingShell.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A link that handles the commands it is given, in the states it is given, and records what it ran.
class FakeTarget : public CommandTarget {
public:
    std::optional<CommandState> QueryCommand(int id) override {
        const auto it = states.find(id);
        return it == states.end() ? std::nullopt : std::optional<CommandState>(it->second);
    }
    void OnCommand(int id) override { ran.push_back(id); }

    std::map<int, CommandState> states;
    std::vector<int> ran;
};

TEST(CommandRouter, TheFirstLinkThatHandlesACommandGetsItWhileItIsEnabled) {
    FakeTarget view, frame, app;
    view.states[CommandEnter] = {true, false};
    frame.states[CommandEnter] = {true, false};
    // Select is enabled here and disabled in app. The frame comes first in the list, so its state
    // counts.
    frame.states[CommandSelect] = {true, true};
    app.states[CommandFileNew] = {true, false};
    app.states[CommandSelect] = {false, false};
    frame.states[CommandCopy] = {false, false};
    // The null link in the middle must be skipped. The links are captured by reference, so states
    // added after this line count too.
    const CommandRouter router([&] { return std::vector<CommandTarget*>{&view, nullptr, &frame, &app}; });

    EXPECT_TRUE(router.Execute(CommandEnter));
    EXPECT_TRUE(router.Execute(CommandSelect));
    EXPECT_TRUE(router.Execute(CommandFileNew));
    EXPECT_EQ(view.ran, (std::vector<int>{CommandEnter}));
    EXPECT_EQ(frame.ran, (std::vector<int>{CommandSelect}));
    EXPECT_TRUE(router.State(CommandSelect).checked);

    // A disabled command is not carried out, and a later link is not asked instead.
    app.states[CommandCopy] = {true, false};
    EXPECT_FALSE(router.Execute(CommandCopy));
    // Nobody handles Undo: it stays disabled.
    EXPECT_FALSE(router.State(CommandUndo).enabled);
    EXPECT_FALSE(router.Execute(CommandUndo));
    EXPECT_EQ(app.ran, (std::vector<int>{CommandFileNew}));
}

class DocumentCommandsTest : public ::testing::Test {
protected:
    EditorServices services;
    const EntityRegistry* registry = &services.Registry();
    RecordingShell shell;
    FakeFrameworkUi ui;
    RecentFileList recent{4};
    // Declared last because its constructor takes the members above; it is also destroyed first,
    // while they still exist.
    DocumentFramework framework{services, shell, ui, recent};
};

TEST_F(DocumentCommandsTest, DeleteAndFlipsFollowTheirRulesAlsoWhenSentDirectly) {
    CdocMain* document = framework.NewDocument();
    DocumentCommands commands(*document, framework);
    const CommandRouter router([&] { return std::vector<CommandTarget*>{&commands}; });
    // An empty level has nothing to flip or delete, but it can be saved.
    EXPECT_FALSE(router.State(CommandFlipHorizontal).enabled);
    EXPECT_FALSE(router.State(CommandDelete).enabled);
    EXPECT_TRUE(router.State(CommandFileSave).enabled);
    EXPECT_FALSE(router.State(CommandWindowSplit).enabled);

    auto building = registry->CreateEntity("Building");
    // An index of -1 appends, so this becomes point 0 and the next one point 1.
    building->InsertPoint({10, 5, 0}, -1);
    building->InsertPoint({30, 25, 0}, -1);
    Entity* placed = document->InsertEntity(0, std::move(building));
    EXPECT_TRUE(router.Execute(CommandFlipHorizontal));
    // The flip mirrors x about 0, so 10 becomes -10; about the middle of the building, 20, it
    // would have become 30. No selection is needed for it.
    EXPECT_EQ(placed->GetPoint(0).x, -10.0);
    // Unlike the flip, Delete needs a selection, and inserting the building did not select it.
    EXPECT_FALSE(router.Execute(CommandDelete));
    EXPECT_EQ(document->GetEntityCount(), 1);

    EditController::Of(*document)->SelectEntity(placed);
    EXPECT_TRUE(router.Execute(CommandDelete));
    EXPECT_EQ(document->GetEntityCount(), 0);
    EXPECT_FALSE(router.Execute(CommandDelete));
}

} // namespace
