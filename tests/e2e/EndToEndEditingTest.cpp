#include "RunningEditor.h"

#include "CdialogColourTextureBar.h"
#include "ClistboxEntities.h"
#include "CommandIds.h"
#include "CstaticColour.h"
#include "CtreeLevelHierarchy.h"
#include "EditorServices.h"
#include "FrameworkCommands.h"
#include "TextureBinding.h"
#include "TextureLibrary.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>

namespace {

// The rows of the entity list, in the registry's order.
enum KindRow { PolygonRow, RoadRow, TreeRow, SignRow, BuildingRow };

// The control points as text, "x,y x,y ...", so that a failure shows them.
QString PointsOf(const Entity& entity) {
    // z is left out. The default number format keeps six significant digits, so a rounding error
    // such as 99.99999999 prints as 100 and does not fail a comparison.
    QStringList points;
    for (const Vector3& p : entity.Points()) {
        points << QStringLiteral("%1,%2").arg(p.x).arg(p.y);
    }
    return points.join(' ');
}

} // namespace

class EndToEndEditingTest : public QObject {
    Q_OBJECT

private:
    // Clicks a row of the entity list.
    static void ChooseKind(const RunningEditor& editor, int row) {
        ClistboxEntities* list = editor.Frame().EntityList();
        // Rows are taken as 30 pixels high with the list not scrolled, so RoadRow, which is 1, is
        // clicked at y = 45.
        const QPoint centre(list->width() / 2, row * 30 + 15);
        QTest::mouseMove(list, centre);
        QTest::mouseClick(list, Qt::LeftButton, {}, centre);
    }
    // Presses with Shift held at one level position and moves there with Shift, keeping the button.
    static void ShiftDrag(const RunningEditor& editor, const Vector3& from, const Vector3& to) {
        CviewLevel* view = editor.View();
        QTest::mouseMove(view, editor.At(from.x, from.y));
        QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, editor.At(from.x, from.y));
        const QPoint middle = editor.At((from.x + to.x) / 2, (from.y + to.y) / 2 + 25);
        // QTest::mouseMove takes no modifiers, so the moves are sent through mouseEvent to carry
        // Shift. The button is left down, and the caller has to release it.
        QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, Qt::ShiftModifier, middle);
        QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, Qt::ShiftModifier, editor.At(to.x, to.y));
    }
    // Places a road through four grid points with left clicks and finishes it with Enter.
    static Entity* PlaceRoad(const RunningEditor& editor, double y) {
        ChooseKind(editor, RoadRow);
        // The x values are multiples of the grid step of 25, so snapping leaves them alone and
        // tests can expect exact points.
        for (const double x : {0.0, 50.0, 100.0, 150.0}) {
            editor.Click(x, y);
        }
        editor.Key(Qt::Key_Return);
        // A finished road becomes the selection, which is how the new entity is found without
        // searching the level.
        return editor.Controller()->GetCurrentEntity();
    }

private slots:
    void startingWithAFileOpensThatLevelAndNoEmptyOne() {
        // The path is relative, so the test depends on the directory it is run from.
        RunningEditor editor({"levels/town.kv"});
        QVERIFY(!editor.status);
        QVERIFY(editor.started);
        QVERIFY(editor.Frame().windowState() & Qt::WindowMaximized);
        QCOMPARE(editor.Frame().MdiArea()->subWindowList().size(), 1);
        CdocMain* town = editor.Document();
        QVERIFY(town != nullptr);
        QCOMPARE(editor.Title(*town), std::string("town.kv"));
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("town.kv"));
        QVERIFY(editor.Frame().ActiveChild()->isMaximized());
        // The count comes from the level file and has to change with it.
        QCOMPARE(town->GetEntityCount(), 12);
        QCOMPARE(editor.Controller()->GetMode(), ModeTool);
        QCOMPARE(editor.Controller()->GetToolId(), int(CommandSelect));
        QVERIFY(editor.Frame().CommandAction(CommandSelect)->isChecked());
        // Opening a level and showing it must not mark it as modified.
        QVERIFY(!town->IsModified());
        // The tree lists the level, top of the drawing order first.
        HierarchyModel& tree = editor.Frame().HierarchyTree()->Model();
        QCOMPARE(tree.rowCount(tree.RootIndex()), 12);
        // Index 0 of the level is the top of the drawing order, and the tree's first row has to be
        // the same entity.
        QCOMPARE(tree.EntityAt(tree.index(0, 0, tree.RootIndex())), town->GetEntityAt(0));
    }

    void aKindChosenInTheListIsPlacedWithClicksAndFinishedWithEnter() {
        RunningEditor editor;
        QVERIFY(editor.started);
        CdocMain* level = editor.Document();
        QCOMPARE(editor.Title(*level), std::string("Marvane1"));
        QCOMPARE(editor.Controller()->GetToolId(), int(CommandSelect));
        // Every tool is disabled in an empty level, Select too.
        for (int tool : {CommandSelect, CommandTranslate, CommandRotate, CommandTextureScale}) {
            QVERIFY(!editor.Frame().CommandAction(tool)->isEnabled());
        }

        ChooseKind(editor, RoadRow);
        QCOMPARE(editor.Controller()->GetMode(), ModeCreate);
        QCOMPARE(editor.Frame().PaneText(0), QStringLiteral("Creating new Road"));
        editor.Click(0, 0);
        editor.Click(50, 0);
        // Enter with too few points keeps placing.
        editor.Key(Qt::Key_Return);
        QCOMPARE(editor.Controller()->GetMode(), ModeCreate);
        // A press, a drag and a release place two points, one where each lands, snapped to the grid.
        editor.Drag(101, 24, 151, 1);
        editor.Key(Qt::Key_Return);
        QTRY_COMPARE(level->GetEntityCount(), 1);
        Entity* road = level->GetEntityAt(0);
        QCOMPARE(road->GetName(), std::string("Road01"));
        QCOMPARE(road->GetNumber(), 1);
        QCOMPARE(PointsOf(*road), QStringLiteral("0,0 50,0 100,25 150,0"));
        QCOMPARE(editor.Controller()->GetMode(), ModeTool);
        QCOMPARE(editor.Controller()->GetCurrentEntity(), road);
        QVERIFY(level->IsModified());
        // The tools come back with the first entity, and the tree shows it selected.
        QTRY_VERIFY(editor.Frame().CommandAction(CommandRotate)->isEnabled());
        CtreeLevelHierarchy* tree = editor.Frame().HierarchyTree();
        const QModelIndex item = tree->Model().IndexOf(road);
        QCOMPARE(tree->Model().data(item).toString(), QStringLiteral("Road01"));
        QCOMPARE(tree->selectionModel()->currentIndex(), item);

        // A tree has two points: its second click finishes it.
        ChooseKind(editor, TreeRow);
        editor.Click(-100, 100);
        editor.Click(-75, 100);
        QTRY_COMPARE(level->GetEntityCount(), 2);
        QCOMPARE(level->GetEntityAt(0)->GetName(), std::string("Tree01"));
        QCOMPARE(level->GetEntityAt(0)->GetNumber(), 2);
        QCOMPARE(PointsOf(*level->GetEntityAt(0)), QStringLiteral("-100,100 -75,100"));

        // A right press finishes a road and opens no popup at its release; the next right click does.
        ChooseKind(editor, RoadRow);
        for (const double x : {0.0, 50.0, 100.0, 150.0}) {
            editor.Click(x, -100);
        }
        QStringList popupItems;
        const auto popupShown =
            WhenViewPopupShows([&popupItems](QMenu& popup) { popupItems = ItemTexts(popup); });
        editor.Click(200, -100, Qt::RightButton);
        QCOMPARE(level->GetEntityCount(), 3);
        QCOMPARE(level->GetEntityAt(0)->GetName(), std::string("Road02"));
        QVERIFY(!*popupShown);
        editor.Click(200, -100, Qt::RightButton);
        QTRY_VERIFY(*popupShown);
        // With the level window maximised, the Tools items, then the Z-Order items.
        QCOMPARE(popupItems, (QStringList{"Select\tE",
                                          "Translate\tT",
                                          "Rotate\tR",
                                          "Scale\tC",
                                          "Move pivot point\tM",
                                          "Change width\tW",
                                          "Reshape\tH",
                                          "Edit &Curve\tB",
                                          "Texture scale\tX",
                                          "Pivot",
                                          "-",
                                          "Flip vertical",
                                          "Flip horizontal",
                                          "-",
                                          "Cu&t Road02\tCtrl+X",
                                          "&Copy Road02\tCtrl+C",
                                          "&Paste\tCtrl+V",
                                          "Delete Road02\tDel",
                                          "-",
                                          "Move to top",
                                          "Move up",
                                          "Move down",
                                          "Move to bottom"}));
    }

    // Choosing the same row twice turns on continuous adding, in which a finished entity is
    // followed at once by a new one of its kind.
    void aSecondClickOnTheKindAddsEntitiesOneAfterAnother() {
        RunningEditor editor;
        QVERIFY(editor.started);
        CdocMain* level = editor.Document();
        ChooseKind(editor, TreeRow);
        ChooseKind(editor, TreeRow);
        QVERIFY(editor.Frame().EntityList()->State().continuous);
        // Two clicks 25 units apart make one tree, and the list is not touched between trees, so
        // six clicks give three of them.
        for (const double x : {0.0, 100.0, 200.0}) {
            editor.Click(x, 0);
            editor.Click(x + 25, 0);
        }
        QCOMPARE(level->GetEntityCount(), 3);
        QCOMPARE(level->GetEntityAt(0)->GetName(), std::string("Tree03"));
        // The next tree is started at once; Escape ends the adding.
        QCOMPARE(editor.Controller()->GetMode(), ModeCreate);
        QCOMPARE(editor.Frame().PaneText(0), QStringLiteral("Creating new Tree"));
        // Escape drops the tree just begun along with the continuous state, so the count below
        // stays at 3.
        editor.Key(Qt::Key_Escape);
        QCOMPARE(editor.Controller()->GetMode(), ModeTool);
        QVERIFY(!editor.Frame().EntityList()->State().continuous);
        QCOMPARE(level->GetEntityCount(), 3);
    }

    void theStatusPanesFollowThePointer() {
        RunningEditor editor;
        QVERIFY(editor.started);
        Entity* road = PlaceRoad(editor, 0);
        QCOMPARE(road->GetName(), std::string("Road01"));
        // Placing the road modified the level, which the star after its title shows.
        QCOMPARE(editor.Frame().windowTitle(), QStringLiteral("Marvane - [Marvane1*]"));
        // The pointer's level position with three decimals, the level's y growing upwards.
        QTest::mouseMove(editor.View(), editor.At(-200, 150));
        const QRegularExpression position(QStringLiteral("^(-?\\d+\\.\\d{3}),(-?\\d+\\.\\d{3})$"));
        QTRY_VERIFY(position.match(editor.Frame().PaneText(1)).hasMatch());
        const QRegularExpressionMatch shown = position.match(editor.Frame().PaneText(1));
        // The pointer lands on a whole pixel, so the position shown may differ a little from the
        // one asked for. One level unit of difference is allowed.
        QVERIFY2(std::abs(shown.captured(1).toDouble() + 200) <= 1 &&
                     std::abs(shown.captured(2).toDouble() - 150) <= 1,
                 qPrintable(editor.Frame().PaneText(1)));
        // No entity lies under the pointer at (-200, 150), so pane 2 is empty. Pane 3 shows the
        // grid step.
        QCOMPARE(editor.Frame().PaneText(2), QString());
        QCOMPARE(editor.Frame().PaneText(3), QStringLiteral("25.00"));
        // (75, 0) lies on the road between its points at x = 50 and x = 100, so pane 2 has to name
        // it.
        QTest::mouseMove(editor.View(), editor.At(75, 0));
        QTRY_COMPARE(editor.Frame().PaneText(2), QStringLiteral("Road01"));
        // The keypad's minus makes the grid coarser.
        editor.Key(Qt::Key_Minus, Qt::KeypadModifier);
        QTRY_VERIFY(editor.Frame().PaneText(3) != QStringLiteral("25.00"));

        // While an entity is placed, pane 1 keeps showing the position, snapped, and shows it whole.
        editor.Key(Qt::Key_Plus, Qt::KeypadModifier);
        // The keypad's plus has undone the minus above. On a step of 25 the pointer's -390 then
        // snaps to -400 and its 340 to 350.
        ChooseKind(editor, RoadRow);
        editor.Click(0, 0);
        QTest::mouseMove(editor.View(), editor.At(-390, 340));
        QTRY_COMPARE(editor.Frame().PaneText(1), QStringLiteral("-400.000,350.000"));
        QCOMPARE(editor.Frame().PaneText(0), QStringLiteral("Creating new Road"));
        auto* pane = editor.Frame().statusBar()->findChild<QLabel*>(QStringLiteral("pane1"));
        // The label must be at least as wide as its text, or the end of a long position would be
        // cut off.
        QVERIFY(pane->contentsRect().width() >= pane->fontMetrics().horizontalAdvance(pane->text()));
    }

    // Backspace during a drag puts the entity back, and pane 0 says so: it shows the tool's text for
    // the press point, not the measure of the movement undone.
    void backspaceInADragShowsTheResetStatus() {
        RunningEditor editor;
        QVERIFY(editor.started);
        Entity* road = PlaceRoad(editor, 0);
        editor.Key(Qt::Key_T);
        CviewLevel* view = editor.View();
        QTest::mouseMove(view, editor.At(50, 0));
        QTest::mousePress(view, Qt::LeftButton, {}, editor.At(50, 0));
        // The four steps end at (150, -100), which is 100 right of and 100 below the press at (50,
        // 0). That is the movement pane 0 reports.
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(view, editor.At(50 + 25 * step, -25 * step));
        }
        QTRY_COMPARE(editor.Frame().PaneText(0), QStringLiteral("Translating by 100.00,-100.00"));
        editor.Key(Qt::Key_Backspace);
        QCOMPARE(PointsOf(*road), QStringLiteral("0,0 50,0 100,0 150,0"));
        // The drag is still running after Backspace, so the pane keeps the tool's text with a zero
        // movement. It returns to Ready at the release.
        QCOMPARE(editor.Frame().PaneText(0), QStringLiteral("Translating by 0.00,0.00"));
        QTest::mouseRelease(view, Qt::LeftButton, {}, editor.At(50, 0));
        QCOMPARE(editor.Frame().PaneText(0), QStringLiteral("Ready"));
    }

    void toolsChosenFromTheMenuAndTheToolbarChangeTheEntityByDragging() {
        RunningEditor editor;
        QVERIFY(editor.started);
        Entity* road = PlaceRoad(editor, 0);
        QVERIFY(road != nullptr);

        // The item text includes the tab and the shortcut letter, and has to match the menu's text
        // in full.
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("Tools"), QStringLiteral("Translate\tT")));
        QCOMPARE(editor.Controller()->GetToolId(), int(CommandTranslate));
        QTRY_VERIFY(editor.Frame().CommandAction(CommandTranslate)->isChecked());
        QVERIFY(!editor.Frame().CommandAction(CommandSelect)->isChecked());
        // The drag goes 50 right and 50 up, so both coordinates of all four points grow by 50.
        editor.Drag(50, 0, 100, 50);
        QCOMPARE(PointsOf(*road), QStringLiteral("50,50 100,50 150,50 200,50"));

        QWidget* rotate = editor.ToolbarButton(130, CommandRotate);
        QVERIFY(rotate != nullptr);
        QTest::mouseClick(rotate, Qt::LeftButton);
        QCOMPARE(editor.Controller()->GetToolId(), int(CommandRotate));
        QTRY_VERIFY(editor.Frame().CommandAction(CommandRotate)->isChecked());
        // A quarter turn about the pivot (125, 50), shown in the status bar while the button is down.
        CviewLevel* view = editor.View();
        // The press is 75 units to the right of the pivot and the release 75 units above it, with
        // (175, 100) halfway at 45 degrees. That makes a quarter turn anticlockwise.
        QTest::mouseMove(view, editor.At(200, 50));
        QTest::mousePress(view, Qt::LeftButton, {}, editor.At(200, 50));
        QTest::mouseMove(view, editor.At(175, 100));
        QTest::mouseMove(view, editor.At(125, 125));
        QVERIFY2(QRegularExpression(QStringLiteral("^Rotating by -?\\d+\\.\\d\\d degrees$"))
                     .match(editor.Frame().PaneText(0))
                     .hasMatch(),
                 qPrintable(editor.Frame().PaneText(0)));
        QTest::mouseRelease(view, Qt::LeftButton, {}, editor.At(125, 125));
        // The first point starts at (50, 50), 75 left of the pivot. The quarter turn takes it 75
        // below the pivot, to (125, -25). The small tolerance covers rounding in the rotation.
        const Vector3 first = road->GetPoint(0);
        QVERIFY2(std::abs(first.x - 125) < 1e-6 && std::abs(first.y + 25) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2").arg(first.x).arg(first.y)));

        // Escape during a drag restores what the press found.
        QTest::mouseClick(editor.ToolbarButton(130, CommandTranslate), Qt::LeftButton);
        const QString before = PointsOf(*road);
        QTest::mouseMove(view, editor.At(125, 50));
        QTest::mousePress(view, Qt::LeftButton, {}, editor.At(125, 50));
        QTest::mouseMove(view, editor.At(200, 200));
        // Proves that the drag moved the road. Without this the comparison after Escape would also
        // pass if nothing had happened.
        QVERIFY(PointsOf(*road) != before);
        editor.Key(Qt::Key_Escape);
        // The release comes after the cancel and far from the press, so it also shows that a late
        // release does not move the road.
        QTest::mouseRelease(view, Qt::LeftButton, {}, editor.At(200, 200));
        QCOMPARE(PointsOf(*road), before);
    }

    void aFlipChosenFromTheMenuDuringADragMirrorsTheDraggedEntityToo() {
        RunningEditor editor;
        QVERIFY(editor.started);
        Entity* road = PlaceRoad(editor, 100);
        QVERIFY(road != nullptr);
        QTest::mouseClick(editor.ToolbarButton(130, CommandTranslate), Qt::LeftButton);
        CviewLevel* view = editor.View();
        QTest::mouseMove(view, editor.At(50, 100));
        QTest::mousePress(view, Qt::LeftButton, {}, editor.At(50, 100));
        QTest::mouseMove(view, editor.At(75, 125));
        QTest::mouseMove(view, editor.At(100, 150));
        // The road was placed at y = 100 and the drag goes 50 right and 50 up, so this is its
        // position in the middle of the drag.
        QCOMPARE(PointsOf(*road), QStringLiteral("50,150 100,150 150,150 200,150"));
        // The keyboard reaches the menu bar while the button is held.
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("Tools"), QStringLiteral("Flip vertical")));
        // The flip mirrors about y = 0: 150 becomes -150 and x stays as it was.
        QCOMPARE(PointsOf(*road), QStringLiteral("50,-150 100,-150 150,-150 200,-150"));
        editor.Key(Qt::Key_Escape);
        // Escape after the flip does not go back to the road as it was at the press. The flipped
        // points stay, and so does the modified flag.
        QCOMPARE(PointsOf(*road), QStringLiteral("50,-150 100,-150 150,-150 200,-150"));
        QVERIFY(editor.Document()->IsModified());
    }

    void theDragKeysWorkWithShiftHeldForTheDrag() {
        RunningEditor editor;
        QVERIFY(editor.started);
        Entity* road = PlaceRoad(editor, 0);
        QVERIFY(road != nullptr);
        QTest::mouseClick(editor.ToolbarButton(130, CommandScale), Qt::LeftButton);
        CviewLevel* view = editor.View();
        // Shift unlocks the aspect, so it is down when the drag is to be cancelled or applied.
        struct Case {
            // A case is the key that ends the drag, the modifiers sent with it, and whether the
            // scaled points remain afterwards.
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            bool kept;
        };
        for (const Case& c :
             {Case{Qt::Key_Escape, Qt::ShiftModifier, false}, Case{Qt::Key_Return, Qt::ShiftModifier, true},
              Case{Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, true},
              Case{Qt::Key_Space, Qt::ShiftModifier, true}}) {
            // Read again on each pass, because the kept cases leave the road scaled for the next
            // one.
            const QString before = PointsOf(*road);
            const Vector3 end = road->GetPoint(2);
            // Grabs the road's third point where it now lies and pulls it 25 to the right. On the
            // first pass that is from (100, 0) to (125, 0).
            ShiftDrag(editor, end, end + Vector3{25, 0, 0});
            const QString scaled = PointsOf(*road);
            QVERIFY(scaled != before);
            editor.Key(c.key, c.modifiers);
            // The key ends the tool by itself while the button is still down. The release below
            // then lets the button go before the next pass.
            QVERIFY2(editor.Controller()->GetTool() == nullptr, qPrintable(QString::number(c.key)));
            QCOMPARE(PointsOf(*road), c.kept ? scaled : before);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, editor.At(end.x + 25, end.y));
        }
        // Backspace with Shift starts the drag over.
        const QString before = PointsOf(*road);
        const Vector3 end = road->GetPoint(2);
        ShiftDrag(editor, end, end + Vector3{25, 0, 0});
        QVERIFY(PointsOf(*road) != before);
        editor.Key(Qt::Key_Backspace, Qt::ShiftModifier);
        // Unlike Escape, Backspace leaves the tool active and puts the points back, so the same
        // drag could go on.
        QVERIFY(editor.Controller()->GetTool() != nullptr);
        QCOMPARE(PointsOf(*road), before);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, editor.At(end.x, end.y));
    }

    void theColourBarSetsColourTextureAndScale() {
        RunningEditor editor;
        QVERIFY(editor.started);
        Entity* road = PlaceRoad(editor, 0);
        CdialogColourTextureBar* bar = editor.Frame().ColourTextureBar();
        // The bar becomes usable some time after the road is selected, so the test waits before
        // clicking in it.
        QTRY_VERIFY(bar->controlsEnabled);

        // The script is set up before the click on the swatch, because a modal dialog keeps that
        // click from returning until it is closed. A failing QVERIFY in here leaves the lambda
        // alone, not the test.
        ModalScript script({[](QWidget& dialog) {
            auto* colours = qobject_cast<QColorDialog*>(&dialog);
            QVERIFY(colours != nullptr);
            QLineEdit* html = nullptr;
            for (QLineEdit* edit : colours->findChildren<QLineEdit*>()) {
                // The field for the colour code is recognised by its text, which starts with '#'.
                if (edit->text().startsWith('#')) {
                    html = edit;
                }
            }
            QVERIFY(html != nullptr);
            html->selectAll();
            QTest::keyClicks(html, QStringLiteral("#ff8000"));
            for (QPushButton* button : colours->findChildren<QPushButton*>()) {
                // The button's caption may or may not carry the mnemonic mark, so both spellings
                // are accepted.
                if (button->text() == QLatin1String("&OK") || button->text() == QLatin1String("OK")) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    // Leaves at once after the click, both to stop using the buttons of a closing
                    // dialog and to pass by the QFAIL below.
                    return;
                }
            }
            QFAIL("no OK button");
        }});
        QTest::mouseClick(bar->swatch, Qt::LeftButton);
        QVERIFY(script.Done());
        QVERIFY(script.Unexpected().isEmpty());
        QCOMPARE(road->GetColour().x, 1.0);
        // The long factor is 1/255. The code's 80 is hexadecimal for 128, so green is about 0.502,
        // while ff gives 1 and 00 gives 0.
        QCOMPARE(road->GetColour().y, 128 * 0.00392156862745098);
        QCOMPARE(road->GetColour().z, 0.0);

        // Ticking the texture box enables the texture list and opens it; a click chooses one.
        editor.Activate();
        QComboBox* textures = bar->textureList;
        // A new road has no texture, so the list starts out disabled until the box is ticked.
        QVERIFY(!textures->isEnabled());
        QTest::mouseClick(bar->textureCheck, Qt::LeftButton);
        QAbstractItemView* popup = textures->view();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(textures->isEnabled());
        const int grass = textures->findText(QStringLiteral("grass.png"));
        // findText gives -1 when the name is missing, so a library without grass.png fails here
        // and not at a click on an invalid row.
        QVERIFY(grass >= 0);
        const QRect row = popup->visualRect(textures->model()->index(grass, 0));
        // visualRect is in the viewport's coordinates, so the click goes to the viewport and not
        // to the view around it.
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, row.center());
        // Both the binding and the texture inside it can be null, so both are checked before the
        // name is looked up.
        QTRY_VERIFY(road->GetTexture() != nullptr && road->GetTexture()->texture != nullptr);
        QCOMPARE(editor.app.Services()->Library().GetTextureName(road->GetTexture()->texture, true),
                 std::string("grass.png"));

        // The scale typed and set.
        QLineEdit* scale = bar->scaleEdit;
        QTest::mouseClick(scale, Qt::LeftButton);
        // Selecting the old text first makes the typing replace it and not add to it.
        scale->selectAll();
        QTest::keyClicks(scale, QStringLiteral("2.5"));
        QPushButton* set = nullptr;
        for (QPushButton* button : bar->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("Set")) {
                set = button;
            }
        }
        QVERIFY(set != nullptr);
        QTest::mouseClick(set, Qt::LeftButton);
        QCOMPARE(road->GetTexture()->scale, 2.5);
    }

    void aClickInTheTreeSelectsTheEntityInTheLevel() {
        RunningEditor editor;
        QVERIFY(editor.started);
        Entity* lower = PlaceRoad(editor, 0);
        Entity* upper = PlaceRoad(editor, 100);
        // The road placed last is selected, so the click in the tree below has a real change to
        // make.
        QCOMPARE(editor.Controller()->GetCurrentEntity(), upper);
        CtreeLevelHierarchy* tree = editor.Frame().HierarchyTree();
        const QModelIndex item = tree->Model().IndexOf(lower);
        QVERIFY(item.isValid());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
        QTRY_COMPARE(editor.Controller()->GetCurrentEntity(), lower);
        // The drawing order commands follow: the lower road can go up, not down.
        QTRY_VERIFY(editor.Frame().CommandAction(CommandMoveUp)->isEnabled());
        // The first road is at the bottom of the drawing order, so it has nowhere lower to go.
        QVERIFY(!editor.Frame().CommandAction(CommandMoveDown)->isEnabled());
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("Z-Order"), QStringLiteral("Move to top")));
        QCOMPARE(editor.Document()->GetEntityAt(0), lower);
        QCOMPARE(tree->Model().EntityAt(tree->Model().index(0, 0, tree->Model().RootIndex())), lower);
        // The Z-Order toolbar moves it back down; Delete on the main toolbar deletes it.
        QTRY_VERIFY(editor.Frame().CommandAction(CommandMoveDown)->isEnabled());
        QTest::mouseClick(editor.ToolbarButton(134, CommandMoveDown), Qt::LeftButton);
        // From the top of two entities one step down is index 1.
        QCOMPARE(editor.Document()->GetEntityAt(1), lower);
        QTRY_VERIFY(editor.Frame().CommandAction(CommandDelete)->isEnabled());
        QTest::mouseClick(editor.ToolbarButton(128, CommandDelete), Qt::LeftButton);
        QCOMPARE(editor.Document()->GetEntityCount(), 1);
        // Delete acts on the selection, which is still the lower road, so the upper one is left.
        QCOMPARE(editor.Document()->GetEntityAt(0), upper);
        QCOMPARE(tree->Model().rowCount(tree->Model().RootIndex()), 1);
    }

    // The arrows move the selection from the keyboard, one grid step (Shift: ten, Alt: one unit) a
    // press, in any tool; the panels keep their own arrows. The tools' letters choose them.
    void theArrowKeysNudgeTheSelectionAndTheLettersChooseTools() {
        RunningEditor editor;
        QVERIFY(editor.started);
        Entity* lower = PlaceRoad(editor, 0);
        Entity* road = PlaceRoad(editor, 100);
        // Placing the roads set the flag. It is cleared so that the check after the first arrow
        // shows that a nudge sets it again.
        editor.Document()->SetModifiedFlag(false);
        // Arrow keys go to the widget with the focus, and the tree and the list use them for
        // themselves, so the view must have it first.
        editor.View()->setFocus();
        QTRY_VERIFY(editor.View()->hasFocus());
        editor.Key(Qt::Key_Right);
        QCOMPARE(PointsOf(*road), QStringLiteral("25,100 75,100 125,100 175,100"));
        QVERIFY(editor.Document()->IsModified());
        editor.Key(Qt::Key_Up, Qt::ShiftModifier);
        editor.Key(Qt::Key_Left, Qt::AltModifier);
        editor.Key(Qt::Key_Down, Qt::KeypadModifier);
        // Shift and Up add ten steps of 25, from 100 to 350. Alt and Left take one unit, from 25
        // to 24. The keypad's Down counts as a plain arrow and takes 25, leaving 325.
        QCOMPARE(PointsOf(*road), QStringLiteral("24,325 74,325 124,325 174,325"));
        // The pivot moves with the points and stays midway between 24 and 174, at 99.
        QCOMPARE(road->GetPivot(), Vector3(99, 325, 0));
        QCOMPARE(PointsOf(*lower), QStringLiteral("0,0 50,0 100,0 150,0"));

        // Letters choose the tools, shown in the Tools menu; the arrows nudge in every tool.
        const struct {
            Qt::Key key;
            int tool;
        } letters[] = {{Qt::Key_T, CommandTranslate},    {Qt::Key_R, CommandRotate},
                       {Qt::Key_C, CommandScale},        {Qt::Key_M, CommandMovePivot},
                       {Qt::Key_W, CommandChangeWidth},  {Qt::Key_H, CommandReshape},
                       {Qt::Key_X, CommandTextureScale}, {Qt::Key_E, CommandSelect}};
        // Select comes last, after the seven other letters, so its key is also shown to leave
        // another tool.
        for (const auto& letter : letters) {
            editor.Key(letter.key);
            QCOMPARE(editor.Controller()->GetToolId(), letter.tool);
            QTRY_VERIFY(editor.Frame().CommandAction(letter.tool)->isChecked());
        }
        editor.Key(Qt::Key_H);
        editor.Key(Qt::Key_Left);
        // Even in the Reshape tool the arrow moves the whole road and not a single point, 25 to
        // the left from 24 to -1.
        QCOMPARE(PointsOf(*road), QStringLiteral("-1,325 49,325 99,325 149,325"));
        QCOMPARE(editor.Controller()->GetCurrentEntity(), road);

        // With the keyboard in the tree, the arrows move its own selection, and so the level's.
        CtreeLevelHierarchy* tree = editor.Frame().HierarchyTree();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        // The selected road was placed last and is the tree's first row, so Down goes to the lower
        // road.
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(editor.Controller()->GetCurrentEntity(), lower);
        QCOMPARE(PointsOf(*road), QStringLiteral("-1,325 49,325 99,325 149,325"));
        QCOMPARE(PointsOf(*lower), QStringLiteral("0,0 50,0 100,0 150,0"));
        // In the entity list too: its selection moves, nothing is placed or nudged.
        ClistboxEntities* list = editor.Frame().EntityList();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(editor.Controller()->GetCurrentEntity(), lower);
        QCOMPARE(PointsOf(*lower), QStringLiteral("0,0 50,0 100,0 150,0"));
        QCOMPARE(editor.Controller()->GetMode(), ModeTool);
    }

    // A right click over an entity offers the clipboard commands after the tools, enabled as in the
    // Edit menu, on what was right-clicked: an entity not selected is selected first, and the
    // commands name it. What is chosen there is carried out on it.
    void thePopupOffersTheClipboardCommandsOnWhatWasRightClicked() {
        RunningEditor editor;
        QVERIFY(editor.started);
        Entity* road = PlaceRoad(editor, 0);
        ChooseKind(editor, TreeRow);
        editor.Click(-100, 100);
        editor.Click(-75, 100);
        QTRY_COMPARE(editor.Document()->GetEntityCount(), 2);
        editor.Click(50, 0);
        QTRY_COMPARE(editor.Controller()->GetCurrentEntity(), road);
        QMap<QString, bool> enabled;
        std::shared_ptr<bool> shown = WhenViewPopupShows([&](QMenu& popup) {
            for (QAction* item : popup.actions()) {
                enabled[item->text()] = item->isEnabled();
            }
        });
        // On the tree's outline.
        editor.Click(-75, 100, Qt::RightButton);
        QTRY_VERIFY(*shown);
        QCOMPARE(QString::fromStdString(editor.Controller()->GetCurrentEntity()->GetName()),
                 QStringLiteral("Tree01"));
        QVERIFY(enabled.value(QStringLiteral("Cu&t Tree01\tCtrl+X")));
        QVERIFY(enabled.value(QStringLiteral("&Copy Tree01\tCtrl+C")));
        QVERIFY(enabled.contains(QStringLiteral("&Paste\tCtrl+V")));
        QVERIFY(!enabled.value(QStringLiteral("&Paste\tCtrl+V")));
        QVERIFY(enabled.value(QStringLiteral("Delete Tree01\tDel")));

        // Delete chosen in the popup deletes the tree, not the road selected before.
        shown = WhenViewPopupShows([](QMenu& popup) {
            for (QAction* item : popup.actions()) {
                if (item->text() == QLatin1String("Delete Tree01\tDel")) {
                    item->trigger();
                }
            }
        });
        editor.Click(-75, 100, Qt::RightButton);
        QTRY_VERIFY(*shown);
        QTRY_COMPARE(editor.Document()->GetEntityCount(), 1);
        QCOMPARE(editor.Document()->GetEntityAt(0), road);
        // The Edit menu's own items keep their texts.
        QCOMPARE(editor.Frame().CommandAction(CommandDelete)->text(), QStringLiteral("Delete\tDel"));
    }

    void anEntityCopiedInOneLevelIsPastedOnTopOfAnother() {
        RunningEditor editor;
        QVERIFY(editor.started);
        CdocMain* first = editor.Document();
        PlaceRoad(editor, 0);
        Entity* source = PlaceRoad(editor, 100);
        QCOMPARE(source->GetName(), std::string("Road02"));
        QTRY_VERIFY(editor.Frame().CommandAction(CommandCopy)->isEnabled());
        editor.Key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!editor.Frame().Clipboard().IsEmpty());

        editor.Key(Qt::Key_N, Qt::ControlModifier);
        // Ctrl+N makes the new level the active one, so Document now returns another level than
        // first.
        CdocMain* second = editor.Document();
        QVERIFY(second != first);
        QCOMPARE(editor.Title(*second), std::string("Marvane2"));
        QTRY_VERIFY(editor.Frame().CommandAction(CommandPaste)->isEnabled());
        editor.Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(second->GetEntityCount(), 1);
        Entity* pasted = second->GetEntityAt(0);
        // The source is Road02 in its own level, but a pasted entity is named by the level that
        // receives it. That level is empty, so the copy is Road01 with number 1.
        QCOMPARE(pasted->GetName(), std::string("Road01"));
        QCOMPARE(pasted->GetNumber(), 1);
        // A paste keeps the source's position, without any offset.
        QCOMPARE(PointsOf(*pasted), PointsOf(*source));
        QCOMPARE(EditController::Of(*second)->GetCurrentEntity(), pasted);
        QVERIFY(second->IsModified());
        QCOMPARE(first->GetEntityCount(), 2);

        // Paste again from the menu: a second copy on top, with its own name and number.
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&Edit"), QStringLiteral("&Paste\tCtrl+V")));
        QCOMPARE(second->GetEntityCount(), 2);
        QCOMPARE(second->GetEntityAt(0)->GetName(), std::string("Road02"));
        QCOMPARE(second->GetEntityAt(0)->GetNumber(), 2);
        QCOMPARE(PointsOf(*second->GetEntityAt(0)), PointsOf(*source));

        // Cut with Shift+Delete, then paste twice with Shift+Insert: two copies named as new entities,
        // the cut one's name given again to the first.
        editor.Key(Qt::Key_Delete, Qt::ShiftModifier);
        // The cut took the selected copy on top, Road02, which frees its name and leaves Road01.
        QCOMPARE(second->GetEntityCount(), 1);
        QCOMPARE(second->GetEntityAt(0)->GetName(), std::string("Road01"));
        editor.Key(Qt::Key_Insert, Qt::ShiftModifier);
        editor.Key(Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(second->GetEntityCount(), 3);
        // The first paste takes the freed Road02 and the second finds it used and becomes Road03.
        // New copies go on top, so the first is pushed down to index 1.
        QCOMPARE(second->GetEntityAt(1)->GetName(), std::string("Road02"));
        QCOMPARE(second->GetEntityAt(0)->GetName(), std::string("Road03"));
        // Ctrl+Insert copies the selection, the copy on top.
        editor.Key(Qt::Key_Insert, Qt::ControlModifier);
        // The selection is the copy pasted last, and the new one lands above it with the next free
        // name, Road04.
        editor.Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(second->GetEntityCount(), 4);
        QCOMPARE(second->GetEntityAt(0)->GetName(), std::string("Road04"));

        // With every level closed, Paste stays enabled and does nothing.
        editor.Frame().Framework().CloseAllDocuments();
        QTRY_VERIFY(editor.Frame().CommandAction(CommandPaste)->isEnabled());
        QVERIFY(editor.Frame().OnCommand(CommandPaste));
        // The paste must not open a level of its own. The pointers to the closed levels and their
        // entities are not used from here on.
        QVERIFY(editor.Frame().Framework().Documents().empty());
    }
};

int main(int argc, char** argv) {
    // Called before the application object is made, since Qt wants a default surface format in
    // place by then.
    CappMain::SetSurfaceFormat();
    // Qt needs the application object before any widget is created, so it comes before the tests
    // start their editors.
    QApplication application(argc, argv);
    EndToEndEditingTest test;
    // The return value is the number of failed tests, so 0 tells the shell that all passed.
    // Passing the arguments on lets single tests be chosen by name.
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndEditingTest.moc"
