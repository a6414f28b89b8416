#include "RunningEditor.h"

#include "CommandIds.h"
#include "LevelHistory.h"
#include "NumberField.h"
#include "PropertiesPanel.h"
#include "SwatchColour.h"
#include "TempDir.h"

#include <QColorDialog>
#include <QPushButton>

namespace {

// Two roads of different widths, one above the other, and a tree away from both; the file lists the
// bottom of the drawing order first.
constexpr const char* kLevel =
    "Road 255 127 63 null 1.0 4 -200.000000 0.000000 -100.000000 0.000000 0.000000 0.000000 100.000000 "
    "0.000000 20.000000\n"
    "Road 255 127 63 null 1.0 4 -200.000000 100.000000 -100.000000 100.000000 0.000000 100.000000 "
    "100.000000 100.000000 30.000000\n"
    "Tree 255 0 0 null 1.0 2 150.000000 -150.000000 170.000000 -150.000000\n";

QPoint At(CviewLevel& view, double x, double y) {
    const ClientPoint p = view.Camera().LevelToClientAnywhere({x, y, 0});
    return {p.x, p.y};
}

// The pointer over a level point and a click there, with the keys held. A move to where the pointer
// already is reaches nobody, so it comes from a pixel away.
void ClickAt(CviewLevel& view, double x, double y, Qt::KeyboardModifiers keys = {}) {
    QWidget* window = view.window();
    const QPoint point = view.mapTo(window, At(view, x, y));
    QTest::mouseMove(window->windowHandle(), point + QPoint(1, 1));
    QTest::mouseMove(window->windowHandle(), point);
    QTest::mouseClick(&view, Qt::LeftButton, keys, At(view, x, y));
}

NumberField* Field(const RunningEditor& editor, const char* name) {
    return editor.Frame().Properties()->findChild<NumberField*>(QString::fromUtf8(name));
}

// A user's typing into a field of the panel: a click into it, everything selected, the text, then
// the key that ends it (none: the field keeps the keyboard).
void Type(NumberField* field, const QString& text, Qt::Key key = Qt::Key_Return) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    if (key != Qt::Key_unknown) {
        QTest::keyClick(field, key);
    }
}

int StepCount(const RunningEditor& editor) {
    return editor.Document()->History().Count();
}

} // namespace

class EndToEndPropertiesTest : public QObject {
    Q_OBJECT

private:
    TempDir dir;

private slots:
    // Values, an expression, a relative entry, a bad expression, Escape, Enter and Tab typed into the
    // panel of the real window, then a mixed selection of both roads: Ctrl+S writes exactly what
    // was typed, the window's own keys (Escape, Enter, Ctrl+A, +) doing nothing to the level.
    void typingIntoThePanelOfTheRunningEditorGivesTheSavedFile() {
        const std::string path = dir.Write("typed.kv", kLevel);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        CviewLevel& view = *editor.View();
        QTRY_VERIFY(view.isVisible());
        QTest::mouseClick(editor.ToolbarButton(130, CommandSelect), Qt::LeftButton);
        ClickAt(view, -150, 0);
        CdocMain& document = *editor.Document();
        Entity* top = document.GetEntityAt(2);
        Entity* below = document.GetEntityAt(1);
        QTRY_COMPARE(editor.Controller()->SelectedEntities(), std::vector<Entity*>{top});

        NumberField* width = Field(editor, "Width");
        NumberField* x = Field(editor, "Position x");
        NumberField* y = Field(editor, "Position y");
        NumberField* pivotY = Field(editor, "Pivot y");
        QVERIFY(width != nullptr && x != nullptr && y != nullptr && pivotY != nullptr);
        QTRY_COMPARE(width->text(), QStringLiteral("20"));
        QCOMPARE(x->text(), QStringLiteral("-200"));

        Type(width, QStringLiteral("=3*8"));
        QTRY_COMPARE(top->GetWidth(), 24.0);
        QCOMPARE(width->text(), QStringLiteral("24"));
        const int steps = StepCount(editor);
        Type(width, QStringLiteral("=2*(3"));
        QCOMPARE(width->toolTip(), QStringLiteral("Missing \")\""));
        QTest::keyClick(width, Qt::Key_Escape);
        QCOMPARE(width->text(), QStringLiteral("24"));
        QCOMPARE(top->GetWidth(), 24.0);
        QCOMPARE(StepCount(editor), steps);
        QCOMPARE(editor.Controller()->SelectedEntities(), std::vector<Entity*>{top});
        // Tab leaves the field and commits it.
        Type(x, QStringLiteral("=-50*5"), Qt::Key_Tab);
        QTRY_COMPARE(top->GetPoint(0).x, -250.0);
        Type(pivotY, QStringLiteral("77"), Qt::Key_Escape);
        QCOMPARE(pivotY->text(), QStringLiteral("0"));

        // Both roads: their widths differ, their left edges now too.
        ClickAt(view, -150, 100, Qt::ControlModifier);
        QTRY_COMPARE(editor.Controller()->SelectionCount(), 2);
        QTRY_VERIFY(width->text().isEmpty());
        QCOMPARE(width->placeholderText(), QStringLiteral("(mixed)"));
        QCOMPARE(x->text(), QStringLiteral("-250"));
        Type(width, QStringLiteral("*2"));
        QTRY_COMPARE(below->GetWidth(), 60.0);
        QCOMPARE(top->GetWidth(), 48.0);
        Type(y, QStringLiteral("+10"));
        QTRY_COMPARE(below->GetPoint(0).y, 110.0);
        QCOMPARE(StepCount(editor), steps + 3);

        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!document.IsModified());
        QCOMPARE(QString::fromStdString(TempDir::Read(path)),
                 QStringLiteral(
                     "Road 255 127 63 null 1.0 4 -250.000000 10.000000 -150.000000 10.000000 -50.000000 "
                     "10.000000 50.000000 10.000000 48.000000\r\n"
                     "Road 255 127 63 null 1.0 4 -200.000000 110.000000 -100.000000 110.000000 0.000000 "
                     "110.000000 100.000000 110.000000 60.000000\r\n"
                     "Tree 255 0 0 null 1.0 2 150.000000 -150.000000 170.000000 -150.000000\r\n"));
    }

    // A drag of the translate tool: the position shows where the road is at every movement, and
    // the release leaves one step.
    void thePanelShowsLiveValuesDuringAToolDrag() {
        const std::string path = dir.Write("dragged.kv", kLevel);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        CviewLevel& view = *editor.View();
        QTest::mouseClick(editor.ToolbarButton(130, CommandTranslate), Qt::LeftButton);
        ClickAt(view, -150, 0);
        Entity* road = editor.Document()->GetEntityAt(2);
        QTRY_COMPARE(editor.Controller()->SelectedEntities(), std::vector<Entity*>{road});
        NumberField* x = Field(editor, "Position x");
        NumberField* y = Field(editor, "Position y");
        QTRY_COMPARE(x->text(), QStringLiteral("-200"));
        const int steps = StepCount(editor);

        QTest::mousePress(&view, Qt::LeftButton, {}, At(view, -150, 0));
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(&view, At(view, -150 + 25 * step, -25 * step));
            QVERIFY(editor.Controller()->Busy());
            QTRY_COMPARE(road->GetPoint(0).x, -200.0 + 25 * step);
            QTRY_COMPARE(x->text(), QString::number(-200 + 25 * step));
            QCOMPARE(y->text(), QString::number(-25 * step));
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, At(view, -50, -100));
        QTRY_VERIFY(!editor.Controller()->Busy());
        QCOMPARE(x->text(), QStringLiteral("-100"));
        QCOMPARE(StepCount(editor), steps + 1);
        editor.Document()->Undo();
        QTRY_COMPARE(x->text(), QStringLiteral("-200"));
    }

    // The swatch opens the colour dialog on the entity's colour; its OK sets the chosen colour as one
    // step, its Cancel changes nothing.
    void theSwatchChangesTheColourThroughTheColourDialog() {
        const std::string path = dir.Write("coloured.kv", kLevel);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        CviewLevel& view = *editor.View();
        QTest::mouseClick(editor.ToolbarButton(130, CommandSelect), Qt::LeftButton);
        ClickAt(view, -150, 0);
        CdocMain& document = *editor.Document();
        Entity* road = document.GetEntityAt(2);
        QTRY_COMPARE(editor.Controller()->SelectedEntities(), std::vector<Entity*>{road});
        auto* swatch = editor.Frame().Properties()->findChild<QPushButton*>();
        QVERIFY(swatch != nullptr && swatch->accessibleName() == QStringLiteral("Colour swatch"));
        NumberField* colour = Field(editor, "Colour");
        QTRY_COMPARE(colour->text(), QStringLiteral("#FF7F3F"));

        const struct {
            QColor opens;
            QDialogButtonBox::ButtonRole button;
            QColor offered;
            QString shown;
        } cases[] = {
            {QColor(255, 127, 63), QDialogButtonBox::RejectRole, QColor(1, 2, 3), QStringLiteral("#FF7F3F")},
            {QColor(255, 127, 63), QDialogButtonBox::AcceptRole, QColor(10, 200, 30),
             QStringLiteral("#0AC81E")},
            {QColor(10, 200, 30), QDialogButtonBox::AcceptRole, QColor(10, 200, 30),
             QStringLiteral("#0AC81E")}};
        const int steps = StepCount(editor);
        for (const auto& c : cases) {
            ModalScript script({[&](QWidget& dialog) {
                auto* chooser = qobject_cast<QColorDialog*>(&dialog);
                QVERIFY2(chooser != nullptr, qPrintable(dialog.windowTitle()));
                QCOMPARE(chooser->currentColor(), c.opens);
                chooser->setCurrentColor(c.offered);
                auto* buttons = chooser->findChild<QDialogButtonBox*>();
                QVERIFY(buttons != nullptr);
                for (QAbstractButton* button : buttons->buttons()) {
                    if (buttons->buttonRole(button) == c.button) {
                        QTest::mouseClick(button, Qt::LeftButton);
                        return;
                    }
                }
                QFAIL("the colour dialog lacks the button");
            }});
            QTest::mouseClick(swatch, Qt::LeftButton);
            QTRY_VERIFY(script.Done());
            QVERIFY(script.Unexpected().isEmpty());
            QTRY_COMPARE(colour->text(), c.shown);
        }
        // Choosing the colour the entity has already makes no step.
        QCOMPARE(StepCount(editor), steps + 1);
        QCOMPARE(document.History().Step(steps).Name(), std::string("Colour"));
        editor.Activate();
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!document.IsModified());
        QVERIFY(TempDir::Read(path).rfind("Road 10 200 30 null 1.0 4 -200.000000 0.000000", 0) == 0);
    }
};

int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    QApplication application(argc, argv);
    EndToEndPropertiesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndPropertiesTest.moc"
