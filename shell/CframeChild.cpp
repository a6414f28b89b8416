#include "CframeChild.h"

#include "CviewLevel.h"

#include <QCloseEvent>

CframeChild::CframeChild(CdocMain& document, QWidget* parent)
    : QMdiSubWindow(parent), view(new CviewLevel(document, this)) {
    setWidget(view);
    setFocusProxy(view);
}

CdocMain& CframeChild::GetDocument() const {
    return view->GetDocument();
}

QSize CframeChild::sizeHint() const {
    // The view asks for no size of its own, so the frame's hint would be a bare title bar.
    const QWidget* area = parentWidget();
    if (area == nullptr) {
        return QMdiSubWindow::sizeHint();
    }
    return (area->size().expandedTo(QSize(640, 480)) * 3 / 4).expandedTo(minimumSizeHint());
}

void CframeChild::closeEvent(QCloseEvent* event) {
    if (closeCheck && !closeCheck(this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted()) {
        emit Closed(this);
    }
}
