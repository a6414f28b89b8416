#pragma once

#include "CommandStates.h"
#include "LevelRenderer.h"
#include "OverlayCanvas.h"
#include "RenderFrame.h"
#include "ViewInput.h"
#include "ViewWindow.h"

#include <QColor>
#include <QOpenGLWidget>
#include <QPen>
#include <QPoint>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CdocMain;
class QPainter;

// The window that shows one level. It owns the GL context and draws the level with the render pass,
// and turns the window system's mouse, focus and resize events into the plain events of the view's
// input handling (ViewInput), whose requests it carries out: redraws, markers, panes, cursors,
// picking, the popup menu and the grid step dialog. The shell routes the view's commands to it.
class CviewLevel : public QOpenGLWidget, public ViewWindow, public OverlayCanvas {
    Q_OBJECT

public:
    explicit CviewLevel(CdocMain& document, QWidget* parent = nullptr);
    ~CviewLevel() override;

    CdocMain& GetDocument() const { return document; }
    // The document's update notification: panes 3 and 4 show this view's grid step and zoom, and
    // the view redraws.
    void OnUpdate();
    // Carries out one of the view's commands; false when commandId is not one of them.
    bool OnCommand(int commandId);
    // The state of one of the view's commands, nothing for any other command.
    std::optional<CommandState> GetCommandState(int commandId) const;
    // Why no level view could be shown at all, empty when views can be: a platform without OpenGL, or
    // one that cannot put a GL widget on the screen (the offscreen platform), on which the window
    // holding a view would crash at its first paint. Call it once the QApplication exists.
    static std::string MissingOpenGl();
    // Why the view has no usable GL context ("Error: Failed to ..."), empty while it has one.
    const QString& ContextError() const { return contextError; }

    // How long one paint of a frame may draw, in milliseconds: a frame that needs longer is drawn in
    // parts, one paint each, with the events that come between them handled meanwhile.
    static constexpr double kFrameBudgetMs = 150.0;
    // The snap marker: a square of this many logical pixels a side, in this colour.
    static constexpr int kSnapMarkerSize = 10;
    static inline const QColor kSnapMarkerColour{255, 160, 0};
    // True while the last frame is shown only in part and its rest is still to be drawn.
    bool Drawing() const { return renderer.Drawing(); }

    const ViewInput& Input() const { return input; }
    ViewInput& Input() { return input; }
    ViewCamera& Camera() { return input.camera; }
    // What the next frame is drawn from.
    RenderFrame Frame() const;
    // How many texture objects the view's context holds now.
    int TextureObjectCount() { return renderer.Textures().GetObjectCount(); }

    // A place of the level marked with a ring over the frame (the current row of the Issues panel),
    // or none.
    void SetIssuePlace(std::optional<Vector3> place);
    const std::optional<Vector3>& IssuePlace() const { return issuePlace; }

    // ToolView
    void Invalidate() override;
    ScreenPoint ClientToScreen(ClientPoint clientPoint) override;
    void SetPointerPos(ScreenPoint screenPoint) override;
    void SetCursor(CursorShape shape) override;
    // ViewWindow
    void XorMouseMarker(ClientPoint topLeft) override;
    void XorRectangle(ClientPoint a, ClientPoint b) override;
    void SetPaneText(int pane, const std::string& text) override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    int PickEntity(ClientPoint point) override;
    std::optional<std::vector<int>> EntitiesNear(ClientPoint point) override;
    std::optional<std::vector<int>> EntitiesInRectangle(ClientPoint a, ClientPoint b, bool crossing) override;
    void OpenPopupMenu(ClientPoint point) override;
    std::optional<double> RunGridStepDialog(double step) override;
    // OverlayCanvas, drawn over the finished frame.
    OverlayPen SelectPen(const OverlayPen& pen) override;
    OverlayBrush SelectBrush(const OverlayBrush& brush) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;

signals:
    // A status bar pane (1 the pointer's position, 2 the entity under it, 3 the grid step, 4 the
    // zoom) is to show text.
    void PaneTextChanged(int pane, const QString& text);
    // The popup menu is to open at a point on the screen.
    void PopupRequested(const QPoint& screenPoint);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CheckContext();
    void DrawIssuePlace(const RenderFrame& frame);
    // The marker and label of the target a placing or a drag snaps to, on the finished frame.
    void DrawSnapMarker();
    void ReportContextError(const QString& step);
    void ReleaseContext();
    QPainter& Painter();

    CdocMain& document;
    ViewInput input;
    LevelRenderer renderer;
    MarkerState markers;
    std::optional<Vector3> issuePlace;
    // The latest revision whose trees' widths follow their radii (see Tree::FollowRadii).
    std::uint64_t treesSeen = 0;
    QString contextError;
    // initializeGL has set up a context the render pass can use.
    bool glReady = false;
    // The next paint draws a whole new frame; otherwise it only XORs the pending mouse markers onto
    // the frame that is there.
    bool frameInvalid = true;
    std::vector<ClientPoint> pendingMarkers;
    // Selection rectangles to XOR, by their corners, in the same way.
    std::vector<std::pair<ClientPoint, ClientPoint>> pendingRectangles;
    // The overlay's painter, begun by the first overlay call of a frame.
    std::unique_ptr<QPainter> painter;
    OverlayPen pen;
    OverlayBrush brush;
    QPoint penPosition;
};
