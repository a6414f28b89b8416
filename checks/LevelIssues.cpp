#include "LevelIssues.h"

#include "CdocMain.h"
#include "Entity.h"

#include <chrono>
#include <limits>

namespace {

// How many entities a slice copies between looks at the clock.
constexpr std::size_t kCopyStep = 8192;

} // namespace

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

bool LevelIssues::Flush(double sliceMs) {
    if (document == nullptr || (submitted == state && !copying)) {
        return false;
    }
    const auto& entities = document->Entities();
    if ((checkAll || copying) && entities.size() >= kIncrementalFrom) {
        if (!copying) {
            copying = true;
            copy.clear();
            copy.reserve(entities.size());
            changed.clear();
            removed.clear();
        }
        checkAll = false;
        const auto start = std::chrono::steady_clock::now();
        // At least a step each time, however short the slice.
        do {
            SnapshotRange(entities, copy.size(), std::min(entities.size(), copy.size() + kCopyStep), true,
                          copy);
        } while (copy.size() < entities.size() &&
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() <
                     sliceMs);
        if (copy.size() < entities.size()) {
            return true;
        }
        // What changed while the copy was being taken goes with it, as it is now.
        std::vector<CheckedEntity> since;
        since.reserve(changed.size());
        for (Entity* entity : changed) {
            since.push_back(SnapshotEntity(*entity, KeyOf(*entity)));
        }
        checker->SubmitAll(state, std::move(copy), std::move(since), std::move(removed));
        copy = {};
        copying = false;
    } else if (checkAll || entities.size() < kIncrementalFrom) {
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

void LevelIssues::ListChanged() {
    if (copying) {
        copying = false;
        copy = {};
        checkAll = true;
    }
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
    Flush(std::numeric_limits<double>::infinity());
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
    ListChanged();
    changed.insert(&entity);
    Changed();
}

void LevelIssues::EntityRemoved(CdocMain&, int, Entity& entity) {
    ListChanged();
    changed.erase(&entity);
    removed.push_back(KeyOf(entity));
    Changed();
}

void LevelIssues::EntityMoved(CdocMain&, int, int) {
    // The checks do not depend on the drawing order; only the positions a result would show do, and
    // where a copy being taken has got to.
    ListChanged();
    Changed();
}

void LevelIssues::EntityChanged(CdocMain&, Entity& entity) {
    changed.insert(&entity);
    Changed();
}

void LevelIssues::AllEntitiesChanged(CdocMain&) {
    ListChanged();
    checkAll = true;
    Changed();
}

void LevelIssues::EntitiesReset(CdocMain&) {
    ListChanged();
    checkAll = true;
    changed.clear();
    removed.clear();
    Changed();
}

void LevelIssues::DocumentDestroyed(CdocMain&) {
    ListChanged();
    document = nullptr;
    changed.clear();
    result.reset();
}
