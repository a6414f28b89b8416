#include "CtreeLevelHierarchy.h"

#include "CdocMain.h"
#include "DocumentController.h"
#include "EditController.h"
#include "KeyClaim.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// Where the children's connecting line runs, and where their labels start.
constexpr int kLineX = 10;
// The horizontal connector stops 3 pixels short of this, so it runs from x = 10 to x = 19.
constexpr int kChildTextLeft = 22;
constexpr int kRootTextLeft = 3;

} // namespace

// Labels drawn and edited as usual; the editor keeps Enter and Escape from the window's commands,
// and a label's tip appears only where the label does not fit.
class CtreeLevelHierarchy::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CtreeLevelHierarchy& tree_) : QStyledItemDelegate(&tree_), tree(tree_) {
        claim = new KeyClaim({Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}, this);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* created = QStyledItemDelegate::createEditor(parent, option, index);
        if (created != nullptr) {
            // The delegate has a single claim that watches every editor it creates. The base class
            // may return null, hence the test.
            claim->Watch(created);
            editor = created;
        }
        return created;
    }

    // The offered rectangle is only as wide as the label, too narrow for typing a longer name, so
    // the editor reaches to the viewport's right edge. In a viewport 200 wide, a label ending at
    // 80 gets an editor ending at 199; a label that already goes further keeps its own width.
    void updateEditorGeometry(QWidget* widget, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        QRect rect = option.rect;
        rect.setRight(std::max(rect.right(), tree.viewport()->width() - 1));
        widget->setGeometry(rect);
    }

    // A label ending at 199 in a viewport 200 wide fits, one ending at 200 does not. For a fitting
    // label the tip left from another row is hidden, and returning true keeps the base class from
    // showing one.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && option.rect.right() < view->viewport()->width()) {
            QToolTip::hideText();
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

    // Mutable because createEditor is const. The pointer turns null by itself when the view
    // destroys the editor, so Refresh and ApplyFilter can test it at any time.
    mutable QPointer<QWidget> editor;

private:
    CtreeLevelHierarchy& tree;
    KeyClaim* claim;
};

CtreeLevelHierarchy::CtreeLevelHierarchy(QLineEdit& filterBox_, QWidget* parent)
    : QAbstractItemView(parent), filterBox(&filterBox_) {
    InstallRowsAccessibility();
    // Home goes to the root here, not to the window's Fit Level.
    (new KeyClaim({Qt::Key_Home}, this))->Watch(this);
    filterBox->setPlaceholderText(QStringLiteral("Filter by name"));
    filterBox->setAccessibleName(QStringLiteral("Filter by name"));
    // Tab keeps leading from the tree to the level view; a click or Ctrl+F reaches the box.
    filterBox->setFocusPolicy(Qt::ClickFocus);
    // The keys that edit the text, not the window's commands of the same keys.
    (new KeyClaim({Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Backspace, Qt::Key_Delete,
                   Qt::Key_Home, Qt::Key_End, Qt::Key_Space, Qt::Key_Left, Qt::Key_Right},
                  this))
        ->Watch(filterBox);
    filterBox->installEventFilter(this);
    connect(filterBox, &QLineEdit::textChanged, this, &CtreeLevelHierarchy::ApplyFilter);
    delegate = new Delegate(*this);
    setItemDelegate(delegate);
    setModel(&model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setAccessibleName(QStringLiteral("Hierarchy"));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (userInputDepth > 0 && !refreshing) {
            chosen = true;
        }
    });
    // Ctrl+A selects the rows here, not the level's entities at large.
    (new KeyClaim({Qt::Key_A}, this))->Watch(this);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &CtreeLevelHierarchy::Changed);
    connect(&model, &QAbstractItemModel::rowsMoved, this, &CtreeLevelHierarchy::Changed);
    connect(&model, &QAbstractItemModel::modelReset, this, &CtreeLevelHierarchy::Changed);
    rowHeight = fontMetrics().height() + 4;
    resize(200, 100);
}

// An open editor belongs to a row of the old contents, so it is closed before the model is given
// the document. The flag stays set throughout, since both the model change and ShowCurrentEntity
// can move the current index.
void CtreeLevelHierarchy::Refresh(CdocMain* document) {
    refreshing = true;
    if (delegate->editor) {
        closeEditor(delegate->editor, QAbstractItemDelegate::RevertModelCache);
    }
    model.SetDocument(document);
    if (document != nullptr) {
        // Expanding comes first: under a collapsed root RowOf gives -1 for a child, and scrollTo
        // would do nothing.
        SetRootExpanded(true);
        ShowCurrentEntity();
    }
    refreshing = false;
}

void CtreeLevelHierarchy::ShowCurrentEntity() {
    CdocMain* document = model.Document();
    const EditController* controller = document != nullptr ? EditController::Of(*document) : nullptr;
    const DocumentController* plain = document != nullptr ? document->GetController() : nullptr;
    const QModelIndex current = model.IndexOf(plain != nullptr ? plain->GetCurrentEntity() : nullptr);
    QItemSelection selection;
    if (controller != nullptr && controller->SelectionCount() > 1) {
        // Runs of rows in one range each: a level all selected is one range, however long.
        int first = -1;
        int last = -1;
        const auto flush = [&] {
            if (first >= 0) {
                selection.select(model.index(first, 0, model.RootIndex()),
                                 model.index(last, 0, model.RootIndex()));
            }
        };
        controller->Selection().ForEach([&](int position) {
            const int row =
                model.IsFiltered() ? model.IndexOf(document->GetEntityAt(position)).row() : position;
            if (row < 0) {
                return;
            }
            if (row == last + 1 && first >= 0) {
                last = row;
            } else {
                flush();
                first = last = row;
            }
        });
        flush();
    } else if (current.isValid()) {
        selection.select(current, current);
    }
    // Cleared, then selected: compared with the old one range by range, a scattered selection would
    // cost the product of their numbers of ranges.
    selectionModel()->clearSelection();
    if (!selection.isEmpty()) {
        selectionModel()->select(selection, QItemSelectionModel::Select);
    }
    if (current.isValid()) {
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        scrollTo(current);
    } else {
        selectionModel()->clearCurrentIndex();
    }
}

void CtreeLevelHierarchy::ApplyFilter(const QString& text) {
    // The earlier value is put back at the end, not plain false, so that a filter change in the
    // middle of a refresh does not end the refresh's protection.
    const bool wasRefreshing = refreshing;
    refreshing = true;
    if (delegate->editor) {
        closeEditor(delegate->editor, QAbstractItemDelegate::RevertModelCache);
    }
    model.SetFilter(text.toStdString());
    ShowCurrentEntity();
    refreshing = wasRefreshing;
}

void CtreeLevelHierarchy::FocusFilter() {
    filterBox->setFocus(Qt::ShortcutFocusReason);
    filterBox->selectAll();
}

// Clearing the box emits textChanged, which runs ApplyFilter with an empty text. If the box is
// already empty no signal is sent, but Escape is consumed all the same.
bool CtreeLevelHierarchy::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filterBox && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        filterBox->clear();
        return true;
    }
    return QAbstractItemView::eventFilter(watched, event);
}

void CtreeLevelHierarchy::SetRootExpanded(bool expanded) {
    if (expanded == rootExpanded) {
        return;
    }
    rootExpanded = expanded;
    // A collapsed root leaves its children without rows, so a current child hands over to the
    // root. A double click calls this outside UserInput, so that move is not taken as a choice by
    // the user.
    if (!expanded && currentIndex().isValid() && currentIndex() != model.RootIndex()) {
        selectionModel()->setCurrentIndex(model.RootIndex(), QItemSelectionModel::ClearAndSelect);
    }
    Changed();
}

int CtreeLevelHierarchy::RowHeight() const {
    return rowHeight;
}

// LabelRect adds this margin twice to the text width and paintEvent takes it off at both sides, so
// the two must use the same value for the text to fit.
int CtreeLevelHierarchy::TextMargin() const {
    return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

// In viewport coordinates, so the top can be negative for a row scrolled off. With rows 20 high
// and the view scrolled by 15, row 2 starts at 40 - 15 = 25.
QRect CtreeLevelHierarchy::LabelRect(int row, const QString& text) const {
    return {TextLeft(row) - horizontalOffset(), row * rowHeight - verticalOffset(),
            fontMetrics().horizontalAdvance(text) + 2 * TextMargin(), rowHeight};
}

void CtreeLevelHierarchy::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The height is cached, so it has to be computed again here, with the constructor's
        // formula. A new style can also change the text margin, which the repaint picks up.
        rowHeight = fontMetrics().height() + 4;
        Changed();
    }
}

int CtreeLevelHierarchy::VisibleRowCount() const {
    if (model.Document() == nullptr) {
        return 0;
    }
    return rootExpanded ? model.EntityCount() + 1 : 1;
}

// Rows outside the display give an invalid index, so callers may pass an unchecked row such as one
// below the last. Row 3 is the root's child 2.
QModelIndex CtreeLevelHierarchy::IndexOfRow(int row) const {
    if (row < 0 || row >= VisibleRowCount()) {
        return {};
    }
    return row == 0 ? model.RootIndex() : model.index(row - 1, 0, model.RootIndex());
}

// The inverse of IndexOfRow. Gives -1 for an invalid index, one of another model, or a child while
// the root is collapsed; callers take -1 as not displayed.
int CtreeLevelHierarchy::RowOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != &model) {
        return -1;
    }
    if (!index.parent().isValid()) {
        return 0;
    }
    return rootExpanded ? index.row() + 1 : -1;
}

int CtreeLevelHierarchy::TextLeft(int row) const {
    return row == 0 ? kRootTextLeft : kChildTextLeft;
}

QString CtreeLevelHierarchy::AccessibleRowName(int row) const {
    return IndexOfRow(row).data().toString();
}

QRect CtreeLevelHierarchy::AccessibleRowRect(int row) const {
    const QRect label = LabelRect(row, AccessibleRowName(row));
    return {viewport()->mapToGlobal(label.topLeft()), label.size()};
}

int CtreeLevelHierarchy::AccessibleRowAt(const QPoint& point) const {
    const QPoint local = viewport()->mapFromGlobal(point);
    // The viewport test is needed because indexAt adds the scroll position: with rows 20 high and
    // a scroll of 40, a point 10 pixels above the viewport would count as 30 and hit row 1.
    return viewport()->rect().contains(local) ? RowOf(indexAt(local)) : -1;
}

bool CtreeLevelHierarchy::AccessibleRowSelected(int row) const {
    return selectionModel()->isSelected(IndexOfRow(row));
}

void CtreeLevelHierarchy::AccessibleRowPress(int row) {
    const QModelIndex index = IndexOfRow(row);
    if (index.isValid()) {
        // Goes through UserInput, so an assistive tool's press selects the entity in the level
        // just as a click does.
        UserInput([&] { selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect); });
    }
}

QRect CtreeLevelHierarchy::visualRect(const QModelIndex& index) const {
    const int row = RowOf(index);
    if (row < 0) {
        return {};
    }
    return LabelRect(row, index.data().toString());
}

// The bar counts pixels and limits any value to its range, so the sums below may overshoot. With
// rows 20 high and a view of 100 at position 0, row 10 spans 200 to 220: EnsureVisible moves to
// 120, the least that shows it, and PositionAtCenter to 160.
void CtreeLevelHierarchy::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const int row = RowOf(index);
    if (row < 0) {
        return;
    }
    const int top = row * RowHeight();
    const int bottom = top + RowHeight();
    const int view = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        bar->setValue(top);
        break;
    case PositionAtBottom:
        bar->setValue(bottom - view);
        break;
    case PositionAtCenter:
        bar->setValue(top - (view - RowHeight()) / 2);
        break;
    case EnsureVisible:
        if (top < bar->value()) {
            bar->setValue(top);
        } else if (bottom > bar->value() + view) {
            bar->setValue(bottom - view);
        }
        break;
    }
}

QModelIndex CtreeLevelHierarchy::indexAt(const QPoint& point) const {
    const int y = point.y() + verticalOffset();
    // Tested before the division, which rounds towards zero: -5 / 20 is 0 and would hit the root.
    // The x position is not looked at, so the whole width of a row counts.
    if (y < 0) {
        return {};
    }
    return IndexOfRow(y / RowHeight());
}

QModelIndex CtreeLevelHierarchy::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = VisibleRowCount();
    if (count == 0) {
        return {};
    }
    // No current row counts as the root.
    const int row = std::max(RowOf(currentIndex()), 0);
    // One row less than fits, so that a row stays in sight across a page step: 100 pixels of
    // 20-pixel rows give 4. A very low viewport still moves by 1.
    const int page = std::max(viewport()->height() / RowHeight() - 1, 1);
    int next = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        next = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        next = row + 1;
        break;
    case MovePageUp:
        next = row - page;
        break;
    case MovePageDown:
        next = row + page;
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = count - 1;
        break;
    case MoveLeft:
        // Left on a child goes to the root without collapsing it; only on the root does it
        // collapse.
        if (row == 0) {
            SetRootExpanded(false);
        }
        next = 0;
        break;
    case MoveRight:
        // The first Right on a collapsed root only expands it and the next one enters the
        // children. On a child, Right leaves the row as it is.
        if (row == 0 && !rootExpanded) {
            SetRootExpanded(true);
        } else if (row == 0) {
            next = 1;
        }
        break;
    }
    // The row count is asked for again because Left and Right may have changed it. The root
    // remains in any case, so the upper bound is at least 0; Right on a root without children is
    // clamped back to 0.
    return IndexOfRow(std::clamp(next, 0, VisibleRowCount() - 1));
}

int CtreeLevelHierarchy::horizontalOffset() const {
    return 0;
}

int CtreeLevelHierarchy::verticalOffset() const {
    return verticalScrollBar()->value();
}

bool CtreeLevelHierarchy::isIndexHidden(const QModelIndex& index) const {
    return index.isValid() && index.parent().isValid() && !rootExpanded;
}

// A selection range lies under one parent, so the root and its children need separate ranges: rows
// 0 to 3 become the root and rows 1 to 3. If the rectangle meets no row the selection stays empty,
// and flags still apply, which can clear the old one.
void CtreeLevelHierarchy::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    const int count = VisibleRowCount();
    const int first = std::max((rect.top() + verticalOffset()) / RowHeight(), 0);
    const int last = std::min((rect.bottom() + verticalOffset()) / RowHeight(), count - 1);
    QItemSelection selection;
    if (first <= last) {
        if (first == 0) {
            selection.select(model.RootIndex(), model.RootIndex());
        }
        if (last >= 1) {
            selection.select(IndexOfRow(std::max(first, 1)), IndexOfRow(last));
        }
    }
    selectionModel()->select(selection, flags);
}

QRegion CtreeLevelHierarchy::visualRegionForSelection(const QItemSelection& selection) const {
    // Only what lies in the viewport: a scattered selection has a range for every few rows.
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        const int top = RowOf(range.topLeft());
        const int bottom = RowOf(range.bottomRight());
        if (top >= 0 && bottom >= top) {
            const QRect rows = QRect(0, top * RowHeight() - verticalOffset(), viewport()->width(),
                                     (bottom - top + 1) * RowHeight())
                                   .intersected(shown);
            if (!rows.isEmpty()) {
                region += rows;
            }
        }
    }
    return region;
}

QItemSelectionModel::SelectionFlags CtreeLevelHierarchy::selectionCommand(const QModelIndex& index,
                                                                          const QEvent* event) const {
    // The root stands for no entity: choosing it selects it alone.
    if (RowOf(index) == 0) {
        return QItemSelectionModel::ClearAndSelect;
    }
    return QAbstractItemView::selectionCommand(index, event);
}

void CtreeLevelHierarchy::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    if (userInputDepth > 0 && !refreshing) {
        chosen = true;
    }
}

void CtreeLevelHierarchy::SelectAllRows() {
    if (VisibleRowCount() > 1) {
        UserInput([&] {
            selectionModel()->select(QItemSelection(IndexOfRow(1), IndexOfRow(VisibleRowCount() - 1)),
                                     QItemSelectionModel::ClearAndSelect);
            if (RowOf(currentIndex()) < 1) {
                selectionModel()->setCurrentIndex(IndexOfRow(1), QItemSelectionModel::NoUpdate);
            }
        });
    }
}

template <typename Handle> void CtreeLevelHierarchy::UserInput(Handle handle) {
    ++userInputDepth;
    handle();
    --userInputDepth;
    if (userInputDepth > 0 || !chosen) {
        return;
    }
    chosen = false;
    CdocMain* document = model.Document();
    EditController* controller = document != nullptr ? EditController::Of(*document) : nullptr;
    std::vector<Entity*> entities;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.parent() != model.RootIndex()) {
            continue;
        }
        for (int row = range.top(); row <= range.bottom(); ++row) {
            entities.push_back(model.EntityAt(model.index(row, 0, model.RootIndex())));
        }
    }
    if (controller != nullptr && model.IsFiltered() && toggling) {
        // Ctrl adds to or takes from the selection: what the filter hides stays as it is.
        for (Entity* entity : controller->SelectedEntities()) {
            if (!model.IndexOf(entity).isValid()) {
                entities.push_back(entity);
            }
        }
    }
    Entity* current = model.EntityAt(currentIndex());
    // The level's refresh that follows rebuilds this tree, so it runs only now that the tree's own
    // handling of the input, and of the selection change it made, is over.
    if (!entities.empty() && controller != nullptr) {
        if (entities.size() == 1 && !model.IsFiltered()) {
            current = entities.front();
        }
        if (entities.size() == 1) {
            controller->SelectEntity(entities.front());
        } else {
            controller->SelectEntities(entities, current, false);
        }
        if (current != nullptr && controller->IsSelected(current)) {
            emit EntityChosen(current);
        }
    } else if (controller != nullptr && selectionModel()->selectedIndexes().isEmpty() &&
               controller->HasSelection()) {
        // Every row taken out with Ctrl: nothing is selected in the level either.
        controller->SelectNone();
    } else {
        // The root selects nothing in the level, so the highlight goes back to what the level has
        // selected: the tree never shows a selection that is not the level's.
        refreshing = true;
        ShowCurrentEntity();
        refreshing = false;
    }
}

void CtreeLevelHierarchy::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    Changed();
}

void CtreeLevelHierarchy::Changed() {
    // The range comes before the repaint: when rows vanish, setRange pulls the scroll position
    // back into range, and painting uses that position.
    updateGeometries();
    viewport()->update();
}

void CtreeLevelHierarchy::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(RowHeight());
    bar->setPageStep(viewport()->height());
    // The range is in pixels: 30 rows of 20 in a viewport of 400 give 0 to 200. When all rows fit
    // it is 0 to 0 and nothing scrolls.
    bar->setRange(0, std::max(0, VisibleRowCount() * RowHeight() - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

bool CtreeLevelHierarchy::viewportEvent(QEvent* event) {
    // No mouse move follows once the pointer has left, so without this the last hovered label
    // would stay underlined.
    if (event->type() == QEvent::Leave && hoverRow >= 0) {
        hoverRow = -1;
        viewport()->update();
    }
    return QAbstractItemView::viewportEvent(event);
}

void CtreeLevelHierarchy::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int height = RowHeight();
    const int offset = verticalOffset();
    const int count = VisibleRowCount();
    // Only rows touching the exposed area are drawn. With rows 20 high and a scroll of 10, an area
    // from 40 to 99 gives 50 / 20 = 2 to 109 / 20 = 5. Without a document last is -1 and the loop
    // does not run.
    const int first = std::max((event->rect().top() + offset) / height, 0);
    const int last = std::min((event->rect().bottom() + offset) / height, count - 1);
    QPen line(palette().color(QPalette::Mid), 1, Qt::DotLine);
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    base.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    base.features = QStyleOptionViewItem::HasDisplay;
    QFont hotFont = font();
    hotFont.setUnderline(true);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = IndexOfRow(row);
        const int top = row * height - offset;
        if (row > 0) {
            painter.setPen(line);
            const int middle = top + height / 2;
            // The vertical line runs through to the next child, but on the last row it stops at
            // the middle, where the horizontal one branches off.
            painter.drawLine(kLineX, top, kLineX, row == count - 1 ? middle : top + height - 1);
            painter.drawLine(kLineX, middle, kChildTextLeft - 3, middle);
        }
        // Drawn here rather than by the delegate, whose text layout costs several times as much
        // for the same single-line label.
        const QString text = index.data().toString();
        base.rect = LabelRect(row, text);
        // A fresh copy for each row, so that the selected and hover states set below do not carry
        // over to the next.
        QStyleOptionViewItem option = base;
        option.index = index;
        option.text = text;
        const bool selected = selectionModel()->isSelected(index);
        if (selected) {
            option.state |= QStyle::State_Selected;
        }
        if (row == hoverRow) {
            option.state |= QStyle::State_MouseOver;
        }
        style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, this);
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        painter.setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // Hot tracking: the label under the pointer is underlined.
        painter.setFont(row == hoverRow ? hotFont : font());
        painter.drawText(option.rect.adjusted(TextMargin(), 0, -TextMargin(), 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (index == currentIndex() && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = option.rect;
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor =
                option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void CtreeLevelHierarchy::mousePressEvent(QMouseEvent* event) {
    // The other buttons choose nothing (they would make the item under them current).
    // Below the rows a press keeps the selection as it is.
    if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    toggling = event->modifiers().testFlag(Qt::ControlModifier);
    UserInput([&] { QAbstractItemView::mousePressEvent(event); });
    toggling = false;
}

void CtreeLevelHierarchy::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex hovered = indexAt(event->position().toPoint());
    const int row = RowOf(hovered);
    // Repaints only when the pointer enters another row, not on each move. This comes before the
    // drag test, so the hover also follows a drag.
    if (row != hoverRow) {
        hoverRow = row;
        viewport()->update();
    }
    // A drag chooses nothing: the item the press chose stays the selected one.
    if (event->buttons() != Qt::NoButton) {
        return;
    }
    QAbstractItemView::mouseMoveEvent(event);
}

void CtreeLevelHierarchy::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    UserInput([&] { QAbstractItemView::mouseReleaseEvent(event); });
}

void CtreeLevelHierarchy::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on the root toggles it and skips the base class. Below the last row RowOf
    // gives -1, so nothing toggles there.
    if (event->button() == Qt::LeftButton && RowOf(indexAt(event->position().toPoint())) == 0) {
        SetRootExpanded(!rootExpanded);
        return;
    }
    UserInput([&] { QAbstractItemView::mouseDoubleClickEvent(event); });
    if (event->button() == Qt::LeftButton) {
        // The entity is looked up after UserInput, because a choice made there may have refreshed
        // the rows. It also means that EntityChosen, if sent, precedes EntityActivated.
        if (Entity* entity = model.EntityAt(indexAt(event->position().toPoint()))) {
            emit EntityActivated(entity);
        }
    }
}

void CtreeLevelHierarchy::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        if (event->modifiers() & Qt::ShiftModifier) {
            CdocMain* document = model.Document();
            if (EditController* controller = document != nullptr ? EditController::Of(*document) : nullptr) {
                controller->SelectNone();
            }
        } else {
            SelectAllRows();
        }
        event->accept();
        return;
    }
    toggling = event->modifiers().testFlag(Qt::ControlModifier);
    UserInput([&] { QAbstractItemView::keyPressEvent(event); });
    toggling = false;
}
