/*
 * Checks that copied, cut and pasted entities become independent copies with names of their own,
 * using real levels but no window. The fixture holds the registries, the texture library and the
 * shell that each level is built on, and the levels are locals of the tests, so they are destroyed
 * before the things they refer to. A test selects an entity through the level's edit controller,
 * and the clipboard then works on that selection.
 */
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
