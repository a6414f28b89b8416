#include "CframeChild.h"

#include "CviewLevel.h"
#include "FocusChain.h"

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

bool CframeChild::focusNextPrevChild(bool next) {
    // A level window would keep Tab among its own widgets, the view alone, so the keyboard could
    // never get back to the panels. Tab goes on along the main window's chain to the next widget
    // outside the level windows.
    QWidget* top = window();
    for (QWidget* candidate = next ? nextInFocusChain() : previousInFocusChain(); candidate != this;
         candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain()) {
        if (IsTabStop(candidate, top) && !InLevelWindow(candidate, top)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QMdiSubWindow::focusNextPrevChild(next);
}
