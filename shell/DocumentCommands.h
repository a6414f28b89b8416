#pragma once

#include "CommandRouter.h"

class CdocMain;
class DocumentFramework;

// The commands of one level as a whole: Delete, the flips, Undo and Redo, and the framework's Close,
// Save and Save As.
class DocumentCommands : public CommandTarget {
public:
    DocumentCommands(CdocMain& document, DocumentFramework& framework);

    std::optional<CommandState> QueryCommand(int id) override;
    void OnCommand(int id) override;

private:
    CdocMain& document;
    DocumentFramework& framework;
};
