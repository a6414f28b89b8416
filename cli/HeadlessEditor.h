#pragma once

#include "CdocMain.h"
#include "EditController.h"
#include "EntityRegistry.h"
#include "HeadlessShell.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <memory>

// The editor's three services, built in the editor's order from the working directory, with a shell
// that has no windows: what the level tool, the benchmarks and the fuzzer run documents in.
struct HeadlessEditor {
    std::unique_ptr<EntityRegistry> registry = EntityRegistry::Build();
    std::unique_ptr<ToolRegistry> tools = ToolRegistry::Build();
    std::unique_ptr<TextureLibrary> library = TextureLibrary::Build();
    HeadlessShell shell;

    std::unique_ptr<CdocMain> NewDocument() {
        return std::make_unique<CdocMain>(*registry, *library, shell, EditController::Factory(*tools));
    }
};
