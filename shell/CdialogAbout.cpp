/*
 * Lays the box out by hand in dialog units scaled to the font, with a web button that may grow and
 * push the right edge out. The address is read from the settings for the button's text and again
 * on a click, when OpenableUrl must accept it before the desktop is asked to open it. A refusal or
 * a failed start ends in a message, whose text passes the address through VisibleText.
 */
#include "CdialogAbout.h"

#include "SettingsFile.h"
#include "ShellDialogs.h"
#include "ToolbarImages.h"
#include "VisibleText.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace {

const char* const kDefaultAddress = "https://zarnik.example/marvane";

// The box's template is 232 by 60 dialog units of an 8-point font; one unit is a quarter of the
// average character width across and an eighth of the line height down.
QRect Units(const QFontMetrics& metrics, int x, int y, int width, int height) {
    const double across = metrics.averageCharWidth() / 4.0;
    const double down = metrics.height() / 8.0;
    return QRect(qRound(x * across), qRound(y * down), qRound(width * across), qRound(height * down));
}

} // namespace

CdialogAbout::CdialogAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Marvane"));
    setWindowIcon(ProgramIcon());
    const QFontMetrics metrics(font());

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIconPixmap());
    icon->setGeometry(Units(metrics, 12, 18, 20, 20));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* text = new QLabel(QStringLiteral("Marvane Version 1.0"), this);
    // Eight units are exactly one line, so half a line is added below.
    text->setGeometry(Units(metrics, 42, 18, 119, 8).adjusted(0, 0, 0, metrics.height() / 2));

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    const QString address = WebAddress();
    // An ampersand in the address is shown, not taken as an access key.
    webButton = new QPushButton(QString(address).replace('&', QStringLiteral("&&")), this);
    // As wide as the address needs; a long one widens the box by as much, the OK button moving along,
    // up to the width of the screen, where the address is shortened in its middle.
    const QRect web = Units(metrics, 42, 42, 120, 14);
    const QSize box = Units(metrics, 0, 0, 232, 60).size();
    // A button that wants 300 pixels where the template gives 240 widens the box by 60; a shorter
    // address leaves it as it is.
    int widening = std::max(0, webButton->sizeHint().width() - web.width());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int room = std::max(0, screen->availableGeometry().width() - box.width());
        if (widening > room) {
            widening = room;
            // What the button adds around its text, measured while the full address is still set.
            // With a width of 240, a widening of 100 and a padding of 20, the text may take 320
            // pixels.
            const int padding =
                webButton->sizeHint().width() - webButton->fontMetrics().horizontalAdvance(address);
            const QString shown = webButton->fontMetrics().elidedText(address, Qt::ElideMiddle,
                                                                      web.width() + widening - padding);
            // Ampersands are doubled after the shortening, so that the cut cannot split a pair;
            // the tooltip keeps the full address.
            webButton->setText(QString(shown).replace('&', QStringLiteral("&&")));
            webButton->setToolTip(address);
        }
    }
    webButton->setGeometry(web.adjusted(0, 0, widening, 0));
    // Otherwise this button would become the default in place of OK while it has the focus.
    webButton->setAutoDefault(false);
    okButton->setGeometry(Units(metrics, 180, 36, 48, 18).translated(widening, 0));
    setFixedSize(box + QSize(widening, 0));
    connect(webButton, &QPushButton::clicked, this, &CdialogAbout::OpenWebPage);
}

QString CdialogAbout::WebAddress() {
    const std::unique_ptr<QSettings> settings = OpenSettings();
    const QString address =
        settings ? settings->value(QStringLiteral("About/WebAddress")).toString().trimmed() : QString();
    // Missing settings, a missing key and a blank value all lead to the built-in address.
    return address.isEmpty() ? QString::fromLatin1(kDefaultAddress) : address;
}

QUrl CdialogAbout::OpenableUrl(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address without a scheme or without a host is refused too; the empty QUrl returned is
    // what OpenWebPage tests for.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        return {};
    }
    return url;
}

void CdialogAbout::OpenWebPage() {
    const QString address = WebAddress();
    const QUrl url = OpenableUrl(address);
    if (url.isEmpty()) {
        ShellDialogs::ShowMessage(this, UnopenableAddressText(address.toStdString()));
        return;
    }
    // Emitted before the desktop is asked, so listeners hear of the request even when no browser
    // starts.
    emit webPageRequested(url);
    if (!QDesktopServices::openUrl(url)) {
        ShellDialogs::ShowMessage(this, OpenWebPageFailedText(address.toStdString()));
    }
}

std::string CdialogAbout::OpenWebPageFailedText(const std::string& address) {
    return "Could not open " + VisibleText(address) + ".\n\nNo web browser could be started.";
}

std::string CdialogAbout::UnopenableAddressText(const std::string& address) {
    return "This address cannot be opened: " + VisibleText(address);
}
