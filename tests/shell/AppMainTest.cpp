#include "CappMain.h"
#include "CdocMain.h"
#include "CframeChild.h"
#include "CframeMain.h"
#include "CommandIds.h"
#include "DocumentFramework.h"
#include "EditController.h"
#include "FrameworkCommands.h"
#include "TempDir.h"

#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <filesystem>

namespace {

QStringList Titles(const DocumentFramework& framework) {
    QStringList titles;
    for (CdocMain* document : framework.Documents()) {
        titles << QString::fromStdString(framework.GetTitle(*document));
    }
    return titles;
}

} // namespace

class AppMainTest : public QObject {
    Q_OBJECT

private slots:
    void WithoutAnArgumentAnEmptyLevelOpensMaximisedInSelect() {
        CappMain marvane;
        QVERIFY(!marvane.InitInstance({"marvane"}).has_value());
        CframeMain* frame = marvane.MainFrame();
        QVERIFY(frame != nullptr && frame->isVisible());
        QVERIFY(frame->windowState().testFlag(Qt::WindowMaximized));
        QCOMPARE(Titles(frame->Framework()), QStringList{QStringLiteral("Marvane1")});
        CdocMain* document = frame->GetActiveDocument();
        QVERIFY(document != nullptr);
        QCOMPARE(EditController::Of(*document)->GetMode(), ModeTool);
        QCOMPARE(EditController::Of(*document)->GetToolId(), int(CommandSelect));
        // The level window is maximised, so the main window's title names it.
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane - [Marvane1]"));
        frame->ActiveChild()->showNormal();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane - Marvane1"));
        frame->NewLevel();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane - [Marvane2]"));
        frame->ActiveChild()->showNormal();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane - Marvane2"));
        frame->ActiveChild()->showMaximized();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane - [Marvane2]"));
        QVERIFY(frame->OnCommand(CommandWindowNew));
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane - [Marvane2:2]"));
        frame->Framework().CloseAllDocuments();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane"));
    }

    void AFileOpensThatLevelAndNoEmptyOne() {
        CappMain marvane;
        QVERIFY(!marvane.InitInstance({"marvane", "levels/town.kv"}).has_value());
        CframeMain* frame = marvane.MainFrame();
        QCOMPARE(Titles(frame->Framework()), QStringList{QStringLiteral("town.kv")});
        QVERIFY(frame->GetActiveDocument()->GetEntityCount() > 0);
        QVERIFY(frame->windowState().testFlag(Qt::WindowMaximized));
    }

    void AFileThatCannotBeOpenedIsShownAndEndsTheProgram() {
        TempDir dir;
        const QString missing = QString::fromStdString(dir.Path() + "/missing.kv");
        QString shown;
        QTimer::singleShot(0, [&shown] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            shown = box->text();
            box->accept();
        });
        CappMain marvane;
        const std::optional<int> status = marvane.InitInstance({"marvane", missing.toStdString()});
        QVERIFY(status.has_value());
        QVERIFY(*status != 0);
        QVERIFY(shown.startsWith(QStringLiteral("Could not open ") + missing));
        QVERIFY(marvane.MainFrame() == nullptr || !marvane.MainFrame()->isVisible());
    }

    void AnUnknownOptionIsAUsageError() {
        CappMain marvane;
        QCOMPARE(marvane.InitInstance({"marvane", "--frobnicate"}), std::optional<int>(1));
        QVERIFY(marvane.MainFrame() == nullptr);
    }

    void ExitClosesTheLevelsAndTheWindowBeforeTheServicesAndKeepsTheRecentFiles() {
        CappMain marvane;
        QVERIFY(!marvane.InitInstance({"marvane", "levels/town.kv"}).has_value());
        marvane.MainFrame()->NewLevel();
        QCOMPARE(marvane.MainFrame()->Framework().Documents().size(), std::size_t(2));
        marvane.ExitInstance();
        QVERIFY(marvane.MainFrame() == nullptr);
        QVERIFY(marvane.Services() == nullptr);
        QSettings settings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
        QVERIFY(settings.value(QStringLiteral("Recent File List/File1"))
                    .toString()
                    .endsWith(QStringLiteral("/levels/town.kv")));
    }

    void NoDesktopEntryIsWrittenForAPathThatIsNotUtf8() {
        // A desktop entry is UTF-8: the folders' names would come out as other folders' names.
        const struct {
            const char* data;
            const char* start;
        } cases[] = {{"/d\xff", "/start"}, {"/d", "/start\xff"}};
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const std::filesystem::path folder = std::filesystem::current_path();
        for (const auto& c : cases) {
            TempDir dir;
            std::filesystem::create_directory(dir.Path() + c.start);
            std::filesystem::current_path(dir.Path() + c.start);
            qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.Path() + c.data));
            {
                CappMain marvane;
                QVERIFY(!marvane.InitInstance({"marvane"}).has_value());
            }
            qputenv("XDG_DATA_HOME", dataHome);
            std::filesystem::current_path(folder);
            std::vector<std::string> written;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
                written.push_back(entry.path().string());
            }
            QCOMPARE(written, std::vector<std::string>{dir.Path() + c.start});
        }
    }

    void DroppedFilesOpenAsLevels() {
        TempDir dir;
        const std::string level = TempDir::Read("levels/crossroads.kv");
        const QString first = QString::fromStdString(dir.Write("first.kv", level));
        const QString second = QString::fromStdString(dir.Write("second.kv", level));
        CappMain marvane;
        QVERIFY(!marvane.InitInstance({"marvane"}).has_value());
        CframeMain* frame = marvane.MainFrame();
        QVERIFY(frame->acceptDrops());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(frame, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(frame, &drop);
        QCOMPARE(Titles(frame->Framework()),
                 (QStringList{QStringLiteral("Marvane1"), QStringLiteral("first.kv"),
                              QStringLiteral("second.kv")}));
        QCOMPARE(frame->GetActiveDocument(), frame->Framework().Documents().back());
    }
};

int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    QApplication app(argc, argv);
    AppMainTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppMainTest.moc"
