#pragma once

#include "RoadJoints.h"
#include "Vector3.h"

#include <optional>
#include <vector>

class CdocMain;
class Entity;

// The edits of roads made by the curve tool's double click and popup menu and by Join Roads. Each
// is one step of the level's history, made through CdocMain::Apply and named after its menu text and
// the road ("Reverse Road Road01"); each leaves the level alone and returns false when it does not
// apply.

bool IsRoad(const Entity* entity);
std::vector<Vector3> RoadPoints(const Entity& road);
// The inner joint of the road nearest to position within tolerance level units, or -1.
int JointNear(const Entity& road, const Vector3& position, double tolerance);

// The place of a road these work at is the place of its centre line nearest to position, or the
// joint or road end within tolerance level units of that place.

// A joint at the place, the shape kept ("Insert Joint"); none at a joint or an end.
bool InsertJointAt(CdocMain& document, Entity& road, const Vector3& position, double tolerance);
// Two roads meeting exactly at the place: road keeps the part up to it, a copy with a name of its own
// the rest, just above road ("Split Road Here"). Returns the new road, or null (at an end of the
// road).
bool CanSplitRoadAt(const Entity& road, const Vector3& position, double tolerance);
Entity* SplitRoadAt(CdocMain& document, Entity& road, const Vector3& position, double tolerance);
// The same shape with the points in reverse order ("Reverse Road").
bool ReverseRoad(CdocMain& document, Entity& road);

enum class JointEdit { Smooth, Corner, Remove };
// The menu text of the edit: "Smooth Joint", "Make Corner", "Remove Joint".
const char* JointEditName(JointEdit edit);
// Whether the edit would change the road: a joint that is not smooth yet, not a corner yet, or a
// road of more than one segment.
bool CanEditJoint(const Entity& road, int joint, JointEdit edit);
bool EditJoint(CdocMain& document, Entity& road, int joint, JointEdit edit);

// Where two roads' ends meet, when the nearest two lie within tolerance level units.
std::optional<RoadJoin> RoadsJoin(const Entity& first, const Entity& second, double tolerance);
// One road of the two: first takes the joined points and keeps its own colour, texture, width,
// name and place in the drawing order; second leaves the level ("Join Roads").
bool JoinRoads(CdocMain& document, Entity& first, Entity& second, double tolerance);
