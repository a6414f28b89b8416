#pragma once

#include "CheckedEntity.h"
#include "Vector3.h"

#include <cstddef>
#include <vector>

// How the roads of a level meet end to end: for each road's two ends, the other road ends that lie
// on them (exactly, or within a gap), found through a grid of the ends rather than by trying every
// pair.

// One road end that meets another.
struct RoadJoin {
    std::size_t road = 0; // index into the network's roads
    bool atStart = false; // the road's first point, else its last
    double distance = 0.0;
    // The angle between the two roads' directions of travel through the join, in degrees (0: one
    // carries straight on into the other); not known when either end has no direction.
    bool hasAngle = false;
    double angle = 0.0;
};

struct RoadEnd {
    Vector3 place;
    std::vector<RoadJoin> joins; // by road index, a road's start before its end
};

struct NetworkRoad {
    const CheckedEntity* entity = nullptr;
    // False for a road without a complete segment (fewer than 4 points), which has no ends.
    bool hasEnds = false;
    RoadEnd start, end;
};

// The roads of entities, in their order. Two ends meet when they are equal or, with a gap above 0,
// no farther apart than it; an end never meets itself, but a road's start may meet its own end.
std::vector<NetworkRoad> FindRoadNetwork(const std::vector<CheckedEntity>& entities, double gap);
