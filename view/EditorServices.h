#pragma once

#include "EditorPreferences.h"

#include <memory>
#include <string>

class CdocMain;
class DocumentShell;
class EntityRegistry;
class TextureLibrary;
class ToolRegistry;

// The editor's three application-wide services: the entity registry, the tool registry and the
// texture library. They are built in that order and released in that same order (not in the
// reverse order C++ would use for members). Every document made from them must be gone first.
class EditorServices {
public:
    // Icons and textures are read from folders relative to the working directory by default.
    explicit EditorServices(const std::string& iconFolder = "icons",
                            const std::string& textureFolder = "textures");
    ~EditorServices();
    EditorServices(const EditorServices&) = delete;
    EditorServices& operator=(const EditorServices&) = delete;

    const EntityRegistry& Registry() const { return *registry; }
    const ToolRegistry& Tools() const { return *tools; }
    const TextureLibrary& Library() const { return *library; }
    // The choices every level's controller follows.
    EditorPreferences& Preferences() const { return preferences; }

    // A new document of these services whose controller is an EditController; not yet opened or
    // started (OnNewDocument, OnOpenDocument).
    std::unique_ptr<CdocMain> NewDocument(DocumentShell& shell) const;

private:
    std::unique_ptr<EntityRegistry> registry;
    std::unique_ptr<ToolRegistry> tools;
    std::unique_ptr<TextureLibrary> library;
    mutable EditorPreferences preferences;
};
