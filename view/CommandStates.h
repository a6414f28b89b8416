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
