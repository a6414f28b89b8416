#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

// The help window: a page with a short tutorial, and a Close button above it on the right.
class CdialogHelp : public QDialog {
    Q_OBJECT
public:
    explicit CdialogHelp(QWidget* parent = nullptr);

    QPushButton* CloseButton() const { return closeButton; }
    QTextBrowser* Page() const { return page; }

    // The page's markup.
    static QString PageHtml();

private:
    QPushButton* closeButton;
    QTextBrowser* page;
};
