#pragma once

#include <memory>
#include <vector>

class CdocMain;
class Entity;

// The copied entities shared by all open levels, in the drawing order they had, top first. They
// belong to no level, so closing the level they came from leaves them as they are.
class EntityClipboard {
public:
    EntityClipboard();
    ~EntityClipboard();
    EntityClipboard(const EntityClipboard&) = delete;
    EntityClipboard& operator=(const EntityClipboard&) = delete;

    bool IsEmpty() const { return entities.empty(); }
    // The first (top) copied entity, or null.
    const Entity* Get() const { return entities.empty() ? nullptr : entities.front().get(); }
    int Count() const { return static_cast<int>(entities.size()); }

    // Replaces the clipboard by copies of the document's selected entities. Nothing happens without
    // a document or a selection.
    void Copy(CdocMain* document);
    // Copy, then the document deletes its selection.
    void Cut(CdocMain* document);
    // Puts copies of the clipboard's entities on top of the document, in their order, with names and
    // numbers free there, as one step, and selects them all. Nothing happens without a document or
    // an entity.
    void Paste(CdocMain* document);

private:
    std::vector<std::unique_ptr<Entity>> entities;
};
