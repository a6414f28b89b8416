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
};

// Makes every widget that implements AccessibleRows known to assistive tools that way; each such
// widget calls it once it is made.
void InstallRowsAccessibility();
