#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

// What assistive tools (screen readers, UI test tools) are told about a widget that paints its own
// rows, such as the entity list and the hierarchy: each row is an item with a name, a place on the
// screen and a selected state, so that it can be found and clicked.
class AccessibleRows {
public:
    virtual ~AccessibleRows() = default;

    // The widget's own role and its rows' role (List and ListItem, Tree and TreeItem).
    virtual QAccessible::Role AccessibleRole() const = 0;
    virtual QAccessible::Role AccessibleRowRole() const = 0;
    // The rows shown now, top first.
    virtual int AccessibleRowCount() const = 0;
    virtual QString AccessibleRowName(int row) const = 0;
    // In screen coordinates.
    virtual QRect AccessibleRowRect(int row) const = 0;
    // The row at a point of the screen, or -1.
    virtual int AccessibleRowAt(const QPoint& point) const = 0;
    virtual bool AccessibleRowSelected(int row) const = 0;
    // What the row's tooltip says, if it has one.
    virtual QString AccessibleRowDescription(int) const { return {}; }
    // The row's press action: what a left click on the row does.
    virtual void AccessibleRowPress(int row) = 0;
};

// Makes every widget that implements AccessibleRows known to assistive tools that way; each such
// widget calls it first thing in its constructor, before anything (its accessible name) makes
// Qt build and keep a plain interface for it.
void InstallRowsAccessibility();
