#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HeadlessShell.h"
#include "NumberField.h"
#include "PointTableModel.h"
#include "PropertiesPanel.h"
#include "TempDir.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// The panel in a window, with the shell a document refreshes it through, as the main frame does.
class PanelWindow : public HeadlessShell {
public:
    PanelWindow()
        : registry(EntityRegistry::Build("no-icons")), tools(ToolRegistry::Build()),
          library(TextureLibrary::Build()), panel(new PropertiesPanel(*library)) {

        window.setCentralWidget(panel);
        window.resize(400, 700);
    }

    bool Show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowActive(&window);
    }
    void RefreshHierarchy() override { panel->Refresh(document.get()); }
    void RefreshCommandStates() override { panel->Refresh(document.get()); }

    CdocMain& NewDocument() {
        document = std::make_unique<CdocMain>(*registry, *library, *this, EditController::Factory(*tools));
        document->OnNewDocument();
        return *document;
    }
    Entity* Add(const char* kind, std::vector<Vector3> points, double width = 1.0) {
        auto entity = registry->CreateEntity(kind);
        for (const Vector3& p : points) {
            entity->InsertPoint(p, -1);
        }
        entity->RecalculatePivot();
        entity->SetWidth(width);
        document->AssignNameAndNumber(*entity);
        return document->InsertEntity(document->GetEntityCount(), std::move(entity));
    }
    Entity* Road(double width, double x = 0.0) {
        return Add("Road", {{x, 0, 0}, {x + 10, 0, 0}, {x + 20, 10, 0}, {x + 30, 10, 0}}, width);
    }
    void Select(std::vector<Entity*> entities) {
        EditController::Of(*document)->SelectEntities(entities, entities.front(), false);
    }
    NumberField* Field(const char* name) { return panel->findChild<NumberField*>(QString::fromUtf8(name)); }
    std::string LastStep() const {
        const LevelHistory& history = document->History();
        return history.Index() > 0 ? history.Step(history.Index() - 1).Name() : "";
    }

    std::unique_ptr<EntityRegistry> registry;
    std::unique_ptr<ToolRegistry> tools;
    std::unique_ptr<TextureLibrary> library;
    // Before the window, which goes first: a field it takes the focus from commits to the level.
    std::unique_ptr<CdocMain> document;
    QMainWindow window;
    PropertiesPanel* panel;
};

// Types text into the field as a user would: click, everything selected, the keys, then key.
void Type(NumberField* field, const QString& text, Qt::Key key = Qt::Key_Return) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    if (key != Qt::Key_unknown) {
        QTest::keyClick(field, key);
    }
}

} // namespace

class PropertiesPanelGuiTest : public QObject {
    Q_OBJECT
private slots:
    void TypedValuesExpressionsErrorsEscapeAndEnterGiveTheExpectedFile();
    void SeveralSelectedShowMixedAndTakeOneValue();
    void PointTableCellsAreEditedAsSteps();
    void ScrubbingTheLabelIsLiveAndOneStep();
    void FieldsHaveNamesAndFollowTheSelection();
};

void PropertiesPanelGuiTest::TypedValuesExpressionsErrorsEscapeAndEnterGiveTheExpectedFile() {
    PanelWindow w;
    w.NewDocument();
    Entity* road = w.Road(5.0);
    w.Add("Tree", {{100, 100, 0}, {110, 100, 0}});
    w.Select({road});
    QVERIFY(w.Show());

    NumberField* width = w.Field("Width");
    QVERIFY(width != nullptr);
    QCOMPARE(width->text(), QStringLiteral("5"));
    Type(width, QStringLiteral("=3*4"));
    QCOMPARE(road->GetWidth(), 12.0);
    QCOMPARE(w.LastStep(), std::string("Width"));
    QCOMPARE(width->text(), QStringLiteral("12"));

    // A bad expression: red, the reason as tooltip, nothing changed; Escape gives the value back.
    const int steps = w.document->History().Count();
    Type(width, QStringLiteral("=2*(3"));
    QCOMPARE(road->GetWidth(), 12.0);
    QCOMPARE(width->toolTip(), QStringLiteral("Missing \")\""));
    QVERIFY(!width->styleSheet().isEmpty());
    QCOMPARE(w.document->History().Count(), steps);
    QTest::keyClick(width, Qt::Key_Escape);
    QCOMPARE(width->text(), QStringLiteral("12"));
    QVERIFY(width->toolTip().isEmpty());

    // Leaving the field commits; a relative entry applies to the own value.
    Type(width, QStringLiteral("+-4"), Qt::Key_Tab);
    QCOMPARE(road->GetWidth(), 8.0);
    Type(w.Field("Position x"), QStringLiteral("400"));
    Type(w.Field("Colour"), QStringLiteral("#FF8000"));
    QCOMPARE(w.LastStep(), std::string("Colour"));
    // Escape before committing changes nothing.
    Type(w.Field("Pivot y"), QStringLiteral("77"), Qt::Key_Escape);
    QCOMPARE(w.Field("Pivot y")->text(), QStringLiteral("5"));

    TempDir dir;
    QVERIFY(w.document->OnSaveDocument(dir.File("typed.kv")));

    // The same level with the same values set straight on the model.
    PanelWindow expected;
    expected.NewDocument();
    Entity* road2 = expected.Road(8.0, 400.0);
    road2->SetPivot({415.0, 5.0, 0.0});
    road2->SetColour(ColourFromSwatch(MakeSwatch(255, 128, 0)));
    expected.Add("Tree", {{100, 100, 0}, {110, 100, 0}});
    QVERIFY(expected.document->OnSaveDocument(dir.File("expected.kv")));
    QCOMPARE(TempDir::Read(dir.File("typed.kv")), TempDir::Read(dir.File("expected.kv")));

    // Each of the four commits is one step, and undoing them all restores the file.
    QCOMPARE(w.document->History().Count(), 4);
    w.document->GoToStep(0);
    QCOMPARE(road->GetWidth(), 5.0);
    QCOMPARE(road->GetPoint(0).x, 0.0);
}

void PropertiesPanelGuiTest::SeveralSelectedShowMixedAndTakeOneValue() {
    PanelWindow w;
    w.NewDocument();
    Entity* a = w.Road(5.0);
    Entity* b = w.Road(7.0, 100.0);
    w.Select({a, b});
    QVERIFY(w.Show());

    NumberField* width = w.Field("Width");
    QVERIFY(width->text().isEmpty());
    QCOMPARE(width->placeholderText(), QStringLiteral("(mixed)"));
    QCOMPARE(w.Field("Position x")->text(), QStringLiteral("0"));
    QCOMPARE(w.Field("Pivot y")->text(), QStringLiteral("5"));
    QVERIFY(!w.Field("Texture scale")->isEnabled());
    // Leaving a mixed field untouched or emptied changes nothing.
    Type(width, QString(), Qt::Key_Return);
    QCOMPARE(w.document->History().Count(), 0);

    Type(width, QStringLiteral("*2"));
    QCOMPARE(a->GetWidth(), 10.0);
    QCOMPARE(b->GetWidth(), 14.0);
    Type(width, QStringLiteral("20"));
    QCOMPARE(width->text(), QStringLiteral("20"));
    QVERIFY(width->placeholderText().isEmpty());
    Type(w.Field("Position x"), QStringLiteral("+10"));
    QCOMPARE(a->GetPoint(0).x, 10.0);
    QCOMPARE(b->GetPoint(0).x, 110.0);
    QCOMPARE(w.document->History().Count(), 3);
    w.document->Undo();
    w.document->Undo();
    w.panel->Refresh(w.document.get());
    QVERIFY(width->text().isEmpty());
    QCOMPARE(a->GetWidth(), 10.0);
    QCOMPARE(b->GetWidth(), 14.0);
}

void PropertiesPanelGuiTest::PointTableCellsAreEditedAsSteps() {
    PanelWindow w;
    w.NewDocument();
    Entity* road = w.Road(5.0);
    w.Select({road});
    QVERIFY(w.Show());

    QTableView* table = w.panel->PointTable();
    QAbstractItemModel* model = table->model();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("1 (joint 1)"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("2 (handle)"));
    QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("4 (joint 2)"));
    QCOMPARE(model->index(3, 2).data().toString(), QStringLiteral("10"));

    const auto editCell = [&](int row, int column, const QString& text) {
        table->setFocus();
        table->setCurrentIndex(model->index(row, column));
        QTest::keyClick(table, Qt::Key_F2);
        QLineEdit* editor = table->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The table commits an edit from its event loop.
        QTRY_VERIFY(table->findChild<QLineEdit*>() == nullptr ||
                    !table->findChild<QLineEdit*>()->isVisible());
    };
    editCell(3, 2, QStringLiteral("=-12.5"));
    QCOMPARE(road->GetPoint(3).y, -12.5);
    QCOMPARE(w.LastStep(), std::string("Point 4"));
    QCOMPARE(model->index(3, 2).data().toString(), QStringLiteral("-12.5"));

    editCell(1, 1, QStringLiteral("ten"));
    QCOMPARE(road->GetPoint(1).x, 10.0);
    QVERIFY(!model->index(1, 1).data(Qt::ToolTipRole).toString().isEmpty());
    QCOMPARE(w.document->History().Count(), 1);
}

void PropertiesPanelGuiTest::ScrubbingTheLabelIsLiveAndOneStep() {
    PanelWindow w;
    w.NewDocument();
    Entity* road = w.Road(5.0);
    w.Select({road});
    w.panel->gridStep = [] { return 2.0; };
    QVERIFY(w.Show());

    NumberField* width = w.Field("Width");
    auto* label = qobject_cast<QWidget*>(w.panel->findChildren<ScrubLabel*>().at(5));
    QVERIFY(label != nullptr);
    QCOMPARE(static_cast<QLabel*>(label)->text(), QStringLiteral("Width"));
    const QPoint start(5, label->height() / 2);
    QTest::mousePress(label, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(13, 0)),
                     label->mapToGlobal(QPointF(start + QPoint(13, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    // 13 pixels: three steps of 2, live.
    QCOMPARE(road->GetWidth(), 11.0);
    QCOMPARE(width->text(), QStringLiteral("11"));
    QMouseEvent shifted(QEvent::MouseMove, QPointF(start + QPoint(8, 0)),
                        label->mapToGlobal(QPointF(start + QPoint(8, 0))), Qt::NoButton, Qt::LeftButton,
                        Qt::ShiftModifier);
    QApplication::sendEvent(label, &shifted);
    QCOMPARE(road->GetWidth(), 45.0);
    QCOMPARE(w.document->History().Count(), 0);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::ShiftModifier, start + QPoint(8, 0));
    QCOMPARE(road->GetWidth(), 45.0);
    QCOMPARE(w.document->History().Count(), 1);
    QCOMPARE(w.LastStep(), std::string("Width"));
    w.document->Undo();
    QCOMPARE(road->GetWidth(), 5.0);
}

void PropertiesPanelGuiTest::FieldsHaveNamesAndFollowTheSelection() {
    PanelWindow w;
    w.NewDocument();
    Entity* road = w.Road(5.0);
    Entity* tree = w.Add("Tree", {{100, 100, 0}, {110, 100, 0}});
    QVERIFY(w.Show());
    w.Select({road});
    QCOMPARE(w.Field("Width")->text(), QStringLiteral("5"));
    w.Select({tree});
    QVERIFY(!w.Field("Width")->isEnabled());
    QCOMPARE(w.Field("Position x")->text(), QStringLiteral("90"));
    QCOMPARE(w.panel->PointTable()->model()->rowCount(), 2);
    road->SetWidth(6.0);
    w.Select({road});
    QCOMPARE(w.Field("Width")->text(), QStringLiteral("6"));
    EditController::Of(*w.document)->SelectNone();
    QVERIFY(!w.Field("Width")->isEnabled());
    const auto* texture = w.panel->findChild<QComboBox*>();
    QVERIFY(texture->currentText().isEmpty() && texture->placeholderText().isEmpty());
    QCOMPARE(w.panel->PointTable()->model()->rowCount(), 0);

    // Every field answers to its name, in Tab order.
    const char* names[] = {"Colour swatch", "Colour",  "Texture", "Position x",    "Position y",
                           "Pivot x",       "Pivot y", "Width",   "Control points"};
    w.Select({road});
    QWidget* widget = w.panel->findChild<QPushButton*>();
    for (const char* name : names) {
        QVERIFY2(widget != nullptr, name);
        // A combo box tells its current text as its name on this platform.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QCOMPARE(qobject_cast<QComboBox*>(widget) ? widget->accessibleName()
                                                  : accessible->text(QAccessible::Name),
                 QString::fromUtf8(name));
        do {
            widget = widget->nextInFocusChain();
        } while (widget->focusPolicy() == Qt::NoFocus || !widget->isEnabled() ||
                 qobject_cast<QLabel*>(widget) != nullptr);
    }
}

QTEST_MAIN(PropertiesPanelGuiTest)
#include "PropertiesPanelGuiTest.moc"
