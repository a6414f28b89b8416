#pragma once

#include "BoundingBox.h"

class CdocMain;
class Entity;

// The level area an entity's picture covers, as far as fitting a view to it goes: its bounds, a
// road's grown by half its width. False when it has no points or the area is not finite.
bool EntityExtent(const Entity& entity, BoundingBox& out);
// The union of the extents of the document's entities; false when no entity has one.
bool LevelExtent(const CdocMain& document, BoundingBox& out);
