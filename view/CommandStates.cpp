#include "CommandStates.h"

#include "CdocMain.h"
#include "CommandIds.h"
#include "EditController.h"
#include "Entity.h"

namespace {

CommandState ToolState(const CdocMain* document, int commandId) {
    if (document == nullptr || document->Entities().empty()) {
        return {};
    }
    const EditController* controller = EditController::Of(*document);
    // The mode is checked too because the controller keeps its tool id when it goes idle or starts
    // a creation.
    const bool chosen =
        controller != nullptr && controller->GetMode() == ModeTool && controller->GetToolId() == commandId;
    return {true, chosen};
}

// Undo and Redo name the step they would take back or make again, and wait while the controller is
// busy (a drag or a placing under way).
CommandState HistoryState(const CdocMain* document, int commandId) {
    const bool undo = commandId == CommandUndo;
    const char* const plain = undo ? "&Undo" : "&Redo";
    const char* const keys = undo ? "\tCtrl+Z" : "\tCtrl+Y";
    if (document == nullptr) {
        return {false, false, std::string(plain) + keys};
    }
    const LevelHistory& history = document->History();
    const bool available = undo ? history.CanUndo() : history.CanRedo();
    const EditController* controller = EditController::Of(*document);
    const bool busy = controller != nullptr && controller->Busy();
    if (!available) {
        return {false, false, std::string(plain) + keys};
    }
    std::string name = history.Step(undo ? history.Index() - 1 : history.Index()).Name();
    // An ampersand of the name shows as itself.
    for (std::size_t at = name.find('&'); at != std::string::npos; at = name.find('&', at + 2)) {
        name.insert(at, 1, '&');
    }
    return {!busy, false, std::string(plain) + " " + name + keys};
}

CommandState OrderState(const CdocMain* document, OrderMove move) {
    return {document != nullptr && document->CanChangeDrawingOrder(move), false};
}

} // namespace

std::optional<CommandState> CommandStates(const CdocMain* document, int commandId, bool clipboardFull) {
    const bool selection = document != nullptr && document->HasSelection();
    if (IsToolCommand(commandId)) {
        return ToolState(document, commandId);
    }
    switch (commandId) {
    case CommandMoveToTop:
        return OrderState(document, MoveToTop);
    case CommandMoveUp:
        return OrderState(document, MoveUp);
    case CommandMoveDown:
        return OrderState(document, MoveDown);
    case CommandMoveToBottom:
        return OrderState(document, MoveToBottom);
    case CommandDelete:
    case CommandCopy:
    case CommandCut:
        return CommandState{selection, false};
    case CommandFlipVertical:
    case CommandFlipHorizontal:
        return CommandState{document != nullptr && !document->Entities().empty(), false};
    case CommandPaste:
        // Needs no document: only the clipboard counts.
        return CommandState{clipboardFull, false};
    case CommandShowHelp:
        return CommandState{true, false};
    case CommandUndo:
    case CommandRedo:
        return HistoryState(document, commandId);
    default:
        return std::nullopt;
    }
}

std::string SelectionTarget(const CdocMain* document) {
    const EditController* controller = document != nullptr ? EditController::Of(*document) : nullptr;
    if (controller == nullptr || !controller->HasSelection()) {
        return {};
    }
    const int count = controller->SelectionCount();
    if (count > 1) {
        return std::to_string(count) + " entities";
    }
    const Entity* entity = document->GetEntityAt(controller->Selection().First());
    return entity != nullptr ? entity->GetName() : std::string();
}

std::string NameTarget(const std::string& menuText, const std::string& target) {
    if (target.empty()) {
        return menuText;
    }
    std::string shown;
    for (const char c : target) {
        shown += c == '&' ? "&&" : std::string(1, c);
    }
    const std::size_t tab = menuText.find('\t');
    std::string text = menuText;
    text.insert(tab == std::string::npos ? text.size() : tab, " " + shown);
    return text;
}
