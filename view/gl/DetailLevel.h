#pragma once

#include "EntityGeometry.h"

#include <cstdint>

class Entity;

// The level of detail of a zoomed-out view: what is too small to see in full is drawn as what it
// covers, so that the picture stays truthful without the cost of the full detail. Views at one pixel
// a level unit or more draw everything in full.

// How an entity is drawn in a frame: as the pixel that holds its centre, as a one-pixel line along a
// road's centre, or in full.
enum class DrawClass : std::uint8_t { Pixel, Hairline, Full };

// The scale a frame classifies its entities at: level units a logical pixel covers across and up, and
// the width below which a road is a hairline. Without reduce everything is drawn in full.
struct DetailScale {
    double unitsX = 1.0;
    double unitsY = 1.0;
    double hairline = 0.0;
    bool reduce = false;
};

// How a frame at scale draws the entity, whose reach is given: the one decision frames, the pixel layer
// and picks all follow.
DrawClass Classify(const GeometryReach& reach, const Entity& entity, const DetailScale& scale);
// Whether the entity's reach (its control points' extent, a road's grown by half its width, a tree's
// ring) fits within one pixel: then it is drawn as the pixel that holds its centre.
bool FitsInPixel(const GeometryReach& reach, double unitsPerPixelX, double unitsPerPixelY);
// Whether the entity is a road narrower than a pixel: then it is drawn as a one-pixel line along its
// centre.
bool IsHairlineRoad(const Entity& entity, double unitsPerPixel);
// The one-pixel line along a road's centre, in the road's colour, as separate segments: each curve
// segment sampled about every two pixels of its control polygon at unitsPerPixel.
void BuildRoadCentreLine(const Entity& road, double unitsPerPixel, EntityGeometry& out);
