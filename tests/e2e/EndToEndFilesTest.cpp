#include "RunningEditor.h"

#include "CommandIds.h"
#include "EditorServices.h"
#include "FrameworkCommands.h"
#include "TempDir.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

// Spelled the way the editor saves a level, with six decimals and CRLF, so files can be compared
// as whole strings. Flipping changes the sign of the x values, 20 to -20 and 25 to -25, and
// flipping again gives this exact text back.
const char* const kTree = "Tree 255 0 0 null 1.0 2 20.000000 30.000000 25.000000 30.000000\r\n";
// The same tree after Flip horizontal: the level's x = 0 is the mirror.
const char* const kFlippedTree = "Tree 255 0 0 null 1.0 2 -20.000000 30.000000 -25.000000 30.000000\r\n";

// Decodes the text as UTF-8, which lets QCOMPARE print both sides when they differ. Bytes that are
// not UTF-8 turn into U+FFFD, so two different byte names can look equal after this; tests that
// care about the bytes compare std::string instead.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

class EndToEndFilesTest : public QObject {
    Q_OBJECT

private:
    // Shared by the slots, so files of earlier tests are still here when a later one runs. A test
    // must write the files it relies on, and missing.kv must not be created by any of them.
    TempDir dir;

    // Mirrors the active level from the Tools menu, which marks it modified.
    static bool Flip(const RunningEditor& editor) {
        return editor.ChooseMenuItem(QStringLiteral("Tools"), QStringLiteral("Flip horizontal"));
    }

private slots:
    // Another program changes an open level's file: activating its window shows the bar, Reload
    // reads the file as one step that Ctrl+Z takes back, File > Reload does the same, and a save of
    // the modified level over a changed file asks first, with Cancel the default.
    void aLevelChangedOnDiskIsNeverSavedOverBlindly() {
        const std::string path = dir.Write("town.kv", kTree);
        const std::string other = dir.Write("other.kv", kTree);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        CdocMain* town = editor.Document();
        CframeChild* townWindow = editor.Frame().ActiveChild();
        QVERIFY(editor.Frame().OpenLevel(other));
        QTRY_VERIFY(editor.Document() != town);
        dir.Write("town.kv", std::string(kFlippedTree) + kTree);
        editor.Frame().MdiArea()->setActiveSubWindow(townWindow);
        QTRY_VERIFY(townWindow->DiskBarWidget()->isVisible());
        QCOMPARE(townWindow->DiskBarText()->text(), QStringLiteral("town.kv was changed on disk."));
        QVERIFY(townWindow->ReloadButton()->isVisible() && townWindow->IgnoreButton()->isVisible());
        QCOMPARE(town->GetEntityCount(), 1);
        QTest::mouseClick(townWindow->ReloadButton(), Qt::LeftButton);
        QCOMPARE(town->GetEntityCount(), 2);
        QVERIFY(!townWindow->DiskBarWidget()->isVisible());
        QVERIFY(!town->IsModified());
        editor.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(town->GetEntityCount(), 1);
        QVERIFY(town->IsModified());

        // File > Reload reads it again on request; the level is modified again by a flip.
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("Re&load")));
        QTRY_COMPARE(town->GetEntityCount(), 2);
        QVERIFY(Flip(editor));
        dir.Write("town.kv", kTree);
        const std::string theirs = TempDir::Read(path);
        QString asked;
        QStringList buttons;
        QString defaultButton;
        ModalScript question({[&](QWidget& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            QVERIFY(box != nullptr);
            for (QAbstractButton* button : box->buttons()) {
                buttons << button->text();
            }
            defaultButton = box->defaultButton() != nullptr ? box->defaultButton()->text() : QString();
            Answer::Press(QStringLiteral("Cancel"), &asked)(dialog);
        }});
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(question.Done());
        QCOMPARE(asked,
                 QStringLiteral("town.kv was changed on disk by another program since Marvane read it. "
                                "Saving now replaces that version."));
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Cancel", "Reload (lose my changes)", "Save Anyway", "Save As..."}));
        QCOMPARE(defaultButton, QStringLiteral("Cancel"));
        QCOMPARE(TempDir::Read(path), theirs);
        QVERIFY(town->IsModified());
        ModalScript anyway({Answer::Press(QStringLiteral("Save Anyway"))});
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(anyway.Done());
        QVERIFY(!town->IsModified());
        QVERIFY(TempDir::Read(path) != theirs);
    }

    // Covers three ways a save finds its path: the level's own file, a name typed in Save As, and
    // a name asked for because a new level has no file yet.
    void saveWritesTheLevelAndSaveAsAddsTheExtension() {
        const std::string path = dir.Write("tree.kv", kTree);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        QVERIFY(Flip(editor));
        QVERIFY(editor.Document()->IsModified());
        // Ctrl+S writes the level's own file without asking.
        ModalScript none;
        // The empty script has no answers to give, so a dialog opened by this key would show up in
        // Unexpected().
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(none.Unexpected().isEmpty());
        QCOMPARE(Q(TempDir::Read(path)), Q(kFlippedTree));
        QVERIFY(!editor.Document()->IsModified());

        // Save As from the menu: the name typed without its extension gets ".kv".
        QString dialogTitle;
        // The title is copied out while the dialog is open, because the dialog is gone by the time
        // the menu call returns.
        ModalScript saveAs({Answer::TypeFileName(Q(dir.File("copy")), &dialogTitle)});
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("Save &As...")));
        QVERIFY(saveAs.Done());
        QCOMPARE(dialogTitle, QStringLiteral("Save As"));
        QCOMPARE(Q(TempDir::Read(dir.File("copy.kv"))), Q(kFlippedTree));
        // Save As moves the level to the new file: the window now carries the new name, and
        // without the star of a modified level.
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("copy.kv"));

        // A new level is saved under a name asked for.
        editor.Key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("Marvane1"));
        QString suggested;
        // A hand-written step, because the suggested name must be read before it is overwritten.
        // TypeFileName returns a step, which is called here on the same dialog. A failed QVERIFY
        // inside leaves the lambda, not the test.
        ModalScript first({[this, &suggested](QWidget& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit != nullptr);
            suggested = edit->text();
            Answer::TypeFileName(Q(dir.File("empty")))(dialog);
        }});
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(first.Done());
        QCOMPARE(suggested, QStringLiteral("Marvane1.kv"));
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("empty.kv"));
        QVERIFY(std::filesystem::is_regular_file(dir.File("empty.kv")));
        // A level without entities is saved as a file of zero bytes, with no header or closing
        // line.
        QVERIFY(TempDir::Read(dir.File("empty.kv")).empty());
    }

    // Qt reads "[*]" in a window title as the place for its modified star and removes it from an
    // unmodified window. A file name holding those characters therefore has to be escaped before
    // it goes into a title.
    void aFileNameWithQtsModifiedMarkerShowsAsItIs() {
        const std::string path = dir.Write("x[*]y.kv", kTree);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        // The title is read from the QWindow because that is the text after Qt has handled the
        // marker; QWidget::windowTitle() would return the string as it was set. The outer brackets
        // belong to the maximized child window.
        QTRY_COMPARE(editor.Frame().windowHandle()->title(), QStringLiteral("Marvane - [x[*]y.kv]"));
        // Leaving the maximized state makes the frame build its title anew, without the outer
        // brackets, so the name is checked in both forms.
        editor.Frame().ActiveChild()->showNormal();
        QTRY_COMPARE(editor.Frame().windowHandle()->title(), QStringLiteral("Marvane - x[*]y.kv"));
    }

    // Goes through the ways a level can lose its windows: File Close with one and with two
    // windows, closing windows singly, and closing two in a row. The question belongs to the
    // level, not to the window.
    void closingAModifiedLevelAsksAndCancelKeepsIt() {
        const std::string path = dir.Write("close.kv", kTree);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        QVERIFY(Flip(editor));

        QString asked;
        ModalScript cancel({Answer::Press(QStringLiteral("Cancel"), &asked)});
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("&Close")));
        QVERIFY(cancel.Done());
        QCOMPARE(asked, QStringLiteral("Save changes to close.kv?"));
        // Cancel must leave the document open and still modified, or the next Close would have
        // nothing to ask and the script after this would not finish.
        QVERIFY(editor.Document() != nullptr);

        ModalScript discard({Answer::Press(QStringLiteral("Don't Save"))});
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("&Close")));
        QVERIFY(discard.Done());
        // The window and its document go after the close call has returned, so the check is
        // repeated while the event loop runs.
        QTRY_VERIFY(editor.Frame().Framework().Documents().empty());
        QCOMPARE(Q(TempDir::Read(path)), Q(kTree));
        // Without a level the short menu comes back.
        QTRY_VERIFY(editor.Menu(QStringLiteral("Tools")) == nullptr);
        QVERIFY(editor.Menu(QStringLiteral("&File")) != nullptr);

        // File Close closes every window of the level after one question.
        QVERIFY(editor.Frame().OpenLevel(path));
        QVERIFY(Flip(editor));
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&Window"), QStringLiteral("&New Window")));
        // One answer for two windows: a second question would find no step left and be listed as
        // unexpected.
        ModalScript once({Answer::Press(QStringLiteral("Don't Save"))});
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("&Close")));
        QVERIFY(once.Done());
        QVERIFY(once.Unexpected().isEmpty());
        QTRY_VERIFY(editor.Frame().MdiArea()->subWindowList().isEmpty());

        // Closing the last window of a level asks too, and Save writes it.
        QVERIFY(editor.Frame().OpenLevel(path));
        QVERIFY(Flip(editor));
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&Window"), QStringLiteral("&New Window")));
        QCOMPARE(editor.Frame().MdiArea()->subWindowList().size(), 2);
        // The window number comes after the star and is shown while the level has more than one
        // window. With one window left the title is plain "close.kv*" again.
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("close.kv*:2"));
        ModalScript quiet;
        // The level is modified, but its other window stays open, so nothing would be lost and no
        // question may appear.
        editor.Frame().ActiveChild()->close();
        QTRY_COMPARE(editor.Frame().MdiArea()->subWindowList().size(), 1);
        QVERIFY(quiet.Unexpected().isEmpty());
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("close.kv*"));
        ModalScript save({Answer::Press(QStringLiteral("Save"), &asked)});
        editor.Frame().ActiveChild()->close();
        QVERIFY(save.Done());
        QCOMPARE(asked, QStringLiteral("Save changes to close.kv?"));
        QTRY_VERIFY(editor.Frame().Framework().Documents().empty());
        QCOMPARE(Q(TempDir::Read(path)), Q(kFlippedTree));

        // Both windows closed back to back, before the first has gone: the second still asks.
        const std::string twice = dir.Write("twice.kv", kTree);
        QVERIFY(editor.Frame().OpenLevel(twice));
        QVERIFY(Flip(editor));
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&Window"), QStringLiteral("&New Window")));
        QCOMPARE(editor.Frame().MdiArea()->subWindowList().size(), 2);
        ModalScript keep({Answer::Press(QStringLiteral("Cancel"), &asked)});
        // The list is taken before the first close, so both pointers come from the same moment. No
        // event loop runs between the two calls, and the first window can still be in the area
        // when the second closes. Counting the windows there would give two and skip the question.
        const QList<QMdiSubWindow*> windows = editor.Frame().MdiArea()->subWindowList();
        windows[0]->close();
        windows[1]->close();
        QVERIFY(keep.Done());
        QCOMPARE(asked, QStringLiteral("Save changes to twice.kv?"));
        // Cancel on the second window keeps the document with its changes, even though the first
        // window was closed without a question.
        QCOMPARE(editor.Frame().Framework().Documents().size(), std::size_t{1});
        QVERIFY(editor.Document()->IsModified());
    }

    void exitAsksForEachModifiedLevelAndCancelKeepsThemAll() {
        const std::string a = dir.Write("a.kv", kTree);
        const std::string b = dir.Write("b.kv", kTree);
        RunningEditor editor({a});
        QVERIFY(editor.started);
        QVERIFY(Flip(editor));
        QVERIFY(editor.Frame().OpenLevel(b));
        QVERIFY(Flip(editor));
        // The new level is unmodified, so Exit has three documents but asks two questions.
        editor.Key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(editor.Frame().Framework().Documents().size(), 3u);

        QString first;
        QString second;
        // The level asked about is the one on screen, in front of the others.
        QStringList inFront;
        // Wraps a step so that it first notes the active window's title and then gives the answer.
        // The answer is captured by value because the parameter is gone when the step runs; the
        // editor and the list are captured by reference and outlive the script.
        const auto front = [&](ModalScript::Step answer) -> ModalScript::Step {
            return [&, answer](QWidget& dialog) {
                inFront << editor.Frame().ActiveChild()->windowTitle();
                answer(dialog);
            };
        };
        // Don't Save for the first level followed by Cancel for the second must not throw the
        // first one away. Nothing may be closed until all questions are answered, which is why
        // three documents are expected afterwards.
        ModalScript cancel({front(Answer::Press(QStringLiteral("Don't Save"), &first)),
                            front(Answer::Press(QStringLiteral("Cancel"), &second))});
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("E&xit")));
        QVERIFY(cancel.Done());
        QCOMPARE(first, QStringLiteral("Save changes to a.kv?"));
        QCOMPARE(second, QStringLiteral("Save changes to b.kv?"));
        QCOMPARE(inFront, (QStringList{"a.kv*", "b.kv*"}));
        QCOMPARE(editor.Frame().Framework().Documents().size(), 3u);
        QVERIFY(editor.Frame().isVisible());

        // Two answers are needed again: a.kv still counts as modified although Don't Save was
        // pressed for it in the cancelled exit.
        ModalScript save({Answer::Press(QStringLiteral("Save")), Answer::Press(QStringLiteral("Save"))});
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("E&xit")));
        QVERIFY(save.Done());
        QVERIFY(save.Unexpected().isEmpty());
        QTRY_VERIFY(!editor.Frame().isVisible());
        QVERIFY(editor.Frame().Framework().Documents().empty());
        QCOMPARE(Q(TempDir::Read(a)), Q(kFlippedTree));
        QCOMPARE(Q(TempDir::Read(b)), Q(kFlippedTree));
    }

    void aFailedSaveSaysWhyAndKeepsTheLevelAndItsFile() {
        // The level must be longer than the 512 bytes allowed below, or the save would succeed.
        // The path is relative, so the test has to run from the folder that holds levels.
        const std::string path = dir.Write("full.kv", TempDir::Read("levels/town.kv"));
        const std::string before = TempDir::Read(path);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        QVERIFY(Flip(editor));

        // The disk fills up part way through.
        QString shown;
        ModalScript full({Answer::Press(QStringLiteral("OK"), &shown)});
        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored the write fails with EFBIG instead, whose text is "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        // Lowers the soft limit and leaves the hard one alone, because a process without
        // privileges may raise its soft limit again only up to the hard limit.
        small.rlim_cur = 512;
        setrlimit(RLIMIT_FSIZE, &small);
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        // Put back before the first check, since a failing check returns at once and would leave
        // the limit on for the rest of the process.
        setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(full.Done());
        QCOMPARE(shown, Q(SaveFailedText(path, "File too large")));
        QVERIFY(editor.Document()->IsModified());
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("full.kv*"));
        // The file must still hold all of its old bytes, not the first 512 of the new text.
        QCOMPARE(Q(TempDir::Read(path)), Q(before));

        // A folder that is not there.
        const std::string nowhere = dir.File("no/such/folder/level.kv");
        // Two dialogs follow each other within one menu call: the name is accepted first, and the
        // error box comes when the file cannot be created.
        ModalScript missing({Answer::TypeFileName(Q(nowhere)), Answer::Press(QStringLiteral("OK"), &shown)});
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("Save &As...")));
        QVERIFY(missing.Done());
        QCOMPARE(shown, Q(SaveFailedText(nowhere, "No such file or directory")));
        QVERIFY(editor.Document()->IsModified());
        // A failed Save As must not move the level to the new path, or the next Ctrl+S would go to
        // a folder that does not exist.
        QCOMPARE(editor.Frame().Framework().GetPath(*editor.Document()), path);
        QCOMPARE(Q(TempDir::Read(path)), Q(before));

        // Exit, Save, and the save fails: the program goes on with the level as it was.
        ModalScript exit(
            {Answer::Press(QStringLiteral("Save")), Answer::Press(QStringLiteral("OK"), &shown)});
        setrlimit(RLIMIT_FSIZE, &small);
        // The result is kept in a variable so that the limit is lifted before QVERIFY can leave
        // the test.
        const bool chosen = editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("E&xit"));
        setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(chosen);
        QVERIFY(exit.Done());
        QCOMPARE(shown, Q(SaveFailedText(path, "File too large")));
        QVERIFY(editor.Frame().isVisible());
        QCOMPARE(editor.Frame().Framework().Documents().size(), 1u);
        QVERIFY(editor.Document()->IsModified());
        QCOMPARE(Q(TempDir::Read(path)), Q(before));
    }

    void aLevelThatStoppedLoadingSaysWhereAndWarnsBeforeItIsSavedOver() {
        const std::string partial = std::string("Road 0 0 0 null 1.0 4 0 0 10 0 20 0 30 0\r\n") +
                                    "Bridge 1 2 3\r\n" + "Tree 255 0 0 gone.png 1.000000 2 0 0 5 0\r\n";
        const std::string path = dir.Write("partial.kv", partial);
        QString stopped;
        QString textures;
        // Set up before the editor, because both boxes appear while it starts and loads the file.
        ModalScript told(
            {Answer::Press(QStringLiteral("OK"), &stopped), Answer::Press(QStringLiteral("OK"), &textures)});
        RunningEditor editor({path});
        QVERIFY(editor.started);
        QVERIFY(told.Done());
        QCOMPARE(stopped,
                 QStringLiteral("Reading partial.kv stopped at line 2, whose first word is no kind of "
                                "entity.\n\n2 lines were not read. Saving the level over this file "
                                "would lose them."));
        QCOMPARE(textures,
                 QStringLiteral("These textures were not found in the textures folder:\n\ngone.png\n\n"
                                "The entities using them are drawn without texture; saving keeps their "
                                "texture names."));
        QCOMPARE(editor.Document()->GetEntityCount(), 1);

        QString warning;
        ModalScript no({Answer::Press(QStringLiteral("&No"), &warning)});
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(no.Done());
        QCOMPARE(warning, QStringLiteral("partial.kv was not read to its end: 2 lines were not read.\n\n"
                                         "Saving replaces the file and loses those lines. Save anyway?"));
        QCOMPARE(Q(TempDir::Read(path)), Q(partial));

        ModalScript yes({Answer::Press(QStringLiteral("&Yes"))});
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(yes.Done());
        QCOMPARE(Q(TempDir::Read(path)), Q("Tree 255 0 0 gone.png 1.000000 2 0.000000 0.000000 5.000000 "
                                           "0.000000\r\n"));
    }

    // The start fails here, so the test looks at the exit status instead of the started flag. The
    // status must be set and not zero, and a main window, if one was made, must not be showing.
    void aFileThatCannotBeOpenedEndsTheProgram() {
        const std::string missing = dir.File("missing.kv");
        QString shown;
        ModalScript told({Answer::Press(QStringLiteral("OK"), &shown)});
        RunningEditor editor({missing});
        QVERIFY(told.Done());
        QCOMPARE(shown, Q(OpenFailedText(missing, "No such file or directory")));
        QVERIFY(editor.status.has_value());
        QVERIFY(*editor.status != 0);
        QVERIFY(editor.app.MainFrame() == nullptr || !editor.app.MainFrame()->isVisible());
    }

    void theRecentFilesOpenLevelsAndOutliveTheProgram() {
        const std::string one = dir.Write("one.kv", kTree);
        const std::string two = dir.Write("two.kv", kTree);
        {
            RunningEditor editor({one});
            QVERIFY(editor.started);
            QVERIFY(editor.Frame().OpenLevel(two));
        }
        // Read after the inner block, when the first editor has been destroyed, so the values are
        // what a later start would find. The newest file comes first: two.kv was opened last and
        // is File1.
        QSettings settings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
        QCOMPARE(settings.value(QStringLiteral("Recent File List/File1")).toString(), Q(two));
        QCOMPARE(settings.value(QStringLiteral("Recent File List/File2")).toString(), Q(one));

        RunningEditor editor;
        QVERIFY(editor.started);
        QMenu* file = editor.OpenMenu(QStringLiteral("&File"));
        QVERIFY(file != nullptr);
        QStringList entries;
        // Recent files are told from the other items by the digit after the ampersand, as in "&1
        // ...", where "&Close" has a letter.
        for (const QString& text : ItemTexts(*file)) {
            if (text.startsWith('&') && text.size() > 1 && text[1].isDigit()) {
                entries << text;
            }
        }
        file->close();
        QVERIFY(entries.size() >= 2);
        QVERIFY2(entries[0].startsWith(QStringLiteral("&1 ")) &&
                     entries[0].endsWith(QStringLiteral("two.kv")),
                 qPrintable(entries.join('|')));
        QVERIFY2(entries[1].startsWith(QStringLiteral("&2 ")) &&
                     entries[1].endsWith(QStringLiteral("one.kv")),
                 qPrintable(entries.join('|')));
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), entries[1]));
        QCOMPARE(editor.Title(*editor.Document()), std::string("one.kv"));
        // Opening a level that is open already shows it, and opens no second copy.
        QVERIFY(editor.Frame().OpenLevel(dir.Path() + "/./one.kv"));
        // One is the level the editor starts with when no file is given, the other is one.kv.
        QCOMPARE(editor.Frame().Framework().Documents().size(), 2u);

        // A recent file that has gone says so and leaves the list.
        std::filesystem::remove(two);
        QString shown;
        ModalScript gone({Answer::Press(QStringLiteral("OK"), &shown)});
        // Opening one.kv put it first.
        const QString twoEntry = QStringLiteral("&2 ") + entries[0].mid(3);
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), twoEntry));
        QVERIFY(gone.Done());
        QCOMPARE(shown, Q(OpenFailedText(two, "No such file or directory")));
        QCOMPARE(editor.Frame().Framework().Documents().size(), 2u);
        QMenu* again = editor.OpenMenu(QStringLiteral("&File"));
        QVERIFY(again != nullptr);
        const QStringList texts = ItemTexts(*again);
        again->close();
        for (const QString& text : texts) {
            QVERIFY2(!text.endsWith(QStringLiteral("two.kv")), qPrintable(texts.join('|')));
        }
    }

    void aLevelWhoseNameIsNotUtf8IsSavedAndReopenedUnderThatName() {
        // A folder of its own, because this test counts files and the shared one holds those of
        // other tests.
        TempDir own;
        // The bytes 0xFF and 0xFE occur in no valid UTF-8 text, yet Linux allows them in a file
        // name. A path that passes through a QString loses them.
        const std::string name = "\xff\xfe level.kv";
        const std::string path = own.Write(name, kTree);
        // Counts the folder's entries; the default-constructed iterator is the end. More than one
        // would mean that a save wrote to a differently spelled name or left a temporary file
        // behind.
        const auto files = [&own] {
            return std::distance(std::filesystem::directory_iterator(own.Path()),
                                 std::filesystem::directory_iterator());
        };
        {
            RunningEditor editor({path});
            QVERIFY(editor.started);
            QCOMPARE(editor.Title(*editor.Document()), name);
            QVERIFY(Flip(editor));
            editor.Key(Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(Q(TempDir::Read(path)), Q(kFlippedTree));
            QCOMPARE(files(), 1);

            // Save As with the name it suggests: the dialog shows U+FFFD for the bytes, and the save
            // still goes to the level's own file, once the user agreed to replace it.
            QVERIFY(Flip(editor));
            QString asked;
            ModalScript saveAs({[](QWidget& dialog) {
                                    QTest::qWait(300);
                                    auto* buttons =
                                        dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                                    QVERIFY(buttons != nullptr);
                                    // Clicks the box's first button and leaves the name field
                                    // alone, so the name that goes through is the suggested one.
                                    QTest::mouseClick(buttons->buttons().front(), Qt::LeftButton);
                                },
                                Answer::Press(QStringLiteral("&Yes"), &asked)});
            QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("Save &As...")));
            QVERIFY(saveAs.Done());
            QCOMPARE(asked, Q(ReplaceFileText(path)));
            // The second flip undid the first, so the file holds the starting text again. That
            // also shows that this save wrote, since the file held the flipped text before.
            QCOMPARE(Q(TempDir::Read(path)), Q(kTree));
            QCOMPARE(files(), 1);
            // Compared as bytes and not through Q, which would turn both odd bytes into U+FFFD and
            // hide a wrong name.
            QCOMPARE(editor.Frame().Framework().GetPath(*editor.Document()), path);
        }

        // The recent file list keeps the name's bytes for the next start.
        RunningEditor editor;
        QVERIFY(editor.started);
        QMenu* file = editor.OpenMenu(QStringLiteral("&File"));
        QVERIFY(file != nullptr);
        QString first;
        for (const QString& text : ItemTexts(*file)) {
            if (text.startsWith(QStringLiteral("&1 "))) {
                first = text;
            }
        }
        file->close();
        ModalScript none;
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), first));
        QVERIFY2(none.Unexpected().isEmpty(), qPrintable(none.Unexpected().join('|')));
        QCOMPARE(editor.Frame().Framework().GetPath(*editor.Document()), path);

        // A file manager sends the bytes as percent escapes.
        editor.Frame().Framework().CloseAllDocuments();
        QMimeData data;
        // Encodes the raw bytes and leaves the slashes as they are: "\xff\xfe level.kv" becomes
        // "%FF%FE%20level.kv". QUrl::fromLocalFile takes a QString and could not carry these
        // bytes.
        data.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"))});
        const QPoint centre = editor.Frame().rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&editor.Frame(), &enter);
        QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&editor.Frame(), &drop);
        QVERIFY2(none.Unexpected().isEmpty(), qPrintable(none.Unexpected().join('|')));
        QVERIFY(editor.Document() != nullptr);
        QCOMPARE(editor.Frame().Framework().GetPath(*editor.Document()), path);
    }

    void filesDroppedOnTheWindowOpenAsLevels() {
        const std::string one = dir.Write("drop1.kv", kTree);
        const std::string two = dir.Write("drop2.kv", kTree);
        RunningEditor editor;
        QVERIFY(editor.started);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Q(one)), QUrl::fromLocalFile(Q(two))});
        const QPoint centre = editor.Frame().rect().center();
        // The enter event goes first, as in a real drag: a window has to accept it before it is
        // offered the drop.
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&editor.Frame(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&editor.Frame(), &drop);
        // The level from the start plus the two dropped ones. The files open in the order of the
        // URLs, so the last one ends up active.
        QCOMPARE(editor.Frame().Framework().Documents().size(), 3u);
        QCOMPARE(editor.Title(*editor.Document()), std::string("drop2.kv"));
    }

    void printingWritesThePageToAPdf() {
        const std::string pdf = dir.File("town.pdf");
        RunningEditor editor({"levels/town.kv"});
        QVERIFY(editor.started);
        // The format and file name are set before the dialog opens, so pressing OK writes a PDF
        // and needs no real printer.
        editor.app.Printer().setOutputFormat(QPrinter::PdfFormat);
        editor.app.Printer().setOutputFileName(Q(pdf));
        QString title;
        ModalScript print({[&title](QWidget& dialog) {
            QVERIFY(qobject_cast<QPrintDialog*>(&dialog) != nullptr);
            title = dialog.windowTitle();
            QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
            QVERIFY(buttons != nullptr);
            QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
            QVERIFY(ok != nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
        }});
        editor.Key(Qt::Key_P, Qt::ControlModifier);
        QVERIFY(print.Done());
        QVERIFY(print.Unexpected().isEmpty());
        const std::string bytes = TempDir::Read(pdf);
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix. The size check then rules out a file with little more than a header.
        QVERIFY(bytes.rfind("%PDF", 0) == 0);
        QVERIFY(bytes.size() > 1000);

        // The preview shows the one page, with the level as the window shows it: panned far away from
        // every entity, the page holds no entity's colour. Print Setup is the page setup dialog.
        const auto previewColouredPixels = [&editor](int& pages) {
            int coloured = -1;
            ModalScript preview({[&pages, &coloured](QWidget& dialog) {
                QVERIFY(qobject_cast<QPrintPreviewDialog*>(&dialog) != nullptr);
                auto* widget = dialog.findChild<QPrintPreviewWidget*>();
                QVERIFY(widget != nullptr);
                // The preview lays out its pages after it has been shown, so the count may still
                // be zero at first.
                QTRY_VERIFY(widget->pageCount() > 0);
                pages = widget->pageCount();
                QTest::qWait(100);
                const QImage shown = widget->grab().toImage();
                coloured = 0;
                for (int y = 0; y < shown.height(); ++y) {
                    for (int x = 0; x < shown.width(); ++x) {
                        const QColor c = shown.pixelColor(x, y);
                        // The gap between the strongest and weakest channel is a measure of
                        // colour. Grey (200, 200, 200) gives 0 and is not counted, pure red (255,
                        // 0, 0) gives 255 and is; the margin of 40 passes over faint tints.
                        const int spread = std::max({c.red(), c.green(), c.blue()}) -
                                           std::min({c.red(), c.green(), c.blue()});
                        coloured += spread > 40 ? 1 : 0;
                    }
                }
                // Ends the dialog's event loop; until then the menu call below does not return.
                dialog.close();
            }});
            if (!editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("Print Pre&view")) ||
                !preview.Done()) {
                return -1;
            }
            return coloured;
        };
        int pages = 0;
        QVERIFY(previewColouredPixels(pages) > 0);
        QCOMPARE(pages, 1);
        editor.View()->Camera().MoveBy({1.0e6, 1.0e6, 0.0});
        QCOMPARE(previewColouredPixels(pages), 0);
        bool setup = false;
        ModalScript pageSetup({[&setup](QWidget& dialog) {
            // The result goes into a flag instead of a QVERIFY, so the dialog is rejected whatever
            // its type and cannot stay open.
            setup = qobject_cast<QPageSetupDialog*>(&dialog) != nullptr;
            static_cast<QDialog&>(dialog).reject();
        }});
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("P&rint Setup...")));
        QVERIFY(pageSetup.Done());
        QVERIFY(setup);

        // --print stands for the desktop's print command: it prints without a window and ends.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(dir.File("printed.pdf")));
        std::string error;
        // PrintFile returns 0 for a level printed whole, 3 for one printed in part, and another
        // check below expects a nonzero result for a file that cannot be opened. The reason comes
        // back in error.
        QCOMPARE(CappMain::PrintFile(*editor.app.Services(), "levels/town.kv", printer, error), 0);
        QVERIFY(TempDir::Read(dir.File("printed.pdf")).rfind("%PDF", 0) == 0);
        QVERIFY(CappMain::PrintFile(*editor.app.Services(), dir.File("missing.kv"), printer, error) != 0);
        QCOMPARE(Q(error), Q(OpenFailedText(dir.File("missing.kv"), "No such file or directory")));
        // A file read only in part still prints what was read, and says what it lacks.
        const std::string partial = dir.Write("partial.kv", std::string(kTree) + "Lamp 1 2\n" + kTree);
        printer.setOutputFileName(Q(dir.File("partial.pdf")));
        QCOMPARE(CappMain::PrintFile(*editor.app.Services(), partial, printer, error), 3);
        QCOMPARE(Q(error), Q(PrintedPartlyText(partial, 2, 2)));
        QVERIFY(TempDir::Read(dir.File("partial.pdf")).rfind("%PDF", 0) == 0);
    }
};

int main(int argc, char** argv) {
    // Comes before the QApplication, because Qt wants the default surface format settled before
    // the application object exists.
    CappMain::SetSurfaceFormat();
    QApplication application(argc, argv);
    EndToEndFilesTest test;
    // The result is not zero when a test fails, and it becomes the exit code that a test runner
    // looks at.
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndFilesTest.moc"
