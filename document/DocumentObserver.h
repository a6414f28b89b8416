#pragma once

#include <cstddef>
#include <vector>

class CdocMain;
class Entity;

// Told by a document right after its entity list or one of its entities changed, so that whoever
// mirrors the list (the hierarchy panel, caches kept per entity) can follow the change itself
// instead of reading the whole level again. Every notification comes before the refresh that
// ends the change.
class DocumentObserver {
public:
    virtual ~DocumentObserver() = default;

    // The entity now stands at position; those after it moved down by one.
    virtual void EntityInserted(CdocMain& /*document*/, int /*position*/, Entity& /*entity*/) {}
    // The entity, still alive, was taken from position; those after it moved up by one.
    virtual void EntityRemoved(CdocMain& /*document*/, int /*position*/, Entity& /*entity*/) {}
    // Several entities taken at once: entities[i] stood at positions[i] (ascending). By default
    // told as removals one by one from the bottom up.
    virtual void EntitiesRemoved(CdocMain& document, const std::vector<int>& positions,
                                 const std::vector<Entity*>& entities) {
        for (std::size_t i = positions.size(); i-- > 0;) {
            EntityRemoved(document, positions[i], *entities[i]);
        }
    }
    // Several entities put in at once: entities[i] now stands at positions[i] (ascending). By
    // default told as insertions one by one from the top down.
    virtual void EntitiesInserted(CdocMain& document, const std::vector<int>& positions,
                                  const std::vector<Entity*>& entities) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            EntityInserted(document, positions[i], *entities[i]);
        }
    }
    // The entity that stood at from now stands at to; those in between shifted by one towards from.
    virtual void EntityMoved(CdocMain& /*document*/, int /*from*/, int /*to*/) {}
    // One entity's points, pivot, colour, texture, width, name or number changed in place.
    virtual void EntityChanged(CdocMain& /*document*/, Entity& /*entity*/) {}
    // Every entity changed in place; the list itself is the same.
    virtual void AllEntitiesChanged(CdocMain& /*document*/) {}
    // The list may be a different one altogether (loaded or emptied).
    virtual void EntitiesReset(CdocMain& /*document*/) {}
    // The document is going away; the observer must not use it any more.
    virtual void DocumentDestroyed(CdocMain& /*document*/) {}
};
