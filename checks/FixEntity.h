#pragma once

#include "Finding.h"

class Entity;

// Whether the entity still has the points the fix was made for.
bool CanApplyFix(const FindingFix& fix, const Entity& entity);
// Moves the entity's points as the fix says; false, changing nothing, when it cannot apply.
bool ApplyFix(const FindingFix& fix, Entity& entity);
