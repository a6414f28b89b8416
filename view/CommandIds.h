#pragma once

#include "ToolRegistry.h"

// Command ids of the menus, toolbars and accelerators besides the tool commands (ToolCommand).
enum CommandId : int {
    CommandMoveToTop = 137,
    CommandMoveDown = 138,
    CommandMoveToBottom = 139,
    CommandMoveUp = 32799,
    CommandSnapToGrid = 146,
    CommandIncreaseGrid = 147,
    CommandDecreaseGrid = 148,
    CommandSpecifyGrid = 149,
    CommandDelete = 151,
    CommandFlipVertical = 154,
    CommandFlipHorizontal = 155,
    CommandShowHelp = 159,
    CommandEscape = 32790,
    CommandBackspace = 32792,
    CommandSpace = 32794,
    CommandEnter = 32796,
    CommandCopy = 57634,
    CommandCut = 57635,
    CommandPaste = 57637,
    CommandUndo = 57643
};
