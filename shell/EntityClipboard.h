#pragma once

#include <memory>

class CdocMain;
class Entity;

// The one copied entity shared by all open levels. It belongs to no level, so closing the level it
// came from leaves it as it is.
class EntityClipboard {
public:
    EntityClipboard();
    ~EntityClipboard();
    EntityClipboard(const EntityClipboard&) = delete;
    EntityClipboard& operator=(const EntityClipboard&) = delete;

    bool IsEmpty() const { return !entity; }
    const Entity* Get() const { return entity.get(); }

    // Replaces the clipboard by a copy of the document's current entity. Nothing happens without a
    // document or a current entity.
    void Copy(CdocMain* document);
    // Copy, then the document deletes its selection.
    void Cut(CdocMain* document);
    // Puts the clipboard's entity on top of the document with a name and number free there, selects
    // it, and keeps a copy of it on the clipboard. Nothing happens without a document or an entity.
    void Paste(CdocMain* document);

private:
    std::unique_ptr<Entity> entity;
};
