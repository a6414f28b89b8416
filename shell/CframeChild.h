#pragma once

#include "CommandRouter.h"

#include <QMdiSubWindow>

class CdocMain;
class CviewLevel;
class DocumentFramework;

// A level window: one view of one level inside the main window, without a splitter. It is the first
// link of the command chain, for the view's own commands.
class CframeChild : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT

public:
    CframeChild(CdocMain& document, DocumentFramework& framework, QWidget* parent = nullptr);

    CviewLevel* View() const { return view; }
    CdocMain& GetDocument() const;

    std::optional<CommandState> QueryCommand(int id) override;
    void OnCommand(int id) override;

signals:
    // The window has closed (the level agreed); its owner deletes it.
    void Closed(CframeChild* child);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DocumentFramework& framework;
    CviewLevel* view;
};
