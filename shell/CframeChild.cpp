#include "CframeChild.h"

#include "CviewLevel.h"
#include "DocumentFramework.h"

#include <QCloseEvent>

CframeChild::CframeChild(CdocMain& document, DocumentFramework& framework_, QWidget* parent)
    : QMdiSubWindow(parent), framework(framework_), view(new CviewLevel(document, this)) {
    setWidget(view);
    setFocusProxy(view);
}

CdocMain& CframeChild::GetDocument() const {
    return view->GetDocument();
}

std::optional<CommandState> CframeChild::QueryCommand(int id) {
    return view->GetCommandState(id);
}

void CframeChild::OnCommand(int id) {
    view->OnCommand(id);
}

void CframeChild::closeEvent(QCloseEvent* event) {
    // The last window of a modified level asks whether to save it first.
    if (!framework.CanCloseView(GetDocument())) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted()) {
        emit Closed(this);
    }
}
