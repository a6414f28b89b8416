#pragma once

#include <Qt>

#include <string>
#include <vector>

// The program's menus, toolbars, keyboard shortcuts and command prompts as plain tables. The main
// frame turns them into one set of actions shared by the menu bar, the toolbars, the shortcuts and
// the view's popup menu.

// id 0 is a separator, unless the item has a submenu. An ampersand marks the access key; a tab separates the
// shortcut text.
struct MenuItem {
    int id;
    const char* text;
    // A submenu item (id 0) opens these items.
    const std::vector<MenuItem>* submenu = nullptr;
};

struct Menu {
    const char* title;
    std::vector<MenuItem> items;
};

// Menu 128 is shown while no level is open, menu 129 while one is.
const std::vector<Menu>& MenuBar128();
const std::vector<Menu>& MenuBar129();
// The road commands of the view's popup menu, which no menu of the menu bar holds.
const std::vector<MenuItem>& RoadPopupItems();
// The text of the first item with the id in menu 129 or 128, or nullptr.
const char* MenuItemText(int id);

enum class Band { Top, Bottom };

// id 0 in buttons is a gap (a separator).
struct Toolbar {
    int resource;
    const char* caption;
    int buttonWidth;
    int buttonHeight;
    Band band;
    std::vector<int> buttons;
};

// In band order: "Main", "Tools", "Z-Order" at the top, then "View control" at the bottom.
const std::vector<Toolbar>& Toolbars();
// The button commands of a toolbar without its gaps, in image order.
std::vector<int> ButtonCommands(const Toolbar& toolbar);

struct Accelerator {
    int key;                         // a Qt::Key
    Qt::KeyboardModifiers modifiers; // exactly these modifiers must be held
    int command;
    // Matched by the character typed (the key's lower-case letter, whichever of Shift and Caps Lock
    // gave it) instead of by the key and modifiers.
    bool typed = false;
};

const std::vector<Accelerator>& Accelerators();

// The command's string-table entry: the prompt shown in pane 0, optionally followed by "\n" and a
// short name. Empty when the command has none.
std::string CommandString(int id);
// The part before "\n": what pane 0 shows while the pointer rests on the command.
std::string CommandPrompt(int id);
// The part after "\n", empty when there is none.
std::string CommandShortName(int id);

// The standard message texts of the string table.
inline constexpr const char* kReadyText = "Ready";
inline constexpr const char* kApplicationTitle = "Marvane";
