#include "CommandStates.h"

#include "CdocMain.h"
#include "CommandIds.h"
#include "EditController.h"

namespace {

CommandState ToolState(const CdocMain* document, int commandId) {
    if (document == nullptr || document->Entities().empty()) {
        return {};
    }
    const EditController* controller = EditController::Of(*document);
    const bool chosen =
        controller != nullptr && controller->GetMode() == ModeTool && controller->GetToolId() == commandId;
    return {true, chosen};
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
        return CommandState{clipboardFull, false};
    case CommandShowHelp:
        return CommandState{true, false};
    case CommandUndo:
        return CommandState{false, false};
    default:
        return std::nullopt;
    }
}
