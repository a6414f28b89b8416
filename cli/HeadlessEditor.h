#pragma once

#include "CdocMain.h"
#include "DataFolders.h"
#include "EditorServices.h"
#include "HeadlessShell.h"

#include <memory>

// The editor's services, built from the data folders the editor would find (DataFolders), with a
// shell that has no windows: what the level tool runs documents in.
struct HeadlessEditor {
    EditorServices services{DataFolders::Find("icons", DataFolders::Executable()),
                            DataFolders::Find("textures", DataFolders::Executable())};
    HeadlessShell shell;

    std::unique_ptr<CdocMain> NewDocument() { return services.NewDocument(shell); }
};
