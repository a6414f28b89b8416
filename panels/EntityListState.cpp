#include "EntityListState.h"

#include "EditController.h"

EntityListState::EntityListState(const std::vector<std::string>& kinds_) : kinds(kinds_) {}

int EntityListState::RowAt(int y) const {
    if (y < 0) {
        return -1;
    }
    const int row = y / kRowHeight;
    return row < RowCount() ? row : -1;
}

bool EntityListState::MouseMove(int row) {
    const bool changed = row != hotIndex;
    hotIndex = row;
    return changed;
}

void EntityListState::Press(int row, EditController* controller) {
    // The list box's own handling comes first: its selection and caret follow a click on a row.
    if (row >= 0) {
        shownSelection = row;
        caret = row;
    }
    if (controller == nullptr) {
        shownSelection = -1;
        return;
    }
    if (row < 0) {
        controller->EndCreate(true);
        return;
    }
    if (row == selectedIndex) {
        if (!continuous) {
            continuous = true;
            controller->continuous = true;
        }
        return;
    }
    selectedIndex = row;
    continuous = false;
    // Starting the kind cancels an entity being placed, and that cancellation resets this list;
    // the row is shown selected all the same, without being remembered.
    controller->BeginCreate(kinds[row]);
    shownSelection = row;
}

void EntityListState::MoveSelection(int row) {
    if (row >= 0 && row < RowCount()) {
        shownSelection = row;
        caret = row;
    }
}

bool EntityListState::ResetHover() {
    if (hotIndex == -1) {
        return false;
    }
    hotIndex = -1;
    return true;
}

void EntityListState::ResetSelection() {
    continuous = false;
    selectedIndex = -1;
    shownSelection = -1;
}

void EntityListState::FollowCreation(const std::string& kind, bool continuousAdding) {
    ResetSelection();
    for (int row = 0; row < RowCount(); ++row) {
        if (kinds[row] == kind) {
            selectedIndex = row;
            shownSelection = row;
            continuous = continuousAdding;
            return;
        }
    }
}

EntityListState::Frame EntityListState::IconFrame(int row) const {
    if (IsSelected(row)) {
        return continuous ? Frame::Yellow : Frame::Red;
    }
    return row == hotIndex ? Frame::White : Frame::None;
}
