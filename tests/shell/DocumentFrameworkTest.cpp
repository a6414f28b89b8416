#include "DocumentFramework.h"

#include "CommandIds.h"
#include "EditController.h"
#include "EditorServices.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "FakeFrameworkUi.h"
#include "RecentFileList.h"
#include "RecordingShell.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

const char* const kTreeLine = "Tree 255 0 0 null 1.0 2 20.000000 30.000000 25.000000 30.000000\r\n";

class DocumentFrameworkTest : public ::testing::Test {
protected:
    EditorServices services;
    const EntityRegistry* registry = &services.Registry();
    RecordingShell shell;
    FakeFrameworkUi ui;
    RecentFileList recent{4};
    DocumentFramework framework{services, shell, ui, recent};
    TempDir dir;

    // Adds a finished tree to the document, as placing one would.
    void AddTree(CdocMain& document) {
        auto tree = registry->CreateEntity("Tree");
        tree->InsertPoint({0, 0, 0}, -1);
        tree->InsertPoint({5, 0, 0}, -1);
        document.AssignNameAndNumber(*tree);
        document.InsertEntity(0, std::move(tree));
        document.SetModifiedFlag(true);
    }
};

TEST_F(DocumentFrameworkTest, NewLevelsAreNumberedAndStartInTheSelectState) {
    CdocMain* first = framework.NewDocument();
    CdocMain* second = framework.NewDocument();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(framework.GetTitle(*first), "Marvane1");
    EXPECT_EQ(framework.GetTitle(*second), "Marvane2");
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
    EXPECT_EQ(framework.Documents().size(), 1u);
}

TEST_F(DocumentFrameworkTest, AFailedOpenSaysWhyAndDropsTheRecentEntry) {
    const std::string missing = DocumentFramework::AbsolutePath(dir.File("gone.kv"));
    recent.Add(missing);
    EXPECT_EQ(framework.OpenDocument(missing), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Could not open " + missing + ".\n\nNo such file or directory");
    EXPECT_TRUE(recent.Entries().empty());
    EXPECT_TRUE(framework.Documents().empty());
    EXPECT_TRUE(ui.added.empty());
}

TEST_F(DocumentFrameworkTest, SaveAsAddsTheExtensionAndRenamesTheLevel) {
    CdocMain* document = framework.NewDocument();
    AddTree(*document);
    ui.savePath = dir.File("first");
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_EQ(ui.suggested, (std::vector<std::string>{"Marvane1.kv"}));
    EXPECT_EQ(TempDir::Read(dir.File("first.kv")),
              "Tree 255 0 0 null 1.0 2 0.000000 0.000000 5.000000 0.000000\r\n");
    EXPECT_EQ(framework.GetTitle(*document), "first.kv");
    EXPECT_FALSE(document->IsModified());
    // A later Save writes to that file without asking.
    AddTree(*document);
    ui.savePath.reset();
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_EQ(ui.suggested.size(), 1u);
    // A cancelled Save As changes nothing.
    EXPECT_FALSE(framework.SaveAs(*document));
    EXPECT_EQ(framework.GetTitle(*document), "first.kv");
    EXPECT_EQ(DocumentFramework::WithLevelExtension("a.KV"), "a.KV");
    EXPECT_EQ(DocumentFramework::WithLevelExtension("a.txt"), "a.txt.kv");
}

TEST_F(DocumentFrameworkTest, AFailedSaveShowsTheReasonAndKeepsEverything) {
    const std::string path = dir.Write("level.kv", kTreeLine);
    CdocMain* document = framework.OpenDocument(path);
    ASSERT_NE(document, nullptr);
    AddTree(*document);
    const std::string target = dir.File("no/such/folder/level.kv");
    ui.savePath = target;
    EXPECT_FALSE(framework.SaveAs(*document));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Could not save " + target +
                                  ".\n\nNo such file or directory\n\n"
                                  "The level is still open and has not been saved.");
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(framework.IsOpen(document));
    EXPECT_EQ(framework.GetPath(*document), DocumentFramework::AbsolutePath(path));
    EXPECT_EQ(framework.GetTitle(*document), "level.kv");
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
    EXPECT_FALSE(framework.IsOpen(document));
    EXPECT_EQ(ui.removed.size(), 1u);
    // An unmodified level closes without a question.
    framework.CloseDocument(*framework.NewDocument());
    EXPECT_EQ(ui.asked.size(), 2u);
}

TEST_F(DocumentFrameworkTest, OnlyTheLastWindowOfALevelAsks) {
    CdocMain* document = framework.NewDocument();
    framework.ViewAdded(*document);
    framework.ViewAdded(*document);
    AddTree(*document);
    EXPECT_EQ(framework.WindowTitle(*document, 2), "Marvane1:2");
    EXPECT_TRUE(framework.CanCloseView(*document));
    framework.ViewRemoved(*document);
    EXPECT_EQ(framework.WindowTitle(*document, 1), "Marvane1");
    ui.answers = {SaveAnswer::Cancel};
    EXPECT_FALSE(framework.CanCloseView(*document));
    EXPECT_TRUE(framework.IsOpen(document));
    ui.answers = {SaveAnswer::DontSave};
    EXPECT_TRUE(framework.CanCloseView(*document));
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
    ui.answers = {SaveAnswer::Save, SaveAnswer::Cancel};
    EXPECT_FALSE(framework.SaveAllModified());
    EXPECT_EQ(ui.asked, (std::vector<std::string>{"Save changes to Marvane1?", "Save changes to Marvane3?"}));
    EXPECT_EQ(framework.Documents(), (std::vector<CdocMain*>{first, second, third}));
    EXPECT_FALSE(first->IsModified());
    EXPECT_TRUE(third->IsModified());
    ui.answers = {SaveAnswer::DontSave};
    EXPECT_TRUE(framework.SaveAllModified());
    framework.CloseAllDocuments();
    EXPECT_TRUE(framework.Documents().empty());
}

TEST_F(DocumentFrameworkTest, ALevelThatStoppedLoadingSaysSoAndWarnsBeforeItsFileIsReplaced) {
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
}

TEST_F(DocumentFrameworkTest, ConfirmedSaveOverAPartialLevelWritesIt) {
    const std::string path = dir.Write("partial.kv", std::string("Bridge\r\n") + kTreeLine);
    CdocMain* document = framework.OpenDocument(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("1 line was not read."), std::string::npos);
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_EQ(TempDir::Read(path), kTreeLine);
    ASSERT_TRUE(framework.Save(*document));
    EXPECT_EQ(ui.confirmations.size(), 1u);
}

TEST_F(DocumentFrameworkTest, TextureWordsNotFoundAreListedAfterTheOpen) {
    const std::string path = dir.Write(
        "textured.kv",
        "KVPolygon 178 178 178 nowhere.png 2.000000 3 0 0 10 0 5 5\r\n"
        "Tree 255 0 0 gone.bmp 1.000000 2 0 0 5 0\r\nSign 255 255 0 nowhere.png 1.0 2 0 0 0 10\r\n");
    ASSERT_NE(framework.OpenDocument(path), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind(
                  "These textures were not found in the textures folder:\n\nnowhere.png\ngone.bmp\n\n", 0),
              0u)
        << ui.messages[0];
}

TEST(DocumentFrameworkTexts, MissingTextures) {
    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i) {
        many.push_back("t" + std::to_string(i));
    }
    const std::string text = MissingTexturesText(many);
    EXPECT_NE(text.find("\nt19\n... and 5 more\n"), std::string::npos);
    EXPECT_EQ(text.find("t20"), std::string::npos);
    EXPECT_EQ(MissingTexturesText({"brick.bmp", "grass.png"}),
              "These textures were not found in the textures folder:\n\nbrick.bmp\ngrass.png\n\n"
              "The entities using them are drawn without texture; saving keeps their texture names.");
}

} // namespace
