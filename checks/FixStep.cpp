#include "FixStep.h"

#include "CdocMain.h"
#include "Entity.h"
#include "LevelHistory.h"

#include <algorithm>

namespace {

class FixPointsStep : public HistoryStep {
public:
    FixPointsStep(std::string name, Entity& entity_, const FindingFix& fix_)
        : HistoryStep(std::move(name)), entity(&entity_), fix(fix_), pivot(entity_.GetPivot()) {}

    void Undo(CdocMain& document) override {
        if (document.PositionOf(entity) < 0) {
            return;
        }
        for (std::size_t i = 0; i < fix.indices.size(); ++i) {
            entity->ReplacePoint(fix.before[i], fix.indices[i]);
        }
        entity->SetPivot(pivot);
        document.EntityChanged(*entity);
    }
    void Redo(CdocMain& document) override {
        if (document.PositionOf(entity) < 0) {
            return;
        }
        for (std::size_t i = 0; i < fix.indices.size(); ++i) {
            entity->ReplacePoint(fix.after[i], fix.indices[i]);
        }
        entity->RecalculatePivot();
        document.EntityChanged(*entity);
    }
    std::size_t Bytes() const override { return sizeof(*this); }
    Entity* Affected(const CdocMain& document, bool) const override {
        return document.PositionOf(entity) >= 0 ? entity : nullptr;
    }

private:
    Entity* entity;
    FindingFix fix;
    Vector3 pivot;
};

} // namespace

bool CanApplyFix(const FindingFix& fix, const Entity& entity) {
    if (!fix.Available()) {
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

std::unique_ptr<HistoryStep> MakeFixStep(std::string name, Entity& entity, const FindingFix& fix) {
    if (!CanApplyFix(fix, entity)) {
        return nullptr;
    }
    return std::make_unique<FixPointsStep>(std::move(name), entity, fix);
}

std::string FixStepName(CheckKind check) {
    std::string words = CheckName(check);
    std::replace(words.begin(), words.end(), '-', ' ');
    return "Fix: " + words;
}
