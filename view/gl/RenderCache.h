#pragma once

#include "EntityGeometry.h"

#include <cstdint>
#include <vector>

class CdocMain;
class Entity;

// The geometry of every entity of one document, by list position, with a grid of cells over their
// extents so that a frame or a pick looks only at the entities near the area it covers. Update follows
// the document: entities that changed (by their revision or their texture binding) are built again,
// entities that moved in the list keep what they had.
class RenderCache {
public:
    void Update(const CdocMain& document);

    int GetCount() const { return static_cast<int>(entities.size()); }
    Entity& EntityAt(int position) const { return *entities[position]; }
    const EntityGeometry& GeometryAt(int position) const { return geometry[position]; }

    // The positions, in increasing order, of the entities whose geometry, with its lines as wide as
    // they are drawn, may reach the rectangle; unitsPerPixel converts pixel widths to level units.
    // Entities with vertices that are not finite, and kinds drawn by their own Draw, are always listed.
    void Query(const BoundingBox& area, double unitsPerPixelX, double unitsPerPixelY,
               std::vector<int>& positions) const;

private:
    void BuildIndex() const;

    std::vector<Entity*> entities;
    std::vector<EntityGeometry> geometry;
    std::uint64_t seenRevision = ~std::uint64_t{0};

    // Cells of the index: the positions in cell c are cellItems[cellStart[c] .. cellStart[c + 1]).
    mutable bool indexValid = false;
    mutable double gridLeft = 0.0;
    mutable double gridBottom = 0.0;
    mutable double cellSize = 1.0;
    mutable int columns = 0;
    mutable int rows = 0;
    mutable std::vector<std::uint32_t> cellStart;
    mutable std::vector<std::uint32_t> cellItems;
    // Too large for cells, not finite, or drawn by their own Draw: checked on every query.
    mutable std::vector<std::uint32_t> everywhere;
    mutable float widestHalfLine = 0.0f;
    mutable std::vector<std::uint32_t> stamps;
    mutable std::uint32_t stamp = 0;
};
