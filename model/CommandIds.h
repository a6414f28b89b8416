#pragma once

// The command ids of the menus, toolbars, accelerators and popup menu, in one place for every layer:
// the document selects a tool by id, the tool registry maps tool ids to tools, the views and the
// shell route and enable commands by id.
enum CommandId : int {
    // Drawing order.
    CommandMoveToTop = 137,
    CommandMoveDown = 138,
    CommandMoveToBottom = 139,
    CommandMoveUp = 32799,

    // Tools. Select has no tool class: a press with it only selects.
    CommandSelect = 140,
    CommandTranslate = 141,
    CommandRotate = 142,
    CommandScale = 143,
    CommandMovePivot = 144,
    CommandChangeWidth = 145,
    CommandReshape = 156,
    CommandTextureScale = 157,

    // Grid, handled by the active view.
    CommandSnapToGrid = 146,
    CommandIncreaseGrid = 147,
    CommandDecreaseGrid = 148,
    CommandSpecifyGrid = 149,

    // Zoom and fitting, handled by the active view.
    CommandZoomIn = 180,
    CommandZoomOut = 181,
    CommandActualSize = 182,
    CommandFitLevel = 183,
    CommandFitSelection = 184,
    // The keyboard to the hierarchy's filter box, handled by the main frame.
    CommandFilterHierarchy = 185,
    // Selecting nothing, handled by the active view with Select All.
    CommandSelectNone = 186,
    // Copies of the selection a grid step away, handled by the active view.
    CommandDuplicate = 187,
    // Tools > Pivot, and View > Pick Inside Outlines, handled by the main frame.
    CommandPivotSelectionCentre = 188,
    CommandPivotEachOwn = 189,
    CommandPickInside = 190,
    // View > Snap to Entities, handled by the main frame.
    CommandSnapToEntities = 191,
    // The road curve tool, and its edits of roads, handled by the active view.
    CommandEditCurve = 200,
    CommandJoinRoads = 201,
    CommandSplitRoadHere = 202,
    CommandReverseRoad = 203,
    CommandSmoothJoint = 204,
    CommandMakeCorner = 205,
    CommandRemoveJoint = 206,

    // Document.
    CommandDelete = 151,
    CommandFlipVertical = 154,
    CommandFlipHorizontal = 155,

    CommandShowHelp = 159,

    // The four keys that reach the active view as commands.
    CommandEscape = 32790,
    CommandBackspace = 32792,
    CommandSpace = 32794,
    CommandEnter = 32796,

    // Clipboard and undo.
    CommandCopy = 57634,
    CommandCut = 57635,
    CommandPaste = 57637,
    CommandSelectAll = 57642,
    CommandUndo = 57643,
    CommandRedo = 57644,

    // The history.
    CommandViewHistory = 170,
    // The issues the checks find.
    CommandViewIssues = 171,
    // The selection's exact values.
    CommandViewProperties = 172
};

// The tool commands, in menu order.
inline constexpr int kToolCommands[] = {CommandSelect,  CommandTranslate, CommandRotate,
                                        CommandScale,   CommandMovePivot, CommandChangeWidth,
                                        CommandReshape, CommandEditCurve, CommandTextureScale};

constexpr bool IsToolCommand(int id) {
    for (int tool : kToolCommands) {
        if (tool == id) {
            return true;
        }
    }
    return false;
}
