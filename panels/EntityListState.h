#pragma once

#include <string>
#include <vector>

class EditController;

// The entity list's own state and its click and hover rules, apart from any window: which row the
// pointer is over, which kind was last started from the list, whether continuous adding is shown,
// and the list box's own selected and focused rows.
class EntityListState {
public:
    static constexpr int kRowHeight = 30;

    enum class Frame { None, Red, Yellow, White };

    // kinds are the registry's names; row i stands for kinds[i].
    explicit EntityListState(const std::vector<std::string>& kinds);

    int RowCount() const { return static_cast<int>(kinds.size()); }
    // The row at a y position of the list, or -1 below the last row (and above the first).
    int RowAt(int y) const;
    const std::string& KindAt(int row) const { return kinds[row]; }

    // The pointer moved over the list at row (-1: below the rows). True when hotIndex changed.
    bool MouseMove(int row);
    // A left press at row (-1: below the rows) with the active level's controller, or none when no
    // level is active. The controller may call back into ResetSelection while this runs.
    void Press(int row, EditController* controller);
    // The list's keyboard moves its own selection only; nothing is started.
    void MoveSelection(int row);
    // ResetEntityList(true): true when there was a hover frame to clear.
    bool ResetHover();
    // ResetEntityList(false).
    void ResetSelection();
    // Shows the kind of an entity being created in the level that became active as chosen, as a
    // click on its row would have; no such kind, or none being created, resets the selection.
    void FollowCreation(const std::string& kind, bool continuousAdding);

    // The frame drawn on a row that shows an icon.
    Frame IconFrame(int row) const;
    bool IsSelected(int row) const { return row >= 0 && row == shownSelection; }
    // The row that holds the keyboard focus while the list has it.
    int FocusRow() const { return caret; }

    int hotIndex = -1;
    int selectedIndex = -1;
    bool continuous = false;

private:
    const std::vector<std::string>& kinds;
    // The list box's own selection (the row drawn as selected) and its caret.
    int shownSelection = -1;
    int caret = 0;
};
