#include "EntityClipboard.h"

#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "RecordingShell.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <gtest/gtest.h>

namespace {

class EntityClipboardTest : public ::testing::Test {
protected:
    std::unique_ptr<EntityRegistry> registry = EntityRegistry::Build();
    std::unique_ptr<ToolRegistry> tools = ToolRegistry::Build();
    std::unique_ptr<TextureLibrary> library = TextureLibrary::Build();
    RecordingShell shell;

    std::unique_ptr<CdocMain> Level() {
        auto document =
            std::make_unique<CdocMain>(*registry, *library, shell, EditController::Factory(*tools));
        document->OnNewDocument();
        return document;
    }
    // Inserts at index 0, so each new road pushes the earlier entities one index up. The points
    // lie 10 apart: x = 100 gives 100, 110, 120 and 130. The level takes ownership, and the
    // returned pointer is valid only while the road stays in it.
    Entity* AddRoad(CdocMain& document, double x) {
        auto road = registry->CreateEntity("Road");
        for (int i = 0; i < 4; ++i) {
            road->InsertPoint({x + 10 * i, 0, 0}, -1);
        }
        road->SetWidth(12.5);
        road->RecalculatePivot();
        document.AssignNameAndNumber(*road);
        return document.InsertEntity(0, std::move(road));
    }
};

TEST_F(EntityClipboardTest, CopyInOneLevelPasteInAnotherOnTopWithFreshNames) {
    auto first = Level();
    auto second = Level();
    Entity* source = AddRoad(*first, 100);
    EditController::Of(*first)->SelectEntity(source);
    AddRoad(*second, 0);
    AddRoad(*second, 0);
    // Clears whatever the setup left, so that the flag checked below can only come from the paste.
    second->SetModifiedFlag(false);

    EntityClipboard clipboard;
    EXPECT_TRUE(clipboard.IsEmpty());
    clipboard.Copy(first.get());
    // The source level is destroyed before the paste, which therefore cannot depend on the copied
    // road still existing.
    first.reset();
    ASSERT_FALSE(clipboard.IsEmpty());

    clipboard.Paste(second.get());
    ASSERT_EQ(second->GetEntityCount(), 3);
    Entity* pasted = second->GetEntityAt(0);
    // The target already has two roads, so the copy takes number 3 instead of the name it had in
    // its first level.
    EXPECT_EQ(pasted->GetName(), "Road03");
    EXPECT_EQ(pasted->GetNumber(), 3);
    EXPECT_EQ(pasted->GetPoint(0).x, 100.0);
    EXPECT_EQ(pasted->GetWidth(), 12.5);
    EXPECT_EQ(pasted->pickIndex.value, 0);
    EXPECT_EQ(second->GetEntityAt(1)->pickIndex.value, 1);
    EXPECT_TRUE(second->IsModified());
    EXPECT_EQ(second->GetController()->GetCurrentEntity(), pasted);
    // The clipboard holds a copy of the pasted entity, not the entity itself.
    ASSERT_NE(clipboard.Get(), nullptr);
    EXPECT_NE(clipboard.Get(), pasted);
    clipboard.Paste(second.get());
    EXPECT_EQ(second->GetEntityCount(), 4);
    EXPECT_EQ(second->GetEntityAt(0)->GetName(), "Road04");
    EXPECT_EQ(second->GetEntityAt(0)->GetPoint(0).x, 100.0);
}

TEST_F(EntityClipboardTest, CutThenPasteTwiceAndNothingWithoutALevel) {
    auto level = Level();
    Entity* road = AddRoad(*level, 0);
    EditController::Of(*level)->SelectEntity(road);
    EntityClipboard clipboard;
    clipboard.Cut(level.get());
    EXPECT_EQ(level->GetEntityCount(), 0);
    EXPECT_EQ(level->GetController()->GetCurrentEntity(), nullptr);
    clipboard.Paste(level.get());
    clipboard.Paste(level.get());
    ASSERT_EQ(level->GetEntityCount(), 2);
    // The cut left the level empty, so numbering starts at 1 again. The second paste went in at
    // index 0 and moved Road01 to index 1.
    EXPECT_EQ(level->GetEntityAt(1)->GetName(), "Road01");
    EXPECT_EQ(level->GetEntityAt(0)->GetName(), "Road02");

    clipboard.Paste(nullptr);
    clipboard.Copy(nullptr);
    EXPECT_FALSE(clipboard.IsEmpty());
    // Copy without a selection keeps what the clipboard holds.
    EditController::Of(*level)->SelectEntity(nullptr);
    clipboard.Copy(level.get());
    EXPECT_FALSE(clipboard.IsEmpty());
}

} // namespace

namespace {

std::vector<std::string> Names(const CdocMain& document) {
    std::vector<std::string> names;
    for (const auto& entity : document.Entities()) {
        names.push_back(entity->GetName());
    }
    return names;
}

// A selection of several is cut, copied and pasted whole, in its drawing order, as one step each.
TEST_F(EntityClipboardTest, ASelectionTravelsWholeInItsOrderAsOneStepEach) {
    EntityClipboard clipboard;
    auto first = Level();
    auto second = Level();
    for (double x : {0.0, 100.0, 200.0, 300.0}) {
        AddRoad(*first, x);
    }
    // Road04 Road03 Road02 Road01, top first; Road03 and Road01 go.
    EditController& controller = *EditController::Of(*first);
    controller.SelectEntities({first->GetEntityAt(3), first->GetEntityAt(1)}, nullptr, false);
    const std::string before = first->Writer().FormatToString();
    const int steps = first->History().Count();
    clipboard.Cut(first.get());
    EXPECT_EQ(Names(*first), (std::vector<std::string>{"Road04", "Road02"}));
    EXPECT_EQ(first->History().Count(), steps + 1);
    EXPECT_EQ(clipboard.Count(), 2);
    first->Undo();
    EXPECT_EQ(first->Writer().FormatToString(), before);
    EXPECT_EQ(controller.SelectionCount(), 2);

    AddRoad(*second, 0);
    clipboard.Paste(second.get());
    clipboard.Paste(second.get());
    // Each paste on top, in the order they had, with names free in the level.
    EXPECT_EQ(Names(*second), (std::vector<std::string>{"Road04", "Road05", "Road02", "Road03", "Road01"}));
    EXPECT_EQ(second->GetEntityAt(0)->Points().front(), first->GetEntityAt(1)->Points().front());
    EditController& other = *EditController::Of(*second);
    EXPECT_EQ(other.SelectedEntities(),
              (std::vector<Entity*>{second->GetEntityAt(0), second->GetEntityAt(1)}));
    EXPECT_EQ(second->History().Step(second->History().Index() - 1).Name(), "Paste 2 entities");
    second->Undo();
    second->Undo();
    EXPECT_EQ(Names(*second), (std::vector<std::string>{"Road01"}));
    second->Redo();
    EXPECT_EQ(Names(*second), (std::vector<std::string>{"Road02", "Road03", "Road01"}));
    EXPECT_EQ(other.SelectionCount(), 2);
}

} // namespace
