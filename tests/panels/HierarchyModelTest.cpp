#include "HierarchyModel.h"

#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HeadlessShell.h"
#include "TempDir.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class HierarchyModelTest : public ::testing::Test {
protected:
    // The document is ready here, but the model is not attached to it; each test calls
    // SetDocument() itself, so the state before that can be tested too.
    HierarchyModelTest()
        : registry(EntityRegistry::Build("no-icons")), tools(ToolRegistry::Build()),
          document(*registry, library, shell, EditController::Factory(*tools)) {
        document.OnNewDocument();
    }

    // The name is given before insertion, so the model can show it as soon as the row appears.
    // Inserting at the current count puts the entity last in drawing order; ownership passes to
    // the document, and the returned pointer is only borrowed.
    Entity* Add(const std::string& kind) {
        auto entity = registry->CreateEntity(kind);
        document.AssignNameAndNumber(*entity);
        return document.InsertEntity(document.GetEntityCount(), std::move(entity));
    }

    QStringList Children() const {
        QStringList names;
        const QModelIndex root = model.RootIndex();
        for (int i = 0; i < model.rowCount(root); ++i) {
            names << model.index(i, 0, root).data().toString();
        }
        return names;
    }

    // Declaration order matters: the document is built from the members above it, and destruction
    // runs backwards, so tester and model go before the document they look at.
    std::unique_ptr<EntityRegistry> registry;
    std::unique_ptr<ToolRegistry> tools;
    TextureLibrary library;
    HeadlessShell shell;
    CdocMain document;
    HierarchyModel model;
    // Checks every structural signal against the model's answers as it goes.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(HierarchyModelTest, EmptyWithoutADocumentThenRootAndChildrenInDrawingOrder) {
    EXPECT_EQ(model.rowCount(), 0);
    Add("Road");
    Add("Tree");
    Add("Building");
    model.SetDocument(&document);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.RootIndex().data().toString(), "Root node");
    EXPECT_EQ(model.EntityAt(model.RootIndex()), nullptr);
    EXPECT_EQ(Children(), (QStringList{"Road01", "Tree01", "Building01"}));
    EXPECT_EQ(model.EntityAt(model.IndexOf(document.GetEntityAt(1))), document.GetEntityAt(1));
    model.SetDocument(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(HierarchyModelTest, FollowsInsertionsMovesAndRemovalsRowByRow) {
    model.SetDocument(&document);
    // The spies are made after SetDocument(), so that the reset of attaching does not count.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    Add("Road");
    Add("Tree");
    Entity* building = Add("Building");
    document.ChangeDrawingOrder(MoveToTop, building);
    EXPECT_EQ(Children(), (QStringList{"Building01", "Road01", "Tree01"}));
    document.ChangeDrawingOrder(MoveToBottom, building);
    EXPECT_EQ(Children(), (QStringList{"Road01", "Tree01", "Building01"}));
    document.ChangeDrawingOrder(MoveUp, building);
    EXPECT_EQ(Children(), (QStringList{"Road01", "Building01", "Tree01"}));
    // The road at index 0 trades places with the building at index 1. It is the fourth move, and
    // each one must be announced as a single moved row.
    document.ChangeDrawingOrder(MoveDown, document.GetEntityAt(0));
    EXPECT_EQ(Children(), (QStringList{"Building01", "Road01", "Tree01"}));
    document.TakeEntity(1);
    EXPECT_EQ(Children(), (QStringList{"Building01", "Tree01"}));
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_EQ(moved.count(), 4);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_FALSE(model.setData(model.IndexOf(building), "Renamed"));
    EXPECT_EQ(building->GetName(), "Building01");
}

TEST_F(HierarchyModelTest, ADeletedSelectionGoesRowByRowWhenSmallAndInOneResetWhenLarge) {
    for (int i = 0; i < 100; ++i) {
        Add("Tree");
    }
    model.SetDocument(&document);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const auto listed = [&] {
        QStringList names;
        for (const auto& entity : document.Entities()) {
            names << QString::fromStdString(entity->GetName());
        }
        return names;
    };
    EditController& controller = *EditController::Of(document);
    for (const int every : {40, 1}) {
        std::vector<Entity*> chosen;
        for (int i = 1; i < document.GetEntityCount(); i += every) {
            chosen.push_back(document.GetEntityAt(i));
        }
        controller.SelectEntities(chosen, nullptr, false);
        document.DeleteSelected();
        EXPECT_EQ(Children(), listed()) << every;
        document.Undo();
        EXPECT_EQ(Children(), listed()) << every;
        EXPECT_EQ(document.GetEntityCount(), 100);
    }
    // Three rows each way one by one, then 99 each way in one reset each.
    EXPECT_EQ(removed.count(), 3);
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_EQ(resets.count(), 2);
}

TEST_F(HierarchyModelTest, ReloadsOnOpeningAndForgetsADocumentThatGoes) {
    TempDir dir;
    // The tree comes first in the file, yet the building is expected first: the children follow
    // the loaded document's drawing order, not the order of lines.
    const std::string path = dir.Write("level.kv", "Tree 255 0 0 null 1.0 2 20 30 25 30\r\n"
                                                   "Building 0 0 255 null 1.0 1 0 0 10 10\r\n");
    model.SetDocument(&document);
    ASSERT_TRUE(document.OnOpenDocument(path));
    EXPECT_EQ(Children(), (QStringList{"Building01", "Tree01"}));
    {
        CdocMain other(*registry, library, shell, EditController::Factory(*tools));
        other.OnNewDocument();
        // The model is left pointing at a document that dies at the end of this block; it must let
        // go by itself, or the next calls would read a destroyed object.
        model.SetDocument(&other);
        EXPECT_EQ(Children(), QStringList());
    }
    EXPECT_EQ(model.Document(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    document.DeleteContents();
}

TEST_F(HierarchyModelTest, AFilterListsTheMatchingNamesInDrawingOrderAndFollowsChanges) {
    // This gives Road01, Tree01, Road02, Building01, Tree02 at document indexes 0 to 4; the
    // indexes below rely on it.
    for (const char* kind : {"Road", "Tree", "Road", "Building", "Tree"}) {
        Add(kind);
    }
    model.SetDocument(&document);
    model.SetFilter("rOaD");
    EXPECT_EQ(Children(), (QStringList{"Road01", "Road02"}));
    EXPECT_TRUE(model.IsFiltered());
    // Items and entities map both ways under the filter.
    Entity* second = document.GetEntityAt(2);
    // Rows count only the matches: Road02 is at index 2 in the document but in row 1 here.
    EXPECT_EQ(model.IndexOf(second).row(), 1);
    EXPECT_EQ(model.EntityAt(model.IndexOf(second)), second);
    EXPECT_FALSE(model.IndexOf(document.GetEntityAt(1)).isValid());

    // The text may match anywhere in a name: "e0" is found across kind and number in "Tree01", but
    // not in "Road01" or "Building01".
    model.SetFilter("e0");
    EXPECT_EQ(Children(), (QStringList{"Tree01", "Tree02"}));
    Add("Tree");
    EXPECT_EQ(Children(), (QStringList{"Tree01", "Tree02", "Tree03"}));
    // Index 4 is Tree02, as Tree03 was added behind it. It moves to index 0, so the removal below
    // takes it out again.
    document.ChangeDrawingOrder(MoveToTop, document.GetEntityAt(4));
    EXPECT_EQ(Children(), (QStringList{"Tree02", "Tree01", "Tree03"}));
    document.TakeEntity(0);
    EXPECT_EQ(Children(), (QStringList{"Tree01", "Tree03"}));
    model.SetFilter("nothing");
    EXPECT_EQ(Children(), QStringList());

    model.SetFilter("");
    EXPECT_FALSE(model.IsFiltered());
    EXPECT_EQ(Children(), (QStringList{"Road01", "Tree01", "Road02", "Building01", "Tree03"}));
    // Unfiltered, an insertion is one inserted row again, not a reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    Add("Sign");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserts.count(), 1);
}

} // namespace
