/*
 * Checks the registry that ties command ids to tools: the row of a command, the class created for
 * it, its cursor and whether it can be used at a position. CreateTool hands out a new tool per
 * call, while CanUseTool asks a prototype that the registry holds until Clear. A command without a
 * row gives -1, null, an empty optional or false, depending on the question.
 */
#include "ToolRegistry.h"
#include "Magnitude.h"
#include "Reshape.h"
#include "Rotate.h"
#include "Scale.h"
#include "ScaleTexture.h"
#include "ToolTestEntities.h"
#include "Translate.h"
#include "TranslatePivot.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// Compares the dynamic type, so a class derived from T does not match, as it would with
// dynamic_cast. The null test has to come first: typeid on a dereferenced null pointer throws
// std::bad_typeid.
template <class T> bool Is(const Tool* tool) {
    return tool && typeid(*tool) == typeid(T);
}

// Row order is not the order of the command ids.
TEST(ToolRegistry, MapsEveryToolCommandToItsRowClassAndCursor) {
    const struct {
        int command;
        int index;
        // Each instantiation of Is has the same signature, so a plain function pointer lets one
        // loop check a different class per row.
        bool (*is)(const Tool*);
        CursorShape cursor;
    } rows[] = {
        {CommandTranslate, 0, Is<Translate>, CursorShape::SizeAll},
        {CommandRotate, 1, Is<Rotate>, CursorShape::Rotate},
        {CommandScale, 2, Is<Scale>, CursorShape::Scale},
        {CommandChangeWidth, 3, Is<Magnitude>, CursorShape::SizeNS},
        {CommandTextureScale, 4, Is<ScaleTexture>, CursorShape::SizeWE},
        {CommandMovePivot, 5, Is<TranslatePivot>, CursorShape::SizeAll},
        {CommandReshape, 6, Is<Reshape>, CursorShape::SizeAll},
    };
    const auto registry = ToolRegistry::Build();
    // Literal ids pin the numbers themselves. The table below uses the named constants and could
    // still pass if those were renumbered.
    EXPECT_EQ(registry->IndexOf(144), 5);
    EXPECT_EQ(registry->IndexOf(156), 6);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(registry->IndexOf(row.command), row.index);
        const auto tool = registry->CreateTool(row.command);
        EXPECT_TRUE(row.is(tool.get()));
        EXPECT_EQ(registry->GetToolCursor(row.command), row.cursor);
    }
}

TEST(ToolRegistry, CommandsWithoutARowGiveNothing) {
    const auto registry = ToolRegistry::Build();
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    // int{CommandSelect} makes the first element a plain int, so the braced list has the single
    // element type that the loop needs to deduce.
    for (int command : {int{CommandSelect}, 0, -1, 146, 32790, 158}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(registry->IndexOf(command), -1);
        EXPECT_EQ(registry->CreateTool(command), nullptr);
        EXPECT_FALSE(registry->GetToolCursor(command).has_value());
        EXPECT_FALSE(registry->CanUseTool(command, polygon.get(), {0, 0}, {1, 1, 0}, 1.0));
    }
}

TEST(ToolRegistry, EachCreateToolGivesAFreshInstance) {
    const auto registry = ToolRegistry::Build();
    const auto first = registry->CreateTool(CommandRotate);
    const auto second = registry->CreateTool(CommandRotate);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both tools are alive here, so different addresses prove two objects, and one drag cannot
    // leave state behind for the next.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetStatusText(), "");
}

TEST(ToolRegistry, CanUseToolAsksTheRowsPrototype) {
    const auto registry = ToolRegistry::Build();
    auto road = MakeEntity<Road>({{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}}); // pivot (15, 5)
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    AddTexture(*polygon, 1.0);
    // With the pivot at (15, 5) and zoom 1, (25, 15) is the corner of the pivot's square, 10 away
    // on both axes, while (26, 5) is 11 away in x. For Reshape, (21, 9) is one unit per axis from
    // the point (20, 10), but (15, 5) is five per axis from the nearest points. The texture
    // command depends on the binding, which only the polygon has.
    const struct {
        int command;
        const Entity* entity;
        Vector3 position;
        bool usable;
    } cases[] = {
        {CommandTranslate, nullptr, {0, 0, 0}, false},
        {CommandTranslate, road.get(), {-500, 500, 0}, true},
        {CommandRotate, road.get(), {-500, 500, 0}, true},
        {CommandScale, road.get(), {-500, 500, 0}, true},
        {CommandChangeWidth, road.get(), {0, 0, 0}, true},
        {CommandChangeWidth, polygon.get(), {0, 0, 0}, false},
        {CommandTextureScale, road.get(), {0, 0, 0}, false},
        {CommandTextureScale, polygon.get(), {0, 0, 0}, true},
        {CommandMovePivot, road.get(), {25, 15, 0}, true},
        {CommandMovePivot, road.get(), {26, 5, 0}, false},
        {CommandReshape, road.get(), {21, 9, 0}, true},
        {CommandReshape, road.get(), {15, 5, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registry->CanUseTool(c.command, c.entity, {0, 0}, c.position, 1.0), c.usable)
            << "command " << c.command << " at " << c.position.x << "," << c.position.y;
    }
}

// After Clear the registry has no cursors and no prototypes left to consult.
TEST(ToolRegistry, ClearedRegistryAnswersAsEmpty) {
    const auto registry = ToolRegistry::Build();
    auto road = MakeEntity<Road>({{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
    registry->Clear();
    // The row lookup outlives Clear; only the answers that need cursors or prototypes turn empty.
    EXPECT_EQ(registry->IndexOf(CommandReshape), 6);
    EXPECT_FALSE(registry->GetToolCursor(CommandRotate).has_value());
    EXPECT_FALSE(registry->CanUseTool(CommandTranslate, road.get(), {0, 0}, {0, 0, 0}, 1.0));
    // A second Clear finds nothing left to release and must be harmless.
    registry->Clear();
}

} // namespace
