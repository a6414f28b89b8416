#pragma once

#include "EntityMotion.h"
#include "LevelHistory.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class Entity;

// The steps of changes made to a whole selection at once. Each keeps what it changed and no more:
// the old places of the points (16 bytes a point), or one old and one new number an entity, with
// references to the entities; never copies of them.

// The name of a step that changed count entities: "Translate 12 entities".
std::string GroupStepName(const std::string& action, std::size_t count);

// The entities of before moved from their places there by motion (a drag of several entities).
// Redoing computes the same places again from the old ones, bit for bit.
std::unique_ptr<HistoryStep> MakeMotionStep(std::string name, PlacesBefore before, EntityMotion motion);

// One number of an entity before and after a change.
struct NumberChange {
    Entity* entity;
    double before;
    double after;
};
// What NumberChange changes: an entity's width, or the scale of its texture binding.
enum class EntityNumber { Width, TextureScale };
std::unique_ptr<HistoryStep> MakeNumberStep(std::string name, EntityNumber number,
                                            std::vector<NumberChange> changes);
// The entity's number now; for the texture scale, 0 without a binding.
double NumberOf(const Entity& entity, EntityNumber number);

class CdocMain;
// Puts copies on top of document in their order, each with the first name and number free there,
// as one step named after action ("Paste Road01", "Paste 3 entities"); gives the entities now in
// the level, top first.
std::vector<Entity*> PutOnTop(CdocMain& document, std::vector<std::unique_ptr<Entity>> copies,
                              const std::string& action);
