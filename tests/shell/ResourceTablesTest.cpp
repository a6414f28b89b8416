#include "ResourceTables.h"

#include "CommandIds.h"
#include "FrameworkCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Copies out the titles in order, so that one comparison covers both the set of menus and their
// sequence.
std::vector<std::string> Titles(const std::vector<Menu>& menus) {
    std::vector<std::string> titles;
    for (const Menu& menu : menus) {
        titles.push_back(menu.title);
    }
    return titles;
}

TEST(ResourceTables, MenuBarsHoldTheirMenusInOrder) {
    EXPECT_EQ(Titles(MenuBar128()), (std::vector<std::string>{"&File", "&View", "&Help"}));
    EXPECT_EQ(Titles(MenuBar129()),
              (std::vector<std::string>{"&File", "&Edit", "&View", "Tools", "Z-Order", "&Window", "&Help"}));
    const Menu& file = MenuBar129()[0];
    ASSERT_EQ(file.items.size(), 14u);
    EXPECT_STREQ(file.items[0].text, "&New\tCtrl+N");
    EXPECT_EQ(file.items[2].id, CommandFileClose);
    EXPECT_EQ(file.items[5].id, CommandFileReload);
    EXPECT_STREQ(file.items[5].text, "Re&load");
    EXPECT_EQ(file.items[6].id, 0);
    EXPECT_STREQ(file.items[8].text, "Print Pre&view");
    EXPECT_EQ(file.items[11].id, CommandRecentFile1);
    EXPECT_STREQ(file.items[13].text, "E&xit");
    EXPECT_EQ(MenuBar128()[0].items.size(), 8u);
    const Menu& tools = MenuBar129()[3];
    ASSERT_EQ(tools.items.size(), 13u);
    EXPECT_EQ(tools.items[6].id, CommandReshape);
    EXPECT_STREQ(tools.items[7].text, "Edit &Curve\tB");
    ASSERT_NE(tools.items[9].submenu, nullptr);
    EXPECT_EQ(tools.items[9].submenu->at(1).id, CommandPivotEachOwn);
    EXPECT_EQ(tools.items[10].id, 0);
    EXPECT_STREQ(MenuBar129()[1].items.back().text, "&Join Roads");
    EXPECT_STREQ(MenuBar129()[5].items[4].text, "S&plit");
    EXPECT_STREQ(MenuItemText(CommandShowHelp), "Show Help\tF1");
    EXPECT_STREQ(MenuItemText(CommandAppAbout), "&About Marvane...");
    EXPECT_EQ(MenuItemText(12345), nullptr);
}

TEST(ResourceTables, ToolbarsHaveOneImageSlotPerButtonAndTheirBands) {
    const auto& toolbars = Toolbars();
    ASSERT_EQ(toolbars.size(), 4u);
    EXPECT_STREQ(toolbars[0].caption, "Main");
    EXPECT_EQ(ButtonCommands(toolbars[0]).size(), 11u);
    EXPECT_EQ(toolbars[0].buttons.size(), 14u);
    EXPECT_STREQ(toolbars[1].caption, "Tools");
    EXPECT_EQ(toolbars[1].buttonWidth, 15);
    EXPECT_EQ(toolbars[1].buttonHeight, 16);
    ASSERT_EQ(ButtonCommands(toolbars[1]).size(), 11u);
    EXPECT_EQ(ButtonCommands(toolbars[1])[7], CommandEditCurve) << "after Reshape";
    EXPECT_STREQ(toolbars[2].caption, "Z-Order");
    EXPECT_EQ(toolbars[2].band, Band::Top);
    EXPECT_STREQ(toolbars[3].caption, "View control");
    EXPECT_EQ(toolbars[3].band, Band::Bottom);
    // Every button is also a menu command, so the two share one action.
    for (const Toolbar& toolbar : toolbars) {
        for (int id : ButtonCommands(toolbar)) {
            EXPECT_NE(MenuItemText(id), nullptr) << id;
        }
    }
}

TEST(ResourceTables, AcceleratorsAreUniqueAndCoverTheTable) {
    std::set<std::pair<int, int>> keys;
    for (const Accelerator& a : Accelerators()) {
        // The insert reports false when the same key and modifiers were already seen. A key may
        // recur with other modifiers, as Insert does with Ctrl for copy and with Shift for paste.
        EXPECT_TRUE(keys.insert({a.key, static_cast<int>(a.modifiers)}).second) << a.key;
    }
    // Looks for an exact match of key and modifiers and gives 0 when there is none, so S finds
    // grid snapping but Shift+S finds nothing.
    auto commandOf = [](int key, Qt::KeyboardModifiers modifiers) {
        for (const Accelerator& a : Accelerators()) {
            if (a.key == key && a.modifiers == modifiers) {
                return a.command;
            }
        }
        return 0;
    };
    EXPECT_EQ(commandOf(Qt::Key_Return, Qt::NoModifier), CommandEnter);
    // Qt reports the keypad's Enter as a key of its own with the keypad modifier, so it needs an
    // entry besides Return.
    EXPECT_EQ(commandOf(Qt::Key_Enter, Qt::KeypadModifier), CommandEnter);
    EXPECT_EQ(commandOf(Qt::Key_S, Qt::NoModifier), CommandSnapToGrid);
    EXPECT_EQ(commandOf(Qt::Key_S, Qt::ShiftModifier), 0);
    EXPECT_EQ(commandOf(Qt::Key_Plus, Qt::KeypadModifier), CommandIncreaseGrid);
    EXPECT_EQ(commandOf(Qt::Key_Minus, Qt::KeypadModifier), CommandDecreaseGrid);
    // Only the keypad's minus changes the grid; the one on the main keys is not bound.
    EXPECT_EQ(commandOf(Qt::Key_Minus, Qt::NoModifier), 0);
    EXPECT_EQ(commandOf(Qt::Key_Insert, Qt::ControlModifier), CommandCopy);
    EXPECT_EQ(commandOf(Qt::Key_Delete, Qt::ShiftModifier), CommandCut);
    EXPECT_EQ(commandOf(Qt::Key_Insert, Qt::ShiftModifier), CommandPaste);
    EXPECT_EQ(commandOf(Qt::Key_Backspace, Qt::AltModifier), CommandUndo);
    EXPECT_EQ(commandOf(Qt::Key_F6, Qt::ShiftModifier), CommandPreviousPane);
    EXPECT_EQ(commandOf(Qt::Key_F1, Qt::NoModifier), CommandShowHelp);
}

// The key a menu item shows after its tab is one the accelerator table gives its command, and the
// tools' letters stay clear of the keys that are the view's own while it has the keyboard.
TEST(ResourceTables, MenuKeysAreTheTablesKeys) {
    const std::map<std::string, std::pair<int, Qt::KeyboardModifiers>> named = {
        {"Del", {Qt::Key_Delete, Qt::NoModifier}},
        {"F1", {Qt::Key_F1, Qt::NoModifier}},
        {"Home", {Qt::Key_Home, Qt::NoModifier}},
        {"Num+", {Qt::Key_Plus, Qt::KeypadModifier}},
        {"Num-", {Qt::Key_Minus, Qt::KeypadModifier}},
        {"Ctrl+Shift+A", {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier}},
    };
    const auto keyOf = [&](const std::string& text) -> std::pair<int, Qt::KeyboardModifiers> {
        if (named.count(text) != 0) {
            return named.at(text);
        }
        if (text.rfind("Ctrl+", 0) == 0 && text.size() == 6) {
            return {text[5], Qt::ControlModifier};
        }
        return {text.size() == 1 ? text[0] : 0, Qt::NoModifier};
    };
    int shown = 0;
    for (const Menu& menu : MenuBar129()) {
        for (const MenuItem& item : menu.items) {
            const std::string text = item.text;
            const auto tab = text.find('\t');
            if (tab == std::string::npos) {
                continue;
            }
            ++shown;
            const auto [key, modifiers] = keyOf(text.substr(tab + 1));
            bool found = false;
            for (const Accelerator& a : Accelerators()) {
                found |= a.key == key && a.modifiers == modifiers && a.command == item.id;
            }
            EXPECT_TRUE(found) << text;
        }
    }
    EXPECT_EQ(shown, 31);
    for (int tool : kToolCommands) {
        const std::string text = MenuItemText(tool);
        EXPECT_NE(text.find('\t'), std::string::npos) << text;
    }
    for (const Accelerator& a : Accelerators()) {
        if (a.modifiers == Qt::NoModifier && a.key >= Qt::Key_A && a.key <= Qt::Key_Z &&
            a.command != CommandSnapToGrid && a.command != CommandFitSelection) {
            EXPECT_TRUE(IsToolCommand(a.command)) << a.key;
            EXPECT_NE(a.key, Qt::Key_F);
        }
    }
}

TEST(ResourceTables, PromptsAndShortNames) {
    EXPECT_EQ(CommandPrompt(CommandMovePivot), "Move an entity's pivot point");
    // A command string without a second line has a prompt but an empty short name.
    EXPECT_EQ(CommandShortName(CommandMovePivot), "");
    EXPECT_EQ(CommandPrompt(CommandTextureScale), "Scale an entity's texture");
    EXPECT_EQ(CommandPrompt(CommandShowHelp), "Show help");
    // The full string is the prompt, a newline and the short name; the two functions below each
    // return one side of that newline.
    EXPECT_EQ(CommandString(CommandCopy), "Copy the selection and put it on the Clipboard\nCopy");
    EXPECT_EQ(CommandPrompt(CommandCopy), "Copy the selection and put it on the Clipboard");
    EXPECT_EQ(CommandShortName(CommandCopy), "Copy");
    EXPECT_EQ(CommandString(4242), "");
    // Every command of the menus has a prompt.
    for (const Menu& menu : MenuBar129()) {
        for (const MenuItem& item : menu.items) {
            if (item.id != 0) {
                EXPECT_FALSE(CommandPrompt(item.id).empty()) << item.id;
            }
        }
    }
}

} // namespace
