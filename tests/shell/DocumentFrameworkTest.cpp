#include "DocumentFramework.h"

#include "ChildProcess.h"
#include "CommandIds.h"
#include "EditController.h"
#include "EditorServices.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "FakeFrameworkUi.h"
#include "Fifo.h"
#include "RecentFileList.h"
#include "RecordingShell.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Written just as the editor saves a tree: the number of points, then x and y of each with six
// decimals, and a line end of two characters. Loading and saving it again gives the same bytes,
// which several tests rely on.
const char* const kTreeLine = "Tree 255 0 0 null 1.0 2 20.000000 30.000000 25.000000 30.000000\r\n";

class DocumentFrameworkTest : public ::testing::Test {
protected:
    EditorServices services;
    const EntityRegistry* registry = &services.Registry();
    RecordingShell shell;
    FakeFrameworkUi ui;
    RecentFileList recent{4};
    // Comes after the members its constructor takes, so they exist before it and outlive it.
    DocumentFramework framework{services, shell, ui, recent};
    TempDir dir;

    // Adds a finished tree to the document, as placing one would.
    void AddTree(CdocMain& document) {
        auto tree = registry->CreateEntity("Tree");
        tree->InsertPoint({0, 0, 0}, -1);
        tree->InsertPoint({5, 0, 0}, -1);
        // Has to be done before the next line, which gives the tree away to the document.
        document.AssignNameAndNumber(*tree);
        document.InsertEntity(0, std::move(tree));
        // Set here by hand, as the questions about saving depend on this flag.
        document.SetModifiedFlag(true);
    }
};

TEST_F(DocumentFrameworkTest, NewLevelsAreNumberedAndStartInTheSelectState) {
    CdocMain* first = framework.NewDocument();
    CdocMain* second = framework.NewDocument();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(framework.GetTitle(*first), "Marvane1");
    EXPECT_EQ(framework.GetTitle(*second), "Marvane2");
    // A level has no path until it is first saved.
    EXPECT_EQ(framework.GetPath(*first), "");
    EXPECT_FALSE(first->IsModified());
    const EditController* controller = EditController::Of(*first);
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(controller->GetToolId(), CommandSelect);
    EXPECT_EQ(ui.added, (std::vector<CdocMain*>{first, second}));
    // Numbers are not given again after a close.
    framework.CloseDocument(*second);
    EXPECT_EQ(framework.GetTitle(*framework.NewDocument()), "Marvane3");
}

TEST_F(DocumentFrameworkTest, OpenUsesTheFileNameAndTheRecentListAndFindsOpenLevels) {
    const std::string path = dir.Write("town.kv", kTreeLine);
    CdocMain* document = framework.OpenDocument(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetEntityCount(), 1);
    EXPECT_EQ(framework.GetTitle(*document), "town.kv");
    EXPECT_EQ(framework.GetPath(*document), DocumentFramework::AbsolutePath(path));
    EXPECT_EQ(recent.Entries().front(), framework.GetPath(*document));
    EXPECT_TRUE(ui.messages.empty());
    // The same file by another spelling is the same level.
    EXPECT_EQ(framework.OpenDocument(dir.Path() + "/./town.kv"), document);
    // Opening it again returned the existing document and added no second one.
    EXPECT_EQ(framework.Documents().size(), 1u);
}

TEST_F(DocumentFrameworkTest, AFailedOpenSaysWhyAndDropsTheRecentEntry) {
    const std::string missing = DocumentFramework::AbsolutePath(dir.File("gone.kv"));
    // Put in the recent list by hand, so that the failed open has an entry to remove.
    recent.Add(missing);
    EXPECT_EQ(framework.OpenDocument(missing), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Could not open " + missing + ".\n\nNo such file or directory");
    EXPECT_TRUE(recent.Entries().empty());
    EXPECT_TRUE(framework.Documents().empty());
    // The user interface must not hear of a level that did not open, or it would have a document
    // that the framework does not know.
    EXPECT_TRUE(ui.added.empty());
}

TEST_F(DocumentFrameworkTest, ANamedPipeIsNotOpenedAsALevel) {
    // Nobody writes to it: opening it to read would wait for good, and the editor with it.
    ASSERT_TRUE(MakeFifo(dir.File("pipe.kv")));
    // The link checks that the kind of file is judged by what the path leads to.
    std::filesystem::create_symlink(dir.File("pipe.kv"), dir.File("link.kv"));
    for (const char* name : {"pipe.kv", "link.kv"}) {
        const std::string path = DocumentFramework::AbsolutePath(dir.File(name));
        CdocMain* opened = nullptr;
        // The time limit turns an open that blocks into a failed test; without it the whole run
        // would hang.
        ASSERT_TRUE(FinishesWithin(std::chrono::seconds(10), [&] { opened = framework.OpenDocument(path); },
                                   {dir.File("pipe.kv")}));
        EXPECT_EQ(opened, nullptr);
        ASSERT_FALSE(ui.messages.empty());
        // The message names the path that was asked for, so for the link it is the link's own
        // name.
        EXPECT_EQ(ui.messages.back(), OpenFailedText(path, "Not a regular file"));
    }
    EXPECT_TRUE(framework.Documents().empty());
}

TEST_F(DocumentFrameworkTest, SaveAsAddsTheExtensionAndRenamesTheLevel) {
    CdocMain* document = framework.NewDocument();
    AddTree(*document);
    // The level has no path yet, so Save has to ask for one, as Save As does. The name lacks the
    // extension on purpose.
    ui.savePath = dir.File("first");
    ASSERT_TRUE(framework.Save(*document));
    // The suggested name is the title with the extension added.
    EXPECT_EQ(ui.suggested, (std::vector<std::string>{"Marvane1.kv"}));
    EXPECT_EQ(TempDir::Read(dir.File("first.kv")),
              "Tree 255 0 0 null 1.0 2 0.000000 0.000000 5.000000 0.000000\r\n");
    EXPECT_EQ(framework.GetTitle(*document), "first.kv");
    EXPECT_FALSE(document->IsModified());
    // A later Save writes to that file without asking.
    AddTree(*document);
    // An empty savePath is a cancelled dialog. Save below must succeed without one, and the SaveAs
    // after it must fail because of it.
    ui.savePath.reset();
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_EQ(ui.suggested.size(), 1u);
    // A cancelled Save As changes nothing.
    EXPECT_FALSE(framework.SaveAs(*document));
    EXPECT_EQ(framework.GetTitle(*document), "first.kv");
    // The extension is recognised in any case. Another extension is kept and .kv is added after
    // it, so a.txt becomes a.txt.kv.
    EXPECT_EQ(DocumentFramework::WithLevelExtension("a.KV"), "a.KV");
    EXPECT_EQ(DocumentFramework::WithLevelExtension("a.txt"), "a.txt.kv");
}

// The dialog asks before replacing the file it was given, but a name that gets the extension added
// names another file: that one is asked about here.
TEST_F(DocumentFrameworkTest, SaveAsAsksBeforeReplacingTheFileTheExtensionLeadsTo) {
    const std::string existing = dir.Write("notes.txt.kv", kTreeLine);
    CdocMain* document = framework.NewDocument();
    AddTree(*document);
    // The dialog returns notes.txt, which does not exist; with the extension it becomes
    // notes.txt.kv, which does.
    ui.savePath = dir.File("notes.txt");
    ui.confirmAnswer = false;
    EXPECT_FALSE(framework.SaveAs(*document));
    EXPECT_EQ(ui.confirmations, (std::vector<std::string>{DocumentFramework::AbsolutePath(existing) +
                                                          " already exists.\n\nDo you want to replace it?"}));
    EXPECT_EQ(TempDir::Read(existing), kTreeLine);
    EXPECT_EQ(framework.GetTitle(*document), "Marvane1");
    ui.confirmAnswer = true;
    ASSERT_TRUE(framework.SaveAs(*document));
    EXPECT_EQ(framework.GetTitle(*document), "notes.txt.kv");
    EXPECT_NE(TempDir::Read(existing), kTreeLine);
    // A name the dialog already checked is not asked about again.
    ui.savePath = existing;
    ASSERT_TRUE(framework.SaveAs(*document));
    // Two questions in all: the one answered with no and the one answered with yes. The third
    // SaveAs got the full name and added none.
    EXPECT_EQ(ui.confirmations.size(), 2u);
}

// A level opened through a link is called by the link's name; the file it leads to is the same level.
TEST_F(DocumentFrameworkTest, ALinkKeepsItsNameAndLeadsToTheSameLevel) {
    const std::string target = dir.Write("town-v3.kv", kTreeLine);
    const std::string link = dir.File("current.kv");
    // The target is relative, so it is resolved from the folder of the link and not from the
    // current one.
    std::filesystem::create_symlink("town-v3.kv", link);
    CdocMain* document = framework.OpenDocument(link);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(framework.GetTitle(*document), "current.kv");
    EXPECT_EQ(framework.GetPath(*document), DocumentFramework::AbsolutePath(link));
    EXPECT_EQ(recent.Entries().front(), framework.GetPath(*document));
    // The level is known by the link's path, yet its target finds it: the comparison is by the
    // file both lead to.
    EXPECT_EQ(framework.OpenDocument(target), document);
    EXPECT_EQ(framework.FindByPath(target), document);
    // Saving writes the file the link leads to and leaves the link in place.
    AddTree(*document);
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Had the save replaced the link by a new file, the target would still hold its old bytes.
    EXPECT_NE(TempDir::Read(target), kTreeLine);
    // Neither of these files exists, so the comparison has to work for paths without a file too.
    // The second pair leaves the folder and comes back to it by name, which leads to the same
    // a.kv.
    EXPECT_FALSE(DocumentFramework::SameFile(dir.File("a.kv"), dir.File("b.kv")));
    EXPECT_TRUE(DocumentFramework::SameFile(
        dir.File("a.kv"),
        dir.Path() + "/../" + std::filesystem::path(dir.Path()).filename().string() + "/a.kv"));
}

// Each way a save can fail shows the system's reason; the level stays open, modified and named as
// it was, and its file keeps its bytes.
TEST_F(DocumentFrameworkTest, AFailedSaveShowsTheReasonAndKeepsEverything) {
    const std::string path = dir.Write("level.kv", kTreeLine);
    CdocMain* document = framework.OpenDocument(path);
    ASSERT_NE(document, nullptr);
    AddTree(*document);
    const int recentChanges = ui.recentChanges;
    const auto saveFails = [&](const std::string& reason, const std::function<bool()>& save) {
        ui.messages.clear();
        EXPECT_FALSE(save()) << reason;
        ASSERT_EQ(ui.messages.size(), 1u) << reason;
        EXPECT_NE(
            ui.messages[0].find(".\n\n" + reason + "\n\nThe level is still open and has not been saved."),
            std::string::npos)
            << ui.messages[0];
        EXPECT_TRUE(document->IsModified());
        EXPECT_TRUE(framework.IsOpen(document));
        EXPECT_EQ(framework.GetPath(*document), DocumentFramework::AbsolutePath(path));
        EXPECT_EQ(framework.GetTitle(*document), "level.kv");
        EXPECT_EQ(TempDir::Read(path), kTreeLine);
        EXPECT_EQ(ui.recentChanges, recentChanges);
    };

    const std::string target = dir.File("no/such/folder/level.kv");
    ui.savePath = target;
    saveFails("No such file or directory", [&] { return framework.SaveAs(*document); });
    EXPECT_EQ(ui.messages[0], "Could not save " + target +
                                  ".\n\nNo such file or directory\n\n"
                                  "The level is still open and has not been saved.");

    // A disk that fills up part way through.
    for (int i = 0; i < 2000; ++i) {
        AddTree(*document);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    saveFails("File too large", [&] { return framework.Save(*document); });
    setrlimit(RLIMIT_FSIZE, &previous);

    // A level the user may not write, also in a folder the user may write. Root may write anything,
    // so this save runs as the user nobody.
    chmod(dir.Path().c_str(), 0777);
    chmod(path.c_str(), 0444);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && !BecomeNobody()) {
            _exit(100);
        }
        ui.messages.clear();
        const bool saved = framework.Save(*document);
        _exit(!saved && ui.messages.size() == 1 &&
                      ui.messages[0].find("\n\nPermission denied\n\n") != std::string::npos &&
                      document->IsModified()
                  ? 0
                  : 1);
    }
    const int status = WaitForChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(TempDir::Read(path), kTreeLine);
    chmod(dir.Path().c_str(), 0700);

    // Nobody may write that level, so the save is refused for whoever runs the editor, root too.
    saveFails("Permission denied", [&] { return framework.Save(*document); });
    EXPECT_EQ(TempDir::Read(path), kTreeLine);
}

TEST_F(DocumentFrameworkTest, ClosingAModifiedLevelAsksAndCancelKeepsIt) {
    CdocMain* document = framework.NewDocument();
    AddTree(*document);
    ui.answers = {SaveAnswer::Cancel};
    EXPECT_FALSE(framework.CloseDocument(*document));
    EXPECT_EQ(ui.asked, (std::vector<std::string>{"Save changes to Marvane1?"}));
    EXPECT_TRUE(framework.IsOpen(document));
    ui.answers = {SaveAnswer::DontSave};
    EXPECT_TRUE(framework.CloseDocument(*document));
    // Just the value of the pointer is used from here on; the document it pointed to has been
    // closed.
    EXPECT_FALSE(framework.IsOpen(document));
    EXPECT_EQ(ui.removed.size(), 1u);
    // An unmodified level closes without a question.
    framework.CloseDocument(*framework.NewDocument());
    // The two questions are those answered with Cancel and DontSave; closing the new level added
    // none.
    EXPECT_EQ(ui.asked.size(), 2u);
}

TEST_F(DocumentFrameworkTest, OnlyTheLastWindowOfALevelAsks) {
    CdocMain* document = framework.NewDocument();
    // Each call stands for one window of the level. The framework counts them, and the count
    // decides whether closing a window closes the level.
    framework.ViewAdded(*document);
    framework.ViewAdded(*document);
    AddTree(*document);
    // The star marks a modified level and the number tells its windows apart. With one window left
    // the number is dropped.
    EXPECT_EQ(framework.WindowTitle(*document, 2), "Marvane1*:2") << "modified";
    // No answer has been set, and none is needed: the level stays open in its other window, so
    // nothing can be lost.
    EXPECT_TRUE(framework.CanCloseView(*document, 2));
    framework.ViewRemoved(*document);
    EXPECT_EQ(framework.WindowTitle(*document, 1), "Marvane1*");
    document->SetModifiedFlag(false);
    EXPECT_EQ(framework.WindowTitle(*document, 1), "Marvane1");
    document->SetModifiedFlag(true);
    ui.answers = {SaveAnswer::Cancel};
    EXPECT_FALSE(framework.CanCloseView(*document, 1));
    EXPECT_TRUE(framework.IsOpen(document));
    ui.answers = {SaveAnswer::DontSave};
    EXPECT_TRUE(framework.CanCloseView(*document, 1));
    // CanCloseView just gives permission; removing the last window is what closes the level.
    framework.ViewRemoved(*document);
    EXPECT_FALSE(framework.IsOpen(document));
}

TEST_F(DocumentFrameworkTest, ExitAsksForEachModifiedLevelAndCancelKeepsAll) {
    CdocMain* first = framework.NewDocument();
    CdocMain* second = framework.NewDocument();
    CdocMain* third = framework.NewDocument();
    AddTree(*first);
    AddTree(*third);
    ui.savePath = dir.File("saved.kv");
    // One answer for each question. The second level is not modified and takes none, so Cancel
    // goes to the third.
    ui.answers = {SaveAnswer::Save, SaveAnswer::Cancel};
    EXPECT_FALSE(framework.SaveAllModified());
    EXPECT_EQ(ui.asked, (std::vector<std::string>{"Save changes to Marvane1?", "Save changes to Marvane3?"}));
    EXPECT_EQ(framework.Documents(), (std::vector<CdocMain*>{first, second, third}));
    // Cancel stops the exit but does not undo a save made before it.
    EXPECT_FALSE(first->IsModified());
    EXPECT_TRUE(third->IsModified());
    // One answer is enough now, since the first level was saved in the round before.
    ui.answers = {SaveAnswer::DontSave};
    EXPECT_TRUE(framework.SaveAllModified());
    framework.CloseAllDocuments();
    EXPECT_TRUE(framework.Documents().empty());
}

TEST_F(DocumentFrameworkTest, ALevelThatStoppedLoadingSaysSoAndWarnsBeforeItsFileIsReplaced) {
    // Lines are read from the last to the first. Tree and Sign become the two entities, Bridge
    // stops the reading, and Bridge and Road are the two lines not read. The line number in the
    // message still counts from the top.
    const std::string path =
        dir.Write("partial.kv", std::string("Road\r\nBridge 1 2 3\r\nSign 255 255 0\r\n") + kTreeLine);
    CdocMain* document = framework.OpenDocument(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetEntityCount(), 2);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0],
              "Reading partial.kv stopped at line 2, whose first word is no kind of entity.\n\n"
              "2 lines were not read. Saving the level over this file would lose them.");
    const std::string before = TempDir::Read(path);
    ui.confirmAnswer = false;
    // The answer no makes Save fail, and the file must keep all of its four lines.
    EXPECT_FALSE(framework.Save(*document));
    EXPECT_EQ(ui.confirmations.size(), 1u);
    EXPECT_EQ(ui.confirmations[0], "partial.kv was not read to its end: 2 lines were not read.\n\n"
                                   "Saving replaces the file and loses those lines. Save anyway?");
    EXPECT_EQ(TempDir::Read(path), before);
    // Saved elsewhere, the level is whole in its new file and saves there without a warning.
    ui.savePath = dir.File("copy.kv");
    ASSERT_TRUE(framework.SaveAs(*document));
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_EQ(ui.confirmations.size(), 1u);
    EXPECT_EQ(TempDir::Read(path), before);
    // Saving it back over the file it came from would still lose those lines.
    ui.savePath = dir.Path() + "/./partial.kv";
    EXPECT_FALSE(framework.SaveAs(*document));
    ASSERT_EQ(ui.confirmations.size(), 2u);
    EXPECT_EQ(ui.confirmations[1], ui.confirmations[0]);
    EXPECT_EQ(TempDir::Read(path), before);
    // The refused save did not rename the level back to partial.kv.
    EXPECT_EQ(framework.GetTitle(*document), "copy.kv");
}

TEST_F(DocumentFrameworkTest, ConfirmedSaveOverAPartialLevelWritesIt) {
    // Read from the end, the tree is loaded before Bridge stops the reading, so the level holds
    // one tree and one line is missing.
    const std::string path = dir.Write("partial.kv", std::string("Bridge\r\n") + kTreeLine);
    CdocMain* document = framework.OpenDocument(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(ui.messages.size(), 1u);
    // One line is spoken of in the singular.
    EXPECT_EQ(ui.messages[0],
              "Reading partial.kv stopped at line 1, whose first word is no kind of entity.\n\n"
              "1 line was not read. Saving the level over this file would lose it.");
    // confirmAnswer is left at the fake's default, which is yes.
    ASSERT_TRUE(framework.Save(*document));
    // The line that was not read is gone, as the question said.
    EXPECT_EQ(TempDir::Read(path), kTreeLine);
    // The file now holds the whole level, so a second save must not ask again; the count below
    // stays at 1.
    ASSERT_TRUE(framework.Save(*document));
    ASSERT_EQ(ui.confirmations.size(), 1u);
    EXPECT_EQ(ui.confirmations[0], "partial.kv was not read to its end: 1 line was not read.\n\n"
                                   "Saving replaces the file and loses that line. Save anyway?");
}

TEST_F(DocumentFrameworkTest, TextureWordsNotFoundAreListedAfterTheOpen) {
    // Two entities use nowhere.png, but it must be listed once.
    const std::string path = dir.Write(
        "textured.kv",
        "KVPolygon 178 178 178 nowhere.png 2.000000 3 0 0 10 0 5 5\r\n"
        "Tree 255 0 0 gone.bmp 1.000000 2 0 0 5 0\r\nSign 255 255 0 nowhere.png 1.0 2 0 0 0 10\r\n");
    ASSERT_NE(framework.OpenDocument(path), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Searching backwards from position 0 can match only there, so this checks the start of the
    // message and leaves its ending open.
    EXPECT_EQ(ui.messages[0].rfind(
                  "These textures were not found in the textures folder:\n\nnowhere.png\ngone.bmp\n\n", 0),
              0u)
        << ui.messages[0];
}

const char* const kRoadLine =
    "Road 0 0 255 null 1.0 4 0.000000 0.000000 10.000000 0.000000 20.000000 0.000000 30.000000 0.000000 "
    "10.000000\r\n";

// Another program's version of a level: what a checkout or another editor leaves in the file.
class ChangedOnDiskTest : public DocumentFrameworkTest {
protected:
    void SetUp() override {
        path = dir.Write("town.kv", kTreeLine);
        document = framework.OpenDocument(path);
        ASSERT_NE(document, nullptr);
    }
    void ChangeOnDisk() { dir.Write("town.kv", std::string(kRoadLine) + kTreeLine); }
    // The first word of each line of a file.
    static std::string Kinds(const std::string& file) {
        std::string kinds;
        const std::string text = TempDir::Read(file);
        for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
            kinds += (kinds.empty() ? "" : " ") + text.substr(at, text.find(' ', at) - at);
            if (text.find('\n', at) == std::string::npos) {
                break;
            }
        }
        return kinds;
    }
    const Entity* Top() const { return document->GetEntityAt(0); }

    std::string path;
    CdocMain* document = nullptr;
};

TEST_F(ChangedOnDiskTest, AnUnmodifiedLevelGetsTheBarAndReloadIsOneStepUndoBringsBack) {
    framework.NoticeDiskChanges(*document);
    EXPECT_EQ(ui.bar, DiskBar::None);
    const Entity* tree = Top();
    ChangeOnDisk();
    framework.NoticeDiskChanges(*document);
    EXPECT_EQ(ui.bar, DiskBar::Changed);
    EXPECT_EQ(ui.barText, "town.kv was changed on disk.");
    EXPECT_TRUE(ui.diskQuestions.empty());
    EXPECT_EQ(document->GetEntityCount(), 1) << "nothing is read until asked";

    ASSERT_TRUE(framework.Reload(*document));
    EXPECT_EQ(ui.bar, DiskBar::None);
    EXPECT_EQ(document->GetEntityCount(), 2);
    EXPECT_STREQ(document->GetEntityAt(1)->GetClassName(), "Road");
    EXPECT_FALSE(document->IsModified());
    ASSERT_EQ(document->History().Count(), 1);
    EXPECT_EQ(document->History().Step(0).Name(), "Reload from disk");
    document->Undo();
    EXPECT_EQ(document->GetEntityCount(), 1);
    EXPECT_EQ(Top(), tree);
    EXPECT_TRUE(document->IsModified());
    document->Redo();
    EXPECT_EQ(document->GetEntityCount(), 2);
    EXPECT_FALSE(document->IsModified());
    // What was read is the version on disk now: a save asks nothing.
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_TRUE(ui.diskQuestions.empty());
}

// A modified level is asked about once per version on disk; every save over a changed file asks,
// each answer doing what it says.
TEST_F(ChangedOnDiskTest, AModifiedLevelAndEverySaveOverAChangedFileAsk) {
    const std::string question = "town.kv was changed on disk by another program since Marvane read it. "
                                 "Saving now replaces that version.";
    AddTree(*document);
    ChangeOnDisk();
    const std::string theirs = TempDir::Read(path);
    framework.NoticeDiskChanges(*document);
    framework.NoticeDiskChanges(*document);
    EXPECT_EQ(ui.diskQuestions, std::vector<std::string>{question});
    EXPECT_EQ(TempDir::Read(path), theirs) << "Cancel changes nothing";
    EXPECT_TRUE(document->IsModified());

    // Cancel, then Save As: the other file gets the level, this one stays theirs.
    ui.diskAnswers = {DiskAnswer::Cancel, DiskAnswer::SaveAs};
    EXPECT_FALSE(framework.Save(*document));
    EXPECT_EQ(TempDir::Read(path), theirs);
    ui.savePath = dir.File("mine.kv");
    EXPECT_TRUE(framework.Save(*document));
    EXPECT_EQ(ui.diskQuestions.size(), 3u);
    EXPECT_EQ(TempDir::Read(path), theirs);
    EXPECT_EQ(Kinds(dir.File("mine.kv")), "Tree Tree");
    EXPECT_EQ(framework.GetTitle(*document), "mine.kv");
}

TEST_F(ChangedOnDiskTest, SaveAnywayReplacesTheirVersionAndReloadTakesItUndoably) {
    AddTree(*document);
    ChangeOnDisk();
    ui.diskAnswers = {DiskAnswer::Reload};
    EXPECT_FALSE(framework.Save(*document));
    EXPECT_EQ(document->GetEntityCount(), 2);
    EXPECT_STREQ(document->GetEntityAt(1)->GetClassName(), "Road");
    EXPECT_FALSE(document->IsModified());
    document->Undo();
    EXPECT_EQ(document->GetEntityCount(), 2);
    EXPECT_STREQ(document->GetEntityAt(1)->GetClassName(), "Tree") << "the designer's two trees";
    // Their version is changed again by another program; Save Anyway writes ours over it.
    dir.Write("town.kv", kRoadLine);
    ui.diskAnswers = {DiskAnswer::SaveAnyway};
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_EQ(Kinds(path), "Tree Tree");
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_EQ(ui.diskQuestions.size(), 2u) << "our own save is the version on disk now";
}

TEST_F(ChangedOnDiskTest, IgnoreHidesTheBarButASaveStillAsks) {
    ChangeOnDisk();
    framework.NoticeDiskChanges(*document);
    ASSERT_EQ(ui.bar, DiskBar::Changed);
    framework.IgnoreDiskChange(*document);
    EXPECT_EQ(ui.bar, DiskBar::None);
    framework.NoticeDiskChanges(*document);
    EXPECT_EQ(ui.bar, DiskBar::None) << "that version was told about";
    EXPECT_FALSE(framework.Save(*document));
    EXPECT_EQ(ui.diskQuestions.size(), 1u);
}

// A file replaced by another of the same size and time (a checkout through a new file) is another
// version; one removed or moved gets its bar, and a save writes it again at its path.
TEST_F(ChangedOnDiskTest, ReplacedOrRemovedFiles) {
    const std::string replacement = dir.Write("new.kv", kTreeLine);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, replacement.c_str(), times, 0), 0);
    ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
    EXPECT_EQ(framework.CheckDisk(*document), DocumentFramework::Disk::Changed);

    ASSERT_EQ(std::remove(path.c_str()), 0);
    framework.NoticeDiskChanges(*document);
    EXPECT_EQ(ui.bar, DiskBar::Missing);
    EXPECT_EQ(ui.barText, "town.kv was deleted or moved on disk.");
    AddTree(*document);
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_TRUE(ui.diskQuestions.empty());
    EXPECT_EQ(ui.bar, DiskBar::None);
    EXPECT_EQ(Kinds(path), "Tree Tree");
    EXPECT_EQ(framework.CheckDisk(*document), DocumentFramework::Disk::Same);
}

// Opening a level that is open already reads it again when its file changed: at once when
// unmodified, after the question when modified.
TEST_F(ChangedOnDiskTest, OpeningTheLevelAgainReadsAChangedFile) {
    EXPECT_EQ(framework.OpenDocument(path), document);
    EXPECT_EQ(document->History().Count(), 0) << "an unchanged file is not read again";
    ChangeOnDisk();
    EXPECT_EQ(framework.OpenDocument(path), document);
    EXPECT_EQ(document->GetEntityCount(), 2);
    EXPECT_TRUE(ui.diskQuestions.empty());

    AddTree(*document);
    dir.Write("town.kv", kRoadLine);
    EXPECT_EQ(framework.OpenDocument(path), document);
    EXPECT_EQ(ui.diskQuestions.size(), 1u);
    EXPECT_EQ(document->GetEntityCount(), 3) << "Cancel keeps the designer's version";
    ui.diskAnswers = {DiskAnswer::Reload};
    EXPECT_EQ(framework.OpenDocument(path), document);
    EXPECT_EQ(document->GetEntityCount(), 1);
    EXPECT_EQ(framework.Documents().size(), 1u);
}

// A level recovered from an autosave made before its file changed: its save asks too.
TEST_F(DocumentFrameworkTest, ARecoveredLevelWhoseFileChangedAsksBeforeASave) {
    const std::string path = dir.Write("town.kv", kTreeLine);
    const FileStamp before = FileStamp::Of(path);
    const std::string copy = dir.Write("copy.kv", std::string(kTreeLine) + kTreeLine);
    dir.Write("town.kv", kRoadLine);
    CdocMain* document = framework.RecoverDocument(copy, path, before);
    ASSERT_NE(document, nullptr);
    framework.NoticeDiskChanges(*document);
    EXPECT_TRUE(ui.diskQuestions.empty()) << "the recovery offer told of it already";
    EXPECT_FALSE(framework.Save(*document));
    EXPECT_EQ(ui.diskQuestions.size(), 1u);
    EXPECT_EQ(TempDir::Read(path), kRoadLine);
    // Recovered while the file is as it was, it saves without a question.
    CdocMain* same = framework.RecoverDocument(copy, dir.Write("other.kv", kTreeLine),
                                               FileStamp::Of(dir.File("other.kv")));
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(framework.Save(*same));
    EXPECT_EQ(ui.diskQuestions.size(), 1u);
}

TEST(DocumentFrameworkTexts, MissingTextures) {
    std::vector<std::string> many;
    // The names run from t0 to t24. The first 20 are listed, up to t19, and the other 5 are just
    // counted.
    for (int i = 0; i < 25; ++i) {
        many.push_back("t" + std::to_string(i));
    }
    const std::string text = MissingTexturesText(many);
    EXPECT_NE(text.find("\nt19\n... and 5 more\n"), std::string::npos);
    EXPECT_EQ(text.find("t20"), std::string::npos);
    // A damaged level's word of megabytes is listed by its start, and a UTF-8 sequence is not cut.
    const std::string shown =
        MissingTexturesText({std::string(254, 'w') + "\xc3\xa9" + std::string(20'000'000, 'w')});
    EXPECT_NE(shown.find("\n" + std::string(254, 'w') + "...\n"), std::string::npos);
    // About 20 million bytes go in, and the message must still fit on a screen.
    EXPECT_LT(shown.size(), 500u);
    // A carriage return would split a name, a right-to-left override show "gnp.exe" as "exe.png".
    EXPECT_NE(MissingTexturesText({"one\rtwo\x1b[2J", "\u202egnp.exe"})
                  .find("\none\\x0dtwo\\x1b[2J\n\\u202egnp.exe\n"),
              std::string::npos);
    // The path in the message of a failed open is treated in the same way as the texture names.
    EXPECT_EQ(OpenFailedText("/levels/a\u202e.kv", "No such file"),
              "Could not open /levels/a\\u202e.kv.\n\nNo such file");
    EXPECT_EQ(MissingTexturesText({"brick.bmp", "grass.png"}),
              "These textures were not found in the textures folder:\n\nbrick.bmp\ngrass.png\n\n"
              "The entities using them are drawn without texture; saving keeps their texture names.");
}

} // namespace
