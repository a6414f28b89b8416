#pragma once

#include "CheckedEntity.h"
#include "Finding.h"
#include "StoredFinding.h"

#include <vector>

// The checks that look at one entity alone: road-fold, road-width, degenerate, the kinks at a road's
// own joints, polygon-self-crossing and missing-texture. Appends what it finds to out.
void CheckEntityAlone(const CheckedEntity& entity, const CheckSettings& settings,
                      std::vector<StoredFinding>& out);
// The finding that CheckEntityAlone stored as found, made again from what the checker kept of the
// entity.
Finding AloneFinding(const StoredFinding& found, const KeptEntity& entity);

// Whether two road points count as one: closer than the six decimals a level file keeps.
bool Coincide(const Vector3& a, const Vector3& b);

// The fix of a kink at joint (a point index 3s inside the road's points): both handles turned onto
// the mean of the two tangents, keeping their lengths. Empty when a handle coincides with the joint
// or the road turns right back.
FindingFix SmoothJointFix(std::uint64_t road, const std::vector<Vector3>& points, int joint);
