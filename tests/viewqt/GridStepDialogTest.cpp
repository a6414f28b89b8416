/*
 * Drives the grid step dialog with key presses and mouse clicks, then checks its step, its Set
 * button, its result and its place on the screen. The typing tests rely on the text being judged
 * after every key, so one string can raise several message boxes. Tests that expect such boxes
 * create a MessageBoxAnswerer once the dialog is exposed and before the first key, so that the
 * boxes are closed and counted while the keys are being sent.
 */
#include "CdialogGridStep.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

// Answers every message box that opens while it lives, remembering the texts in order.
class MessageBoxAnswerer {
public:
    // Polling by timer works even while a modal box blocks the code that opened it, because the
    // box's own event loop still delivers timeouts.
    MessageBoxAnswerer() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                // An accepted box is hidden but may still exist at the next timeout; the
                // visibility test keeps it from being recorded twice.
                if (box != nullptr && box->isVisible()) {
                    texts << box->text();
                    box->accept();
                }
            }
        });
        timer.start();
    }
    // One entry per box, repeats included, so the size is the number of messages shown.
    QStringList texts;

private:
    // Declared after texts and therefore destroyed first, so no timeout can reach a list that is
    // already gone.
    QTimer timer;
};

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name.
class GridStepDialogTest : public QObject {
    Q_OBJECT

private slots:
    void ShowsTheStepAndTheTexts() {
        CdialogGridStep dialog(25.0);
        QCOMPARE(dialog.StepEdit()->text(), QStringLiteral("25"));
        QVERIFY(dialog.SetButton()->isEnabled());
        QVERIFY(dialog.SetButton()->isDefault());
        QCOMPARE(dialog.SetButton()->text(), QStringLiteral("Set"));
        QCOMPARE(dialog.CancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog.findChild<QLabel*>()->text(), QStringLiteral("&Grid step:"));
        QCOMPARE(dialog.findChild<QLabel*>()->buddy(), dialog.StepEdit());
        // The label shows its whole text, colon included, beside the box, both within the dialog.
        const QLabel* label = dialog.findChild<QLabel*>();
        QVERIFY(label->width() >= label->sizeHint().width());
        // right() is the last column inside the label, so strictly less means the two don't
        // overlap.
        QVERIFY(label->geometry().right() < dialog.StepEdit()->geometry().left());
        QVERIFY(dialog.rect().contains(dialog.StepEdit()->geometry()));
        QVERIFY(dialog.rect().contains(dialog.SetButton()->geometry()));
        QCOMPARE(CdialogGridStep(0.075).StepEdit()->text(), QStringLiteral("0.075"));
        // A third has no finite decimal form; the text stops at 15 significant digits.
        QCOMPARE(CdialogGridStep(1.0 / 3.0).StepEdit()->text(), QStringLiteral("0.333333333333333"));
    }

    // Every row starts from a step of 25, so an expected 25 means that no prefix was taken as a
    // number. The message count is the number of prefixes that were refused: "2,5" passes "2" and
    // sets 2, then "2," and "2,5" each raise a box and leave the step at 2. Set follows the last
    // accepted step, which is why it stays enabled after "abc" but not after "-3".
    void TypingEnablesSetOnlyAboveZero_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("messages");
        QTest::newRow("zero") << "0" << false << 0.0 << 0;
        QTest::newRow("zero point") << "0." << false << 0.0 << 0;
        QTest::newRow("a half") << "0.5" << true << 0.5 << 0;
        QTest::newRow("negative") << "-3" << false << -3.0 << 1; // the lone '-' first
        QTest::newRow("lone point") << "." << true << 25.0 << 1;
        QTest::newRow("point five") << ".5" << true << 0.5 << 1;
        QTest::newRow("exponent") << "1e3" << true << 1000.0 << 1; // "1e" is not a number yet
        QTest::newRow("letters") << "abc" << true << 25.0 << 3;
        QTest::newRow("infinity") << "inf" << true << 25.0 << 3;
        QTest::newRow("decimal comma") << "2,5" << true << 2.0 << 2;
    }
    void TypingEnablesSetOnlyAboveZero() {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QFETCH(double, step);
        QFETCH(int, messages);
        CdialogGridStep dialog(25.0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        MessageBoxAnswerer answerer;
        // The text starts selected, so typing replaces it.
        QTest::keyClicks(dialog.StepEdit(), typed);
        QCOMPARE(dialog.StepEdit()->text(), typed);
        QCOMPARE(dialog.SetButton()->isEnabled(), enabled);
        QCOMPARE(dialog.step, step);
        QCOMPARE(answerer.texts.size(), messages);
        for (const QString& text : answerer.texts) {
            QCOMPARE(text, QStringLiteral("Please enter a number."));
        }
    }

    void EmptyingTheBoxAsksForANumberAndKeepsTheStep() {
        CdialogGridStep dialog(7.5);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        MessageBoxAnswerer answerer;
        // The initial text is selected, so a single Backspace removes all of it.
        QTest::keyClick(dialog.StepEdit(), Qt::Key_Backspace);
        QCOMPARE(dialog.StepEdit()->text(), QString());
        QCOMPARE(answerer.texts, QStringList{CdialogGridStep::NotANumberText()});
        QCOMPARE(dialog.step, 7.5);
        // The kept step of 7.5 is above zero, so Set remains available although the box is empty.
        QVERIFY(dialog.SetButton()->isEnabled());
        QVERIFY(dialog.isVisible());
    }

    void EnterSetsAndEscapeCancels() {
        CdialogGridStep dialog(25.0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Each prefix, "1", "12", "12." and "12.5", is a number, so no message box interrupts and
        // no answerer is needed.
        QTest::keyClicks(dialog.StepEdit(), "12.5");
        // Return reaches Set because it is the dialog's default button.
        QTest::keyClick(dialog.StepEdit(), Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.step, 12.5);

        CdialogGridStep cancelled(25.0);
        cancelled.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cancelled));
        QTest::keyClick(cancelled.StepEdit(), Qt::Key_Escape);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));

        CdialogGridStep clicked(25.0);
        clicked.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clicked));
        QTest::mouseClick(clicked.CancelButton(), Qt::LeftButton);
        QCOMPARE(clicked.result(), int(QDialog::Rejected));
    }

    void EnterDoesNothingWhileSetIsDisabled() {
        CdialogGridStep dialog(25.0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.StepEdit(), "0");
        // QDialog passes Return to the default button only while that button is enabled, so the
        // dialog stays open.
        QTest::keyClick(dialog.StepEdit(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.SetButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
    }

    void SetWithANonNumberAsksAgainAndStaysOpen() {
        CdialogGridStep dialog(25.0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        MessageBoxAnswerer answerer;
        QTest::keyClicks(dialog.StepEdit(), "x");
        // The refused "x" left the step at 25 and Set enabled, so the click gets through and the
        // text is judged again: one message for the key, one for the click.
        QTest::mouseClick(dialog.SetButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts.size(), 2);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.step, 25.0);
    }

    void SitsJustAboveThePointerCentredOnIt() {
        CdialogGridStep dialog(25.0);
        const QPoint pointer(640, 500);
        dialog.PlaceAbove(pointer);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The bottom edge meets the pointer: a height of 100 would put the top at 400 and the last
        // row at 499, just above 500.
        QCOMPARE(dialog.geometry().topLeft(), QPoint(640 - dialog.width() / 2, 500 - dialog.height()));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowTitleHint));

        // In a corner of the screen it stays wholly on the screen.
        CdialogGridStep corner(25.0);
        // Centring on x = 2 and sitting above y = 3 would give negative coordinates, so both have
        // to be moved back to the available area's corner.
        corner.PlaceAbove(QPoint(2, 3));
        QCOMPARE(corner.pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    }
};

// Creates the QApplication that widgets need, then runs the slots. The .moc include has to follow
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(GridStepDialogTest)
#include "GridStepDialogTest.moc"
