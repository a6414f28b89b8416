#pragma once

#include "AccessibleRows.h"
#include "HierarchyModel.h"

#include <QAbstractItemView>
#include <QPointer>

class CdocMain;
class KeyClaim;
class QLineEdit;

// The hierarchy tree: "Root node" with the active level's entities as children, top of the drawing
// order first, the level's selected entities selected and its current entity the current row. The
// rows select as lists do (Ctrl+click adds or takes out, Shift+click a range, Ctrl+A all listed); a
// selection made with the mouse or the keyboard selects those entities in the level once the tree's
// own handling of that input is over; a selection made by Refresh does nothing.
//
// The filter box (beside the tree, see HierarchyPanel) lists only the entities whose names hold its
// text; Escape in it, or emptying it, lists them all again.
//
// Every row has the same height and the tree holds just a root and its children, so geometry is
// arithmetic: nothing is laid out per row, and a refresh or a change in the level costs what it
// touches and what is on screen, however many entities the level has.
class CtreeLevelHierarchy : public QAbstractItemView, public AccessibleRows {
    Q_OBJECT
public:
    explicit CtreeLevelHierarchy(QLineEdit& filterBox, QWidget* parent = nullptr);

    // Shows document (none: the tree is empty), selects its current entity, expands the root and
    // ends a label edit.
    void Refresh(CdocMain* document);

    HierarchyModel& Model() { return model; }
    QLineEdit* FilterBox() const { return filterBox; }
    // The keyboard goes to the filter box, its text selected.
    void FocusFilter();
    bool IsRootExpanded() const { return rootExpanded; }
    void SetRootExpanded(bool expanded);
    int RowHeight() const;

    QAccessible::Role AccessibleRole() const override { return QAccessible::Tree; }
    QAccessible::Role AccessibleRowRole() const override { return QAccessible::TreeItem; }
    int AccessibleRowCount() const override { return VisibleRowCount(); }
    QString AccessibleRowName(int row) const override;
    QRect AccessibleRowRect(int row) const override;
    int AccessibleRowAt(const QPoint& point) const override;
    bool AccessibleRowSelected(int row) const override;
    void AccessibleRowPress(int row) override;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    // The user chose an entity with the mouse or the keyboard, after it was selected in the level.
    void EntityChosen(Entity* entity);
    // The user double-clicked an entity.
    void EntityActivated(Entity* entity);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Delegate;

    // Runs the tree's own handling of one user input, then selects in the level what it chose.
    template <typename Handle> void UserInput(Handle handle);
    int VisibleRowCount() const;
    // Selects the rows of the level's selection, the current entity's row current.
    void ShowCurrentEntity();
    // Ctrl+A: every entity row listed, as a choice of the user.
    void SelectAllRows();
    // Row v of the display: 0 is the root, v is entity v - 1.
    QModelIndex IndexOfRow(int row) const;
    int RowOf(const QModelIndex& index) const;
    int TextLeft(int row) const;
    int TextMargin() const;
    // Where a row's label lies in the viewport: only the label is highlighted and framed.
    QRect LabelRect(int row, const QString& text) const;
    void Changed();
    void ApplyFilter(const QString& text);

    HierarchyModel model;
    QLineEdit* filterBox;
    Delegate* delegate;
    bool rootExpanded = true;
    int userInputDepth = 0;
    bool refreshing = false;
    // The user input changed the tree's selection or current row.
    bool chosen = false;
    // The input being handled holds Ctrl.
    bool toggling = false;
    int hoverRow = -1;
    int rowHeight = 0;
};
