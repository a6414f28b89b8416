#include "DocumentCommands.h"

#include "CdocMain.h"
#include "CommandIds.h"
#include "DocumentFramework.h"
#include "EditController.h"
#include "FrameworkCommands.h"

DocumentCommands::DocumentCommands(CdocMain& document_, DocumentFramework& framework_)
    : document(document_), framework(framework_) {}

std::optional<CommandState> DocumentCommands::QueryCommand(int id) {
    switch (id) {
    case CommandDelete:
    case CommandFlipVertical:
    case CommandFlipHorizontal:
    case CommandUndo:
    case CommandRedo:
        return CommandStates(&document, id, false);
    case CommandFileClose:
    case CommandFileSave:
    case CommandFileSaveAs:
        return CommandState{true, false};
    case CommandFileReload:
        return CommandState{framework.HasFile(document), false};
    default:
        return std::nullopt;
    }
}

void DocumentCommands::OnCommand(int id) {
    // A save from the keyboard while the button is held would write the entity as the drag has it
    // and leave the level unmodified; the Escape that may follow would then take the drag back in
    // the level only. A flip would mirror the dragged entity, which the drag's next movement or an
    // Escape would then rebuild unmirrored from its copy. So both first commit the drag, as its
    // release would.
    switch (id) {
    case CommandDelete:
        document.DeleteSelected();
        break;
    case CommandFlipVertical:
        EditController::CommitLiveTool(document);
        document.FlipVertical();
        break;
    case CommandFlipHorizontal:
        EditController::CommitLiveTool(document);
        document.FlipHorizontal();
        break;
    case CommandUndo:
        document.Undo();
        break;
    case CommandRedo:
        document.Redo();
        break;
    case CommandFileClose:
        framework.CloseDocument(document);
        break;
    case CommandFileSave:
        EditController::CommitLiveTool(document);
        framework.Save(document);
        break;
    case CommandFileSaveAs:
        EditController::CommitLiveTool(document);
        framework.SaveAs(document);
        break;
    case CommandFileReload:
        EditController::CommitLiveTool(document);
        framework.Reload(document);
        break;
    default:
        break;
    }
}
