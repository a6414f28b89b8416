#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CdocMain;
class Entity;

// One change of a level that can be made, taken back and made again. A step keeps only what the
// change touches, never a copy of the level. A command makes its change through the step's own
// Redo (CdocMain::Apply); a drag, which changes the level live, keeps its step after the change.
// Undo is called only with the level as Redo (or the change itself) left it, Redo only with the
// level as Undo left it.
class HistoryStep {
public:
    explicit HistoryStep(std::string name_) : name(std::move(name_)) {}
    virtual ~HistoryStep() = default;
    HistoryStep(const HistoryStep&) = delete;
    HistoryStep& operator=(const HistoryStep&) = delete;

    const std::string& Name() const { return name; }
    virtual void Undo(CdocMain& document) = 0;
    virtual void Redo(CdocMain& document) = 0;
    // The memory the step holds, roughly, in bytes; from its first Redo (or from when it is kept)
    // on, it changes only when the step takes another in.
    virtual std::size_t Bytes() const = 0;
    // The entity the step changed as the level stands after Undo (undone) or Redo; null when it is
    // not in the level then, or when the step changed no single entity.
    virtual Entity* Affected(const CdocMain& document, bool undone) const = 0;
    // Every entity the step changed, as the level stands after Undo (undone) or Redo, added to out:
    // what the selection becomes then. By default the one Affected gives.
    virtual void AffectedEntities(const CdocMain& document, bool undone, std::vector<Entity*>& out) const {
        if (Entity* entity = Affected(document, undone)) {
            out.push_back(entity);
        }
    }
    // Takes in later, a step just made after this one, so that this one stands for both from now
    // on; false (nothing changed) when it does not.
    virtual bool Merge(HistoryStep& /*later*/) { return false; }

private:
    std::string name;
};

// The steps of one level, oldest first, with the place the level stands at among them: Index()
// steps are applied. The clean index is where the level was last opened or saved; -1 when that
// state can no longer be reached (its steps were dropped or discarded).
class LevelHistory {
public:
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t(256) << 20;

    int Count() const { return static_cast<int>(steps.size()); }
    int Index() const { return index; }
    int CleanIndex() const { return cleanIndex; }
    bool IsClean() const { return index == cleanIndex; }
    // Whether the first state (before Step(0)) is the level as opened: false once the memory bound
    // dropped the oldest steps.
    bool StartsAtOpened() const { return !droppedOldest; }
    bool CanUndo() const { return index > 0; }
    bool CanRedo() const { return index < Count(); }
    const HistoryStep& Step(int i) const { return *steps[static_cast<std::size_t>(i)]; }
    std::size_t Bytes() const { return bytes; }
    std::size_t MemoryLimit() const { return limit; }
    // Changes with every change to the steps, the index or the clean index.
    std::uint64_t Revision() const { return revision; }

    // Adds a step after the current one, dropping the steps that could have been redone, then the
    // oldest steps while the history holds more than its limit (the new step always stays).
    void Push(std::unique_ptr<HistoryStep> step);
    // Lets the newest step take in step, just made after it: only when that step is the current
    // one and not the saved state. False when it did not.
    bool MergeIntoLast(HistoryStep& step);
    // The step to undo or redo next, which the caller then applies; the index moves by one.
    HistoryStep* TakeUndo();
    HistoryStep* TakeRedo();
    void SetClean() {
        cleanIndex = index;
        ++revision;
    }
    void Clear();
    void SetMemoryLimit(std::size_t bytesAllowed);

private:
    void Trim();

    std::deque<std::unique_ptr<HistoryStep>> steps;
    int index = 0;
    int cleanIndex = 0;
    std::size_t bytes = 0;
    std::size_t limit = kDefaultMemoryLimit;
    std::uint64_t revision = 0;
    bool droppedOldest = false;
};
