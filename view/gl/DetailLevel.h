#pragma once

#include "EntityGeometry.h"

class Entity;

// The level of detail of a zoomed-out view: what is too small to see in full is drawn as what it
// covers, so that the picture stays truthful without the cost of the full detail. Views at one pixel
// a level unit or more draw everything in full.

// Whether the entity's reach (its control points' extent, a road's grown by half its width, a tree's
// ring) fits within one pixel: then it is drawn as the pixel that holds its centre.
bool FitsInPixel(const GeometryReach& reach, double unitsPerPixelX, double unitsPerPixelY);
// Whether the entity is a road narrower than a pixel: then it is drawn as a one-pixel line along its
// centre.
bool IsHairlineRoad(const Entity& entity, double unitsPerPixel);
// The one-pixel line along a road's centre, in the road's colour, as separate segments: each curve
// segment sampled about every two pixels of its control polygon at unitsPerPixel.
void BuildRoadCentreLine(const Entity& road, double unitsPerPixel, EntityGeometry& out);
