#include "CviewLevel.h"

#include "CdialogGridStep.h"
#include "CdocMain.h"
#include "CursorImages.h"
#include "EditController.h"
#include "Entity.h"
#include "SelectionOutlines.h"
#include "Tree.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QPixmap>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>

namespace {

std::optional<MouseButton> ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return ButtonLeft;
    case Qt::MiddleButton:
        return ButtonMiddle;
    case Qt::RightButton:
        return ButtonRight;
    default:
        return std::nullopt;
    }
}

// The buttons held and the modifier keys, as the event reports them after it happened.
KeyFlags KeyFlagsOf(const QMouseEvent& event) {
    KeyFlags flags = KeyNone;
    const Qt::MouseButtons held = event.buttons();
    flags |= held.testFlag(Qt::LeftButton) ? KeyLeftButton : KeyNone;
    flags |= held.testFlag(Qt::RightButton) ? KeyRightButton : KeyNone;
    flags |= held.testFlag(Qt::MiddleButton) ? KeyMiddleButton : KeyNone;
    flags |= event.modifiers().testFlag(Qt::ShiftModifier) ? KeyShift : KeyNone;
    flags |= event.modifiers().testFlag(Qt::ControlModifier) ? KeyControl : KeyNone;
    flags |= event.modifiers().testFlag(Qt::AltModifier) ? KeyAlt : KeyNone;
    return flags;
}

ClientPoint PointOf(const QMouseEvent& event) {
    const QPointF p = event.position();
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

QCursor ProgramCursor(const CursorImage& image) {
    const QPixmap pixmap(QStringLiteral(":/cursors/") + QString::fromLatin1(image.fileName));
    return QCursor(pixmap, image.hotX, image.hotY);
}

QCursor CursorOf(CursorShape shape) {
    switch (shape) {
    case CursorShape::Arrow:
        return QCursor(Qt::ArrowCursor);
    case CursorShape::SizeAll:
        return QCursor(Qt::SizeAllCursor);
    case CursorShape::SizeNS:
        return QCursor(Qt::SizeVerCursor);
    case CursorShape::SizeWE:
        return QCursor(Qt::SizeHorCursor);
    case CursorShape::Rotate:
        return ProgramCursor(kRotateCursorImage);
    case CursorShape::Scale:
        return ProgramCursor(kScaleCursorImage);
    case CursorShape::Cross:
        return ProgramCursor(kDefaultCursorImage);
    }
    return QCursor(Qt::ArrowCursor);
}

// Set while MissingOpenGl makes a widget to learn whether the platform can show it, which Qt says
// only in a warning; other messages go on to the handler that was there.
bool widgetUnsupported = false;
QtMessageHandler previousHandler = nullptr;

void WatchForUnsupportedWidget(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QOpenGLWidget is not supported"))) {
        widgetUnsupported = true;
    } else if (previousHandler) {
        previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

} // namespace

std::string CviewLevel::MissingOpenGl() {
    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    if (!context.create()) {
        return "cannot create an OpenGL context";
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        return "cannot make an OpenGL context current";
    }
    context.doneCurrent();
    widgetUnsupported = false;
    previousHandler = qInstallMessageHandler(WatchForUnsupportedWidget);
    { const QOpenGLWidget probe; }
    qInstallMessageHandler(previousHandler);
    if (widgetUnsupported) {
        return "the " + QGuiApplication::platformName().toStdString() + " platform cannot show OpenGL views";
    }
    return {};
}

CviewLevel::CviewLevel(CdocMain& document_, QWidget* parent)
    : QOpenGLWidget(parent), document(document_), input(document_, *this) {
    // Zoomed out, the pixel layer keeps the drawing order in the depth buffer.
    QSurfaceFormat surface = format();
    surface.setDepthBufferSize(24);
    setFormat(surface);
    // A frame of a large level drawn at once would hold up the interface.
    renderer.LimitFrameTime(kFrameBudgetMs);
    // A selection that changes alone redraws only its outlines over the level's kept picture.
    renderer.KeepImages(true);
    // Markers move by XOR onto the frame that is there, without a new frame.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(CursorOf(CursorShape::Cross));
}

CviewLevel::~CviewLevel() {
    if (QOpenGLContext* glContext = context()) {
        disconnect(glContext, nullptr, this, nullptr);
        ReleaseContext();
    }
}

void CviewLevel::ReleaseContext() {
    glReady = false;
    makeCurrent();
    renderer.ReleaseContext();
    doneCurrent();
}

RenderFrame CviewLevel::Frame() const {
    RenderFrame frame;
    frame.camera = input.camera;
    frame.devicePixelRatio = devicePixelRatioF();
    frame.mouseMarkerPoint = input.camera.SnappedClientPoint(input.lastMousePoint,
                                                             ViewCamera::SnapRuleApplies(input.Controller()));
    return frame;
}

void CviewLevel::OnUpdate() {
    input.OnUpdate();
}

bool CviewLevel::OnCommand(int commandId) {
    return input.OnCommand(commandId);
}

std::optional<CommandState> CviewLevel::GetCommandState(int commandId) const {
    return input.GetCommandState(commandId);
}

void CviewLevel::Invalidate() {
    frameInvalid = true;
    pendingMarkers.clear();
    update();
}

ScreenPoint CviewLevel::ClientToScreen(ClientPoint clientPoint) {
    const QPoint p = mapToGlobal(QPoint(clientPoint.x, clientPoint.y));
    return {p.x(), p.y()};
}

void CviewLevel::SetPointerPos(ScreenPoint screenPoint) {
    QCursor::setPos(screen(), screenPoint.x, screenPoint.y);
}

void CviewLevel::SetCursor(CursorShape shape) {
    setCursor(CursorOf(shape));
}

void CviewLevel::XorMouseMarker(ClientPoint topLeft) {
    // A frame about to be drawn carries the marker already.
    if (!frameInvalid) {
        pendingMarkers.push_back(topLeft);
        update();
    }
}

void CviewLevel::XorRectangle(ClientPoint a, ClientPoint b) {
    if (!frameInvalid) {
        pendingRectangles.emplace_back(a, b);
        update();
    }
}

void CviewLevel::SetPaneText(int pane, const std::string& text) {
    emit PaneTextChanged(pane, QString::fromStdString(text));
}

void CviewLevel::CaptureMouse() {
    // Qt gives every mouse event to the widget that had the press until the last button is up, also
    // outside it: nothing more to do.
}

void CviewLevel::ReleaseMouse() {}

int CviewLevel::PickEntity(ClientPoint point) {
    const Entity* entity = renderer.PickEntity(Frame(), document, point);
    return entity != nullptr ? entity->pickIndex.value : -1;
}

std::optional<std::vector<int>> CviewLevel::EntitiesNear(ClientPoint point) {
    std::vector<int> positions;
    renderer.EntitiesNear(Frame(), document, point, positions);
    return positions;
}

std::optional<std::vector<int>> CviewLevel::EntitiesInRectangle(ClientPoint a, ClientPoint b, bool crossing) {
    std::vector<int> positions;
    renderer.EntitiesInRectangle(Frame(), document, a, b, crossing, positions);
    return positions;
}

void CviewLevel::OpenPopupMenu(ClientPoint point) {
    emit PopupRequested(mapToGlobal(QPoint(point.x, point.y)));
}

std::optional<double> CviewLevel::RunGridStepDialog(double step) {
    CdialogGridStep dialog(step, this);
    dialog.PlaceAbove(QCursor::pos());
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.step;
}

QPainter& CviewLevel::Painter() {
    if (!painter) {
        painter = std::make_unique<QPainter>(this);
        SelectPen(pen);
        SelectBrush(brush);
    }
    return *painter;
}

OverlayPen CviewLevel::SelectPen(const OverlayPen& newPen) {
    const OverlayPen old = pen;
    pen = newPen;
    if (painter) {
        painter->setPen(QPen(QColor(pen.red, pen.green, pen.blue), std::max(1, pen.width)));
    }
    return old;
}

OverlayBrush CviewLevel::SelectBrush(const OverlayBrush& newBrush) {
    const OverlayBrush old = brush;
    brush = newBrush;
    if (painter) {
        painter->setBrush(brush.hollow ? QBrush(Qt::NoBrush)
                                       : QBrush(QColor(brush.red, brush.green, brush.blue)));
    }
    return old;
}

void CviewLevel::Ellipse(int left, int top, int right, int bottom) {
    Painter().drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void CviewLevel::MoveTo(int x, int y) {
    penPosition = QPoint(x, y);
}

void CviewLevel::LineTo(int x, int y) {
    Painter().drawLine(penPosition, QPoint(x, y));
    penPosition = QPoint(x, y);
}

void CviewLevel::ReportContextError(const QString& step) {
    if (!contextError.isEmpty()) {
        return;
    }
    contextError = QStringLiteral("Error: Failed to ") + step;
    // Not from inside the event that found it: the message box runs an event loop of its own.
    QTimer::singleShot(0, this, [this] {
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), contextError);
    });
}

void CviewLevel::resizeEvent(QResizeEvent* event) {
    QOpenGLWidget::resizeEvent(event);
    CheckContext();
}

void CviewLevel::showEvent(QShowEvent* event) {
    QOpenGLWidget::showEvent(event);
    CheckContext();
}

void CviewLevel::CheckContext() {
    // The widget sets its context up when it is first shown or sized, and only warns when a step
    // fails, without calling initializeGL: a view left without a working context says so once.
    if (glReady || !contextError.isEmpty() || !isVisible() || width() <= 0 || height() <= 0) {
        return;
    }
    const QOpenGLContext* glContext = context();
    if (glContext == nullptr || !glContext->isValid()) {
        ReportContextError(QStringLiteral("create the OpenGL context"));
    } else {
        ReportContextError(QStringLiteral("make the OpenGL context current"));
    }
}

void CviewLevel::initializeGL() {
    glReady = false;
    QOpenGLContext* glContext = context();
    if (glContext == nullptr || !glContext->isValid()) {
        ReportContextError(QStringLiteral("create the OpenGL context"));
        return;
    }
    if (glContext->format().profile() == QSurfaceFormat::CoreProfile || glContext->isOpenGLES()) {
        ReportContextError(QStringLiteral("get an OpenGL compatibility profile context"));
        return;
    }
    // A widget moved to another window gets a new context; the old one's texture objects go with it.
    connect(glContext, &QOpenGLContext::aboutToBeDestroyed, this, &CviewLevel::ReleaseContext);
    glReady = true;
    frameInvalid = true;
}

void CviewLevel::resizeGL(int, int) {
    input.Resize(width(), height());
}

void CviewLevel::SetIssuePlace(std::optional<Vector3> place) {
    if (place.has_value() == issuePlace.has_value() && (!place || *place == *issuePlace)) {
        return;
    }
    issuePlace = place;
    Invalidate();
}

void CviewLevel::DrawIssuePlace(const RenderFrame& frame) {
    if (!issuePlace) {
        return;
    }
    ClientPoint centre;
    if (!frame.camera.LevelToClient(*issuePlace, centre)) {
        return;
    }
    // A red ring with a cross, in logical pixels, whatever the zoom.
    constexpr int kRadius = 12;
    QPainter& p = Painter();
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(centre.x, centre.y), kRadius, kRadius);
    p.drawLine(centre.x - kRadius - 4, centre.y, centre.x - kRadius / 2, centre.y);
    p.drawLine(centre.x + kRadius / 2, centre.y, centre.x + kRadius + 4, centre.y);
    p.drawLine(centre.x, centre.y - kRadius - 4, centre.x, centre.y - kRadius / 2);
    p.drawLine(centre.x, centre.y + kRadius / 2, centre.x, centre.y + kRadius + 4);
}

void CviewLevel::DrawSnapMarker() {
    const std::optional<ViewInput::SnapMarker> marker = input.SnapMarkerShown();
    if (!marker) {
        return;
    }
    // A square on the target and its name beside it, in logical pixels, whatever the zoom.
    const int half = kSnapMarkerSize / 2;
    QPainter& p = Painter();
    p.setPen(QPen(kSnapMarkerColour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(marker->centre.x - half, marker->centre.y - half, kSnapMarkerSize, kSnapMarkerSize);
    p.drawText(QPoint(marker->centre.x + half + 4, marker->centre.y - half - 2),
               QString::fromStdString(marker->label));
}

void CviewLevel::paintGL() {
    // The widget also paints while it is being placed in its window, still hidden; drawing textures
    // then has crashed the software renderer. The frame is drawn once the view is shown.
    if (!contextError.isEmpty() || !isVisible()) {
        return;
    }
    renderer.PrepareContext();
    const RenderFrame frame = Frame();
    if (frameInvalid) {
        frameInvalid = false;
        pendingMarkers.clear();
        pendingRectangles.clear();
        // What drawing a tree stores in the level, done before the frame, which changes nothing.
        Tree::FollowRadii(document.Entities(), treesSeen);
        if (const EditController* controller = EditController::Of(document);
            controller && controller->GetMode() == ModeCreate && controller->GetCurrentEntity()) {
            Tree::FollowRadius(*controller->GetCurrentEntity());
        }
        renderer.Render(frame, document, markers, this);
        // A frame drawn in parts shows each and carries on after the events that came meanwhile; until
        // it is finished, markers wait for it.
        frameInvalid = renderer.Drawing();
        if (!frameInvalid) {
            DrawIssuePlace(frame);
            DrawSnapMarker();
        }
        if (frameInvalid) {
            QTimer::singleShot(0, this, [this] { update(); });
        } else {
            input.FrameDrawn();
        }
    } else {
        for (const ClientPoint& topLeft : pendingMarkers) {
            MarkerState single;
            renderer.DrawMarker(
                frame, single,
                {topLeft.x + ViewInput::kMarkerSize / 2, topLeft.y + ViewInput::kMarkerSize / 2}, false,
                0xFFFFFF);
        }
        pendingMarkers.clear();
        for (const auto& [a, b] : pendingRectangles) {
            XorRectangleOutline(frame, a, b);
        }
        pendingRectangles.clear();
    }
    painter.reset();
}

void CviewLevel::mousePressEvent(QMouseEvent* event) {
    if (const std::optional<MouseButton> button = ButtonOf(event->button())) {
        input.MousePress(*button, PointOf(*event), KeyFlagsOf(*event));
    }
    QOpenGLWidget::mousePressEvent(event);
}

void CviewLevel::mouseReleaseEvent(QMouseEvent* event) {
    if (const std::optional<MouseButton> button = ButtonOf(event->button())) {
        input.MouseRelease(*button, PointOf(*event), KeyFlagsOf(*event));
    }
    QOpenGLWidget::mouseReleaseEvent(event);
}

void CviewLevel::mouseDoubleClickEvent(QMouseEvent* event) {
    // In place of the second press, which Qt's own handler would make of it.
    if (const std::optional<MouseButton> button = ButtonOf(event->button())) {
        input.MouseDoubleClick(*button, PointOf(*event), KeyFlagsOf(*event));
    }
    QOpenGLWidget::mousePressEvent(event);
}

void CviewLevel::mouseMoveEvent(QMouseEvent* event) {
    input.MouseMove(PointOf(*event), KeyFlagsOf(*event));
    QOpenGLWidget::mouseMoveEvent(event);
}

void CviewLevel::keyPressEvent(QKeyEvent* event) {
    // The arrows nudge the selection, alone, with Shift or with Alt; keypad arrows too.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = 1;
        break;
    case Qt::Key_Down:
        dy = -1;
        break;
    default:
        break;
    }
    std::optional<ViewInput::NudgeStep> step;
    if (modifiers == Qt::NoModifier) {
        step = ViewInput::NudgeStep::Grid;
    } else if (modifiers == Qt::ShiftModifier) {
        step = ViewInput::NudgeStep::TenGrids;
    } else if (modifiers == Qt::AltModifier) {
        step = ViewInput::NudgeStep::Unit;
    }
    if ((dx == 0 && dy == 0) || !step) {
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    input.ArrowKey(dx, dy, *step);
    event->accept();
}

void CviewLevel::wheelEvent(QWheelEvent* event) {
    const QPointF p = event->position();
    KeyFlags flags = KeyNone;
    flags |= event->modifiers().testFlag(Qt::ShiftModifier) ? KeyShift : KeyNone;
    flags |= event->modifiers().testFlag(Qt::ControlModifier) ? KeyControl : KeyNone;
    const QPoint delta = event->angleDelta();
    input.Wheel({static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))}, delta.x(),
                delta.y(), flags);
    event->accept();
}

bool CviewLevel::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            const QPointF p = mapFromGlobal(gesture->globalPosition());
            input.Pinch({static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))},
                        1.0 + gesture->value());
            return true;
        }
    }
    return QOpenGLWidget::event(event);
}

void CviewLevel::focusInEvent(QFocusEvent* event) {
    QOpenGLWidget::focusInEvent(event);
    input.FocusGained();
}

void CviewLevel::closeEvent(QCloseEvent* event) {
    QOpenGLWidget::closeEvent(event);
    // A tool keeps the view it started in; a tool still live when that view's window closes (from
    // the keyboard, with the button held) would outlive it, and the level's other views would reach
    // it through the tool. It is committed as a release would commit it, while this view still
    // stands and receives the level's updates.
    EditController::CommitLiveTool(document);
}
