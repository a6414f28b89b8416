// The level view on a screen scaled by 2: one level unit stays one logical pixel, the picture has
// twice as many physical pixels each way, and lines and markers grow with it.

#include "CdocMain.h"
#include "EditController.h"
#include "EditorWindow.h"
#include "Entity.h"
#include "TempDir.h"

#include <vector>

namespace {

constexpr int kScale = 2;

bool Near(QRgb pixel, int red, int green, int blue, int tolerance = 1) {
    return std::abs(qRed(pixel) - red) <= tolerance && std::abs(qGreen(pixel) - green) <= tolerance &&
           std::abs(qBlue(pixel) - blue) <= tolerance;
}

// How many pixels of row y, from x0 up to but not including x1, have the colour.
int CountInRow(const QImage& image, int y, int x0, int x1, int red, int green, int blue) {
    int count = 0;
    for (int x = x0; x < x1; ++x) {
        count += Near(image.pixel(x, y), red, green, blue) ? 1 : 0;
    }
    return count;
}

} // namespace

class LevelViewScaledTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        editor = std::make_unique<EditorWindow>();
        QVERIFY(editor->Ready());
        QCOMPARE(editor->frame->devicePixelRatio(), qreal(kScale));
        document = editor->frame->Framework().OpenDocument(
            folder.Write("level.kv", "Building 0 0 255 null 1.0 2 -100.0 -50.0 -20.0 50.0\r\n"));
        QVERIFY(document != nullptr);
        view = editor->View();
        QVERIFY(view != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTRY_VERIFY(view->Camera().clientWidth == view->width() && view->width() > 300);
    }
    void cleanup() { editor.reset(); }

    void OneLevelUnitIsOneLogicalPixel() {
        const QImage frame = view->grabFramebuffer();
        QCOMPARE(frame.size(), view->size() * kScale);
        QCOMPARE(view->Camera().clientWidth, view->width());
        // The building's outline, 2 logical pixels wide, around 80 by 100 units: edges 4 physical
        // pixels wide whose middles lie 160 and 200 physical pixels apart.
        const ClientPoint centre = At(-60, 20);
        std::vector<int> across;
        for (int x = 0; x < frame.width(); ++x) {
            if (Near(frame.pixel(x, kScale * centre.y), 0, 0, 255)) {
                across.push_back(x);
            }
        }
        QCOMPARE(across.size(), std::size_t(2 * 2 * kScale));
        QCOMPARE(across[7] - across[0], 80 * kScale + 3);
        std::vector<int> down;
        for (int y = 0; y < frame.height(); ++y) {
            if (Near(frame.pixel(kScale * centre.x, y), 0, 0, 255)) {
                down.push_back(y);
            }
        }
        QCOMPARE(down.size(), std::size_t(2 * 2 * kScale));
        QCOMPARE(down[7] - down[0], 100 * kScale + 3);
    }

    void GridLinesAreTwoPhysicalPixelsWide() {
        const QImage frame = view->grabFramebuffer();
        // Grey grid lines at 100 and 125, away from the building and the axes.
        const ClientPoint row = At(110, -110);
        const ClientPoint from = At(90, -110);
        const ClientPoint to = At(135, -110);
        QCOMPARE(CountInRow(frame, kScale * row.y + 1, kScale * from.x, kScale * to.x, 89, 89, 89),
                 2 * kScale);
    }

    void MarkersAreTwelvePhysicalPixelsAndPickingFollowsThePicture() {
        // On the building's right edge, within the width it is picked across, and beyond it.
        const ClientPoint edge = At(-20, 20);
        const QString name = QString::fromStdString(document->GetEntityAt(0)->GetName());
        MoveTo({edge.x + 8, edge.y});
        QCOMPARE(editor->frame->PaneText(2), QString());
        MoveTo({edge.x + 3, edge.y});
        QCOMPARE(editor->frame->PaneText(2), name);
        const QImage unselected = view->grabFramebuffer();
        QTest::mouseClick(editor->frame->windowHandle(), Qt::LeftButton, {}, InWindow({edge.x + 3, edge.y}));
        QCOMPARE(EditController::Of(*document)->GetCurrentEntity(), document->GetEntityAt(0));

        // The selection adds exactly its markers, XORed: white on the two corners, green on the
        // pivot, each 12 by 12 physical pixels around its point.
        const QImage selected = view->grabFramebuffer();
        QImage expected = unselected;
        const Entity& building = *document->GetEntityAt(0);
        const auto mark = [&](const Vector3& at, QRgb colour) {
            ClientPoint p{-1, -1};
            QVERIFY(view->Camera().LevelToClient(at, p));
            for (int y = kScale * (p.y - 3); y < kScale * (p.y - 3) + 6 * kScale; ++y) {
                for (int x = kScale * (p.x - 3); x < kScale * (p.x - 3) + 6 * kScale; ++x) {
                    expected.setPixel(x, y, (expected.pixel(x, y) ^ colour) | 0xFF000000u);
                }
            }
        };
        mark(building.GetPoint(0), qRgb(255, 255, 255));
        mark(building.GetPoint(1), qRgb(255, 255, 255));
        mark(building.GetPivot(), qRgb(64, 128, 0));
        int differing = 0;
        for (int y = 0; y < selected.height(); ++y) {
            for (int x = 0; x < selected.width(); ++x) {
                differing += (selected.pixel(x, y) | 0xFF000000u) != expected.pixel(x, y) ? 1 : 0;
            }
        }
        QCOMPARE(differing, 0);
    }

private:
    ClientPoint At(double x, double y) const {
        ClientPoint p{-1, -1};
        view->Camera().LevelToClient(Vector3(x, y, 0), p);
        return p;
    }
    QPoint InWindow(ClientPoint p) const { return view->mapTo(editor->frame.get(), QPoint(p.x, p.y)); }
    void MoveTo(ClientPoint p) { QTest::mouseMove(editor->frame->windowHandle(), InWindow(p)); }

    TempDir folder;
    std::unique_ptr<EditorWindow> editor;
    CdocMain* document = nullptr;
    CviewLevel* view = nullptr;
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
    CappMain::SetSurfaceFormat();
    QApplication app(argc, argv);
    LevelViewScaledTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "LevelViewScaledTest.moc"
