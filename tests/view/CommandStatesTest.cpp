#include "CommandStates.h"

#include "CdocMain.h"
#include "CommandIds.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "RecordingShell.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<int> kToolCommands = {CommandSelect,  CommandTranslate,   CommandRotate,
                                        CommandScale,   CommandMovePivot,   CommandChangeWidth,
                                        CommandReshape, CommandTextureScale};
const std::vector<int> kOrderCommands = {CommandMoveToTop, CommandMoveUp, CommandMoveDown,
                                         CommandMoveToBottom};

// The expectation does not stop the test, so the return still has to guard against an empty
// optional before reading it. An unhandled command is therefore reported as a failure and then
// counts as disabled.
bool Enabled(const CdocMain* document, int command, bool clipboardFull = false) {
    const auto state = CommandStates(document, command, clipboardFull);
    EXPECT_TRUE(state.has_value()) << command;
    return state && state->enabled;
}

bool Checked(const CdocMain* document, int command) {
    const auto state = CommandStates(document, command, false);
    return state && state->checked;
}

class CommandStatesTest : public ::testing::Test {
protected:
    CommandStatesTest()
        : registry(EntityRegistry::Build("no-icons")), tools(ToolRegistry::Build()),
          document(*registry, library, shell, EditController::Factory(*tools)) {
        document.OnNewDocument();
        controller = EditController::Of(document);
    }

    // The finished tree stays selected, so callers can query selection commands straight away. The
    // returned pointer is the same object that the document now holds, and it dangles once that
    // tree is deleted.
    Entity* AddTree() {
        controller->BeginCreate("Tree");
        Entity* tree = controller->GetCurrentEntity();
        tree->InsertPoint({0, 0, 0}, -1);
        tree->InsertPoint({1, 0, 0}, -1);
        controller->EndCreate(false);
        return tree;
    }

    // The drawing-order commands' enabled states, in the order of kOrderCommands.
    std::vector<bool> OrderStates() const {
        std::vector<bool> states;
        for (int command : kOrderCommands) {
            states.push_back(Enabled(&document, command));
        }
        return states;
    }

    // Members are initialised in declaration order, and document is built from registry, library,
    // shell and tools. Moving document above any of these would hand it something not yet
    // constructed.
    std::unique_ptr<EntityRegistry> registry;
    TextureLibrary library;
    std::unique_ptr<ToolRegistry> tools;
    RecordingShell shell;
    CdocMain document;
    EditController* controller = nullptr;
};

TEST_F(CommandStatesTest, WithoutALevelOnlyPasteAndHelpCanBeEnabled) {
    for (int command : kToolCommands) {
        EXPECT_FALSE(Enabled(nullptr, command)) << command;
        EXPECT_FALSE(Checked(nullptr, command)) << command;
    }
    // The clipboard is passed as full here to show that its content enables nothing except Paste
    // when no level is open.
    for (int command : {CommandMoveToTop, CommandMoveUp, CommandMoveDown, CommandMoveToBottom, CommandDelete,
                        CommandFlipVertical, CommandFlipHorizontal, CommandCopy, CommandCut, CommandUndo}) {
        EXPECT_FALSE(Enabled(nullptr, command, true)) << command;
    }
    EXPECT_FALSE(Enabled(nullptr, CommandPaste, false));
    EXPECT_TRUE(Enabled(nullptr, CommandPaste, true));
    EXPECT_TRUE(Enabled(nullptr, CommandShowHelp));
    EXPECT_FALSE(CommandStates(nullptr, 57600, false).has_value()) << "File New is the framework's";
}

TEST_F(CommandStatesTest, ToolButtonsNeedAnEntityAndMarkTheChosenTool) {
    for (int command : kToolCommands) {
        EXPECT_FALSE(Enabled(&document, command)) << "empty level, " << command;
        EXPECT_FALSE(Checked(&document, command)) << "empty level, " << command;
    }
    EXPECT_FALSE(Enabled(&document, CommandFlipVertical));

    AddTree();
    for (int command : kToolCommands) {
        EXPECT_TRUE(Enabled(&document, command)) << command;
        EXPECT_EQ(Checked(&document, command), command == CommandSelect) << command;
    }
    controller->SelectTool(CommandReshape);
    EXPECT_TRUE(Checked(&document, CommandReshape));
    EXPECT_FALSE(Checked(&document, CommandSelect));

    // Starting a creation takes the selection away although a tree still exists, so Delete and
    // Copy go off. The Reshape mark also disappears, because the controller is no longer in tool
    // mode.
    controller->BeginCreate("Road");
    EXPECT_FALSE(Checked(&document, CommandReshape)) << "no mark while creating";
    EXPECT_FALSE(Enabled(&document, CommandDelete));
    EXPECT_FALSE(Enabled(&document, CommandCopy));
}

TEST_F(CommandStatesTest, DrawingOrderFollowsTheSelectionsPosition) {
    Entity* only = AddTree();
    EXPECT_EQ(OrderStates(), (std::vector<bool>{false, false, false, false})) << "a single entity";
    Entity* middle = AddTree();
    Entity* top = AddTree(); // order: top, middle, only

    // The flags read top, up, down, bottom. The topmost entity can go only down, giving false,
    // false, true, true, and the bottom one gives the reverse.
    controller->SelectEntity(top);
    EXPECT_EQ(OrderStates(), (std::vector<bool>{false, false, true, true}));
    controller->SelectEntity(middle);
    EXPECT_EQ(OrderStates(), (std::vector<bool>{true, true, true, true}));
    controller->SelectEntity(only);
    EXPECT_EQ(OrderStates(), (std::vector<bool>{true, true, false, false}));
    controller->SelectEntity(nullptr);
    EXPECT_EQ(OrderStates(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(CommandStatesTest, DeleteCopyAndCutFollowTheSelectionFlipsTheEntities) {
    Entity* tree = AddTree();
    for (int command : {CommandDelete, CommandCopy, CommandCut}) {
        EXPECT_TRUE(Enabled(&document, command)) << command;
    }
    // The second tree keeps the level from becoming empty after the delete. Without it the flip
    // checks below would have no entity to act on.
    AddTree();
    controller->SelectEntity(tree);
    document.DeleteSelected();
    for (int command : {CommandDelete, CommandCopy, CommandCut}) {
        EXPECT_FALSE(Enabled(&document, command)) << "after delete, " << command;
    }
    EXPECT_TRUE(Enabled(&document, CommandFlipVertical)) << "flips need no selection";
    EXPECT_TRUE(Enabled(&document, CommandFlipHorizontal));
    EXPECT_EQ(controller->GetToolId(), CommandSelect);
    EXPECT_TRUE(Enabled(&document, CommandUndo)) << "the delete can be undone";
}

// The popup's entity commands name what they act on: one entity by its name, several by their count.
TEST_F(CommandStatesTest, ThePopupsCommandsNameTheirTarget) {
    EXPECT_EQ(SelectionTarget(nullptr), "");
    Entity* first = AddTree();
    EXPECT_EQ(SelectionTarget(&document), "Tree01");
    std::vector<Entity*> all{first};
    for (int i = 0; i < 11; ++i) {
        all.push_back(AddTree());
    }
    controller->SelectEntities(all, first, false);
    EXPECT_EQ(SelectionTarget(&document), "12 entities");
    controller->SelectEntity(nullptr);
    EXPECT_EQ(SelectionTarget(&document), "");

    struct Case {
        const char *text, *target, *named;
    };
    for (const Case& c : {Case{"Delete\tDel", "Tree01", "Delete Tree01\tDel"},
                          Case{"Cu&t\tCtrl+X", "12 entities", "Cu&t 12 entities\tCtrl+X"},
                          Case{"&Copy", "R&D", "&Copy R&&D"}, Case{"&Copy\tCtrl+C", "", "&Copy\tCtrl+C"}}) {
        EXPECT_EQ(NameTarget(c.text, c.target), c.named) << c.text;
    }
}

} // namespace
