#include "CappMain.h"
#include "CdocMain.h"
#include "CframeChild.h"
#include "CframeMain.h"
#include "CommandIds.h"
#include "DocumentFramework.h"
#include "EditController.h"
#include "Fifo.h"
#include "FrameworkCommands.h"
#include "SettingsFile.h"
#include "TempDir.h"
#include "ThreadPool.h"

#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

// Keeps the order of Documents(), so comparing the list checks the number, names and order of open
// levels at once.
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
        // The first level's window was just restored to normal size, yet the new level must open
        // maximised, which the brackets in the title show.
        frame->NewLevel();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane - [Marvane2]"));
        frame->ActiveChild()->showNormal();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane - Marvane2"));
        frame->ActiveChild()->showMaximized();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane - [Marvane2]"));
        // A second window on the same level adds ":2" to the title instead of using up the next
        // number, Marvane3.
        QVERIFY(frame->OnCommand(CommandWindowNew));
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane - [Marvane2:2]"));
        frame->Framework().CloseAllDocuments();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marvane"));
    }

    void AFileOpensThatLevelAndNoEmptyOne() {
        CappMain marvane;
        QVERIFY(!marvane.InitInstance({"marvane", "levels/town.kv"}).has_value());
        CframeMain* frame = marvane.MainFrame();
        // A single title proves that no empty Marvane1 was opened beside the file; the title is
        // the file name without its folder.
        QCOMPARE(Titles(frame->Framework()), QStringList{QStringLiteral("town.kv")});
        QVERIFY(frame->GetActiveDocument()->GetEntityCount() > 0);
        QVERIFY(frame->windowState().testFlag(Qt::WindowMaximized));
    }

    void AFileThatCannotBeOpenedIsShownAndEndsTheProgram() {
        TempDir dir;
        const QString missing = QString::fromStdString(dir.Path() + "/missing.kv");
        QString shown;
        // Queued before InitInstance because the message box holds that call until it is
        // dismissed. The timer fires once an event loop runs, and QTRY_VERIFY keeps polling in
        // case the box is not up yet.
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
        // Only the start of the text is compared, so whatever follows the path is free to change.
        QVERIFY(shown.startsWith(QStringLiteral("Could not open ") + missing));
        QVERIFY(marvane.MainFrame() == nullptr || !marvane.MainFrame()->isVisible());
    }

    void AnUnknownOptionIsAUsageError() {
        CappMain marvane;
        QCOMPARE(marvane.InitInstance({"marvane", "--frobnicate"}), std::optional<int>(1));
        // The option is rejected before a main window is made.
        QVERIFY(marvane.MainFrame() == nullptr);
    }

    void ExitClosesTheLevelsAndTheWindowBeforeTheServicesAndKeepsTheRecentFiles() {
        CappMain marvane;
        QVERIFY(!marvane.InitInstance({"marvane", "levels/town.kv"}).has_value());
        marvane.MainFrame()->NewLevel();
        QCOMPARE(marvane.MainFrame()->Framework().Documents().size(), std::size_t(2));
        // Called directly instead of being left to the end of the scope, so that the state it
        // leaves behind can be checked.
        marvane.ExitInstance();
        QVERIFY(marvane.MainFrame() == nullptr);
        QVERIFY(marvane.Services() == nullptr);
        QSettings settings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
        // The leading slash matters: the relative path as given, levels/town.kv, would not match,
        // so the entry must have been stored with its folder.
        QVERIFY(settings.value(QStringLiteral("Recent File List/File1"))
                    .toString()
                    .endsWith(QStringLiteral("/levels/town.kv")));
    }

    // Performance/Threads sizes the program's thread pool; 0, a missing value or one that is no count
    // mean one thread a core.
    void TheThreadsSettingSizesThePool() {
        const std::pair<QString, std::size_t> cases[] = {{QStringLiteral("3"), 3},
                                                         {QStringLiteral("0"), ThreadPool::Cores()},
                                                         {QStringLiteral("many"), ThreadPool::Cores()}};
        for (const auto& [value, size] : cases) {
            {
                QSettings settings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
                settings.setValue(QStringLiteral("Performance/Threads"), value);
            }
            CappMain marvane;
            QVERIFY(!marvane.InitInstance({"marvane"}).has_value());
            QCOMPARE(ThreadPool::DefaultSize(), size);
        }
        QSettings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"))
            .remove(QStringLiteral("Performance/Threads"));
        ThreadPool::SetDefaultSize(0);
    }

    void NoDesktopEntryIsWrittenForAPathThatIsNotUtf8() {
        // A desktop entry is UTF-8: the folders' names would come out as other folders' names.
        const struct {
            // The byte 0xff never occurs in valid UTF-8. The first case spoils the data folder's
            // name, the second the folder the program starts in.
            const char* data;
            const char* start;
        } cases[] = {{"/d\xff", "/start"}, {"/d", "/start\xff"}};
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const std::filesystem::path folder = std::filesystem::current_path();
        for (const auto& c : cases) {
            TempDir dir;
            // Only the start folder is created. The data folder does not exist, so writing an
            // entry there would make it show up in the listing below.
            std::filesystem::create_directory(dir.Path() + c.start);
            std::filesystem::current_path(dir.Path() + c.start);
            qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.Path() + c.data));
            {
                CappMain marvane;
                QVERIFY(!marvane.InitInstance({"marvane"}).has_value());
            }
            // Environment and folder are restored before the comparison, since a failure there
            // leaves the function.
            qputenv("XDG_DATA_HOME", dataHome);
            std::filesystem::current_path(folder);
            std::vector<std::string> written;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
                written.push_back(entry.path().string());
            }
            QCOMPARE(written, std::vector<std::string>{dir.Path() + c.start});
        }
    }

    void ANamedPipeInPlaceOfTheSettingsIsLeftAlone() {
        const std::string conf =
            (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Zarnik/Marvane.conf")
                .toStdString();
        std::filesystem::create_directories(std::filesystem::path(conf).parent_path());
        std::error_code error;
        // Moves existing settings out of the way; the error_code overload keeps a missing file
        // from throwing.
        std::filesystem::rename(conf, conf + ".kept", error);
        // A shared_ptr calls its deleter even for a null pointer, so this removes the pipe and
        // puts the settings back on every way out, including a failed check.
        const std::shared_ptr<void> restore(nullptr, [&conf](void*) {
            std::filesystem::remove(conf);
            std::error_code failed;
            std::filesystem::rename(conf + ".kept", conf, failed);
        });
        QVERIFY(MakeFifo(conf));
        // Qt opens the settings to read them at once, which for a pipe waits for a writer.
        bool opened = true;
        QVERIFY(
            FinishesWithin(std::chrono::seconds(10), [&] { opened = OpenSettings() != nullptr; }, {conf}));
        QVERIFY(!opened);
        {
            CappMain marvane;
            QVERIFY(!marvane.InitInstance({"marvane", "levels/town.kv"}).has_value());
            // The list of recent files still works in memory when there are no settings to load.
            QCOMPARE(marvane.RecentFiles().Entries().size(), std::size_t(1));
        }
        struct stat info {};
        // Saving by renaming a new file over the pipe would leave a regular file here.
        QVERIFY(stat(conf.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    }

    void WithoutOpenGlTheEditorEndsSayingWhyAndRegistersNothing() {
        // The offscreen platform with no X server has no GL at all; with one it has GL but cannot
        // show a GL widget; an X display whose GL Qt may not use has neither.
        const struct {
            const char* platform;
            bool display;
            const char* integration;
            const char* reason;
        } cases[] = {{"offscreen", false, nullptr, "cannot create an OpenGL context"},
                     {"offscreen", true, nullptr, "the offscreen platform cannot show OpenGL views"},
                     {"xcb", true, "none", "cannot create an OpenGL context"}};
        for (const auto& c : cases) {
            TempDir home;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
            // Cases with display set keep the inherited DISPLAY, so they need an X server to run
            // under.
            if (!c.display) {
                environment.remove(QStringLiteral("DISPLAY"));
            }
            if (c.integration) {
                environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"),
                                   QString::fromLatin1(c.integration));
            }
            for (const char* name :
                 {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
                // Each variable points to a folder named after itself, such as XDG_DATA_HOME
                // inside the temporary home. None is created here, so the last check can take its
                // existence as a sign that something was written.
                environment.insert(QString::fromLatin1(name),
                                   QString::fromStdString(home.Path()) + '/' + name);
            }
            QProcess editor;
            editor.setProcessEnvironment(environment);
            editor.start(QStringLiteral(MARVANE_EDITOR), {QStringLiteral("levels/town.kv")});
            QVERIFY(editor.waitForFinished(30000));
            const QString error = QString::fromLocal8Bit(editor.readAllStandardError());
            // Checked before the exit code, which means nothing after a crash.
            QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
            QCOMPARE(editor.exitCode(), CappMain::kExitNoOpenGl);
            QVERIFY2(error.contains(QStringLiteral("marvane: no OpenGL to show levels with: ") + c.reason),
                     qPrintable(error));
            // Nothing is registered with the desktop.
            QVERIFY(!std::filesystem::exists(home.Path() + "/XDG_DATA_HOME"));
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
        // The events keep only a pointer to the data, so it must outlive both of them.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
        // sendEvent delivers directly and returns after handling, so the result can be checked on
        // the next line without a real drag.
        QApplication::sendEvent(frame, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(frame, &drop);
        // The empty level from the start stays open, and the dropped files follow in the order of
        // their URLs; the last one becomes active.
        QCOMPARE(Titles(frame->Framework()),
                 (QStringList{QStringLiteral("Marvane1"), QStringLiteral("first.kv"),
                              QStringLiteral("second.kv")}));
        QCOMPARE(frame->GetActiveDocument(), frame->Framework().Documents().back());
    }
};

int main(int argc, char** argv) {
    // The default surface format has to be in place before QApplication is constructed, which
    // QTEST_MAIN would leave no room for.
    CappMain::SetSurfaceFormat();
    QApplication app(argc, argv);
    AppMainTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppMainTest.moc"
