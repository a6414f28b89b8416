#include "DocumentCommands.h"

#include "CdocMain.h"
#include "CommandIds.h"
#include "DocumentFramework.h"
#include "FrameworkCommands.h"

DocumentCommands::DocumentCommands(CdocMain& document_, DocumentFramework& framework_)
    : document(document_), framework(framework_) {}

std::optional<CommandState> DocumentCommands::QueryCommand(int id) {
    switch (id) {
    case CommandDelete:
    case CommandFlipVertical:
    case CommandFlipHorizontal:
        return CommandStates(&document, id, false);
    case CommandFileClose:
    case CommandFileSave:
    case CommandFileSaveAs:
        return CommandState{true, false};
    default:
        return std::nullopt;
    }
}

void DocumentCommands::OnCommand(int id) {
    switch (id) {
    case CommandDelete:
        document.DeleteSelected();
        break;
    case CommandFlipVertical:
        document.FlipVertical();
        break;
    case CommandFlipHorizontal:
        document.FlipHorizontal();
        break;
    case CommandFileClose:
        framework.CloseDocument(document);
        break;
    case CommandFileSave:
        framework.Save(document);
        break;
    case CommandFileSaveAs:
        framework.SaveAs(document);
        break;
    default:
        break;
    }
}
