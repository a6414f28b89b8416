#pragma once

#include "CdocMain.h"
#include "LevelHistory.h"

#include <memory>
#include <string>
#include <vector>

class CdocMain;
class Entity;

// A copy of an entity's own state (kind, points, pivot, width, colour, texture binding, name,
// number), outside any level.
std::unique_ptr<Entity> CopyEntityState(const Entity& entity);
// Whether two entities hold the same state, bit for bit.
bool SameEntityState(const Entity& a, const Entity& b);
// What a copy of the entity's state holds in memory, roughly, in bytes.
std::size_t EntityStateBytes(const Entity& entity);

// The entity now at position was just put into the level (a finished or pasted entity).
std::unique_ptr<HistoryStep> MakeInsertionStep(std::string name, const CdocMain& document, int position);
// The entity was just taken out of the level from position (a delete or cut); the step keeps it.
std::unique_ptr<HistoryStep> MakeRemovalStep(std::string name, int position, std::unique_ptr<Entity> removed);
// The entity that stood at from was just moved to to.
std::unique_ptr<HistoryStep> MakeMoveStep(std::string name, int from, int to);
// The level was just mirrored by MirrorAll, which gave the pivots.
std::unique_ptr<HistoryStep> MakeFlipStep(std::string name, bool horizontal, std::vector<KeptPivot> pivots);

// How any command that changes one listed entity in place becomes one step of the history: made
// before the change (it keeps a copy of the entity's state), then Commit after it. Nothing is
// recorded when the entity is as it was, or no longer in the level.
//
//     EntityChange change(document, entity);
//     ... change the entity ...
//     change.Commit("Nudge");
class EntityChange {
public:
    EntityChange(CdocMain& document, const Entity& entity);
    ~EntityChange();
    EntityChange(const EntityChange&) = delete;
    EntityChange& operator=(const EntityChange&) = delete;

    const Entity& GetEntity() const { return *entity; }
    // Adds the step named name, which marks the level modified; false when nothing changed.
    bool Commit(const std::string& name);

private:
    CdocMain& document;
    const Entity* entity;
    std::unique_ptr<Entity> before;
};
