#include "FixEntity.h"

#include "Entity.h"

bool CanApplyFix(const FindingFix& fix, const Entity& entity) {
    if (!fix.Available() || fix.indices.size() != fix.before.size() ||
        fix.indices.size() != fix.after.size()) {
        return false;
    }
    for (std::size_t i = 0; i < fix.indices.size(); ++i) {
        const int index = fix.indices[i];
        if (index < 0 || index >= entity.GetPointCount() || entity.GetPoint(index) != fix.before[i]) {
            return false;
        }
    }
    return true;
}

bool ApplyFix(const FindingFix& fix, Entity& entity) {
    if (!CanApplyFix(fix, entity)) {
        return false;
    }
    for (std::size_t i = 0; i < fix.indices.size(); ++i) {
        entity.SetPoint(fix.after[i], fix.indices[i]);
    }
    return true;
}
