#include "EditorServices.h"

#include "CdocMain.h"
#include "EditController.h"
#include "EntityRegistry.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

EditorServices::EditorServices(const std::string& iconFolder, const std::string& textureFolder)
    : registry(EntityRegistry::Build(iconFolder)), tools(ToolRegistry::Build()),
      library(TextureLibrary::Build(textureFolder)) {}

EditorServices::~EditorServices() {
    // Icon destruction is called through the registry, so it must come before the reset that
    // deletes the registry and leaves the pointer null.
    registry->DestroyIcons();
    registry.reset();
    tools->Clear();
    tools.reset();
    library->Clear();
    library.reset();
}

std::unique_ptr<CdocMain> EditorServices::NewDocument(DocumentShell& shell) const {
    return std::make_unique<CdocMain>(*registry, *library, shell,
                                      EditController::Factory(*tools, &preferences));
}
