#include "PanelHarness.h"

#include "CstaticColour.h"

#include <QAccessible>
#include <QLineEdit>

#include <vector>

// Drives the hierarchy tree with real mouse and keyboard input.
class HierarchyTreeGuiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelHarness> h;
    // Borrowed from the harness's document: init() sets the three anew for each test, and they
    // dangle once cleanup() has destroyed the harness.
    Entity* road = nullptr;
    Entity* tree = nullptr;
    Entity* building = nullptr;

    // The texts of the tree's rows as shown, root first, and of the selected row.
    QStringList Rows() const {
        QStringList rows;
        HierarchyModel& model = h->tree->Model();
        // An invalid index passed as parent means the model's top level, so without a root the
        // function must stop here.
        if (!model.RootIndex().isValid()) {
            return rows;
        }
        rows << model.RootIndex().data().toString();
        for (int i = 0; i < model.rowCount(model.RootIndex()); ++i) {
            rows << model.index(i, 0, model.RootIndex()).data().toString();
        }
        return rows;
    }
    QString Selected() const {
        const QModelIndexList selected = h->tree->selectionModel()->selectedIndexes();
        // An empty string stands for no selected row, and also for more than one.
        return selected.size() == 1 ? selected.front().data().toString() : QString();
    }
    // The entities a signal of the tree reported while act ran.
    template <typename Act>
    std::vector<Entity*> Reported(void (CtreeLevelHierarchy::*signal)(Entity*), Act act) const {
        std::vector<Entity*> reported;
        // The lambda writes to a local vector by reference, so the connection has to be cut before
        // returning; a later signal would write to a vector that is gone.
        const QMetaObject::Connection connection =
            QObject::connect(h->tree, signal, [&reported](Entity* entity) { reported.push_back(entity); });
        act();
        QObject::disconnect(connection);
        return reported;
    }
    QPoint CentreOf(const Entity* entity) const {
        // The result is in viewport coordinates, which is why the clicks are sent to the viewport
        // and not to the tree.
        return h->tree->visualRect(h->tree->Model().IndexOf(entity)).center();
    }

private slots:
    void init() {
        h = std::make_unique<PanelHarness>();
        QVERIFY(h->Show());
        h->NewDocument();
        // Placed bottom first: each finished entity goes on top.
        building = h->Place("Building", {{0, 0, 0}, {10, 10, 0}});
        tree = h->Place("Tree", {{20, 20, 0}, {25, 20, 0}});
        road = h->Place("Road", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
        // Finishing an entity leaves it selected, so the selection is cleared to give the tests a
        // neutral start.
        h->Controller().SelectEntity(nullptr);
    }
    void cleanup() { h.reset(); }

    void showsTheLevelTopFirstUnderAnExpandedRoot() {
        QCOMPARE(Rows(), (QStringList{"Root node", "Road01", "Tree01", "Building01"}));
        QVERIFY(h->tree->IsRootExpanded());
        QCOMPARE(Selected(), QString());
        // A root folded by hand must be open again after a refresh.
        h->tree->SetRootExpanded(false);
        h->active->RefreshAll();
        QVERIFY(h->tree->IsRootExpanded());
    }

    void moveToTopReordersAndKeepsTheSelection() {
        h->Controller().SelectEntity(building);
        QCOMPARE(Selected(), QStringLiteral("Building01"));
        // Called without an entity, the reordering acts on the selected one.
        h->active->ChangeDrawingOrder(MoveToTop);
        QCOMPARE(Rows(), (QStringList{"Root node", "Building01", "Road01", "Tree01"}));
        QCOMPARE(Selected(), QStringLiteral("Building01"));
        // The root fills the first row, so a top edge of exactly one row height means the current
        // row moved along to the first place below it.
        QCOMPARE(h->tree->visualRect(h->tree->currentIndex()).top(), h->tree->RowHeight());
    }

    void aClickSelectsTheEntityInTheLevel() {
        const int refreshes = h->hierarchyRefreshes;
        const int updates = h->viewUpdates;
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, {}, CentreOf(tree));
        QCOMPARE(h->Controller().GetCurrentEntity(), tree);
        QCOMPARE(h->Controller().GetMode(), ModeTool);
        QCOMPARE(Selected(), QStringLiteral("Tree01"));
        // Only growth is asked for, since one selection may cause more than one refresh.
        QVERIFY(h->hierarchyRefreshes > refreshes);
        QVERIFY(h->viewUpdates > updates);
        QCOMPARE(h->bar->swatch->colour, SwatchFromColour(tree->GetColour()));

        // The keyboard too.
        QTest::keyClick(h->tree, Qt::Key_Down);
        QCOMPARE(h->Controller().GetCurrentEntity(), building);
        // Home reaches the root, which selects nothing: the highlight stays with the level's entity.
        QTest::keyClick(h->tree, Qt::Key_Home);
        QCOMPARE(h->Controller().GetCurrentEntity(), building);
        QCOMPARE(Selected(), QStringLiteral("Building01"));
    }

    // The names of the selected rows, top first.
    QStringList AllSelected() const {
        QStringList names;
        for (int row = 0; row < h->tree->Model().EntityCount(); ++row) {
            const QModelIndex index = h->tree->Model().index(row, 0, h->tree->Model().RootIndex());
            if (h->tree->selectionModel()->isSelected(index)) {
                names << index.data().toString();
            }
        }
        return names;
    }

    void ctrlAndShiftClicksSelectManyInTheLevelAndTheLevelsSelectionShows() {
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, {}, CentreOf(road));
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(building));
        QCOMPARE(h->Controller().SelectedEntities(), (std::vector<Entity*>{road, building}));
        QCOMPARE(h->Controller().GetCurrentEntity(), building);
        QCOMPARE(AllSelected(), (QStringList{"Road01", "Building01"}));
        // Ctrl+click takes a row out again; Shift+click selects the range from the anchor.
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(road));
        QCOMPARE(h->Controller().SelectedEntities(), (std::vector<Entity*>{building}));
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, {}, CentreOf(road));
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, Qt::ShiftModifier, CentreOf(building));
        QCOMPARE(h->Controller().SelectionCount(), 3);
        QCOMPARE(h->Controller().GetCurrentEntity(), building);

        // What the level selects, the tree shows, current row included.
        h->Controller().SelectEntities({road, building}, road, false);
        QCOMPARE(AllSelected(), (QStringList{"Road01", "Building01"}));
        QCOMPARE(h->tree->Model().EntityAt(h->tree->currentIndex()), road);
        h->Controller().SelectNone();
        QCOMPARE(AllSelected(), QStringList());
    }

    void ctrlAInTheTreeSelectsTheListedRows() {
        h->tree->setFocus();
        QLineEdit* box = h->tree->FilterBox();
        QTest::keyClicks(box, QStringLiteral("o"));
        QCOMPARE(Rows(), (QStringList{"Root node", "Road01"}));
        h->tree->setFocus();
        QTest::keyClick(h->tree, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(h->Controller().SelectedEntities(), (std::vector<Entity*>{road}));
        box->clear();
        QTest::keyClick(h->tree, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(h->Controller().SelectionCount(), 3);
        QCOMPARE(AllSelected(), (QStringList{"Road01", "Tree01", "Building01"}));
        // With a filter, Ctrl+click keeps what the filter hides.
        QTest::keyClicks(box, QStringLiteral("b"));
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(building));
        QCOMPARE(h->Controller().SelectedEntities(), (std::vector<Entity*>{road, tree}));
        box->clear();
        QTest::keyClick(h->tree, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(h->Controller().SelectionCount(), 0);
    }

    // A refresh sets the tree's selection from the level. If that counted as a user's choice it
    // would refresh again, so the counter must rise by exactly one.
    void aRefreshSelectsNothingInTheLevel() {
        h->Controller().SelectEntity(tree);
        const int refreshes = h->hierarchyRefreshes;
        h->active->RefreshAll();
        QCOMPARE(h->hierarchyRefreshes, refreshes + 1);
        QCOMPARE(Selected(), QStringLiteral("Tree01"));
        QCOMPARE(h->Controller().GetCurrentEntity(), tree);
    }

    void draggingOverTheRowsKeepsThePressedOne() {
        QTest::mousePress(h->tree->viewport(), Qt::LeftButton, {}, CentreOf(road));
        // The entity is chosen on the press already, before any release. The refresh count is
        // taken after it, so everything the drag adds would show.
        QCOMPARE(h->Controller().GetCurrentEntity(), road);
        const int refreshes = h->hierarchyRefreshes;
        for (const Entity* over : {tree, building}) {
            // A move event names no button as its cause but lists the left one as held; that
            // combination makes it a drag.
            QMouseEvent move(QEvent::MouseMove, CentreOf(over),
                             h->tree->viewport()->mapToGlobal(CentreOf(over)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(h->tree->viewport(), &move);
        }
        QTest::mouseRelease(h->tree->viewport(), Qt::LeftButton, {}, CentreOf(building));
        QCOMPARE(h->Controller().GetCurrentEntity(), road);
        QCOMPARE(Selected(), QStringLiteral("Road01"));
        QCOMPARE(h->hierarchyRefreshes, refreshes);

        // Only the left button chooses.
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            QTest::mouseClick(h->tree->viewport(), button, {}, CentreOf(tree));
            QCOMPARE(h->Controller().GetCurrentEntity(), road);
            QCOMPARE(Selected(), QStringLiteral("Road01"));
        }
    }

    // The root stands for no entity, so clicking it must neither clear the level's selection nor
    // cause a refresh, although the tree itself would highlight the row.
    void aClickOnTheRootChangesNothingInTheLevel() {
        const QPoint root = h->tree->visualRect(h->tree->Model().RootIndex()).center();
        h->Controller().SelectEntity(road);
        const int refreshes = h->hierarchyRefreshes;
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, {}, root);
        QCOMPARE(h->Controller().GetCurrentEntity(), road);
        QCOMPARE(h->hierarchyRefreshes, refreshes);
        // The highlight goes back to the level's selection, or to no row when it has none.
        QCOMPARE(Selected(), QStringLiteral("Road01"));
        h->Controller().SelectEntity(nullptr);
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, {}, root);
        QCOMPARE(Selected(), QString());
    }

    void anEntityBeingPlacedIsNotInTheTreeUntilFinished() {
        h->Controller().SelectEntity(road);
        h->Controller().BeginCreate("Sign");
        h->active->RefreshAll();
        QCOMPARE(Rows(), (QStringList{"Root node", "Road01", "Tree01", "Building01"}));
        // Beginning to place a sign ends the road's selection, and the sign has no row yet, so no
        // row is highlighted.
        QCOMPARE(Selected(), QString());
        h->Controller().GetCurrentEntity()->InsertPoint({0, 0, 0}, -1);
        h->Controller().GetCurrentEntity()->InsertPoint({5, 5, 0}, -1);
        // Points inserted straight into the entity do not finish it; this call does, and only then
        // does the sign enter the document, on top and selected.
        h->Controller().EndCreate(false);
        QCOMPARE(Rows(), (QStringList{"Root node", "Sign01", "Road01", "Tree01", "Building01"}));
        QCOMPARE(Selected(), QStringLiteral("Sign01"));
    }

    void aClickDuringPlacingEndsItWithoutAddingTheEntity() {
        h->Controller().BeginCreate("Tree");
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, {}, CentreOf(building));
        QCOMPARE(h->Controller().GetMode(), ModeTool);
        QCOMPARE(h->Controller().GetCurrentEntity(), building);
        // These are the three from init(); the half-placed tree was dropped.
        QCOMPARE(h->active->GetEntityCount(), 3);
    }

    void labelEditsAreNeverAppliedAndEnterStaysInTheEditor() {
        h->Controller().SelectEntity(tree);
        QTest::keyClick(h->tree, Qt::Key_F2);
        // The item view creates its editor as a child of the viewport while an edit is open.
        auto* editor = h->tree->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClicks(editor, QStringLiteral("Oak"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return must end in the editor; if it passed on, the harness would count it as an enter
        // command, which elsewhere finishes an entity being placed.
        QCOMPARE(h->enterCommands, 0);
        QCOMPARE(tree->GetName(), std::string("Tree01"));
        QCOMPARE(Rows().at(2), QStringLiteral("Tree01"));

        // A refresh ends an edit that is under way.
        QTest::keyClick(h->tree, Qt::Key_F2);
        // QPointer turns null when the editor is deleted, so the check below can accept either a
        // deleted or a hidden one without touching freed memory.
        QPointer<QLineEdit> second = h->tree->viewport()->findChild<QLineEdit*>();
        QVERIFY(second != nullptr);
        h->active->RefreshAll();
        QTRY_VERIFY(second.isNull() || !second->isVisible());
        QCOMPARE(tree->GetName(), std::string("Tree01"));
    }

    void itemsAreKnownToAssistiveToolsByTheirNames() {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(h->tree);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::Tree);
        QStringList names;
        for (int i = 0; i < accessible->childCount(); ++i) {
            QCOMPARE(accessible->child(i)->role(), QAccessible::TreeItem);
            names << accessible->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(names, Rows());
        // Child 0 is the root, so child 2 is the second entity from the top, Tree01.
        QAccessibleInterface* item = accessible->child(2);
        const QPoint centre = item->rect().center();
        QCOMPARE(accessible->childAt(centre.x(), centre.y()), item);
        QVERIFY(!item->state().selected);
        QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, {},
                          h->tree->viewport()->mapFromGlobal(centre));
        QCOMPARE(h->Controller().GetCurrentEntity(), tree);
        // The item was fetched before the click, so its state must be looked up anew at each call.
        QVERIFY(item->state().selected);

        // The items follow the level.
        h->active->ChangeDrawingOrder(MoveToTop);
        QCOMPARE(accessible->child(1)->text(QAccessible::Name), QStringLiteral("Tree01"));
        QVERIFY(accessible->child(1)->state().selected);
        h->tree->Refresh(nullptr);
        QCOMPARE(accessible->childCount(), 0);
        // A client may still hold the item when the level is gone, so it has to stay callable and
        // report itself invalid.
        QVERIFY(!item->isValid());
    }

    void theFilterBoxShowsOnlyMatchingNamesUntilEscapeOrEmptied() {
        QLineEdit* box = h->tree->FilterBox();
        QCOMPARE(box->placeholderText(), QStringLiteral("Filter by name"));
        QVERIFY(box->isVisible());
        // Above the rows, beside the tree rather than inside it.
        QVERIFY(box->parentWidget() != h->tree);
        QVERIFY(box->mapToGlobal(QPoint(0, box->height())).y() <=
                h->tree->viewport()->mapToGlobal(QPoint(0, 0)).y());
        h->Controller().SelectEntity(tree);
        h->tree->FocusFilter();
        QTest::keyClicks(box, QStringLiteral("TR"));
        QCOMPARE(Rows(), (QStringList{"Root node", "Tree01"}));
        QCOMPARE(Selected(), QStringLiteral("Tree01"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QStringLiteral("x"));
        QCOMPARE(Rows(), (QStringList{"Root node"}));
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(box->text(), QString());
        QCOMPARE(Rows(), (QStringList{"Root node", "Road01", "Tree01", "Building01"}));
        QCOMPARE(Selected(), QStringLiteral("Tree01"));

        // A click on a filtered row selects its entity; emptying the box shows all again.
        QTest::keyClicks(box, QStringLiteral("b"));
        QCOMPARE(Rows(), (QStringList{"Root node", "Building01"}));
        const std::vector<Entity*> chosen = Reported(&CtreeLevelHierarchy::EntityChosen, [&] {
            QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, {}, CentreOf(building));
        });
        QCOMPARE(h->Controller().GetCurrentEntity(), building);
        QCOMPARE(chosen, std::vector<Entity*>{building});
        box->clear();
        QCOMPARE(Rows(), (QStringList{"Root node", "Road01", "Tree01", "Building01"}));
        QCOMPARE(Selected(), QStringLiteral("Building01"));
    }

    // EntityChosen covers single clicks and arrow keys, one report for each step in order; a
    // double click is reported through EntityActivated and selects the entity too.
    void choosingWithTheKeyboardOrDoubleClickingIsReported() {
        const std::vector<Entity*> chosen = Reported(&CtreeLevelHierarchy::EntityChosen, [&] {
            QTest::mouseClick(h->tree->viewport(), Qt::LeftButton, {}, CentreOf(road));
            QTest::keyClick(h->tree, Qt::Key_Down);
        });
        QCOMPARE(h->Controller().GetCurrentEntity(), tree);
        QCOMPARE(chosen, (std::vector<Entity*>{road, tree}));
        const std::vector<Entity*> activated = Reported(&CtreeLevelHierarchy::EntityActivated, [&] {
            QTest::mouseDClick(h->tree->viewport(), Qt::LeftButton, {}, CentreOf(building));
        });
        QCOMPARE(activated, std::vector<Entity*>{building});
        QCOMPARE(h->Controller().GetCurrentEntity(), building);
    }

    void emptyWithoutALevel() {
        h->active = nullptr;
        h->tree->Refresh(nullptr);
        QCOMPARE(Rows(), QStringList());
        QCOMPARE(h->tree->indexAt({5, 5}), QModelIndex());
    }

    void followsTheActiveLevel() {
        CdocMain* first = h->active;
        // The new document becomes the active one, so the tree placed next goes into it, and
        // numbering starts again at Tree01.
        CdocMain& second = h->NewDocument();
        h->Place("Tree", {{0, 0, 0}, {1, 0, 0}});
        QCOMPARE(Rows(), (QStringList{"Root node", "Tree01"}));
        // Setting active only changes a pointer in the harness; the tree follows at the refresh.
        h->active = first;
        first->RefreshAll();
        QCOMPARE(Rows(), (QStringList{"Root node", "Road01", "Tree01", "Building01"}));
        QCOMPARE(&second, h->documents.back().get());
    }
};

// The class is declared in this .cpp file, so the generated moc code has to be included after it,
// or its slots and signal tables would be missing at link time.
QTEST_MAIN(HierarchyTreeGuiTest)
#include "HierarchyTreeGuiTest.moc"
