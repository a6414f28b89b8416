#pragma once

#include "Vector3.h"

#include <optional>
#include <vector>

// The joints of a road's point list (3k + 1 points): point 3k is a joint, the points beside it are its
// handles. The joints between two segments (0 < k < segments) have two handles; the road's ends
// have one.

// Two handles within this many degrees of a straight line through their joint make a smooth joint.
inline constexpr double kSmoothJointDegrees = 1.0;

// The number of complete segments of the list.
int RoadSegments(const std::vector<Vector3>& points);
// True when index is a joint between two segments.
bool IsInnerJoint(const std::vector<Vector3>& points, int index);
// True when the handles of the inner joint lie on one line through it, within kSmoothJointDegrees,
// on either side of it. A handle lying on its joint makes a corner.
bool IsSmoothJoint(const std::vector<Vector3>& points, int joint);
// The handle other turned about joint to continue the line from moved through joint, keeping its
// distance from joint; other itself when moved lies on joint.
Vector3 OppositeHandle(const Vector3& joint, const Vector3& moved, const Vector3& other);
// The point the road heads for from its start (atStart) or arrives from at its end: the nearest
// point of the list that differs from that end; the end itself when all points coincide.
Vector3 EndDirectionPoint(const std::vector<Vector3>& points, bool atStart);

// Turns the handles of the inner joint onto one line through it, each keeping its length, the line
// halving the angle between them. A handle lying on its joint takes a third of its segment's chord.
// False, changing nothing, when the joint is smooth already or no line can be found.
bool SmoothJoint(std::vector<Vector3>& points, int joint);
// Puts both handles of the inner joint onto the joint. False when they are there already.
bool MakeCorner(std::vector<Vector3>& points, int joint);
// Merges the two segments of the inner joint into one with the same ends and end directions, its
// handles' lengths fitted by least squares to samples of the two, the samples' parameters refined
// by Newton steps. False, changing nothing, when the joint is not an inner one.
bool RemoveJoint(std::vector<Vector3>& points, int joint);

// Which ends of two roads meet: the end (last point) of the first or its start, and the second's.
struct RoadJoin {
    bool firstAtStart = false;
    bool secondAtStart = true;
    double gap = 0.0;
};
// The pair of ends nearest to each other; nothing when either road has no segment or a distance is
// not a number.
std::optional<RoadJoin> NearestRoadJoin(const std::vector<Vector3>& first,
                                        const std::vector<Vector3>& second);
// One road of the two joined there, running the way the first runs: the second's points follow the
// first's end (or come before its start), reversed when it meets the other way. The joint is the
// first's point; the second's handle beside it moves with its end.
std::vector<Vector3> JoinedRoad(const std::vector<Vector3>& first, const std::vector<Vector3>& second,
                                RoadJoin join);
