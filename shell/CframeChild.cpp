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
