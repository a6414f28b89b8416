#include "CframeChild.h"

#include "CviewLevel.h"
#include "FocusChain.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CframeChild::CframeChild(CdocMain& document, QWidget* parent) : QMdiSubWindow(parent) {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    diskBar = new QFrame(body);
    diskBar->setObjectName(QStringLiteral("diskBar"));
    static_cast<QFrame*>(diskBar)->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(diskBar);
    diskText = new QLabel(diskBar);
    diskText->setTextFormat(Qt::PlainText);
    reloadButton = new QPushButton(QStringLiteral("Reload"), diskBar);
    ignoreButton = new QPushButton(QStringLiteral("Ignore"), diskBar);
    row->addWidget(diskText, 1);
    row->addWidget(reloadButton);
    row->addWidget(ignoreButton);
    diskBar->hide();
    view = new CviewLevel(document, body);
    column->addWidget(diskBar);
    column->addWidget(view, 1);
    setWidget(body);
    setFocusProxy(view);
    connect(reloadButton, &QPushButton::clicked, this, [this] { emit ReloadRequested(this); });
    connect(ignoreButton, &QPushButton::clicked, this, [this] { emit IgnoreRequested(this); });
}

void CframeChild::ShowDiskBar(DiskBar bar, const QString& text) {
    diskText->setText(text);
    reloadButton->setVisible(bar == DiskBar::Changed);
    diskBar->setVisible(bar != DiskBar::None);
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
        // The window closes the widget it holds, which holds the view: the view is told itself.
        view->close();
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
