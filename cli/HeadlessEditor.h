#pragma once

#include "CdocMain.h"
#include "EditorServices.h"
#include "HeadlessShell.h"

#include <memory>

// The editor's services, built from the working directory, with a shell that has no windows: what
// the level tool runs documents in.
struct HeadlessEditor {
    EditorServices services;
    HeadlessShell shell;

    std::unique_ptr<CdocMain> NewDocument() { return services.NewDocument(shell); }
};
