#include "RunningEditor.h"

#include "Autosave.h"
#include "RecoveryFiles.h"
#include "TempDir.h"

#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTreeWidget>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

const char* const kTree = "Tree 255 0 0 null 1.0 2 20.000000 30.000000 25.000000 30.000000\r\n";
const char* const kFlippedTree = "Tree 255 0 0 null 1.0 2 -20.000000 30.000000 -25.000000 30.000000\r\n";
// The tree the editor of EditInChild places in an untitled level.
const char* const kPlacedTree = "Tree 255 0 0 null 1.0 2 0.000000 0.000000 50.000000 0.000000\r\n";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Mirrors the active level from the Tools menu, which marks it modified.
bool Flip(const RunningEditor& editor, const QString& item = QStringLiteral("Flip horizontal")) {
    return editor.ChooseMenuItem(QStringLiteral("Tools"), item);
}

// The editor's settings file in the test's own configuration folder.
void SetInterval(int seconds) {
    QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/Zarnik/Marvane.conf"),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("Autosave/IntervalSeconds"), seconds);
    settings.sync();
}

// The names of the recovery folder's files.
QStringList RecoveryFolderFiles() {
    QStringList names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(RecoveryFiles::Folder(), error)) {
        names << Q(entry.path().filename().string());
    }
    names.sort();
    return names;
}

// The level text of the recovery file a process wrote, or an empty string while it has none.
std::string RecoveredBy(qint64 pid) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(RecoveryFiles::Folder(), error)) {
        const std::string file = entry.path().string();
        if (entry.path().extension() != ".info") {
            continue;
        }
        const auto description = RecoveryDescription::Parse(TempDir::Read(file));
        if (description && description->owner.pid == pid) {
            return TempDir::Read(file.substr(0, file.size() - 5) + ".kv");
        }
    }
    return {};
}

void ClearRecoveryFolder() {
    std::error_code error;
    std::filesystem::remove_all(RecoveryFiles::Folder(), error);
}

// Leaves a level in the recovery folder as an editor of an earlier boot would have, the level
// at path (untitled when empty) autosaved time seconds into 2025-12-26.
void Leave(const std::string& name, const std::string& path, const std::string& level, int time = 0) {
    RecoveryDescription description;
    description.path = path;
    description.title = path.empty() ? "Marvane1" : std::filesystem::path(path).filename().string();
    description.time = 1766714400 + time;
    description.owner = ProcessIdentity::Current();
    description.owner.boot = "an earlier boot";
    description.disk = FileStamp::Of(path);
    std::string error;
    QVERIFY2(RecoveryFiles::Write(RecoveryFiles::Folder(), name, level, description, error), error.c_str());
}

// Clicks Cancel in the progress dialog, while it lives, once it shows with value levels done.
class ProgressCanceller {
public:
    explicit ProgressCanceller(int value) {
        QObject::connect(&timer, &QTimer::timeout, [this, value] {
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (progress == nullptr || !progress->isVisible() || progress->value() < value) {
                return;
            }
            for (QPushButton* button : progress->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("Cancel")) {
                    timer.stop();
                    cancelledAt = progress->value();
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            }
        });
        timer.start(5);
    }
    // The levels done when Cancel was clicked; -1 while it was not.
    int cancelledAt = -1;

private:
    QTimer timer;
};

// A second editor process, started as main() starts it: it makes an edit (a flip of the level
// file, or a tree placed in an untitled level) and says "edited" on its standard output.
class EditorProcess {
public:
    explicit EditorProcess(const std::vector<std::string>& arguments = {}) {
        QStringList list{QStringLiteral("--editor")};
        for (const std::string& argument : arguments) {
            list << Q(argument);
        }
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), list);
        process.waitForStarted();
        pid = process.processId();
    }
    ~EditorProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool WaitForEdit() {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(15000)) {
                return false;
            }
        }
        return process.readLine() == "edited\n";
    }
    qint64 Pid() const { return pid; }
    void Signal(int signal) { ::kill(static_cast<pid_t>(pid), signal); }
    // The exit code, or -1 when it was killed or has not ended within 15 s.
    int WaitForEnd() {
        if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process.exitCode();
    }
    QProcess process;
    // Kept: the process forgets it once the editor has ended.
    qint64 pid = 0;
};

bool WaitForAutosave(qint64 pid, const std::string& text) {
    return QTest::qWaitFor([&] { return RecoveredBy(pid) == text; }, 15000);
}

// The "Recover Levels" dialog's rows, each its columns joined with "|", its tick boxes, the
// tooltips of its first two columns and the count below the list.
struct Listed {
    QStringList rows;
    QList<bool> ticked;
    QStringList tips;
    QString more;
};

// A step that reads the dialog, ticks the rows given (all others unticked, or as they were when
// none are given) and presses the button.
ModalScript::Step RecoverDialog(const QString& button, Listed* listed, QList<int> tick = {}) {
    return [=](QWidget& dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Recover Levels"));
        // It comes before anything else: no level and no main window shows yet.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QVERIFY(!qobject_cast<CframeMain*>(window) || !window->isVisible());
        }
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("recoveryList"));
        QVERIFY(list != nullptr);
        if (auto* more = dialog.findChild<QLabel*>(QStringLiteral("moreLabel"));
            more != nullptr && listed != nullptr) {
            listed->more = more->text();
        }
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            QStringList columns;
            for (int c = 0; c < list->columnCount(); ++c) {
                columns << item->text(c);
            }
            if (listed != nullptr) {
                listed->rows << columns.join(QLatin1Char('|'));
                listed->ticked << (item->checkState(0) == Qt::Checked);
                listed->tips << item->toolTip(0) + "|" + item->toolTip(1);
            }
            if (!tick.isEmpty()) {
                item->setCheckState(0, tick.contains(i) ? Qt::Checked : Qt::Unchecked);
            }
        }
        for (QPushButton* candidate : dialog.findChildren<QPushButton*>()) {
            if (candidate->text() == button) {
                // Clicked once this step has returned: Discard asks first, and the next step can only
                // answer that from the event loop.
                QTimer::singleShot(0, candidate,
                                   [candidate] { QTest::mouseClick(candidate, Qt::LeftButton); });
                return;
            }
        }
        QFAIL(qPrintable("no button " + button));
    };
}

} // namespace

class EndToEndRecoveryTest : public QObject {
    Q_OBJECT

private:
    TempDir dir;

private slots:
    void init() {
        ClearRecoveryFolder();
        SetInterval(1);
    }
    void cleanupTestCase() {
        SetInterval(Autosave::kDefaultInterval);
        ClearRecoveryFolder();
    }

    void aKilledEditorsLevelIsRecoveredAtTheNextStart() {
        const std::string path = dir.Write("killed.kv", kTree);
        {
            EditorProcess killed({path});
            QVERIFY(killed.WaitForEdit());
            QVERIFY(WaitForAutosave(killed.Pid(), kFlippedTree));
            killed.Signal(SIGKILL);
            QCOMPARE(killed.WaitForEnd(), -1);
        }
        QCOMPARE(Q(TempDir::Read(path)), Q(kTree));

        Listed listed;
        ModalScript recover({RecoverDialog(QStringLiteral("Recover"), &listed)});
        RunningEditor editor;
        QVERIFY(editor.started);
        QVERIFY(recover.Done());
        QVERIFY(recover.Unexpected().isEmpty());
        QCOMPARE(listed.rows.size(), 1);
        QVERIFY2(listed.rows[0].startsWith(Q("killed.kv|" + path + "|")), qPrintable(listed.rows[0]));
        QVERIFY2(listed.rows[0].endsWith(QStringLiteral("|Unchanged|")), qPrintable(listed.rows[0]));
        QCOMPARE(listed.ticked, QList<bool>{true});

        // The recovered level alone is open, under its own name, modified; its file is as it was.
        QCOMPARE(editor.Frame().Framework().Documents().size(), std::size_t(1));
        CdocMain* document = editor.Document();
        QVERIFY(document != nullptr);
        QVERIFY(document->IsModified());
        QCOMPARE(Q(editor.Title(*document)), QStringLiteral("killed.kv"));
        QCOMPARE(Q(editor.Frame().Framework().GetPath(*document)), Q(path));
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("killed.kv*"));
        QCOMPARE(Q(document->Writer().FormatToString()), Q(kFlippedTree));
        QCOMPARE(Q(TempDir::Read(path)), Q(kTree));

        // Saving writes the recovered content, and the recovery files go.
        ModalScript none;
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(none.Unexpected().isEmpty());
        QCOMPARE(Q(TempDir::Read(path)), Q(kFlippedTree));
        // Its old files go once its window has shown.
        QTRY_COMPARE_WITH_TIMEOUT(RecoveryFolderFiles(), QStringList(), 5000);
    }

    // SIGTERM, SIGHUP and SIGINT write every modified level's recovery file at once, with no autosave
    // due yet, and end the editor without a question.
    void aSignalWritesTheRecoveryFilesAndEnds() {
        SetInterval(0);
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            ClearRecoveryFolder();
            const std::string path = dir.Write("signalled.kv", kTree);
            EditorProcess ended({path});
            QVERIFY(ended.WaitForEdit());
            QTest::qWait(200);
            QCOMPARE(RecoveredBy(ended.Pid()), std::string());
            ended.Signal(signal);
            QCOMPARE(ended.WaitForEnd(), 128 + signal);
            QCOMPARE(Q(RecoveredBy(ended.Pid())), Q(kFlippedTree));
            QCOMPARE(Q(TempDir::Read(path)), Q(kTree));
        }
    }

    // Two editors at once never offer each other's files; once one has gone, the other's next start
    // does, and Discard removes them after asking.
    void aRunningEditorsFilesAreNotOffered() {
        EditorProcess other;
        QVERIFY(other.WaitForEdit());
        QVERIFY(WaitForAutosave(other.Pid(), kPlacedTree));
        {
            ModalScript none;
            RunningEditor editor;
            QVERIFY(editor.started);
            QVERIFY(none.Unexpected().isEmpty());
            QCOMPARE(RecoveredBy(other.Pid()), std::string(kPlacedTree));
        }
        other.Signal(SIGTERM);
        QCOMPARE(other.WaitForEnd(), 128 + SIGTERM);

        Listed listed;
        QString asked;
        ModalScript discard({RecoverDialog(QStringLiteral("Discard"), &listed),
                             Answer::Press(QStringLiteral("&Yes"), &asked)});
        RunningEditor editor;
        QVERIFY(editor.started);
        QVERIFY(discard.Done());
        QVERIFY(discard.Unexpected().isEmpty());
        QCOMPARE(listed.rows.size(), 1);
        QVERIFY2(listed.rows[0].startsWith(QStringLiteral("Marvane1|(never saved)|")),
                 qPrintable(listed.rows[0]));
        QCOMPARE(asked,
                 QStringLiteral("Discard the recovered changes of 1 level? They cannot be brought back."));
        QCOMPARE(RecoveryFolderFiles(), QStringList());
        // Nothing was recovered: the editor starts with its empty level.
        QCOMPARE(editor.Frame().Framework().Documents().size(), std::size_t(1));
        QVERIFY(!editor.Document()->IsModified());
    }

    // A recovered untitled level opens untitled, with its content; Later keeps what was not ticked.
    void anUntitledLevelIsRecoveredUntitled() {
        {
            EditorProcess killed;
            QVERIFY(killed.WaitForEdit());
            QVERIFY(WaitForAutosave(killed.Pid(), kPlacedTree));
            killed.Signal(SIGKILL);
            killed.WaitForEnd();
        }
        {
            ModalScript later({RecoverDialog(QStringLiteral("Later"), nullptr)});
            RunningEditor editor;
            QVERIFY(later.Done());
            QVERIFY(!editor.Document()->IsModified());
        }
        ModalScript recover({RecoverDialog(QStringLiteral("Recover"), nullptr)});
        RunningEditor editor;
        QVERIFY(recover.Done());
        CdocMain* document = editor.Document();
        QVERIFY(document != nullptr);
        QVERIFY(document->IsModified());
        QCOMPARE(Q(editor.Title(*document)), QStringLiteral("Marvane1"));
        QVERIFY(editor.Frame().Framework().GetPath(*document).empty());
        QCOMPARE(Q(document->Writer().FormatToString()), Q(kPlacedTree));
    }

    // The old bytes that a save killed while it wrote a level in place kept in the recovery folder are
    // offered as that level, whose damaged file has changed since; recovering and saving mends it.
    void aKilledInPlaceSavesCopyIsOffered() {
        const std::string path = dir.Write("inplace.kv", kTree);
        RecoveryDescription description;
        description.kind = RecoveryKind::InPlaceCopy;
        description.path = path;
        description.title = "inplace.kv";
        description.time = 1766714400;
        description.owner = ProcessIdentity::Current();
        description.owner.boot = "an earlier boot";
        description.disk = FileStamp::Of(path);
        std::string error;
        QVERIFY(RecoveryFiles::Write(RecoveryFiles::Folder(), "inplace-1-2-3", kTree, description, error));
        const std::string damaged = std::string(kFlippedTree).substr(0, 30) + std::string(kTree).substr(30);
        dir.Write("inplace.kv", damaged);

        Listed listed;
        ModalScript recover({RecoverDialog(QStringLiteral("Recover"), &listed)});
        RunningEditor editor;
        QVERIFY(recover.Done());
        QVERIFY(recover.Unexpected().isEmpty());
        QCOMPARE(listed.rows.size(), 1);
        QVERIFY2(listed.rows[0].startsWith(Q("inplace.kv|" + path + "|")), qPrintable(listed.rows[0]));
        QVERIFY2(listed.rows[0].endsWith(QStringLiteral("|Changed since|The level's old contents, kept while "
                                                        "a save that did not finish wrote into it.")),
                 qPrintable(listed.rows[0]));
        CdocMain* document = editor.Document();
        QVERIFY(document != nullptr && document->IsModified());
        QCOMPARE(Q(TempDir::Read(path)), Q(damaged));
        ModalScript none;
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(Q(TempDir::Read(path)), Q(kTree));
        QTRY_COMPARE_WITH_TIMEOUT(RecoveryFolderFiles(), QStringList(), 5000);
    }

    // An autosave comes an interval after an edit and holds the newest content; Save, Don't Save and
    // a normal exit each end with no recovery file left.
    void cleanEndsLeaveNoRecoveryFile() {
        const std::string path = dir.Write("clean.kv", kTree);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        const Autosave& autosave = editor.Frame().AutosaveFiles();
        CdocMain* document = editor.Document();
        QVERIFY(Flip(editor));
        QTRY_COMPARE_WITH_TIMEOUT(Q(TempDir::Read(autosave.FileOf(*document))), Q(kFlippedTree), 5000);
        QVERIFY(Flip(editor, QStringLiteral("Flip vertical")));
        const std::string twice = "Tree 255 0 0 null 1.0 2 -20.000000 -30.000000 -25.000000 -30.000000\r\n";
        QTRY_COMPARE_WITH_TIMEOUT(Q(TempDir::Read(autosave.FileOf(*document))), Q(twice), 5000);
        QCOMPARE(Q(TempDir::Read(path)), Q(kTree));

        ModalScript none;
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(Q(TempDir::Read(path)), Q(twice));
        editor.Frame().AutosaveFiles().Flush();
        QCOMPARE(RecoveryFolderFiles(), QStringList());

        QVERIFY(Flip(editor));
        QTRY_VERIFY_WITH_TIMEOUT(!autosave.FileOf(*document).empty(), 5000);
        ModalScript dontSave({Answer::Press(QStringLiteral("Don't Save"))});
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("&Close")));
        QVERIFY(dontSave.Done());
        QTRY_VERIFY(editor.Frame().Framework().Documents().empty());
        editor.Frame().AutosaveFiles().Flush();
        QCOMPARE(RecoveryFolderFiles(), QStringList());

        QVERIFY(editor.Frame().OpenLevel(path));
        QVERIFY(Flip(editor));
        QTRY_VERIFY_WITH_TIMEOUT(!autosave.FileOf(*editor.Document()).empty(), 5000);
        ModalScript exitDontSave({Answer::Press(QStringLiteral("Don't Save"))});
        editor.Frame().close();
        QVERIFY(exitDontSave.Done());
        editor.Frame().AutosaveFiles().Flush();
        QCOMPARE(RecoveryFolderFiles(), QStringList());
        QCOMPARE(Q(TempDir::Read(path)), Q(twice));
    }

    // While the button is held in a drag, the autosave that is due waits; it comes once the drag is
    // over, with the drag's result.
    void anAutosaveWaitsForADragToEnd() {
        const std::string path = dir.Write("drag.kv", kTree);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        const Autosave& autosave = editor.Frame().AutosaveFiles();
        CdocMain* document = editor.Document();
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("Tools"), QStringLiteral("Translate\tT")));
        QVERIFY(Flip(editor));
        CviewLevel* view = editor.View();
        QTest::mouseMove(view, editor.At(-25, 30));
        QTest::mousePress(view, Qt::LeftButton, {}, editor.At(-25, 30));
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(view, editor.At(-25, 30 + 25 * step));
        }
        QVERIFY(editor.Controller()->GetTool() != nullptr);
        QTest::qWait(2000);
        QCOMPARE(Q(autosave.FileOf(*document)), QString());
        QTest::mouseRelease(view, Qt::LeftButton, {}, editor.At(-25, 130));
        const std::string dragged = document->Writer().FormatToString();
        QVERIFY(dragged != kFlippedTree);
        QTRY_COMPARE_WITH_TIMEOUT(Q(TempDir::Read(autosave.FileOf(*document))), Q(dragged), 3000);
    }

    // A large level's text is made in slices, with events handled between them; a change that comes
    // meanwhile makes it start afresh, so that the file holds the level as it is after the change.
    void aChangeWhileTheTextIsMadeStartsItAfresh() {
        std::string trees;
        for (int i = 0; i < 20000; ++i) {
            trees += "Tree 255 0 0 null 1.0 2 " + std::to_string(i) + " 30 25 30\r\n";
        }
        const std::string path = dir.Write("large.kv", trees);
        SetInterval(Autosave::kDefaultInterval);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        Autosave& autosave = editor.Frame().AutosaveFiles();
        autosave.SetSliceMilliseconds(0);
        CdocMain* document = editor.Document();
        QVERIFY(Flip(editor));
        autosave.WriteNow(*document);
        QCOMPARE(Q(autosave.FileOf(*document)), QString());
        document->FlipVertical();
        const std::string flipped = document->Writer().FormatToString();
        QTRY_VERIFY_WITH_TIMEOUT(!autosave.FileOf(*document).empty(), 10000);
        autosave.Flush();
        QCOMPARE(Q(TempDir::Read(autosave.FileOf(*document))), Q(flipped));
    }

    // A recovery folder that cannot be made is said once in the status bar, not at every retry; editing
    // goes on, and the autosave comes once the folder can be written.
    void anUnwritableRecoveryFolderIsReportedOnceAndRetried() {
        const std::string blocked = qgetenv("XDG_STATE_HOME").toStdString() + "/marvane";
        std::filesystem::remove_all(blocked);
        std::ofstream(blocked) << "";
        const std::string path = dir.Write("unwritable.kv", kTree);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        CdocMain* document = editor.Document();
        QVERIFY(Flip(editor));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Frame().PaneText(0),
                                  QStringLiteral("Autosave failed: Not a directory"), 5000);
        editor.Frame().SetMessageText("Ready");
        QTest::qWait(2500);
        QCOMPARE(editor.Frame().PaneText(0), QStringLiteral("Ready"));
        QVERIFY(Flip(editor));
        QCOMPARE(Q(document->Writer().FormatToString()), Q(kTree));

        std::filesystem::remove(blocked);
        QTRY_COMPARE_WITH_TIMEOUT(Q(TempDir::Read(editor.Frame().AutosaveFiles().FileOf(*document))),
                                  Q(kTree), 5000);

        // A folder that others may enter is not written into; that is said, and leaves the status bar
        // as soon as an autosave succeeds again.
        const std::string folder = RecoveryFiles::Folder();
        const std::string file = editor.Frame().AutosaveFiles().FileOf(*document);
        chmod(folder.c_str(), 0755);
        QVERIFY(Flip(editor));
        QTRY_COMPARE_WITH_TIMEOUT(
            editor.Frame().PaneText(0),
            Q("Autosave failed: the recovery folder " + folder + " has mode 0755, not 0700"), 5000);
        QCOMPARE(Q(TempDir::Read(file)), Q(kTree));
        chmod(folder.c_str(), 0700);
        QTRY_COMPARE_WITH_TIMEOUT(editor.Frame().PaneText(0), QStringLiteral("Ready"), 5000);
        QCOMPARE(Q(TempDir::Read(file)), Q(kFlippedTree));
    }

    // A recovery file that cannot be read, or is read only in part, or stopped the editor the last
    // time it was recovered, is listed unticked with a note, and stays until the user's choice.
    void doubtfulRecoveryFilesAreListedWithANote() {
        const std::string folder = RecoveryFiles::Folder();
        std::string error;
        RecoveryDescription description;
        description.path = dir.Write("doubtful.kv", kTree);
        description.title = "doubtful.kv";
        description.time = 1766714400;
        description.owner = ProcessIdentity::Current();
        description.owner.boot = "an earlier boot";
        description.disk = FileStamp::Of(description.path);
        QVERIFY(RecoveryFiles::Write(folder, "a-unreadable", "", description, error));
        std::filesystem::remove(RecoveryFiles::LevelFile(folder, "a-unreadable"));
        std::filesystem::create_directory(RecoveryFiles::LevelFile(folder, "a-unreadable"));
        description.time += 1;
        QVERIFY(RecoveryFiles::Write(folder, "b-partial", std::string(kFlippedTree) + "Lamp 1 2\r\n" + kTree,
                                     description, error));
        description.time += 1;
        description.path = dir.Write("crashed.kv", kTree);
        description.title = "crashed.kv";
        QVERIFY(RecoveryFiles::Write(folder, "c-crashed", kFlippedTree, description, error));
        // Claimed by an editor that has ended since.
        RecoveryCandidate crashed;
        crashed.name = "c-crashed";
        crashed.levelFile = "c-crashed.kv";
        ProcessIdentity ended = ProcessIdentity::Current();
        ended.start += "1";
        QVERIFY(RecoveryFiles::Claim(folder, crashed, ended));

        Listed listed;
        QString stopped;
        ModalScript recover({RecoverDialog(QStringLiteral("Recover"), &listed, {0, 1, 2}),
                             Answer::Press(QStringLiteral("OK"), &stopped)});
        RunningEditor editor;
        QVERIFY(recover.Done());
        QVERIFY2(recover.Unexpected().isEmpty(), qPrintable(recover.Unexpected().join('\n')));
        QCOMPARE(listed.ticked, (QList<bool>{false, false, false}));
        QCOMPARE(listed.rows.size(), 3);
        QVERIFY2(listed.rows[0].endsWith(
                     QStringLiteral("|The editor stopped while this level was being recovered.")),
                 qPrintable(listed.rows[0]));
        QVERIFY2(
            listed.rows[1].endsWith(QStringLiteral("|Reading it stopped at line 2: 2 lines were not read.")),
            qPrintable(listed.rows[1]));
        QVERIFY2(listed.rows[2].endsWith(QStringLiteral("|Not a regular file")), qPrintable(listed.rows[2]));
        // The level read in part says so as an opened one does, and asks before it is saved over its
        // file, which it would cut short.
        QCOMPARE(stopped,
                 QStringLiteral("Reading doubtful.kv stopped at line 2, whose first word is no kind of "
                                "entity.\n\n2 lines were not read. Saving the level over this file "
                                "would lose them."));
        CdocMain* partial = editor.Frame().Framework().FindByPath(dir.File("doubtful.kv"));
        QVERIFY(partial != nullptr);
        QString asked;
        ModalScript no({Answer::Press(QStringLiteral("&No"), &asked)});
        QVERIFY(!editor.Frame().Framework().Save(*partial));
        QVERIFY(no.Done());
        QCOMPARE(asked,
                 QStringLiteral("doubtful.kv was not read to its end: 2 lines were not read.\n\nSaving "
                                "replaces the file and loses those lines. Save anyway?"));
        QCOMPARE(Q(TempDir::Read(dir.File("doubtful.kv"))), Q(kTree));
        // The two that could be read open; the one read in part is kept as it was, since the level
        // lacks its unread lines, and so is the folder.
        QCOMPARE(editor.Frame().Framework().Documents().size(), std::size_t(2));
        QTest::qWait(2500);
        editor.Frame().AutosaveFiles().Flush();
        QStringList after = RecoveryFolderFiles();
        for (const QString& file : {QStringLiteral("a-unreadable.kv"), QStringLiteral("a-unreadable.info"),
                                    QStringLiteral("b-partial.kv"), QStringLiteral("b-partial.info")}) {
            QVERIFY2(after.removeAll(file) == 1, qPrintable(after.join(' ')));
        }
        // The one read whole has gone from the folder once its window showed: its level has an
        // autosave of its own, as does the one read in part.
        QCOMPARE(after.size(), 4);
        for (const QString& file : after) {
            QVERIFY2(file.startsWith(QStringLiteral("autosave-")), qPrintable(after.join(' ')));
        }
    }

    // A named pipe in the recovery folder, a link to one and a link to a level elsewhere are listed
    // as not regular files, not ticked and never read, even when ticked: the editor starts, and what
    // the links name stays as it was.
    void pipesAndLinksInTheFolderNeverStopTheStart() {
        const std::string folder = RecoveryFiles::Folder();
        const std::string victim = dir.Write("victim.kv", kTree);
        const std::string pipe = dir.File("pipe");
        QVERIFY(mkfifo(pipe.c_str(), 0600) == 0);
        for (const char* name : {"a-pipe", "b-link-to-pipe", "c-link-to-level"}) {
            Leave(name, victim, kFlippedTree);
            std::filesystem::remove(RecoveryFiles::LevelFile(folder, name));
        }
        QVERIFY(mkfifo(RecoveryFiles::LevelFile(folder, "a-pipe").c_str(), 0600) == 0);
        std::filesystem::create_symlink(pipe, RecoveryFiles::LevelFile(folder, "b-link-to-pipe"));
        std::filesystem::create_symlink(victim, RecoveryFiles::LevelFile(folder, "c-link-to-level"));

        Listed listed;
        ModalScript recover({RecoverDialog(QStringLiteral("Recover"), &listed, {0, 1, 2})});
        RunningEditor editor;
        QVERIFY(editor.started);
        QVERIFY(recover.Done());
        QVERIFY2(recover.Unexpected().isEmpty(), qPrintable(recover.Unexpected().join('\n')));
        QCOMPARE(listed.ticked, (QList<bool>{false, false, false}));
        for (const QString& row : listed.rows) {
            QVERIFY2(row.endsWith(QStringLiteral("|Not a regular file")), qPrintable(row));
        }
        // Nothing was recovered: the editor starts with its empty level.
        QCOMPARE(editor.Frame().Framework().Documents().size(), std::size_t(1));
        QVERIFY(!editor.Document()->IsModified());
        QCOMPARE(Q(TempDir::Read(victim)), Q(kTree));
        QVERIFY(std::filesystem::is_fifo(RecoveryFiles::LevelFile(folder, "a-pipe")));
        QVERIFY(std::filesystem::is_symlink(RecoveryFiles::LevelFile(folder, "c-link-to-level")));
    }

    // A level another editor claimed between the dialog and Recover is left to it, with a message;
    // the others are recovered, each autosaved under a name of its own, and their old files go
    // once their windows show.
    void aLevelClaimedByAnotherEditorIsLeftToIt() {
        const std::string folder = RecoveryFiles::Folder();
        Leave("a-taken", dir.Write("taken.kv", kTree), kFlippedTree, 2);
        Leave("b-mine", dir.Write("mine.kv", kTree), kFlippedTree, 1);
        const ProcessIdentity other = ProcessIdentity::Current();
        const std::string claimed = "a-taken.recovering-" + std::to_string(other.pid) + "-" + other.start;

        QString shown;
        ModalScript recover({[&](QWidget& dialog) {
                                 std::filesystem::rename(RecoveryFiles::LevelFile(folder, "a-taken"),
                                                         folder + "/" + claimed);
                                 RecoverDialog(QStringLiteral("Recover"), nullptr)(dialog);
                             },
                             Answer::Press(QStringLiteral("OK"), &shown)});
        RunningEditor editor;
        QVERIFY(editor.started);
        QVERIFY(recover.Done());
        QVERIFY2(recover.Unexpected().isEmpty(), qPrintable(recover.Unexpected().join('\n')));
        QCOMPARE(shown, QStringLiteral("Recovered by another Marvane:\n\ntaken.kv"));
        QCOMPARE(editor.Frame().Framework().Documents().size(), std::size_t(1));
        CdocMain* document = editor.Document();
        QCOMPARE(Q(editor.Title(*document)), QStringLiteral("mine.kv"));
        QCOMPARE(Q(document->Writer().FormatToString()), Q(kFlippedTree));

        const std::string own = editor.Frame().AutosaveFiles().FileOf(*document);
        QVERIFY(!own.empty());
        QVERIFY2(std::filesystem::path(own).filename().string().starts_with("autosave-"), own.c_str());
        QTRY_VERIFY_WITH_TIMEOUT(!std::filesystem::exists(RecoveryFiles::DescriptionFile(folder, "b-mine")),
                                 5000);
        QStringList left = RecoveryFolderFiles();
        QCOMPARE(left.removeAll(Q(claimed)) + left.removeAll(QStringLiteral("a-taken.info")), 2);
        QCOMPARE(left, (QStringList{Q(std::filesystem::path(own).stem().string() + ".info"),
                                    Q(std::filesystem::path(own).filename().string())}));
        QCOMPARE(Q(TempDir::Read(own)), Q(kFlippedTree));
    }

    // With more levels left than the dialog ticks, the 50 newest are ticked and the rest counted;
    // Recover opens them one after another with a progress dialog whose Cancel keeps what is open
    // and leaves the rest in the folder, to be offered again.
    void manyLevelsAreRecoveredWithAProgressThatCanBeCancelled() {
        const std::string folder = RecoveryFiles::Folder();
        for (int i = 0; i < 60; ++i) {
            Leave("autosave-" + std::to_string(100 + i), "", kTree, i);
        }
        Listed listed;
        ModalScript recover({RecoverDialog(QStringLiteral("Recover"), &listed)});
        const ProgressCanceller cancel(3);
        RunningEditor editor;
        QVERIFY(editor.started);
        QVERIFY(recover.Done());
        QCOMPARE(listed.rows.size(), 60);
        QCOMPARE(listed.ticked.count(true), 50);
        QVERIFY(!listed.ticked.mid(0, 50).contains(false));
        QCOMPARE(listed.more, QStringLiteral("and 10 more, not ticked"));
        const std::size_t open = editor.Frame().Framework().Documents().size();
        QVERIFY(cancel.cancelledAt >= 3);
        QVERIFY2(open >= 3 && open < 50, qPrintable(QString::number(open)));

        QTest::qWait(2500);
        editor.Frame().AutosaveFiles().Flush();
        int offeredAgain = 0;
        for (int i = 0; i < 60; ++i) {
            const std::string name = "autosave-" + std::to_string(100 + i);
            offeredAgain += std::filesystem::exists(RecoveryFiles::LevelFile(folder, name)) ? 1 : 0;
        }
        QCOMPARE(offeredAgain, static_cast<int>(60 - open));
    }
};

// The editor of EditorProcess.
int RunEditor(const std::vector<std::string>& arguments) {
    int status = 0;
    {
        RunningEditor editor(arguments);
        if (!editor.started) {
            return 100;
        }
        if (arguments.empty()) {
            editor.Controller()->BeginCreate("Tree");
            editor.Click(0, 0);
            editor.Click(50, 0);
        } else if (!Flip(editor)) {
            return 101;
        }
        std::printf("edited\n");
        std::fflush(stdout);
        status = QApplication::exec();
    }
    return status;
}

int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    QApplication application(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--editor") {
        return RunEditor(std::vector<std::string>(argv + 2, argv + argc));
    }
    EndToEndRecoveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndRecoveryTest.moc"
