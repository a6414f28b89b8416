#pragma once

#include "CdocMain.h"
#include "LevelHistory.h"
#include "TextureBinding.h"
#include "Vector3.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CdocMain;
class Entity;

// Gives target the state of source exactly (kind-independent fields, points, pivot, width,
// colour, name, number, and the texture binding or its absence); target keeps its pick index.
void AssignEntityState(Entity& target, const Entity& source);
// A copy of an entity's own state, outside any level.
std::unique_ptr<Entity> CopyEntityState(const Entity& entity);
// Whether two entities hold the same state, bit for bit.
bool SameEntityState(const Entity& a, const Entity& b);
// Whether two bindings (null: none) are the same, bit for bit.
bool SameBinding(const TextureBinding* a, const TextureBinding* b);
// What a copy of the entity's state holds in memory, roughly, in bytes.
std::size_t EntityStateBytes(const Entity& entity);

// The name of a step that changes one entity: the action and the entity's name ("Nudge Tree01").
std::string StepName(const std::string& action, const Entity& entity);

// The steps commands build and hand to CdocMain::Apply, which makes the change through the step's
// Redo. A step refers to the entities it changes; it keeps only what it needs to take the change
// back (old coordinates, old colours), never a copy of the level.

// Puts entity into the level before position; the step holds it while it is out of the level.
std::unique_ptr<HistoryStep> MakeInsertionStep(std::string name, int position,
                                               std::unique_ptr<Entity> entity);
// Takes the listed entity out of the level; the step holds it while it is out, so that it comes
// back as the very same object.
std::unique_ptr<HistoryStep> MakeRemovalStep(std::string name, const CdocMain& document, Entity& entity);
// Takes the listed entities (in drawing order) out of the level in one pass over it, and puts them
// back in one; the step holds them while they are out.
std::unique_ptr<HistoryStep> MakeRemovalsStep(std::string name, const CdocMain& document,
                                              std::vector<Entity*> entities);
// Moves the entity at from to to.
std::unique_ptr<HistoryStep> MakeMoveStep(std::string name, int from, int to);
// Moves the members of a block in turn, each pair from one position to another (a pair may stay
// where it is); undone in reverse. Undoing and redoing select every member.
std::unique_ptr<HistoryStep> MakeBlockMoveStep(std::string name, std::vector<std::pair<int, int>> moves);
// Mirrors the whole level about an axis.
std::unique_ptr<HistoryStep> MakeFlipStep(std::string name, bool horizontal);
// Moves every point and the pivot of each entity by offset. Made at time, it takes in (see
// HistoryStep::Merge) a later translation of the same entities made within mergeWindow of its
// last one; a zero window takes in none.
std::unique_ptr<HistoryStep> MakeTranslationStep(
    std::string name, std::vector<Entity*> entities, Vector3 offset,
    std::chrono::steady_clock::time_point time = {},
    std::chrono::steady_clock::duration mergeWindow = std::chrono::steady_clock::duration::zero());
// Gives each entity the colour.
std::unique_ptr<HistoryStep> MakeColourStep(std::string name, std::vector<Entity*> entities, Vector3 colour);
// One entity's texture binding after a change; none takes the binding away.
struct BindingChange {
    Entity* entity;
    std::optional<TextureBinding> binding;
};
// Gives each entity its binding.
std::unique_ptr<HistoryStep> MakeTextureStep(std::string name, std::vector<BindingChange> changes);
// Gives the listed entity state (a copy made with CopyEntityState, then changed); undoing gives
// back the state it had.
std::unique_ptr<HistoryStep> MakeEntityStateStep(std::string name, Entity& entity,
                                                 std::unique_ptr<Entity> state);
// Several steps as one: redone in their order, undone in reverse.
std::unique_ptr<HistoryStep> MakeCompositeStep(std::string name,
                                               std::vector<std::unique_ptr<HistoryStep>> steps);

// How a drag, which changes its entity live, becomes one step of the history: made before the
// change (it keeps a copy of the entity's state), then Commit after it. Nothing is recorded when
// the entity is as it was, or no longer in the level.
//
//     EntityChange change(document, entity);
//     ... change the entity ...
//     change.Commit("Rotate");
class EntityChange {
public:
    EntityChange(CdocMain& document, Entity& entity);
    ~EntityChange();
    EntityChange(const EntityChange&) = delete;
    EntityChange& operator=(const EntityChange&) = delete;

    const Entity& GetEntity() const { return *entity; }
    // Keeps the change as the step named name, which marks the level modified; false when
    // nothing changed.
    bool Commit(const std::string& name);

private:
    CdocMain& document;
    Entity* entity;
    std::unique_ptr<Entity> before;
};
