/*
 * Drives the About box, the help window, level rendering and printing, the lock indicators and the
 * message boxes as a user would, with real windows and simulated input. Qt Test runs the private
 * slots of the test class one after another in a single process, so whatever a slot changes
 * process-wide, such as URL handlers, environment variables or stored settings, it puts back or
 * removes itself. A modal box blocks its caller until it closes. The helpers therefore queue their
 * answer on a timer before the call that opens the box, and the box's own event loop then runs it.
 */
#include "CdialogAbout.h"
#include "CdialogHelp.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "FrameworkCommands.h"
#include "LevelPrinter.h"
#include "LockIndicators.h"
#include "RecordingShell.h"
#include "ShellDialogs.h"
#include "TempDir.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

// Stands in for the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were handed over; the tests also count them to show that a
    // refused address never got here.
    QList<QUrl> opened;
public slots:
    // Must stay a slot with this name, because setUrlHandler is given it as a string and calls it
    // through the meta-object.
    void open(const QUrl& url) { opened.append(url); }
};

// Clicks button and answers the message box it opens; the box's text, or nothing when none opened.
QString ClickAndReadMessage(QPushButton* button) {
    QString shown;
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        // Waits up to two seconds for the box. If none appears, the macro records a failure and
        // returns from the lambda, leaving the text null.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr,
                                 2000);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        shown = box->text();
        // Closes the box, which lets the blocked click below return.
        box->accept();
    });
    // Has to start before the click, since the click does not return while a box is open.
    answer.start(0);
    QTest::mouseClick(button, Qt::LeftButton);
    // If the click opened nothing, the timer may still be pending; this lets it fire while the
    // variables it refers to exist.
    QCoreApplication::processEvents();
    return shown;
}

class ShellWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void aboutBoxShowsTheProgramAndOpensOnlyWebAddresses();
    void helpShowsTheTutorialAndCloses();
    void levelsRenderAsTheViewDrawsThemAndPrintToPdf();
    void lockIndicatorsReadTheXServer();
    void messageBoxesShowNamesAsTheyAreAndAnswerAsAsked();
};

void ShellWidgetsTest::aboutBoxShowsTheProgramAndOpensOnlyWebAddresses() {
    UrlCatcher catcher;
    // Catching file addresses as well shows that one is never passed on. Plain http has no handler
    // here, so the case without a browser below goes to the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QSettings settings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
    // The address reaches the dialog only through the stored settings, so it is written before
    // each dialog is built.
    settings.setValue(QStringLiteral("About/WebAddress"), QStringLiteral("https://levels.example/R&D"));
    {
        CdialogAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.windowTitle(), QStringLiteral("About Marvane"));
        QStringList texts;
        for (const QLabel* label : about.findChildren<QLabel*>()) {
            texts << label->text();
        }
        QVERIFY(texts.contains(QStringLiteral("Marvane Version 1.0")));
        QCOMPARE(about.OkButton()->text(), QStringLiteral("OK"));
        QVERIFY(about.OkButton()->isDefault());
        // The label doubles the ampersand so that the button shows it, while the address that is
        // opened below keeps the single one.
        QCOMPARE(about.WebButton()->text(), QStringLiteral("https://levels.example/R&&D"));
        QTest::mouseClick(about.WebButton(), Qt::LeftButton);
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://levels.example/R&D"))});
        // Opening the page leaves the box up; only OK closes it, with the accepted result.
        QVERIFY(about.isVisible());
        QTest::mouseClick(about.OkButton(), Qt::LeftButton);
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }
    // The address button is as wide as the address and lies within the box; a long address widens
    // the box, up to the screen's width, where the address is shortened and the whole is its tooltip.
    const QString longPath = QStringLiteral("https://levels.example/") + QString(60, QLatin1Char('a'));
    // Long enough to exceed the width of a screen, which forces the shortened form.
    const QString hugePath = QStringLiteral("https://levels.example/") + QString(3000, QLatin1Char('b'));
    // Filled by the first pass, the one with no stored address, and compared in the pass with the
    // long path, so the order of the list matters.
    int defaultWidth = 0;
    for (const QString& address :
         {QString(), QStringLiteral("https://levels.example/R&D"), longPath, hugePath}) {
        if (address.isEmpty()) {
            // Without the setting the button shows the built-in address, which gives the box's
            // ordinary width.
            settings.remove(QStringLiteral("About/WebAddress"));
        } else {
            settings.setValue(QStringLiteral("About/WebAddress"), address);
        }
        CdialogAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QPushButton* web = about.WebButton();
        QVERIFY(about.rect().contains(web->geometry()));
        QVERIFY(about.rect().contains(about.OkButton()->geometry()));
        // Both buttons must lie inside the box and must not overlap, whatever the length of the
        // address.
        QVERIFY(!web->geometry().intersects(about.OkButton()->geometry()));
        QVERIFY(about.width() <= about.screen()->availableGeometry().width());
        if (address == hugePath) {
            QVERIFY(web->text().size() < address.size());
            QCOMPARE(web->toolTip(), address);
        } else {
            // At least its size hint wide, so the label is not cut off.
            QVERIFY2(web->width() >= web->sizeHint().width(), qPrintable(address));
        }
        if (address.isEmpty()) {
            defaultWidth = about.width();
        } else if (address == longPath) {
            QVERIFY(about.width() > defaultWidth);
        }
    }

    // A setting naming a local program, or an address without a host, is shown but never opened: the
    // click says so.
    for (const QString& address : {QStringLiteral("file:///bin/sh"), QStringLiteral("https://")}) {
        settings.setValue(QStringLiteral("About/WebAddress"), address);
        CdialogAbout about;
        about.show();
        QCOMPARE(ClickAndReadMessage(about.WebButton()), "This address cannot be opened: " + address);
        // Still the one address from the first click: neither of these was handed on.
        QCOMPARE(catcher.opened.size(), 1);
        QVERIFY(about.isVisible());
    }
    // With no browser to start, the box says so and stays open.
    settings.setValue(QStringLiteral("About/WebAddress"), QStringLiteral("http://levels.example/"));
    {
        // An empty directory as PATH and no BROWSER variable leave no program to be found for the
        // address.
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        const TempDir empty;
        qputenv("PATH", QByteArray::fromStdString(empty.Path()));
        qunsetenv("BROWSER");
        CdialogAbout about;
        about.show();
        const QString shown = ClickAndReadMessage(about.WebButton());
        // Restored before the comparison, because a failing QCOMPARE returns from the function at
        // once and would leave the later tests with the empty PATH.
        qputenv("PATH", path);
        // A null value means that the variable was not set at all, so it stays unset.
        if (!browser.isNull()) {
            qputenv("BROWSER", browser);
        }
        QCOMPARE(shown,
                 QString::fromStdString(CdialogAbout::OpenWebPageFailedText("http://levels.example/")));
        QVERIFY(about.isVisible());
    }
    QVERIFY(CdialogAbout::OpenableUrl(QStringLiteral("http://a.example/x")).isValid());
    // An address that may not be opened comes back as an empty URL, for its scheme here and for
    // its missing host in the next line.
    QVERIFY(CdialogAbout::OpenableUrl(QStringLiteral("javascript:alert(1)")).isEmpty());
    QVERIFY(CdialogAbout::OpenableUrl(QStringLiteral("https://")).isEmpty());
    settings.remove(QStringLiteral("About/WebAddress"));
    // With the setting removed, the built-in default applies.
    QCOMPARE(CdialogAbout::WebAddress(), QStringLiteral("https://zarnik.example/marvane"));
    // Handlers are registered for the whole process, while the catcher ends with this function.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void ShellWidgetsTest::helpShowsTheTutorialAndCloses() {
    CdialogHelp help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QCOMPARE(help.windowTitle(), QStringLiteral("Help"));
    QVERIFY(help.isModal());
    QPushButton* close = help.CloseButton();
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(close->width(), 100);
    // Right-aligned above the page.
    const QRect page = help.Page()->geometry();
    QVERIFY(close->geometry().bottom() < page.top());
    // Allows two pixels for frames and rounding.
    QVERIFY(qAbs(close->geometry().right() - page.right()) <= 2);
    const QString text = help.Page()->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("A short tutorial")));
    const QStringList starts = {"The middle mouse button pans",
                                "To add an entity",
                                "Enter or a right click",
                                "Delete deletes",
                                "While adding:",
                                "A right click at any other time",
                                "While using a tool:",
                                "While scaling,",
                                "The width tool",
                                "The status bar shows",
                                "S toggles grid snapping.",
                                "The clipboard commands",
                                "Coordinates are ordinary Cartesian",
                                "The arrow keys move the selected entity",
                                "Each tool has a letter",
                                "Ctrl+Z (or Alt+Backspace) undoes",
                                "Ctrl + mouse wheel (or a touchpad pinch) zooms",
                                "The mouse wheel alone pans",
                                "Home fits the whole level",
                                "A click on an entity in the hierarchy"};
    // Each search starts at the previous hit, so the paragraphs must appear in this order. The
    // strict comparison below also rejects a missing one, for which indexOf gives -1.
    qsizetype at = 0;
    for (const QString& start : starts) {
        const qsizetype found = text.indexOf(start, at);
        QVERIFY2(found > at, qPrintable(start));
        at = found;
    }
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!help.isVisible());

    // A second window shows that closing it directly works as well as its button does.
    CdialogHelp again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    again.close();
    QVERIFY(!again.isVisible());
}

void ShellWidgetsTest::levelsRenderAsTheViewDrawsThemAndPrintToPdf() {
    // Declared before the document, so that these objects are destroyed after it.
    auto registry = EntityRegistry::Build();
    auto tools = ToolRegistry::Build();
    auto library = TextureLibrary::Build();
    RecordingShell shell;
    CdocMain document(*registry, *library, shell, EditController::Factory(*tools));
    document.OnNewDocument();
    auto polygon = registry->CreateEntity("KVPolygon");
    for (const Vector3& p :
         {Vector3{0, 0, 0}, Vector3{100, 0, 0}, Vector3{100, 100, 0}, Vector3{0, 100, 0}}) {
        polygon->InsertPoint(p, -1);
    }
    // Ownership passes to the document; the local pointer is null from here on.
    document.InsertEntity(0, std::move(polygon));

    const ViewCamera camera = LevelPrinter::WholeLevel(document);
    // The square spans 0 to 100, and the view adds 5 units on each side: 110 pixels at one pixel a
    // unit, from -5 at the left to 105 at the top. The top is the larger number because y grows
    // upwards in the level.
    QCOMPARE(camera.clientWidth, 110);
    QCOMPARE(camera.viewBox.left, -5.0);
    QCOMPARE(camera.viewBox.top, 105.0);
    QString error;
    const QImage picture = LevelPrinter::Render(document, camera, 1.0, &error);
    QVERIFY2(!picture.isNull(), qPrintable(error));
    QCOMPARE(picture.size(), QSize(110, 110));
    // The view's background around the polygon, the polygon's colour inside it; row 0 is the top.
    QCOMPARE(picture.pixel(2, 2) & 0xffffff, 0x333333u);
    // Pixel (55, 55) is the level point (50, 50), the middle of the square.
    const QRgb inside = picture.pixel(55, 55);
    // One step of tolerance per channel for rounding in the renderer.
    QVERIFY(qAbs(qRed(inside) - 179) <= 1 && qAbs(qGreen(inside) - 179) <= 1 &&
            qAbs(qBlue(inside) - 179) <= 1);
    // Up in the level is up on the page: a view centred on the polygon's lower edge shows the
    // polygon in its upper half.
    ViewCamera lower = camera;
    // Moves the centre from y 50 to y 0, so the top is at 55: row 20 shows y 35, inside the
    // square, and row 90 shows y -35, below it.
    lower.MoveBy({0, -50, 0});
    const QImage half = LevelPrinter::Render(document, lower, 1.0, &error);
    QCOMPARE(half.pixel(55, 20), inside);
    QCOMPARE(half.pixel(55, 90) & 0xffffff, 0x333333u);
    // A zoomed view prints as it shows: at 4 pixels a unit about the polygon's corner (100, 100), the
    // polygon fills the lower left quarter of the picture only.
    ViewCamera zoomed = camera;
    // 110 pixels at 4 a unit cover 27.5 units, so the view runs from 86.25 to 113.75 on both axes.
    // Pixel (20, 90) is then about (91, 91), inside the square, while column 90 is about x 109, to
    // the right of it.
    zoomed.ZoomAboutCentre(4.0);
    zoomed.CentreOn({100, 100, 0});
    const QImage close = LevelPrinter::Render(document, zoomed, 1.0, &error);
    QCOMPARE(close.size(), QSize(110, 110));
    QCOMPARE(close.pixel(20, 90), inside);
    QCOMPARE(close.pixel(90, 20) & 0xffffff, 0x333333u);
    QCOMPARE(close.pixel(90, 90) & 0xffffff, 0x333333u);
    // Large views are scaled down to the limit.
    ViewCamera large;
    large.Resize(10000, 5000);
    // The width of 10000 comes down to 4096, a scale of 0.4096.
    QCOMPARE(LevelPrinter::PrintScale(large), 4096.0 / 10000.0);
    // Render applies the scale it is given to both sides: a tenth of 10000 by 5000.
    QCOMPARE(LevelPrinter::Render(document, large, 0.1, &error).size(), QSize(1000, 500));

    TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.File("level.pdf")));
    QVERIFY2(LevelPrinter::Print(printer, document, camera, &error), qPrintable(error));
    const std::string pdf = TempDir::Read(dir.File("level.pdf"));
    // The signature and a minimum size show that a document with some content was written; the
    // drawing itself is checked through Render above.
    QVERIFY(pdf.rfind("%PDF", 0) == 0);
    QVERIFY(pdf.size() > 1000);
}

void ShellWidgetsTest::lockIndicatorsReadTheXServer() {
    // The test's own X server starts with every lock off, and it does tell.
    const LockStates states = LockIndicators().Read();
    // Each lock is on, off or unknown, and an empty optional stands for unknown.
    QVERIFY(states.caps.has_value() && states.num.has_value() && states.scroll.has_value());
    QVERIFY(!*states.caps);
    QCOMPARE(LockIndicators::PaneText(IndicatorCaps, states), QString());
    const LockStates on{true, true, std::nullopt};
    QCOMPARE(LockIndicators::PaneText(IndicatorCaps, on), QStringLiteral("CAP"));
    QCOMPARE(LockIndicators::PaneText(IndicatorNum, on), QStringLiteral("NUM"));
    // An unknown lock leaves its pane empty, just as one that is off does.
    QCOMPARE(LockIndicators::PaneText(IndicatorScroll, on), QString());
    QCOMPARE(LockIndicators::PaneText(IndicatorScroll, LockStates{false, false, true}),
             QStringLiteral("SCRL"));
}

// Runs answer on the message box that the next modal call shows, once it is up.
template <class Answer> void WhenBoxShows(Answer answer) {
    // Call it just before the modal call: the zero timer cannot fire until an event loop runs, and
    // the next one is the box's own. The answer is copied into the timer, but what it captures by
    // reference must live until the box has closed.
    QTimer::singleShot(0, [answer] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
        answer(*qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
    });
}

QStringList ButtonTexts(const QMessageBox& box) {
    QStringList texts;
    for (const QAbstractButton* button : box.buttons()) {
        texts << button->text();
    }
    // Sorted because the order of the buttons in a box depends on the platform's style.
    texts.sort();
    return texts;
}

void ShellWidgetsTest::messageBoxesShowNamesAsTheyAreAndAnswerAsAsked() {
    QWidget parent;
    parent.show();
    // A file name that looks like markup shows its characters.
    QString shown;
    WhenBoxShows([&](QMessageBox& box) {
        QCOMPARE(box.windowTitle(), QStringLiteral("Marvane"));
        // The name Qt gives to the label that holds a message box's text.
        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        // As plain text the label shows the tags as characters; with automatic detection it could
        // take them for formatting.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        shown = label->text();
        // Return presses the default button, which closes the box and lets ShowMessage return.
        QTest::keyClick(&box, Qt::Key_Return);
    });
    ShellDialogs::ShowMessage(&parent, "Could not open <b>x</b>.kv.\n\nNo such file or directory");
    // Compared out here as well, so the test fails if the answer never ran and the text stayed
    // empty.
    QCOMPARE(shown, QStringLiteral("Could not open <b>x</b>.kv.\n\nNo such file or directory"));

    // The first three rows name a button to click and the last two a key: Escape must mean Cancel,
    // and Return must press Save, the default.
    const struct {
        const char* press;
        SaveAnswer answer;
    } saveCases[] = {{"Save", SaveAnswer::Save},
                     {"Don't Save", SaveAnswer::DontSave},
                     {"Cancel", SaveAnswer::Cancel},
                     {"Escape", SaveAnswer::Cancel},
                     {"Return", SaveAnswer::Save}};
    for (const auto& test : saveCases) {
        WhenBoxShows([&](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("Save changes to <i>Marvane1</i>?"));
            QCOMPARE(ButtonTexts(box), (QStringList{"Cancel", "Don't Save", "Save"}));
            const QString press = QString::fromUtf8(test.press);
            if (press == QLatin1String("Escape")) {
                QTest::keyClick(&box, Qt::Key_Escape);
            } else if (press == QLatin1String("Return")) {
                QTest::keyClick(&box, Qt::Key_Return);
            } else {
                for (QAbstractButton* button : box.buttons()) {
                    if (button->text() == press) {
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
                }
            }
        });
        // Blocks until the queued answer above has closed the box; on a failure the message names
        // the row.
        QVERIFY2(ShellDialogs::AskSaveChanges(&parent, "Save changes to <i>Marvane1</i>?") == test.answer,
                 test.press);
    }

    // Replacing or losing something needs Yes; Return alone says No.
    WhenBoxShows([](QMessageBox& box) {
        QCOMPARE(ButtonTexts(box), (QStringList{"&No", "&Yes"}));
        QTest::keyClick(&box, Qt::Key_Return);
    });
    QVERIFY(!ShellDialogs::Confirm(&parent, "Save anyway?"));
    // Return gives No, so agreeing takes a click on the Yes button itself.
    WhenBoxShows([](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton); });
    QVERIFY(ShellDialogs::Confirm(&parent, "Save anyway?"));
}

// Supplies main with a QApplication and runs the slots. The moc file has to be included after it
// because the Q_OBJECT classes are defined in this source file, not in a header.
QTEST_MAIN(ShellWidgetsTest)
#include "ShellWidgetsTest.moc"
