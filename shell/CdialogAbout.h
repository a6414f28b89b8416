#pragma once

#include <QDialog>
#include <QUrl>

#include <string>

class QPushButton;

// The About box: the program's icon, name and version, OK, and a button showing the author's web
// address, which opens it in the desktop's browser and leaves the box open.
class CdialogAbout : public QDialog {
    Q_OBJECT
public:
    explicit CdialogAbout(QWidget* parent = nullptr);

    // The address from the settings (key "About/WebAddress"), or the built-in one.
    static QString WebAddress();
    // The address as a link that may be opened: only http and https, so that a setting can never make
    // the button run a program or open a local file.
    static QUrl OpenableUrl(const QString& address);
    // What the box says when the desktop could not open the address.
    static std::string OpenWebPageFailedText(const std::string& address);
    // What the box says instead of opening an address that OpenableUrl refuses.
    static std::string UnopenableAddressText(const std::string& address);

    QPushButton* WebButton() const { return webButton; }
    QPushButton* OkButton() const { return okButton; }

signals:
    // The button asked the desktop to open this address.
    void webPageRequested(const QUrl& url);

private:
    void OpenWebPage();

    QPushButton* okButton;
    QPushButton* webButton;
};
