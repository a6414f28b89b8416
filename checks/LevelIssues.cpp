#include "LevelIssues.h"

#include "CdocMain.h"
#include "Entity.h"

LevelIssues::LevelIssues(CdocMain& document_, CheckSettings settings_)
    : document(&document_), settings(settings_),
      checker(std::make_unique<BackgroundChecker>(settings, kShownLimit, nullptr)) {
    document->AddObserver(*this);
}

LevelIssues::~LevelIssues() {
    if (document != nullptr) {
        document->RemoveObserver(*this);
    }
}

void LevelIssues::SetSettings(CheckSettings settings_) {
    settings = settings_;
    checker = std::make_unique<BackgroundChecker>(settings, kShownLimit, nullptr);
    checkAll = true;
    submitted = 0;
    result.reset();
}

bool LevelIssues::Flush() {
    if (document == nullptr || submitted == state) {
        return false;
    }
    const auto& entities = document->Entities();
    if (checkAll || entities.size() < kIncrementalFrom) {
        checker->SubmitAll(state, SnapshotAll(entities, true));
    } else {
        std::vector<CheckedEntity> copies;
        copies.reserve(changed.size());
        for (Entity* entity : changed) {
            copies.push_back(SnapshotEntity(*entity, KeyOf(*entity)));
        }
        checker->SubmitChanges(state, std::move(copies), std::move(removed));
    }
    checkAll = false;
    changed.clear();
    removed.clear();
    submitted = state;
    return true;
}

bool LevelIssues::TakeResult() {
    std::optional<CheckResult> taken = checker->TakeResult();
    if (!taken) {
        return false;
    }
    result = std::move(taken);
    return true;
}

bool LevelIssues::WaitForCurrent(double seconds) {
    Flush();
    const bool came = checker->WaitFor(state, seconds);
    TakeResult();
    return came && ResultIsCurrent();
}

Entity* LevelIssues::EntityOf(std::uint64_t key) const {
    // While nothing changed since the result's copy, every entity it names is still in the level.
    return ResultIsCurrent() && document != nullptr
               ? reinterpret_cast<Entity*>(static_cast<std::uintptr_t>(key))
               : nullptr;
}

void LevelIssues::EntityInserted(CdocMain&, int, Entity& entity) {
    changed.insert(&entity);
    Changed();
}

void LevelIssues::EntityRemoved(CdocMain&, int, Entity& entity) {
    changed.erase(&entity);
    removed.push_back(KeyOf(entity));
    Changed();
}

void LevelIssues::EntityMoved(CdocMain&, int, int) {
    // The checks do not depend on the drawing order; only the positions a result would show do.
    Changed();
}

void LevelIssues::EntityChanged(CdocMain&, Entity& entity) {
    changed.insert(&entity);
    Changed();
}

void LevelIssues::AllEntitiesChanged(CdocMain&) {
    checkAll = true;
    Changed();
}

void LevelIssues::EntitiesReset(CdocMain&) {
    checkAll = true;
    changed.clear();
    removed.clear();
    Changed();
}

void LevelIssues::DocumentDestroyed(CdocMain&) {
    document = nullptr;
    changed.clear();
    result.reset();
}
