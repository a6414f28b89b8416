#pragma once

#include "CdocMain.h"
#include "CheckedEntity.h"
#include "EditorServices.h"
#include "HeadlessShell.h"
#include "TempDir.h"

#include <memory>
#include <string>
#include <vector>

// A level read from its text as the editor reads it (names and numbers assigned, the textures of
// the data folder), for checking.
struct CheckFixture {
    EditorServices services;
    HeadlessShell shell;
    TempDir folder;
    std::unique_ptr<CdocMain> document = services.NewDocument(shell);

    explicit CheckFixture(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\r\n";
        }
        document->OnOpenDocument(folder.Write("level.kv", text));
    }

    std::vector<CheckedEntity> Snapshot() const { return SnapshotAll(document->Entities(), false); }
};
