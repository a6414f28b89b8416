#pragma once

#include "Finding.h"

#include <memory>
#include <string>

class Entity;
class HistoryStep;

// Whether the entity still has the points the fix was made for.
bool CanApplyFix(const FindingFix& fix, const Entity& entity);

// The step that moves the entity's points as the fix says and centres its pivot again, as a reshape
// does; undone, the points and the pivot are as they were, bit for bit. Null when the fix cannot
// apply to the entity (CanApplyFix).
std::unique_ptr<HistoryStep> MakeFixStep(std::string name, Entity& entity, const FindingFix& fix);

// The name of the step that applies a finding's fix: "Fix: road gap", "Fix: road kink".
std::string FixStepName(CheckKind check);
