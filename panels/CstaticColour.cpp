#include "CstaticColour.h"

#include <QMouseEvent>
#include <QPainter>

CstaticColour::CstaticColour(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Colour"));
}

void CstaticColour::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        if (empty) {
            painter.fillRect(contentsRect(), palette().color(QPalette::Window));
        } else {
            painter.fillRect(contentsRect(),
                             QColor(SwatchRed(colour), SwatchGreen(colour), SwatchBlue(colour)));
        }
    }
    QFrame::paintEvent(event);
}

void CstaticColour::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

// A click is a press and a release over the swatch, as a static control reports it.
void CstaticColour::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}
