#pragma once

#include "DocumentFramework.h"

#include <QMdiSubWindow>

#include <functional>

class CdocMain;
class CviewLevel;
class QLabel;
class QPushButton;
class QWidget;

// A level window: one view of one level inside the main window, without a splitter.
class CframeChild : public QMdiSubWindow {
    Q_OBJECT

public:
    CframeChild(CdocMain& document, QWidget* parent = nullptr);

    CviewLevel* View() const { return view; }
    CdocMain& GetDocument() const;
    // Asked before the window closes; false keeps it open (the level's save prompt was cancelled).
    void SetCloseCheck(std::function<bool(CframeChild*)> check) { closeCheck = std::move(check); }
    // Three quarters of the area the window lies in: the size it is restored and cascaded to.
    QSize sizeHint() const override;
    // The bar above the view that tells of the level's file changed or gone on disk; None hides it.
    // A changed file's bar offers Reload and Ignore, a gone one's Ignore.
    void ShowDiskBar(DiskBar bar, const QString& text);
    QWidget* DiskBarWidget() const { return diskBar; }
    QLabel* DiskBarText() const { return diskText; }
    QPushButton* ReloadButton() const { return reloadButton; }
    QPushButton* IgnoreButton() const { return ignoreButton; }

signals:
    // The window has been closed; its owner deletes it.
    void Closed(CframeChild* child);
    // The disk bar's buttons.
    void ReloadRequested(CframeChild* child);
    void IgnoreRequested(CframeChild* child);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    CviewLevel* view;
    QWidget* diskBar;
    QLabel* diskText;
    QPushButton* reloadButton;
    QPushButton* ignoreButton;
    std::function<bool(CframeChild*)> closeCheck;
};
