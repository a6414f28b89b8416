#pragma once

#include "BoundingBox.h"

#include <cstdint>
#include <vector>

class Entity;
class Texture;
class TextureBinding;

// Where and at what size geometry is drawn: the level area a frame shows and the pixels a level unit
// covers there. A tree's ring is kept with no more points than its circumference has pixels and only
// where its lines may reach the area; an unknown size (0) keeps it whole, as the tree's own Draw draws it.
struct DrawnView {
    BoundingBox area;
    double pixelsPerUnit = 0.0;
};

// A run of one kind of primitive, in one colour, within an entity's geometry.
struct GeometryPart {
    enum Type : std::uint8_t { Triangles, Lines };
    Type type = Triangles;
    // Drawn with the entity's texture binding applied (its texture coordinates are set).
    bool textured = false;
    // Line width in pixels in the normal and the picking pass; 0 is the pass's current width (1).
    float width = 0.0f;
    float pickWidth = 0.0f;
    // Bytes red, green, blue and alpha in memory order (see PackedColour).
    std::uint32_t colour = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// What an entity's Draw sends to GL, in level units, kept so that frames and picks need not compute
// road strips and tree outlines again: triangle strips and polygons as separate triangles, line loops
// and strips as separate segments. Positions and texture coordinates are single precision, as GL keeps
// them.
struct EntityGeometry {
    std::vector<float> xy;
    // Two per vertex when a part is textured, else empty.
    std::vector<float> st;
    std::vector<GeometryPart> parts;
    // The extent of the vertices; hasBounds is false when there are none or they are not finite.
    BoundingBox bounds;
    bool hasBounds = false;
    // Half the widest line in pixels, in either pass.
    float halfWidth = 0.0f;
    // False for a kind this code does not know: the entity is then drawn by its own Draw.
    bool known = true;

    // What the geometry was built from.
    std::uint64_t revision = 0;
    bool hasBinding = false;
    bool bindingEnabled = false;
    double bindingScale = 0.0;
    const Texture* bindingTexture = nullptr;

    // For a tree's ring: every how many of its own Draw's ring points one is kept (0 for other kinds),
    // and, when only part of the ring is kept, the area (grown by the lines' widths) that part covers.
    int ringStep = 0;
    bool ringClipped = false;
    BoundingBox ringArea;
    // For a road: whether its segments took fewer steps than its own Draw's for the view (fewer than a
    // pixel apart, or none between the ends of a segment beyond the view), at what scale, and when some
    // lay beyond it, the area (grown by a margin) they were judged against.
    bool roadLimited = false;
    bool roadClipped = false;
    double roadScale = 0.0;
    BoundingBox roadArea;

    // True while entity still has what the geometry was built from and, for a ring, while what is kept
    // suits the view.
    bool IsCurrent(const Entity& entity, const DrawnView& view = {}) const;
};

// Where an entity's geometry may lie, known from its kind, control points and width without building it.
struct GeometryReach {
    // Holds every vertex of the geometry, in level units.
    BoundingBox bounds;
    // At least the geometry's halfWidth.
    float halfWidth = 0.0f;
    // False when the geometry is sure to be empty.
    bool draws = false;
    // False when no extent is known: vertices that may not be finite, or a kind drawn by its own Draw.
    // (The flags come last, so that a level's million reaches take no padding between them.)
    bool bounded = false;
    // A road of at least one segment: zoomed out, it may be drawn as a hairline (see IsHairlineRoad).
    bool road = false;
};

// Builds the geometry of entity as its Draw draws it, as far as it shows in view. The entity is not
// changed, so that threads may build at once: what a tree's Draw stores, its width, is left to
// Tree::FollowRadius.
void BuildEntityGeometry(const Entity& entity, EntityGeometry& out, const DrawnView& view = {});
// Every how many of the ring points a tree's own Draw draws one is kept at pixelsPerUnit: one, unless
// there are more of them than the circumference has pixels; then as few as hold the ring within 1/256
// of a pixel of the whole one. A ring whose points are not finite keeps a few, as GL draws nothing of
// it anyway.
int TreeRingStep(const Entity& tree, double pixelsPerUnit);
// Where the geometry BuildEntityGeometry would build may lie; far cheaper than building it.
GeometryReach ReachOf(const Entity& entity);
// False when nothing the entity draws, lines as wide as the normal pass draws them, can reach the area
// (level units); unitsPerPixel converts pixel widths to level units. True for what ReachOf cannot bound
// (beyond half the single-precision range, or not finite).
bool MayReach(const Entity& entity, const BoundingBox& area, double unitsPerPixelX, double unitsPerPixelY);

// The texture binding a textured part is drawn with, when the entity has one that draws a texture.
const TextureBinding* DrawnBinding(const Entity& entity);
