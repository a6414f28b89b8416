#include "LevelHistory.h"

void LevelHistory::Push(std::unique_ptr<HistoryStep> step) {
    ++revision;
    while (Count() > index) {
        bytes -= steps.back()->Bytes();
        steps.pop_back();
    }
    // The clean state lay among the steps just dropped, so redoing can no longer reach it.
    if (cleanIndex > index) {
        cleanIndex = -1;
    }
    bytes += step->Bytes();
    steps.push_back(std::move(step));
    ++index;
    Trim();
}

bool LevelHistory::MergeIntoLast(HistoryStep& step) {
    if (index == 0 || index != Count() || cleanIndex == index) {
        return false;
    }
    HistoryStep& last = *steps.back();
    const std::size_t before = last.Bytes();
    if (!last.Merge(step)) {
        return false;
    }
    bytes = bytes - before + last.Bytes();
    ++revision;
    Trim();
    return true;
}

HistoryStep* LevelHistory::TakeUndo() {
    if (!CanUndo()) {
        return nullptr;
    }
    --index;
    ++revision;
    return steps[static_cast<std::size_t>(index)].get();
}

HistoryStep* LevelHistory::TakeRedo() {
    if (!CanRedo()) {
        return nullptr;
    }
    ++revision;
    return steps[static_cast<std::size_t>(index++)].get();
}

void LevelHistory::Clear() {
    ++revision;
    steps.clear();
    index = 0;
    cleanIndex = 0;
    bytes = 0;
    droppedOldest = false;
}

void LevelHistory::SetMemoryLimit(std::size_t bytesAllowed) {
    limit = bytesAllowed;
    Trim();
}

void LevelHistory::Trim() {
    while (bytes > limit && Count() > 1 && index > 0) {
        bytes -= steps.front()->Bytes();
        steps.pop_front();
        --index;
        cleanIndex = cleanIndex > 0 ? cleanIndex - 1 : -1;
        droppedOldest = true;
        ++revision;
    }
}
