#pragma once

#include "BoundingBox.h"

#include <vector>

class CdocMain;
class Entity;
class EntitySelection;

// The level area an entity's picture covers, as far as fitting a view to it goes: its bounds, a
// road's grown by half its width. False when it has no points or the area is not finite.
bool EntityExtent(const Entity& entity, BoundingBox& out);
// True for an entity whose extent is finite but reaches beyond half the single-precision range: GL
// holds its vertices as infinities and draws nothing of it, so views show it as a marker instead.
bool OutsideDrawableRange(const Entity& entity);
// The union of the extents of the document's entities; false when no entity has one.
bool LevelExtent(const CdocMain& document, BoundingBox& out);
// The union of the extents of the selected entities; false when none has one.
bool SelectionExtent(const CdocMain& document, const EntitySelection& selection, BoundingBox& out);
// The entities, from the top of the drawing order, whose extent lies wholly inside box, or, with
// crossing, reaches it at all.
std::vector<Entity*> EntitiesInBox(const CdocMain& document, const BoundingBox& box, bool crossing);
