#include "CrebarVertical.h"

#include <QMouseEvent>

CrebarVertical::CrebarVertical(const QString& caption, QWidget* panelWindow, QWidget* parent)
    : QDockWidget(caption, parent) {
    setObjectName(caption);
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setMouseTracking(true);
    setWidget(panelWindow);
}

// Only movements over the panel itself arrive here (the caption, the borders); the panel window
// takes its own.
void CrebarVertical::mouseMoveEvent(QMouseEvent* event) {
    QWidget* panel = widget();
    if (panel != nullptr && !panel->geometry().contains(event->position().toPoint())) {
        emit pointerOutsidePanelWindow();
    }
    QDockWidget::mouseMoveEvent(event);
}
