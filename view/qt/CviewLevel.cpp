#include "CviewLevel.h"

#include "CdocMain.h"
#include "CursorImages.h"
#include "EditController.h"
#include "Entity.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QTimer>

#include <GL/gl.h>
#include <GL/glu.h>

CviewLevel::CviewLevel(CdocMain& document_, QWidget* parent) : QOpenGLWidget(parent), document(document_) {
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

CviewLevel::~CviewLevel() = default;

void CviewLevel::OnUpdate() {
    Invalidate();
}

bool CviewLevel::OnCommand(int) {
    return false;
}

std::optional<CommandState> CviewLevel::GetCommandState(int) const {
    return std::nullopt;
}

void CviewLevel::Invalidate() {
    update();
}

ScreenPoint CviewLevel::ClientToScreen(ClientPoint clientPoint) {
    const QPoint p = mapToGlobal(QPoint(clientPoint.x, clientPoint.y));
    return {p.x(), p.y()};
}

void CviewLevel::SetPointerPos(ScreenPoint screenPoint) {
    QCursor::setPos(screen(), screenPoint.x, screenPoint.y);
}

void CviewLevel::SetCursor(CursorShape) {}

OverlayPen CviewLevel::SelectPen(const OverlayPen& pen) {
    return pen;
}

OverlayBrush CviewLevel::SelectBrush(const OverlayBrush& brush) {
    return brush;
}

void CviewLevel::Ellipse(int, int, int, int) {}

void CviewLevel::MoveTo(int, int) {}

void CviewLevel::LineTo(int, int) {}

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
    // The widget only warns when it cannot make its context; a view without one says so once.
    if (!contextChecked && width() > 0 && height() > 0) {
        contextChecked = true;
        if (context() == nullptr) {
            ReportContextError(QStringLiteral("create the OpenGL context"));
        }
    }
}

void CviewLevel::initializeGL() {
    QOpenGLContext* glContext = context();
    if (glContext == nullptr || !glContext->isValid()) {
        ReportContextError(QStringLiteral("create the OpenGL context"));
        return;
    }
    if (glContext->format().profile() == QSurfaceFormat::CoreProfile || glContext->isOpenGLES()) {
        ReportContextError(QStringLiteral("get an OpenGL compatibility profile context"));
        return;
    }
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glShadeModel(GL_SMOOTH);
}

void CviewLevel::PrepareFrameState() {
    // The widget keeps the colour texture of its framebuffer bound; a texture image drawn while it
    // is bound would redefine the very texture being drawn into.
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void CviewLevel::resizeGL(int width, int height) {
    clientWidth = width;
    clientHeight = height;
}

void CviewLevel::paintGL() {
    // The widget also paints while it is being placed in its window, still hidden; drawing
    // textures then has crashed the software renderer. It draws again once it is shown.
    if (!contextError.isEmpty() || !isVisible()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(clientWidth * ratio), static_cast<GLsizei>(clientHeight * ratio));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-(clientWidth / 2), clientWidth - clientWidth / 2, -(clientHeight / 2),
               clientHeight - clientHeight / 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const EditController* controller = EditController::Of(document);
    if (controller == nullptr) {
        return;
    }
    PrepareFrameState();
    glClear(GL_COLOR_BUFFER_BIT);
    const auto& entities = document.Entities();
    for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
        (*it)->Draw(0);
    }
    if (controller->GetMode() == ModeCreate && controller->GetCurrentEntity() != nullptr) {
        controller->GetCurrentEntity()->Draw(0);
    }
}
