/*
 * Answers questions about Tab order from a widget's own state and its chain of parents.
 */
#include "FocusChain.h"

#include <QMdiSubWindow>
#include <QWidget>

bool IsTabStop(const QWidget* widget, const QWidget* top) {
    // A widget with a focus proxy passes its focus on, so it is no stop itself.
    return widget->window() == top && (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() &&
           widget->isVisibleTo(top) && widget->focusProxy() == nullptr;
}

bool InLevelWindow(const QWidget* widget, const QWidget* top) {
    for (const QWidget* up = widget; up != nullptr && up != top; up = up->parentWidget()) {
        if (qobject_cast<const QMdiSubWindow*>(up) != nullptr) {
            return true;
        }
    }
    return false;
}
