#pragma once

#include <QDockWidget>

// A side panel of the main window: a caption ("Entities", "Hierarchy") above one panel window that
// fills the panel's height. The pointer moving over the panel outside the panel window is reported,
// so that the entity list can drop its hover frame.
class CrebarVertical : public QDockWidget {
    Q_OBJECT
public:
    CrebarVertical(const QString& caption, QWidget* panelWindow, QWidget* parent = nullptr);

    QWidget* PanelWindow() const { return widget(); }

signals:
    void pointerOutsidePanelWindow();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};
