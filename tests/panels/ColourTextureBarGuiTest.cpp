/*
 * Drives the colour and texture bar with real mouse clicks and key presses and checks what reaches
 * the selected entity, the level's modified flag and the controls themselves. Before a test, init
 * builds a new PanelHarness, shows it and places one Tree, which the bar then works on. Changes
 * made directly on an entity reach the bar only through RefreshAll or a new selection, so the
 * tests call one of these before they look at the controls. Dialogs block the click that opens
 * them, so WhenModal has to be set up before that click.
 */
#include "PanelHarness.h"

#include "CstaticColour.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Runs f on the modal dialog of type T once it is open, while the test waits in its exec().
template <typename T> void WhenModal(std::function<void(T*)> f) {
    // The timer fires inside the event loop of the dialog's exec(), while the caller's click is
    // still waiting. f is copied because WhenModal has returned by then. If no dialog of type T
    // turns up in time, the check fails and leaves the lambda, and f is not called.
    QTimer::singleShot(0, [f] {
        QTRY_VERIFY(qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr);
        f(qobject_cast<T*>(QApplication::activeModalWidget()));
    });
}

// The tests share h and tree, which init sets afresh, so none depends on what an earlier one left
// behind.
class ColourTextureBarGuiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelHarness> h;
    // Not owned here: it belongs to the level inside h and must not be used once h has been
    // replaced or reset.
    Entity* tree = nullptr;

    // Looked up through h at each call, so it stays right after a test has put another harness in
    // place.
    CdialogColourTextureBar& Bar() { return *h->bar; }
    QRgb SwatchPixel() { return PanelHarness::ScreenPixel(Bar().swatch, Bar().swatch->rect().center()); }
    // Replaces the text but does not press Enter, so nothing is applied yet. An empty text leaves
    // the box empty.
    void TypeScale(const QString& text) {
        QTest::mouseClick(Bar().scaleEdit, Qt::LeftButton);
        Bar().scaleEdit->selectAll();
        QTest::keyClick(Bar().scaleEdit, Qt::Key_Backspace);
        QTest::keyClicks(Bar().scaleEdit, text);
    }
    void ClickCheckBox() {
        // A click goes to the middle of a widget unless told otherwise, and in a wide check box
        // that can lie beyond the label, where it does nothing. Seven pixels from the left hits
        // the box itself.
        QTest::mouseClick(Bar().textureCheck, Qt::LeftButton, {},
                          QPoint(7, Bar().textureCheck->height() / 2));
    }
    // Closes a drop-down left open and gives the list the texture of item.
    void CloseTextureList() {
        // Ticking the box for an entity without a binding drops the list down. Escape closes it
        // without choosing, and the wait allows for a popup that takes a moment to hide.
        if (Bar().textureList->view()->isVisible()) {
            QTest::keyClick(Bar().textureList->view(), Qt::Key_Escape);
        }
        QTRY_VERIFY(!Bar().textureList->view()->isVisible());
    }
    // Opens the drop-down with the mouse, walks to the item with name and takes it with Enter.
    void ChooseInList(const QString& name) {
        QComboBox* combo = Bar().textureList;
        QTest::mouseClick(combo, Qt::LeftButton);
        QTRY_VERIFY(combo->view()->isVisible());
        const int item = combo->findText(name);
        QVERIFY(item >= 0);
        // Moves one row for each key press, from the row the popup opened on: going from row 0 to
        // "water.png" in row 3 takes three presses of Down. If the item is current already, no
        // arrow key is sent and Enter takes it again.
        for (int at = combo->view()->currentIndex().row(); at != item; at += at < item ? 1 : -1) {
            QTest::keyClick(combo->view(), at < item ? Qt::Key_Down : Qt::Key_Up);
        }
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QTRY_VERIFY(!combo->view()->isVisible());
        // The Enter that closes the popup must not also count as the window's command.
        QCOMPARE(h->enterCommands, 0);
    }

private slots:
    void init() {
        h = std::make_unique<PanelHarness>();
        QVERIFY(h->Show());
        h->NewDocument();
        tree = h->Place("Tree", {{0, 0, 0}, {10, 0, 0}});
        QVERIFY(tree != nullptr);
        // Cleared last, so that a flag found set later comes from the test's own actions and not
        // from placing the tree.
        h->active->SetModifiedFlag(false);
    }
    // Runs after a failed test as well, so the window and its level do not linger into the next
    // one. tree dangles until init sets it again.
    void cleanup() { h.reset(); }

    void listHoldsTheTextureFileNamesSorted() {
        QStringList names;
        for (int i = 0; i < Bar().textureList->count(); ++i) {
            names << Bar().textureList->itemText(i);
        }
        QCOMPARE(names, (QStringList{"asphalt.png", "brick.bmp", "grass.png", "water.png"}));

        // In the order of a sorted list box, with the first item chosen.
        TextureLibrary library;
        // Case does not count, and neither does the hyphen: by its byte value '-' would put
        // "road-2.png" before "road1.png". The underscore, on the other hand, sorts before the
        // digits.
        for (const char* path : {"textures/road1.png", "textures/Grass1.png", "textures/road-2.png",
                                 "textures/grass_2.png", "textures/Road3.png"}) {
            library.Add(path, std::make_unique<Texture>(std::nullopt));
        }
        // A second bar on the same harness, with a library of its own. The library is declared
        // first and so outlives the bar that refers to it.
        CdialogColourTextureBar bar(*h, library);
        names.clear();
        for (int i = 0; i < bar.textureList->count(); ++i) {
            names << bar.textureList->itemText(i);
        }
        QCOMPARE(names, (QStringList{"grass_2.png", "Grass1.png", "road1.png", "road-2.png", "Road3.png"}));
        QCOMPARE(bar.textureList->currentIndex(), 0);
        // Rows of the list are not indexes of the library: the texture added third, "road-2.png",
        // stands in row 3 after sorting.
        QCOMPARE(bar.FindTextureItem(library.GetTextureAt(2)), 3);
    }

    void disabledWithoutDocumentOrEntity() {
        h->Controller().SelectEntity(nullptr);
        QVERIFY(!Bar().swatch->isEnabled());
        QVERIFY(!Bar().textureCheck->isEnabled());
        QVERIFY(!Bar().textureList->isEnabled());
        QVERIFY(!Bar().scaleEdit->isEnabled());
        QVERIFY(!Bar().browseButton->isEnabled());
        QVERIFY(!Bar().controlsEnabled);
        h->Controller().SelectEntity(tree);
        QVERIFY(Bar().swatch->isEnabled() && Bar().textureCheck->isEnabled() && Bar().controlsEnabled);
        // The browse button stays disabled even when an entity is selected.
        QVERIFY(!Bar().browseButton->isEnabled());
        // An entity without a binding: box cleared, scale 1, list and scale box disabled.
        QVERIFY(!Bar().textureCheck->isChecked());
        QCOMPARE(Bar().scaleEdit->text(), QStringLiteral("1"));
        QVERIFY(!Bar().textureList->isEnabled());
        QVERIFY(!Bar().scaleEdit->isEnabled());
    }

    void withoutALevelTheBarIsDisabledOnceAndLeftAlone() {
        // Replaces the harness from init by one without a level. The old tree goes with it, so
        // tree is not touched until it is placed again below.
        h = std::make_unique<PanelHarness>();
        QVERIFY(h->Show());
        // Before any update that found a level, the controls stand as the template made them, and
        // clicking them without a level opens nothing (the empty scale box is not read either).
        Bar().UpdateFromCurrentEntity();
        // The flag and the widgets differ here: controlsEnabled is false from the start, and an
        // update that finds no level leaves the widgets alone in that state.
        QVERIFY(!Bar().controlsEnabled);
        QVERIFY(Bar().swatch->isEnabled() && Bar().textureCheck->isEnabled());
        int opened = 0;
        // Closes whatever dialog might open, every 10 ms, and counts it. An unexpected dialog then
        // shows up as a wrong count instead of blocking the test in its exec().
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++opened;
                modal->close();
            }
        });
        closer.start(10);
        QTest::mouseClick(Bar().swatch, Qt::LeftButton);
        ClickCheckBox();
        // Long enough for the timer to fire several times, even for a dialog that opens late.
        QTest::qWait(50);
        QCOMPARE(opened, 0);
        closer.stop();
        h->NewDocument();
        tree = h->Place("Tree", {{0, 0, 0}, {10, 0, 0}});
        QVERIFY(Bar().controlsEnabled && Bar().swatch->isEnabled());
        // Taking the level away after the bar has been enabled is the case in which an update does
        // have to disable the widgets.
        h->active = nullptr;
        Bar().UpdateFromCurrentEntity();
        QVERIFY(!Bar().controlsEnabled);
        QVERIFY(!Bar().swatch->isEnabled() && !Bar().textureCheck->isEnabled());
        QVERIFY(!Bar().textureList->isEnabled() && !Bar().scaleEdit->isEnabled());
        QVERIFY(!Bar().browseButton->isEnabled());
        // Enabled by hand to show that a second update without a level does nothing:
        // controlsEnabled is false already, so the swatch is not disabled again.
        Bar().swatch->setEnabled(true);
        Bar().UpdateFromCurrentEntity();
        QVERIFY(Bar().swatch->isEnabled());
    }

    void anEntityWithoutABindingLeavesTheListAsTheLastOneHadIt() {
        // Placing an entity also selects it, so the refresh below shows the binding of other and
        // not that of tree.
        Entity* other = h->Place("Tree", {{50, 0, 0}, {60, 0, 0}});
        auto binding = std::make_unique<TextureBinding>();
        binding->texture = h->library->FindTexture("water.png");
        binding->scale = 0.5;
        other->SetTexture(std::move(binding));
        h->active->RefreshAll();
        QCOMPARE(Bar().textureList->currentText(), QStringLiteral("water.png"));
        QCOMPARE(Bar().scaleEdit->text(), QStringLiteral("0.5"));
        // tree has no binding, so the scale goes back to 1 and the box is cleared, but the list
        // keeps the name it showed for other.
        h->Controller().SelectEntity(tree);
        QCOMPARE(Bar().textureList->currentText(), QStringLiteral("water.png"));
        QVERIFY(!Bar().textureList->isEnabled());
        QCOMPARE(Bar().scaleEdit->text(), QStringLiteral("1"));
        QVERIFY(!Bar().textureCheck->isChecked());

        // A texture that the list does not hold shows no selection.
        other->GetTexture()->texture = nullptr;
        h->Controller().SelectEntity(other);
        QCOMPARE(Bar().textureList->currentIndex(), -1);
    }

    void swatchShowsTheColourBytesUnclamped() {
        // Each part is multiplied by 255, cut to a whole number and kept as its low byte: 0.5
        // gives 127.5 and so 127, 1.2 gives 306 and wraps to 50, and -0.5 gives -127, which wraps
        // to 129.
        tree->SetColour({0.5, 1.2, -0.5});
        h->active->RefreshAll();
        QTRY_COMPARE(SwatchPixel(), Rgb(127, 50, 129));
        QCOMPARE(Bar().swatch->colour, MakeSwatch(127, 50, 129));
    }

    void chosenColourGoesToTheEntityAndMarksTheLevelModified() {
        tree->SetColour({0.5, 0.0, 1.0});
        h->active->RefreshAll();
        QColor offered;
        // The dialog must open on the swatch's bytes. Taking that same colour still changes the
        // entity, from 0.5 to 127 / 255, about 0.498.
        WhenModal<QColorDialog>([&](QColorDialog* dialog) {
            offered = dialog->currentColor();
            dialog->setCurrentColor(QColor(127, 0, 255));
            dialog->accept();
        });
        QTest::mouseClick(Bar().swatch, Qt::LeftButton);
        QCOMPARE(offered, QColor(127, 0, 255));
        QVERIFY(std::abs(tree->GetColour().x - 0.498) < 0.0005);
        QCOMPARE(tree->GetColour().y, 0.0);
        // A byte goes back to the entity multiplied by 1 / 255, so 255 gives 1 up to rounding.
        QCOMPARE(tree->GetColour().z, 255 * 0.00392156862745098);
        QVERIFY(h->active->IsModified());
        QTRY_COMPARE(SwatchPixel(), Rgb(127, 0, 255));

        h->active->SetModifiedFlag(false);
        // Cancelling has to leave both the level and the swatch as they were, even though another
        // colour was picked in the dialog first.
        WhenModal<QColorDialog>([](QColorDialog* dialog) {
            dialog->setCurrentColor(Qt::green);
            dialog->reject();
        });
        QTest::mouseClick(Bar().swatch, Qt::LeftButton);
        QVERIFY(!h->active->IsModified());
        QCOMPARE(Bar().swatch->colour, MakeSwatch(127, 0, 255));
    }

    void tickingClearingAndRetickingTheTexture() {
        // Set before the tick because a new binding takes its texture from the current item of the
        // list.
        Bar().textureList->setCurrentIndex(Bar().textureList->findText("grass.png"));
        ClickCheckBox();
        // A new binding with the list's texture, and the list dropped down to choose another.
        QVERIFY(tree->GetTexture() != nullptr);
        QCOMPARE(tree->GetTexture()->texture, h->library->FindTexture("grass.png"));
        QCOMPARE(tree->GetTexture()->scale, 1.0);
        QVERIFY(h->active->IsModified());
        QTRY_VERIFY(Bar().textureList->view()->isVisible());
        CloseTextureList();
        QVERIFY(Bar().textureList->isEnabled() && Bar().scaleEdit->isEnabled());
        // A scale other than the default of 1, so that the last step can tell the old binding from
        // a newly made one.
        tree->GetTexture()->scale = 4.0;
        h->active->RefreshAll();

        h->active->SetModifiedFlag(false);
        // Clearing the box switches the binding off but keeps it, and the disabled controls go on
        // showing its texture and scale.
        ClickCheckBox();
        QVERIFY(!tree->GetTexture()->enabled);
        QVERIFY(h->active->IsModified());
        QVERIFY(!Bar().textureList->isEnabled());
        QVERIFY(!Bar().scaleEdit->isEnabled());
        QCOMPARE(Bar().textureList->currentText(), QStringLiteral("grass.png"));
        QCOMPARE(Bar().scaleEdit->text(), QStringLiteral("4"));

        ClickCheckBox();
        QVERIFY(tree->GetTexture()->enabled);
        QCOMPARE(tree->GetTexture()->texture, h->library->FindTexture("grass.png"));
        QCOMPARE(tree->GetTexture()->scale, 4.0);
        // Only a new binding drops the list down; switching an existing one back on does not.
        QVERIFY(!Bar().textureList->view()->isVisible());
    }

    void choosingTheBoundTextureLeavesTheLevelUnmodified() {
        ClickCheckBox();
        CloseTextureList();
        const Texture* bound = tree->GetTexture()->texture;
        h->active->SetModifiedFlag(false);
        // The new binding holds the current item of the list, so this takes the same row again.
        // Only a different texture may mark the level as modified.
        ChooseInList(Bar().textureList->itemText(Bar().FindTextureItem(bound)));
        QVERIFY(!h->active->IsModified());
        ChooseInList(QStringLiteral("water.png"));
        QVERIFY(h->active->IsModified());
        QCOMPARE(tree->GetTexture()->texture, h->library->FindTexture("water.png"));
    }

    void enterAppliesTheScaleClickingElsewhereDoesNot() {
        ClickCheckBox();
        CloseTextureList();
        h->active->SetModifiedFlag(false);
        TypeScale(QStringLiteral("2.5"));
        QTest::keyClick(Bar().scaleEdit, Qt::Key_Return);
        QCOMPARE(tree->GetTexture()->scale, 2.5);
        QVERIFY(h->active->IsModified());
        QCOMPARE(h->enterCommands, 0);

        TypeScale(QStringLiteral("3.5"));
        // The click takes the focus away from the box, and the typed 3.5 must not be applied by
        // that.
        QTest::mouseClick(h->view, Qt::LeftButton);
        QCOMPARE(tree->GetTexture()->scale, 2.5);
        // The keypad's Enter presses "Set" as well.
        TypeScale(QStringLiteral(" 0.75 "));
        QTest::keyClick(Bar().scaleEdit, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(tree->GetTexture()->scale, 0.75);
        QCOMPARE(Bar().scaleEdit->text(), QStringLiteral("0.75"));
        QCOMPARE(h->enterCommands, 0);
    }

    // Three controls with two keys each give six rows, named after both so that a failure tells
    // which pair it was.
    void enterOnEveryControlOfTheBarPressesSet_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        for (const char* control : {"list", "check", "scale"}) {
            QTest::addRow("%s Return", control) << QString(control) << int(Qt::Key_Return);
            QTest::addRow("%s keypad Enter", control) << QString(control) << int(Qt::Key_Enter);
        }
    }
    void enterOnEveryControlOfTheBarPressesSet() {
        QFETCH(QString, control);
        QFETCH(int, key);
        ClickCheckBox();
        CloseTextureList();
        // Typed before the focus moves: Enter on the list or the check box has to apply the number
        // waiting in the scale box.
        TypeScale(QStringLiteral("2.5"));
        QWidget* focus = control == "list"    ? static_cast<QWidget*>(Bar().textureList)
                         : control == "check" ? static_cast<QWidget*>(Bar().textureCheck)
                                              : static_cast<QWidget*>(Bar().scaleEdit);
        // Focus is given directly because a click would toggle the check box or open the list.
        focus->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        // Cleared after the focus has moved, so only the Enter below can set it again.
        h->active->SetModifiedFlag(false);
        QTest::keyClick(focus, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(h->enterCommands, 0);
        QCOMPARE(tree->GetTexture()->scale, 2.5);
        QVERIFY(h->active->IsModified());
        // Enter must not act as the control's own key either: the check box stays ticked and the
        // list stays closed.
        QVERIFY(tree->GetTexture()->enabled);
        QVERIFY(!Bar().textureList->view()->isVisible());
    }

    // While a road is being placed, Enter in the scale box belongs to the bar, so the controller
    // stays in its create mode and the window's command is not run.
    void enterInTheBarDoesNotFinishThePlacing() {
        ClickCheckBox();
        CloseTextureList();
        h->Controller().BeginCreate("Road");
        QTest::mouseClick(Bar().scaleEdit, Qt::LeftButton);
        QTest::keyClick(Bar().scaleEdit, Qt::Key_Return);
        QCOMPARE(h->enterCommands, 0);
        QCOMPARE(h->Controller().GetMode(), ModeCreate);
        // Elsewhere Enter is the window's command.
        QTest::mouseClick(h->view, Qt::LeftButton);
        QTest::keyClick(h->view, Qt::Key_Return);
        // Exactly one: the Enter in the view is counted, and the earlier one in the bar was not.
        QCOMPARE(h->enterCommands, 1);
    }

    void aScaleThatIsNoNumberAsksForOneAndKeepsTheLastValue() {
        ClickCheckBox();
        CloseTextureList();
        tree->GetTexture()->scale = 1.5;
        h->active->RefreshAll();
        h->active->SetModifiedFlag(false);
        TypeScale(QStringLiteral("abc"));
        QString shown;
        // Set up before the key press, which does not return until the message box is closed.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        QTest::keyClick(Bar().scaleEdit, Qt::Key_Return);
        QCOMPARE(shown, QStringLiteral("Please enter a number."));
        QCOMPARE(tree->GetTexture()->scale, 1.5);
        QVERIFY(!h->active->IsModified());
        // The refused text is replaced by the value still in force.
        QCOMPARE(Bar().scaleEdit->text(), QStringLiteral("1.5"));

        // Read by a click on the check box too, which still does its part.
        TypeScale(QString());
        // Emptied so that the text compared below can only come from a second message.
        shown.clear();
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        // One click does two things: it reads the empty scale box, which brings up the message,
        // and then switches the binding off with its scale kept.
        ClickCheckBox();
        QCOMPARE(shown, QStringLiteral("Please enter a number."));
        QVERIFY(!tree->GetTexture()->enabled);
        QCOMPARE(tree->GetTexture()->scale, 1.5);
    }

    void tabOrderFollowsTheTemplate() {
        // Tab skips disabled widgets, and the list and the scale box are enabled only while the
        // texture is on.
        ClickCheckBox();
        CloseTextureList();
        QWidget* order[] = {Bar().textureList, Bar().scaleEdit, Bar().textureCheck};
        Bar().textureList->setFocus();
        // Waits for the focus to arrive before pressing Tab again. The Tab from the last control
        // is sent too, but where it leads is not checked.
        for (QWidget* expected : order) {
            QTRY_COMPARE(QApplication::focusWidget(), expected);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    }
};

// Supplies main with the QApplication that widgets need and runs the private slots as tests. The
// include after it brings in the code moc generates, needed because the Q_OBJECT class is defined
// in a source file.
QTEST_MAIN(ColourTextureBarGuiTest)
#include "ColourTextureBarGuiTest.moc"
