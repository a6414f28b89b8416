#pragma once

#include <optional>
#include <string>

class CdocMain;

struct CommandState {
    bool enabled = false;
    bool checked = false; // the radio mark of the chosen tool
    // The menu text when it depends on the state (Undo and Redo name their step); empty for the
    // table's text.
    std::string text = {};
};

// The state of a command of the tools, drawing-order, edit and help commands, given the active
// document (null when no level is active) and whether the clipboard holds an entity. Nothing for
// the commands these rules do not cover (the framework's file and window commands).
std::optional<CommandState> CommandStates(const CdocMain* document, int commandId, bool clipboardFull);

// What the popup menu's entity commands act on: the selected entity's name, "12 entities" for
// several, empty when nothing is selected.
std::string SelectionTarget(const CdocMain* document);
// A menu text naming its target before the shortcut: "Cu&t\tCtrl+X" for Tree01 gives
// "Cu&t Tree01\tCtrl+X". An ampersand of the target shows as itself. An empty target changes nothing.
std::string NameTarget(const std::string& menuText, const std::string& target);
