#pragma once

#include "AccessibleRows.h"
#include "EntityListState.h"

#include <QImage>
#include <QWidget>

#include <vector>

class EditController;
class EntityRegistry;
class PanelHost;

// The list of entity kinds: one 30-pixel row per kind of the registry, drawn as the kind's icon
// (or its name), with a red frame on the chosen kind, yellow while continuous adding is on and a
// white one under the pointer. Clicks start, continue and cancel placing in the active level.
class ClistboxEntities : public QWidget, public AccessibleRows {
    Q_OBJECT
public:
    ClistboxEntities(PanelHost& host, const EntityRegistry& registry, QWidget* parent = nullptr);

    // With hoverOnly the hover frame goes, otherwise the chosen row and continuous adding.
    void ResetEntityList(bool hoverOnly);
    // Another level became active: the chosen row shows what its controller (null: no level) is
    // creating, if anything.
    void FollowLevel(const EditController* controller);

    const EntityListState& State() const { return state; }
    QSize sizeHint() const override;

    QAccessible::Role AccessibleRole() const override { return QAccessible::List; }
    QAccessible::Role AccessibleRowRole() const override { return QAccessible::ListItem; }
    int AccessibleRowCount() const override { return state.RowCount(); }
    QString AccessibleRowName(int row) const override;
    QRect AccessibleRowRect(int row) const override;
    int AccessibleRowAt(const QPoint& point) const override;
    bool AccessibleRowSelected(int row) const override { return state.IsSelected(row); }
    void AccessibleRowPress(int row) override;
    QString AccessibleRowDescription(int row) const override { return tips[row]; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect RowRect(int row) const;
    // A left press on a row (-1: below the rows), from the mouse or an assistive tool.
    void Press(int row);

    PanelHost& host;
    const EntityRegistry& registry;
    EntityListState state;
    // Row i's icon as loaded by the registry; null where the kind has none.
    std::vector<QImage> icons;
    // Row i's tooltip: the kind and how it is placed.
    std::vector<QString> tips;
};
