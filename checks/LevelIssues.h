#pragma once

#include "BackgroundChecker.h"
#include "DocumentObserver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class CdocMain;
class Entity;

// The checks of one open level, kept up to date as it changes. It follows the level's changes as
// its observer and, at each Flush, hands copies of what changed to a BackgroundChecker: the whole
// level when it is small (or was loaded, emptied or flipped), else only the entities that changed,
// which the checker re-checks with their neighbours. A large level's whole copy is taken in slices
// of a few milliseconds, one a Flush, so that the level's thread is never held up long: entities
// that change meanwhile go to the checker again after it, and a change to the list (an entity added,
// removed or moved) starts the copy afresh. Findings name entities by their address.
class LevelIssues : private DocumentObserver {
public:
    // Levels with at least this many entities are re-checked change by change.
    static constexpr std::size_t kIncrementalFrom = 20000;
    // The most findings a result lists; the counts cover all.
    static constexpr std::size_t kShownLimit = 1000;

    LevelIssues(CdocMain& document, CheckSettings settings);
    ~LevelIssues() override;
    LevelIssues(const LevelIssues&) = delete;
    LevelIssues& operator=(const LevelIssues&) = delete;

    // The level is checked afresh with these thresholds.
    void SetSettings(CheckSettings settings);
    const CheckSettings& Settings() const { return settings; }

    // How long one Flush copies a large level for.
    static constexpr double kCopySliceMs = 6.0;

    // Hands what changed since the last flush to the checker, or copies the next slice of a large
    // level for it for about sliceMs (the whole level for an infinite sliceMs); false when nothing
    // had changed.
    bool Flush(double sliceMs = kCopySliceMs);
    // Takes the checker's newest result, if it made one; true when the result changed.
    bool TakeResult();
    // The last result taken, if any.
    const CheckResult* Result() const { return result ? &*result : nullptr; }
    // Whether that result is for the level as it stands now (nothing changed since its copy was taken).
    bool ResultIsCurrent() const { return result && result->state == state; }
    // The level entity a finding of the current result names; null when the result is not current.
    Entity* EntityOf(std::uint64_t key) const;
    // A number that grows with every change of the level.
    std::uint64_t State() const { return state; }
    // Waits up to the time for the checker's result of the current state and takes it; false when
    // none came.
    bool WaitForCurrent(double seconds);

    CdocMain* Document() const { return document; }

    static std::uint64_t KeyOf(const Entity& entity) { return reinterpret_cast<std::uintptr_t>(&entity); }

private:
    void Changed() { ++state; }
    // The list changed while a copy was being taken: it starts afresh.
    void ListChanged();
    void EntityInserted(CdocMain& document, int position, Entity& entity) override;
    void EntityRemoved(CdocMain& document, int position, Entity& entity) override;
    void EntityMoved(CdocMain& document, int from, int to) override;
    void EntityChanged(CdocMain& document, Entity& entity) override;
    void AllEntitiesChanged(CdocMain& document) override;
    void EntitiesReset(CdocMain& document) override;
    void DocumentDestroyed(CdocMain& document) override;

    CdocMain* document;
    CheckSettings settings;
    std::unique_ptr<BackgroundChecker> checker;
    std::uint64_t state = 1;
    std::uint64_t submitted = 0;
    bool checkAll = true;
    std::unordered_set<Entity*> changed;
    std::vector<std::uint64_t> removed;
    // The whole copy being taken, and how much of the list it holds.
    bool copying = false;
    std::vector<CheckedEntity> copy;
    std::optional<CheckResult> result;
};
