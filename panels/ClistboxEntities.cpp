#include "ClistboxEntities.h"

#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "KeyClaim.h"
#include "KindTip.h"
#include "PanelHost.h"

#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Copies the pixels into an image that owns them, so the icon need not outlive the call. An icon
// without width or height gives a null QImage, which paintEvent treats as having no icon.
QImage ToQImage(const Image& icon) {
    QImage image(icon.Width(), icon.Height(), QImage::Format_RGB32);
    for (int y = 0; y < icon.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < icon.Width(); ++x) {
            line[x] = icon.Pixel(x, y);
        }
    }
    return image;
}

QColor FrameColour(EntityListState::Frame frame) {
    switch (frame) {
    case EntityListState::Frame::Red:
        return {255, 0, 0};
    case EntityListState::Frame::Yellow:
        return {255, 255, 0};
    case EntityListState::Frame::White:
        return {255, 255, 255};
    case EntityListState::Frame::None:
        break;
    }
    // An invalid colour, for None; paintEvent tests for None first and so never draws with it.
    return {};
}

// A 1-pixel frame just inside the rectangle.
void DrawFrame(QPainter& painter, const QRect& rect, const QColor& colour) {
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen covers one pixel more than the rectangle's width and height, so a 100 by 20
    // row is drawn as 99 by 19 to stay inside.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace

ClistboxEntities::ClistboxEntities(PanelHost& host_, const EntityRegistry& registry_, QWidget* parent)
    : QWidget(parent), host(host_), registry(registry_), state(registry_.GetKindNames()) {
    InstallRowsAccessibility();
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setAccessibleName(QStringLiteral("Entities"));
    // Home goes to the first row here, not to the window's Fit Level.
    (new KeyClaim({Qt::Key_Home}, this))->Watch(this);
    for (const std::string& kind : registry.GetKindNames()) {
        const Image* icon = registry.GetKindIcon(kind);
        // Each pass adds exactly one entry to icons and one to tips, a null image standing in for
        // a missing icon, so both vectors can be indexed by row. The state is built from the same
        // kind names.
        icons.push_back(icon != nullptr ? ToQImage(*icon) : QImage());
        // A throwaway entity, made only to ask how many points its kind takes; a kind that cannot
        // be created gets its bare name as the tip.
        const std::unique_ptr<Entity> prototype = registry.CreateEntity(kind);
        tips.push_back(QString::fromStdString(
            prototype != nullptr ? KindTip(kind, prototype->GetMinPoints(), prototype->GetMaxPoints())
                                 : kind));
    }
    resize(100, 100);
}

// With hoverOnly the selection survives and a repaint happens only if the hover really changed;
// otherwise the selection is reset.
void ClistboxEntities::ResetEntityList(bool hoverOnly) {
    if (hoverOnly) {
        if (state.ResetHover()) {
            update();
        }
        return;
    }
    state.ResetSelection();
    update();
}

void ClistboxEntities::FollowLevel(const EditController* controller) {
    const Entity* entity = controller != nullptr ? controller->GetCurrentEntity() : nullptr;
    // A non-null entity implies a non-null controller, so testing the entity is enough before
    // GetMode. Outside creation mode an entity being current does not select its kind.
    if (entity != nullptr && controller->GetMode() == ModeCreate) {
        state.FollowCreation(entity->GetClassName(), controller->continuous);
    } else {
        state.ResetSelection();
    }
    update();
}

QSize ClistboxEntities::sizeHint() const {
    return {100, 100};
}

QString ClistboxEntities::AccessibleRowName(int row) const {
    return QString::fromStdString(state.KindAt(row));
}

QRect ClistboxEntities::AccessibleRowRect(int row) const {
    const QRect rect = RowRect(row);
    return {mapToGlobal(rect.topLeft()), rect.size()};
}

int ClistboxEntities::AccessibleRowAt(const QPoint& point) const {
    const QPoint local = mapFromGlobal(point);
    // RowAt looks at y alone, so the rectangle test is what rejects points beside the widget.
    return rect().contains(local) ? state.RowAt(local.y()) : -1;
}

// Rows have a fixed height and no scroll offset. Painting, tooltips and accessibility all take
// their rectangles from here, so they agree with each other.
QRect ClistboxEntities::RowRect(int row) const {
    return {0, row * EntityListState::kRowHeight, width(), EntityListState::kRowHeight};
}

void ClistboxEntities::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int row = 0; row < state.RowCount(); ++row) {
        const QRect rect = RowRect(row);
        const std::string& kind = state.KindAt(row);
        // An icon takes the place of the text, highlight and focus frame; such a row shows its
        // state only through the coloured frame from IconFrame.
        if (!icons[row].isNull()) {
            // Unscaled at the row's top-left corner; what does not fit the row is cut off.
            painter.save();
            // The clip would carry over to later rows if the painter were not saved and restored
            // around it.
            painter.setClipRect(rect);
            painter.drawImage(rect.topLeft(), icons[row]);
            painter.restore();
            const EntityListState::Frame frame = state.IconFrame(row);
            if (frame != EntityListState::Frame::None) {
                DrawFrame(painter, rect, FrameColour(frame));
            }
            continue;
        }
        const bool selected = state.IsSelected(row);
        painter.fillRect(rect, palette().color(selected ? QPalette::Highlight : QPalette::Base));
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(kind));
        if (hasFocus() && row == state.FocusRow()) {
            DrawFrame(painter, rect, QColor(255, 0, 0));
        }
    }
}

void ClistboxEntities::mouseMoveEvent(QMouseEvent* event) {
    // Moves come in quickly, so the list repaints only when the state reports a change.
    if (state.MouseMove(state.RowAt(event->position().toPoint().y()))) {
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void ClistboxEntities::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    Press(state.RowAt(event->position().toPoint().y()));
}

void ClistboxEntities::AccessibleRowPress(int row) {
    Press(row);
}

// The controller is null when no document is active; the state receives it either way. The repaint
// is unconditional because a press can change the selection and its frame.
void ClistboxEntities::Press(int row) {
    CdocMain* document = host.GetActiveDocument();
    EditController* controller = document != nullptr ? EditController::Of(*document) : nullptr;
    state.Press(row, controller);
    update();
}

bool ClistboxEntities::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = state.RowAt(help->pos().y());
        if (row >= 0) {
            // Passing the row's rectangle makes Qt hide the tip once the mouse leaves that row, so
            // one kind's tip does not linger over another.
            QToolTip::showText(help->globalPos(), tips[row], this, RowRect(row));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void ClistboxEntities::keyPressEvent(QKeyEvent* event) {
    // A negative focus row means none and counts as row 0, so the first Down goes to row 1.
    const int current = std::max(state.FocusRow(), 0);
    int row = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        row = current - 1;
        break;
    case Qt::Key_Down:
        row = current + 1;
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = state.RowCount() - 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // The row may lie one step outside the list: Up from row 0 gives -1, and Down from the last
    // row gives RowCount(). Both are passed on unclamped.
    state.MoveSelection(row);
    update();
}

void ClistboxEntities::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The red focus frame of a text row depends on hasFocus(), so gaining focus, like losing it
    // below, needs a repaint.
    update();
}

void ClistboxEntities::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}
