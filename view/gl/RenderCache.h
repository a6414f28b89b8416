#pragma once

#include "DetailLevel.h"
#include "DrawList.h"
#include "EntityGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class CdocMain;
class Entity;

// The geometry of the entities of one document, by list position, with a grid of cells over where they
// may reach so that a frame or a pick looks only at the entities near the area it covers. The cells
// are laid out from each entity's reach, which its control points give; an entity's geometry is built
// only once a query lists it, and kept until the entity changes (by its revision or its texture
// binding). Update follows the document: entities that moved in the list keep what they had.
class RenderCache {
public:
    // Follows the document's list and its entities' revisions; changes no entity.
    void Update(const CdocMain& document);

    int GetCount() const { return static_cast<int>(entities.size()); }
    // Counts the updates that found the document's entities or their list changed.
    std::uint64_t Changes() const { return changes; }
    Entity& EntityAt(int position) const { return *entities[position]; }
    // Built by the query that listed position in full.
    const EntityGeometry& GeometryAt(int position) const { return *geometry[position]; }
    // Where the entity at position may draw, as its control points tell.
    const GeometryReach& ReachAt(int position) const { return reaches[position]; }
    // The entity's colour as it goes to GL (PackedColour), taken with its reach.
    std::uint32_t ColourAt(int position) const { return colours[position]; }

    // Lists, in increasing order of position, the entities whose geometry, with its lines as wide as
    // they are drawn, may reach the area, each with its class at scale. Entities with vertices that
    // are not finite, and kinds drawn by their own Draw, are always listed. The geometry of every
    // entity listed in full is current and suits view, the frame it is drawn in (which holds the
    // area); the others are drawn without it.
    void Query(const BoundingBox& area, const DetailScale& scale, DrawList& list, const DrawnView& view);

private:
    void BuildIndex();
    // Builds the geometry of the positions for view, on several threads when there are many.
    void Build(const std::vector<std::uint32_t>& positions, const DrawnView& view);

    std::vector<Entity*> entities;
    // Null until a query first needs it: a zoomed-out view draws most entities without it.
    std::vector<std::unique_ptr<EntityGeometry>> geometry;
    std::vector<GeometryReach> reaches;
    std::vector<std::uint32_t> colours;
    // The entity revision each reach and colour was taken at.
    std::vector<std::uint64_t> reachRevisions;
    std::uint64_t seenRevision = ~std::uint64_t{0};
    std::uint64_t changes = 0;

    // Cells of the index: the positions in cell c are cellItems[cellStart[c] .. cellStart[c + 1]).
    bool indexValid = false;
    double gridLeft = 0.0;
    double gridBottom = 0.0;
    double cellSize = 1.0;
    int columns = 0;
    int rows = 0;
    std::vector<std::uint32_t> cellStart;
    std::vector<std::uint32_t> cellItems;
    // Too large for cells, without a known extent, or drawn by their own Draw: checked on every query.
    std::vector<std::uint32_t> everywhere;
    float widestHalfLine = 0.0f;
    std::vector<std::uint32_t> stamps;
    std::uint32_t stamp = 0;
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> stale;
    // What each thread of a query found: positions with their classes, as a DrawList holds them.
    struct ChunkLists {
        std::vector<std::uint32_t> listed;
        std::vector<std::uint32_t> stale;
    };
    std::vector<ChunkLists> chunkLists;
};

// What a frame that keeps no geometry draws: the document's entities that may reach the area, listed
// and classified as RenderCache::Query lists them, each looked at in turn and nothing of them kept.
void ListEntities(const std::vector<std::unique_ptr<Entity>>& entities, const BoundingBox& area,
                  const DetailScale& scale, DrawList& list);
