#pragma once

#include "CommandStates.h"
#include "OverlayCanvas.h"
#include "ToolView.h"

#include <QOpenGLWidget>
#include <QString>

#include <optional>

class CdocMain;

// The window that shows one level: it owns the GL context, draws the level into it and turns the
// window system's mouse, keyboard and focus events into the level's input. The shell hosts it and
// routes the view commands to it.
class CviewLevel : public QOpenGLWidget, public ToolView, public OverlayCanvas {
    Q_OBJECT

public:
    explicit CviewLevel(CdocMain& document, QWidget* parent = nullptr);
    ~CviewLevel() override;

    CdocMain& GetDocument() const { return document; }
    // The document changed: redraw.
    void OnUpdate();
    // Carries out one of the view's commands; false when commandId is not one of them.
    bool OnCommand(int commandId);
    // The state of one of the view's commands, nothing for any other command.
    std::optional<CommandState> GetCommandState(int commandId) const;
    // Why the view has no usable GL context ("Error: Failed to ..."), empty while it has one.
    const QString& ContextError() const { return contextError; }

    // ToolView
    void Invalidate() override;
    ScreenPoint ClientToScreen(ClientPoint clientPoint) override;
    void SetPointerPos(ScreenPoint screenPoint) override;
    void SetCursor(CursorShape shape) override;

    // OverlayCanvas, valid while a frame's overlay is drawn.
    OverlayPen SelectPen(const OverlayPen& pen) override;
    OverlayBrush SelectBrush(const OverlayBrush& brush) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;

signals:
    // A status bar pane (1 the pointer's position, 2 the entity under it, 3 the grid step, 0 the
    // message) is to show text.
    void PaneTextChanged(int pane, const QString& text);
    // The popup menu is to open at a point on the screen.
    void PopupRequested(const QPoint& screenPoint);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ReportContextError(const QString& step);
    void PrepareFrameState();

    CdocMain& document;
    QString contextError;
    bool contextChecked = false;
    int clientWidth = 0;
    int clientHeight = 0;
};
