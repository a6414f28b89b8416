#include "PanelHarness.h"

#include "TempDir.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QToolTip>

// Drives the entity list with the real pointer and reads its frames back from the screen.
class EntityListGuiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelHarness> h;

    // Row numbers follow the order of kinds that the accessibility test spells out: KVPolygon,
    // Road, Tree, Sign, Building.
    static constexpr int kPolygon = 0, kRoad = 1, kTree = 2;

    // Row 2 spans y 60 to 89, so its centre is taken as y = 75.
    QPoint RowCentre(int row) const { return {h->list->width() / 2, row * 30 + 15}; }
    // The frame's left edge lies over the icon's left column, which is light grey in every icon
    // (the list's white background would hide a white frame).
    QRgb FrameAt(int row) const { return PanelHarness::ScreenPixel(h->list, {0, row * 30 + 12}); }
    // This is the icon's own grey showing through, so it means "no frame" only when the kinds have
    // icons.
    static QRgb NoFrame() { return Rgb(236, 236, 236); }
    // Without icons the left column no longer tells frame from background as above, so the last
    // column is read instead, against Background().
    QRgb RightEdge(int row) const {
        return PanelHarness::ScreenPixel(h->list, {h->list->width() - 1, row * 30 + 15});
    }
    // The mask drops the alpha byte: opaque white 0xFFFFFFFF becomes 0x00FFFFFF, the form the
    // screen pixels are compared in.
    QRgb Background() const { return h->list->palette().color(QPalette::Base).rgb() & 0xFFFFFF; }
    void Click(int row) { QTest::mouseClick(h->list, Qt::LeftButton, {}, RowCentre(row)); }
    // The mode is tested first because a current entity may also be a merely selected one, or
    // none; outside ModeCreate the answer is the empty string.
    std::string Placing() const {
        EditController& c = h->Controller();
        return c.GetMode() == ModeCreate ? c.GetCurrentEntity()->GetClassName() : "";
    }

private slots:
    // Qt Test calls init() and cleanup() around each of the other private slots, so no choice or
    // frame carries over between tests.
    void init() {
        h = std::make_unique<PanelHarness>();
        h->NewDocument();
        QVERIFY(h->Show());
        // The tests also click and hover below the five rows, down to y = 5 * 30 + 20 = 170, and
        // that point must still lie inside the list.
        QVERIFY(h->list->height() > 200);
    }
    void cleanup() { h.reset(); }

    // White marks the row under the pointer, red the chosen row and yellow a chosen row with
    // continuous adding. The steps build on each other, so their order matters.
    void framesFollowHoverChoiceAndContinuousAdding() {
        QTest::mouseMove(h->list, RowCentre(kPolygon));
        QTRY_COMPARE(FrameAt(kPolygon), Rgb(255, 255, 255));
        QTest::mouseMove(h->list, RowCentre(kRoad));
        QTRY_COMPARE(FrameAt(kRoad), Rgb(255, 255, 255));
        QTRY_COMPARE(FrameAt(kPolygon), NoFrame());

        Click(kRoad);
        QCOMPARE(Placing(), std::string("Road"));
        QCOMPARE(h->message, std::string("Creating new Road"));
        QTRY_COMPARE(FrameAt(kRoad), Rgb(255, 0, 0));
        Click(kRoad);
        QTRY_COMPARE(FrameAt(kRoad), Rgb(255, 255, 0));
        QVERIFY(h->Controller().continuous);
        // A third click must leave continuous adding on; it is not a toggle.
        Click(kRoad);
        QTRY_COMPARE(FrameAt(kRoad), Rgb(255, 255, 0));

        // The hover frame leaves the chosen row alone and goes when the pointer reaches a view.
        QTest::mouseMove(h->list, RowCentre(kPolygon));
        QTRY_COMPARE(FrameAt(kPolygon), Rgb(255, 255, 255));
        QCOMPARE(FrameAt(kRoad), Rgb(255, 255, 0));
        QTest::mouseMove(h->view, h->view->rect().center());
        QTRY_COMPARE(FrameAt(kPolygon), NoFrame());
        QCOMPARE(FrameAt(kRoad), Rgb(255, 255, 0));

        // Leaving the list onto its caption clears it too; merely leaving the list does not.
        QTest::mouseMove(h->list, RowCentre(kTree));
        QTRY_COMPARE(FrameAt(kTree), Rgb(255, 255, 255));
        QTest::mouseMove(h->bar, {h->bar->width() - 2, h->bar->height() / 2});
        // That nothing happens cannot be polled for, so the list gets 50 ms in which it could
        // wrongly drop the frame before the colour is read.
        QTest::qWait(50);
        QCOMPARE(FrameAt(kTree), Rgb(255, 255, 255));
        QCOMPARE(h->list->State().hotIndex, kTree);
        // Half the list's top offset is a point in the left panel above the list, whatever the
        // caption's height; the right panel is probed the same way above its tree.
        QTest::mouseMove(h->left, {20, h->list->geometry().top() / 2});
        QTRY_COMPARE(FrameAt(kTree), NoFrame());
        QTest::mouseMove(h->list, RowCentre(kTree));
        QTRY_COMPARE(FrameAt(kTree), Rgb(255, 255, 255));
        QTest::mouseMove(h->right, {20, h->tree->geometry().top() / 2});
        QTRY_COMPARE(FrameAt(kTree), NoFrame());

        // From the yellow road to another kind: the road goes, the tree is chosen, continuous off.
        Click(kTree);
        QCOMPARE(Placing(), std::string("Tree"));
        QVERIFY(!h->Controller().continuous);
        QVERIFY(!h->list->State().continuous);
        QTRY_COMPARE(FrameAt(kTree), Rgb(255, 0, 0));
        QTRY_COMPARE(FrameAt(kRoad), NoFrame());
        // The road was still being placed, so choosing another kind discards it and the document
        // stays empty.
        QCOMPARE(h->active->GetEntityCount(), 0);
    }

    // Two clicks turn continuous adding on, and four points are the fewest a road takes. Return in
    // the view then finishes the road: the document holds that very object, while the controller
    // already has a new road and the row stays yellow.
    void continuousAddingGoesOnThroughAFinishedRoad() {
        Click(kRoad);
        Click(kRoad);
        Entity* first = h->Controller().GetCurrentEntity();
        for (int i = 0; i < 4; ++i) {
            first->InsertPoint({i * 20.0, 0, 0}, -1);
        }
        QTest::mouseClick(h->view, Qt::LeftButton);
        QTest::keyClick(h->view, Qt::Key_Return);
        QCOMPARE(h->enterCommands, 1);
        QCOMPARE(h->active->GetEntityCount(), 1);
        QCOMPARE(h->active->GetEntityAt(0), first);
        QCOMPARE(Placing(), std::string("Road"));
        QVERIFY(h->Controller().GetCurrentEntity() != first);
        QTRY_COMPARE(FrameAt(kRoad), Rgb(255, 255, 0));
    }

    void aClickBelowTheRowsCancelsPlacing() {
        Click(kTree);
        QTRY_COMPARE(FrameAt(kTree), Rgb(255, 0, 0));
        // The rows end at y = 150, so y = 170 hits the empty part of the list.
        QTest::mouseClick(h->list, Qt::LeftButton, {}, {h->list->width() / 2, 5 * 30 + 20});
        QCOMPARE(Placing(), std::string());
        QCOMPARE(h->Controller().GetMode(), ModeTool);
        QCOMPARE(h->active->GetEntityCount(), 0);
        QTRY_COMPARE(FrameAt(kTree), NoFrame());
        QCOMPARE(h->list->State().selectedIndex, -1);
    }

    void withoutALevelAClickSelectsNothing() {
        // The harness still owns the document in its documents; only the active one is taken away.
        h->active = nullptr;
        Click(kRoad);
        // The wait lets a wrongly triggered repaint happen, as the frame's absence would otherwise
        // be read too early.
        QTest::qWait(20);
        QCOMPARE(FrameAt(kRoad), NoFrame());
        QCOMPARE(h->list->State().selectedIndex, -1);
    }

    void panelWindowsFillTheirPanelsHeight() {
        const int list = h->list->height();
        const int tree = h->tree->height();
        QCOMPARE(h->left->height() - h->list->geometry().bottom(),
                 h->right->height() - h->right->PanelWindow()->geometry().bottom());
        h->window.resize(h->window.width(), h->window.height() + 150);
        QTRY_COMPARE(h->list->height(), list + 150);
        QCOMPARE(h->tree->height(), tree + 150);
        QVERIFY(h->left->height() - h->list->geometry().bottom() <= 4);
    }

    void rowsAreKnownToAssistiveToolsByTheirKinds() {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(h->list);
        QVERIFY(list != nullptr);
        QCOMPARE(list->role(), QAccessible::List);
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i) {
            QCOMPARE(list->child(i)->role(), QAccessible::ListItem);
            names << list->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(names, (QStringList{"KVPolygon", "Road", "Tree", "Sign", "Building"}));
        QAccessibleInterface* road = list->child(kRoad);
        // Asking again for a row must give the same interface object, so a pointer held by a
        // client keeps standing for that row.
        QCOMPARE(list->child(kRoad), road);
        QCOMPARE(list->indexOfChild(road), kRoad);
        QCOMPARE(road->parent(), list);
        QCOMPARE(road->rect(), QRect(h->list->mapToGlobal(QPoint(0, 30)), QSize(h->list->width(), 30)));
        QCOMPARE(list->childAt(road->rect().center().x(), road->rect().center().y()), road);
        // Five rows below the top of row 1 is y = 180 in the list, past the last row, so no child
        // is found there.
        QCOMPARE(list->childAt(road->rect().center().x(), road->rect().top() + 5 * 30), nullptr);
        QVERIFY(!road->state().selected);
        // Clicked where the tools say it is, the row is chosen.
        QTest::mouseClick(h->list, Qt::LeftButton, {}, h->list->mapFromGlobal(road->rect().center()));
        QCOMPARE(Placing(), std::string("Road"));
        // The interface was fetched before the click, so its state has to be read live and not
        // remembered.
        QVERIFY(road->state().selected);
    }

    // The icons carry no text: a row's tooltip names its kind and how many points placing it takes.
    void eachRowsTooltipTellsItsKindAndItsPoints() {
        const struct {
            int row;
            const char* tip;
        } rows[] = {
            {kPolygon, "KVPolygon: 3 points or more; Enter or a right click finishes it"},
            {kRoad, "Road: 4 points or more; Enter or a right click finishes it. A road keeps 3k + 1 points "
                    "(4, 7, 10, ...): points after the last whole segment are dropped"},
            {kTree, "Tree: 2 points; the last click finishes it"},
        };
        for (const auto& row : rows) {
            const QPoint at = RowCentre(row.row);
            // The help event is sent directly so the test need not wait for the hover delay; it
            // carries the position both in the list and on the screen.
            QHelpEvent help(QEvent::ToolTip, at, h->list->mapToGlobal(at));
            QApplication::sendEvent(h->list, &help);
            QTRY_COMPARE(QToolTip::text(), QString::fromUtf8(row.tip));
            QCOMPARE(QAccessible::queryAccessibleInterface(h->list)->child(row.row)->text(
                         QAccessible::Description),
                     QString::fromUtf8(row.tip));
        }
        const QPoint below(5, 5 * 30 + 10);
        QHelpEvent help(QEvent::ToolTip, below, h->list->mapToGlobal(below));
        QApplication::sendEvent(h->list, &help);
        // Qt may take a moment to hide a tooltip, hence the polling.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void iconsAreCopiedUnscaledAtTheRowsCornerAndCutToTheRow() {
        // 40 by 40: blue in the top 30 lines, green below, one red pixel in the last column.
        TempDir icons;
        QImage icon(40, 40, QImage::Format_RGB32);
        icon.fill(QColor(0, 0, 255));
        for (int y = 30; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                icon.setPixel(x, y, qRgb(0, 255, 0));
            }
        }
        icon.setPixel(39, 10, qRgb(255, 0, 0));
        for (const char* kind : {"KVPolygon", "Road", "Tree", "Sign", "Building"}) {
            QVERIFY(icon.save(QString::fromStdString(icons.File(std::string(kind) + ".bmp")), "BMP"));
        }
        // The new harness is fully built before the assignment destroys the one from init(), so
        // both exist for a moment.
        h = std::make_unique<PanelHarness>(icons.Path());
        h->NewDocument();
        QVERIFY(h->Show());
        const auto at = [this](int x, int y) { return PanelHarness::ScreenPixel(h->list, {x, y}); };
        for (int row = 0; row < 5; ++row) {
            QTRY_COMPARE(at(20, row * 30 + 1), Rgb(0, 0, 255));
            QCOMPARE(at(20, row * 30 + 29), Rgb(0, 0, 255));
            QCOMPARE(at(39, row * 30 + 10), Rgb(255, 0, 0));
            QCOMPARE(at(41, row * 30 + 10), Background());
        }
        // The last row's bitmap does not reach below the rows.
        QCOMPARE(at(20, 5 * 30 + 2), Background());
    }

    void kindsWithoutIconsShowTheirNames() {
        h = std::make_unique<PanelHarness>("no-icons");
        h->NewDocument();
        QVERIFY(h->Show());
        Click(kRoad);
        QCOMPARE(Placing(), std::string("Road"));
        const QRgb highlight = h->list->palette().color(QPalette::Highlight).rgb() & 0xFFFFFF;
        QTRY_COMPARE(PanelHarness::ScreenPixel(h->list, {3, kRoad * 30 + 3}), highlight);
        // The focused row carries the red frame; the others are plain.
        QTRY_COMPARE(RightEdge(kRoad), Rgb(255, 0, 0));
        QCOMPARE(RightEdge(kPolygon), Background());
        // The name is written centred: text pixels near the middle, none at the row's ends.
        const QImage row =
            h->list->screen()
                ->grabWindow(0, h->list->mapToGlobal(QPoint(0, 0)).x(),
                             h->list->mapToGlobal(QPoint(0, kPolygon * 30)).y(), h->list->width(), 30)
                .toImage();
        // These start values make the first check fail when no text pixel is found, as right stays
        // -1. The scan skips the outermost pixels, where a frame would be. Text from column 70 to
        // 131 in a row 200 wide has its centre at 100, exactly the middle; 3 pixels either way are
        // allowed.
        int left = row.width(), right = -1;
        for (int y = 1; y < 29; ++y) {
            for (int x = 1; x < row.width() - 1; ++x) {
                if ((row.pixel(x, y) & 0xFFFFFF) != Background()) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY(right > left);
        QVERIFY(std::abs((left + right) / 2 - row.width() / 2) <= 3);
    }
};

QTEST_MAIN(EntityListGuiTest)
#include "EntityListGuiTest.moc"
