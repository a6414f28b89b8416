#pragma once

#include <QMdiSubWindow>

#include <functional>

class CdocMain;
class CviewLevel;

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

signals:
    // The window has been closed; its owner deletes it.
    void Closed(CframeChild* child);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    CviewLevel* view;
    std::function<bool(CframeChild*)> closeCheck;
};
