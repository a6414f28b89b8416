#pragma once

#include "EntityGeometry.h"

#include <algorithm>
#include <array>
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
    // Also makes every changed tree's width its radius, as drawing it does, whether it is in view or not.
    void Update(const CdocMain& document);

    int GetCount() const { return static_cast<int>(entities.size()); }
    // Counts the updates that found the document's entities or their list changed.
    std::uint64_t Changes() const { return changes; }
    Entity& EntityAt(int position) const { return *entities[position]; }
    // Built by the query that listed position, unless it listed a hairline road.
    const EntityGeometry& GeometryAt(int position) const { return *geometry[position]; }

    // The positions, in increasing order, of the entities whose geometry, with its lines as wide as
    // they are drawn, may reach the rectangle; unitsPerPixel converts pixel widths to level units.
    // Entities with vertices that are not finite, and kinds drawn by their own Draw, are always listed.
    // The geometry of every entity listed is current and suits view, the frame it is drawn in (which
    // holds the rectangle).
    // With pixels given, the entities whose reach fits within a pixel go there instead (in increasing
    // order too), and their geometry is not built: they are drawn as the pixel they cover. Roads
    // narrower than hairline units (see IsHairlineRoad) are listed by their reach, without geometry:
    // they are drawn along their centres; with hairlines given, they go there instead.
    void Query(const BoundingBox& area, double unitsPerPixelX, double unitsPerPixelY,
               std::vector<int>& positions, const DrawnView& view, std::vector<int>* pixels = nullptr,
               double hairline = 0.0, std::vector<int>* hairlines = nullptr);
    // Where the entity at position may draw, as its control points tell.
    const GeometryReach& ReachAt(int position) const { return reaches[position]; }
    // The entity's colour (red, green, blue) as GL is given it.
    std::array<float, 3> ColourAt(int position) const;
    // That colour as the bytes the framebuffer holds for it (see FramebufferBytes), once set, kept beside
    // the reach so that drawing the entity as a pixel reads nothing else; 0 until then and again after
    // the entity changes.
    std::uint32_t PixelBytesAt(int position) const { return pixelBytes[position]; }
    void SetPixelBytes(int position, std::uint32_t rgba) { pixelBytes[position] = rgba; }
    // For another GL context.
    void ForgetPixelBytes() { std::fill(pixelBytes.begin(), pixelBytes.end(), 0u); }

private:
    void BuildIndex();
    // Builds the geometry of the positions for view, on several threads when there are many.
    void Build(const std::vector<std::uint32_t>& positions, const DrawnView& view);

    std::vector<Entity*> entities;
    // Null until a query first needs it: a zoomed-out view draws most entities without it.
    std::vector<std::unique_ptr<EntityGeometry>> geometry;
    std::vector<GeometryReach> reaches;
    std::vector<std::uint32_t> pixelBytes;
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
    // What each thread of a query found.
    struct ChunkLists {
        std::size_t first = 0;
        std::size_t pixels = 0;
        std::vector<std::uint32_t> listed;
        std::vector<std::uint32_t> stale;
    };
    std::vector<ChunkLists> chunkLists;
};
