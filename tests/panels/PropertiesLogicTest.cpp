#include "NumberEntry.h"
#include "PropertySteps.h"
#include "SelectionProperties.h"

#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HeadlessShell.h"
#include "HistorySteps.h"
#include "TextureBinding.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace {

using Kind = NumberEntry::Kind;

TEST(NumberEntry, ReadsNumbersExpressionsAndRelativeEntries) {
    const struct {
        const char* text;
        Kind kind;
        double operand;
    } cases[] = {
        {"12.5", Kind::Set, 12.5},       {" -4 ", Kind::Set, -4.0},       {".5", Kind::Set, 0.5},
        {"1e3", Kind::Set, 1000.0},      {"=3*25", Kind::Set, 75.0},      {"=-12.5", Kind::Set, -12.5},
        {"= 1 + 2 * 3", Kind::Set, 7.0}, {"=(1+2)*3", Kind::Set, 9.0},    {"=10-4-3", Kind::Set, 3.0},
        {"=8/4/2", Kind::Set, 1.0},      {"=-(2+1)/4", Kind::Set, -0.75}, {"=--3", Kind::Set, 3.0},
        {"+12.5", Kind::Add, 12.5},      {"+-4", Kind::Add, -4.0},        {"*2", Kind::Multiply, 2.0},
        {"/4", Kind::Divide, 4.0},       {"*(1+1)", Kind::Multiply, 2.0}};
    for (const auto& c : cases) {
        const NumberEntryResult result = ParseNumberEntry(c.text);
        ASSERT_TRUE(result.entry) << c.text << ": " << result.error;
        EXPECT_EQ(result.entry->kind, c.kind) << c.text;
        EXPECT_EQ(result.entry->operand, c.operand) << c.text;
    }
}

TEST(NumberEntry, RefusesWithAReason) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {{"", "Type a number or \"=\" and an expression"},
                 {"   ", "Type a number or \"=\" and an expression"},
                 {"3*25", "Not a number; an expression begins with \"=\""},
                 {"12,5", "Not a number; an expression begins with \"=\""},
                 {"abc", "Not a number; an expression begins with \"=\""},
                 {"inf", "Not a number; an expression begins with \"=\""},
                 {"nan", "Not a number; an expression begins with \"=\""},
                 {"=", "A number is missing at the end"},
                 {"=3*", "A number is missing at the end"},
                 {"=2x", "Unexpected \"x\" at character 3"},
                 {"=inf", "Unexpected \"i\" at character 2"},
                 {"=(1+2", "Missing \")\""},
                 {"=1+2)", "Unmatched \")\""},
                 {"=1/0", "Division by zero"},
                 {"=1/(2-2)", "Division by zero"},
                 {"/0", "Division by zero"},
                 {"=1e999", "The number is too large"},
                 {"=1e308*10", "The result is not a finite number"}};
    for (const auto& c : cases) {
        const NumberEntryResult result = ParseNumberEntry(c.text);
        EXPECT_FALSE(result.entry) << c.text;
        EXPECT_EQ(result.error, c.reason) << c.text;
    }
}

TEST(NumberEntry, DeepNestingIsRefusedNotOverflowingTheStack) {
    const std::string deep = "=" + std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(ParseNumberEntry(deep).error, "The expression is nested too deeply");
    const std::string signs = "=" + std::string(100000, '-') + "1";
    EXPECT_EQ(ParseNumberEntry(signs).error, "The expression is nested too deeply");
    EXPECT_TRUE(ParseNumberEntry("=((((1))))").entry);
}

TEST(NumberEntry, FormatsExactlyWhateverTheLocale) {
    for (double v : {0.1, 1.0 / 3.0, -12.5, 1e300, 400.0}) {
        EXPECT_EQ(ParseNumberEntry(FormatNumber(v)).entry->operand, v) << FormatNumber(v);
    }
    EXPECT_EQ(FormatNumber(400.0), "400");
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    EXPECT_EQ(ParseNumberEntry("=1.5*2").entry->operand, 3.0);
    EXPECT_EQ(FormatNumber(12.5), "12.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberEntry, RelativeEntriesApplyToTheOwnValue) {
    EXPECT_EQ(ParseNumberEntry("+-4").entry->ApplyTo(10.0), 6.0);
}

class PropertiesFixture : public ::testing::Test {
protected:
    PropertiesFixture()
        : registry(EntityRegistry::Build("no-icons")), tools(ToolRegistry::Build()),
          document(*registry, library, shell, EditController::Factory(*tools)) {
        library.Add("textures/brick.bmp", std::make_unique<Texture>(std::nullopt));
        brick = library.GetTextureAt(0);
        document.OnNewDocument();
    }

    Entity* Add(const char* kind, std::vector<Vector3> points, double width = 1.0) {
        auto entity = registry->CreateEntity(kind);
        for (const Vector3& p : points) {
            entity->InsertPoint(p, -1);
        }
        entity->RecalculatePivot();
        entity->SetWidth(width);
        document.AssignNameAndNumber(*entity);
        return document.InsertEntity(document.GetEntityCount(), std::move(entity));
    }
    Entity* Road(double width) {
        return Add("Road", {{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}}, width);
    }
    void Bind(Entity& entity, double scale, const Texture* texture) {
        auto binding = std::make_unique<TextureBinding>();
        binding->scale = scale;
        binding->texture = texture;
        entity.SetTexture(std::move(binding));
    }
    PropertyEdit Edit(PropertyField field, const char* text, int point = 0) {
        const NumberEntryResult parsed = ParseNumberEntry(text);
        EXPECT_TRUE(parsed.entry) << text;
        return {field, parsed.entry.value_or(NumberEntry{}), point};
    }
    // Applies the edit; the step's name, or empty when none was made.
    std::string Commit(const std::vector<Entity*>& entities, const PropertyEdit& edit,
                       std::string* why = nullptr) {
        std::string refusal;
        std::unique_ptr<HistoryStep> step = MakePropertyStep(entities, edit, refusal);
        if (why) {
            *why = refusal;
        }
        if (!step) {
            return {};
        }
        std::string name = step->Name();
        document.Apply(std::move(step));
        return name;
    }

    std::unique_ptr<EntityRegistry> registry;
    std::unique_ptr<ToolRegistry> tools;
    TextureLibrary library;
    HeadlessShell shell;
    CdocMain document;
    const Texture* brick = nullptr;
};

TEST_F(PropertiesFixture, SharedAndMixedFieldsForATableOfSelections) {
    Entity* roadA = Road(12.0);
    Entity* roadB = Road(12.0);
    Entity* roadC = Road(8.0);
    Entity* tree = Add("Tree", {{100, 100, 0}, {110, 100, 0}});
    Entity* sign = Add("Sign", {{-50, 5, 0}, {-40, 5, 0}});
    Bind(*roadA, 2.0, brick);
    Bind(*roadB, 2.0, brick);
    Bind(*tree, 3.0, nullptr);
    roadB->SetColour(roadA->GetColour());

    const struct {
        const char* what;
        std::vector<Entity*> entities;
        bool kindMixed, pivotXMixed, colourMixed;
        std::optional<bool> widthMixed, scaleMixed;
        bool textureMixed;
        double left, bottom;
    } cases[] = {
        {"one road", {roadA}, false, false, false, false, false, false, 0, 0},
        {"equal roads", {roadA, roadB}, false, false, false, false, false, false, 0, 0},
        {"widths differ", {roadA, roadC}, false, false, false, true, std::nullopt, true, 0, 0},
        {"road and tree", {roadA, tree}, true, true, true, std::nullopt, true, true, 0, 0},
        {"tree and sign", {tree, sign}, true, true, true, std::nullopt, std::nullopt, false, -50, 5},
    };
    for (const auto& c : cases) {
        const SelectionProperties p = ComputeSelectionProperties(c.entities);
        EXPECT_EQ(p.count, static_cast<int>(c.entities.size())) << c.what;
        EXPECT_EQ(p.kind.mixed, c.kindMixed) << c.what;
        EXPECT_EQ(p.pivotX.mixed, c.pivotXMixed) << c.what;
        EXPECT_EQ(p.colour.mixed, c.colourMixed) << c.what;
        ASSERT_EQ(p.width.has_value(), c.widthMixed.has_value()) << c.what;
        if (p.width) {
            EXPECT_EQ(p.width->mixed, *c.widthMixed) << c.what;
        }
        ASSERT_EQ(p.textureScale.has_value(), c.scaleMixed.has_value()) << c.what;
        if (p.textureScale) {
            EXPECT_EQ(p.textureScale->mixed, *c.scaleMixed) << c.what;
        }
        EXPECT_EQ(p.texture.mixed, c.textureMixed) << c.what;
        ASSERT_TRUE(p.positionX && p.positionY) << c.what;
        EXPECT_EQ(p.positionX->value, c.left) << c.what;
        EXPECT_EQ(p.positionY->value, c.bottom) << c.what;
    }
    EXPECT_EQ(ComputeSelectionProperties({roadA}).width->value, 12.0);
    EXPECT_STREQ(ComputeSelectionProperties({roadA, roadB}).kind.value, "Road");
    EXPECT_EQ(ComputeSelectionProperties({roadA, roadB}).texture.value, brick);
    // Zero and minus zero differ in bits, so they show as mixed rather than hiding a sign.
    roadB->SetWidth(-0.0);
    roadC->SetWidth(0.0);
    EXPECT_TRUE(ComputeSelectionProperties({roadB, roadC}).width->mixed);
}

// A selection large enough to be looked at in runs on several threads: what one run has and the
// others have not still shows as mixed.
TEST_F(PropertiesFixture, ALargeSelectionIsMixedWhereAnyOfItDiffers) {
    Entity* roadA = Road(12.0);
    Entity* roadC = Road(8.0);
    // A tree of radius 10 at (-300, -200).
    Entity* tree = Add("Tree", {{-300, -200, 0}, {-290, -200, 0}});
    Bind(*roadA, 2.0, brick);
    std::vector<Entity*> same(300000, roadA);
    const SelectionProperties shared = ComputeSelectionProperties(same);
    EXPECT_EQ(shared.count, 300000);
    ASSERT_TRUE(shared.width && shared.textureScale);
    EXPECT_FALSE(shared.width->mixed || shared.textureScale->mixed || shared.colour.mixed ||
                 shared.texture.mixed);
    same.back() = roadC;
    const SelectionProperties last = ComputeSelectionProperties(same);
    ASSERT_TRUE(last.width);
    EXPECT_TRUE(last.width->mixed);
    EXPECT_TRUE(last.texture.mixed);
    EXPECT_FALSE(last.textureScale);
    EXPECT_FALSE(last.kind.mixed);
    same[150000] = tree;
    const SelectionProperties middle = ComputeSelectionProperties(same);
    EXPECT_TRUE(middle.kind.mixed);
    EXPECT_FALSE(middle.width);
    ASSERT_TRUE(middle.positionX && middle.positionY);
    EXPECT_EQ(middle.positionX->value, -310);
    EXPECT_EQ(middle.positionY->value, -210);
}

TEST_F(PropertiesFixture, EachFieldIsOneNamedStepUndoneBitExactly) {
    Entity* roadA = Road(12.0);
    Entity* roadB = Road(5.0);
    Bind(*roadA, 0.1, brick);
    Bind(*roadB, 0.3, brick);
    roadB->SetPivot({1.0 / 3.0, 0.7, 0});
    const std::vector<Entity*> both{roadA, roadB};
    const auto beforeA = CopyEntityState(*roadA);
    const auto beforeB = CopyEntityState(*roadB);

    const struct {
        PropertyEdit edit;
        const char* name;
        double a, b; // the field's value on each road afterwards
    } cases[] = {
        {Edit(PropertyField::Width, "=3*4"), "Width", 12.0, 12.0},
        {Edit(PropertyField::Width, "+-4"), "Width", 8.0, 1.0},
        {Edit(PropertyField::Width, "/4"), "Width", 3.0, 1.25},
        {Edit(PropertyField::TextureScale, "*3"), "Texture scale", 0.1 * 3, 0.3 * 3},
        {Edit(PropertyField::PivotX, "+0.1"), "Pivot", 15.0 + 0.1, 1.0 / 3.0 + 0.1},
        {Edit(PropertyField::PointY, "=-12.5", 3), "Point 4", -12.5, -12.5},
        {Edit(PropertyField::PositionX, "400"), "Position", 400.0, 400.0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Commit(both, c.edit), c.name);
        const auto value = [&](const Entity& e) {
            switch (c.edit.field) {
            case PropertyField::Width:
                return e.GetWidth();
            case PropertyField::TextureScale:
                return e.GetTexture()->scale;
            case PropertyField::PivotX:
                return e.GetPivot().x;
            case PropertyField::PointY:
                return e.GetPoint(c.edit.point).y;
            default:
                return e.GetPoint(0).x;
            }
        };
        EXPECT_EQ(value(*roadA), c.a) << c.name;
        EXPECT_EQ(value(*roadB), c.b) << c.name;
        EXPECT_EQ(document.History().Step(document.History().Index() - 1).Name(), c.name);
        document.Undo();
        EXPECT_TRUE(SameEntityState(*roadA, *beforeA)) << c.name;
        EXPECT_TRUE(SameEntityState(*roadB, *beforeB)) << c.name;
        document.Redo();
        EXPECT_EQ(value(*roadB), c.b) << c.name;
        document.Undo();
    }
    EXPECT_EQ(document.History().Index(), 0);
}

TEST_F(PropertiesFixture, PositionMovesTheSelectionAsAWholeAndPointsMoveThePivot) {
    Entity* tree = Add("Tree", {{100, 100, 0}, {110, 100, 0}});
    Entity* sign = Add("Sign", {{-50, 5, 0}, {-40, 20, 0}});
    ASSERT_EQ(Commit({tree, sign}, Edit(PropertyField::PositionY, "+10")), "Position");
    EXPECT_EQ(sign->GetPoint(0).y, 15.0);
    EXPECT_EQ(tree->GetPoint(0).y, 110.0);
    EXPECT_EQ(tree->GetPivot().y, 110.0);
    EXPECT_EQ(Commit({tree, sign}, Edit(PropertyField::PositionX, "-50")), "");

    Entity* building = Add("Building", {{0, 0, 0}, {10, 10, 0}});
    ASSERT_EQ(Commit({building}, Edit(PropertyField::PointX, "30", 1)), "Point 2");
    EXPECT_EQ(building->GetPivot().x, 15.0);
}

TEST_F(PropertiesFixture, NonFiniteResultsAreRefusedWhole) {
    Entity* roadA = Road(12.0);
    Entity* roadB = Road(12.0);
    roadB->SetPoint({1e308, 0, 0}, 1);
    const auto beforeA = CopyEntityState(*roadA);
    const auto beforeB = CopyEntityState(*roadB);
    std::string why;
    for (const PropertyEdit& edit :
         {Edit(PropertyField::PositionX, "+1e308"), Edit(PropertyField::PointX, "*10", 1),
          Edit(PropertyField::Width, "*1e308"), Edit(PropertyField::PivotX, "*1e308")}) {
        EXPECT_EQ(Commit({roadA, roadB}, edit, &why), "");
        EXPECT_EQ(why, "The value would not be a finite number") << PropertyStepName(edit);
    }
    EXPECT_TRUE(SameEntityState(*roadA, *beforeA));
    EXPECT_TRUE(SameEntityState(*roadB, *beforeB));
    EXPECT_EQ(document.History().Count(), 0);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(PropertiesFixture, FieldsAnEntityLacksLeaveItAlone) {
    Entity* road = Road(12.0);
    Entity* tree = Add("Tree", {{100, 100, 0}, {110, 100, 0}});
    const auto beforeTree = CopyEntityState(*tree);
    ASSERT_EQ(Commit({road, tree}, Edit(PropertyField::Width, "20")), "Width");
    EXPECT_EQ(Commit({road, tree}, Edit(PropertyField::TextureScale, "2")), "");
    EXPECT_EQ(Commit({road, tree}, Edit(PropertyField::PointX, "2", 3)), "Point 4");
    EXPECT_TRUE(SameEntityState(*tree, *beforeTree));
    EXPECT_EQ(road->GetWidth(), 20.0);
    EXPECT_EQ(Commit({road}, Edit(PropertyField::Width, "20")), "");
}

TEST_F(PropertiesFixture, ColourTextIsReadAndWrittenAsTheFileRecordsIt) {
    std::string error;
    EXPECT_EQ(ParseHexColour("#FF8000", error), MakeSwatch(255, 128, 0));
    EXPECT_EQ(ParseHexColour(" ff8000 ", error), MakeSwatch(255, 128, 0));
    for (const char* bad : {"", "#FF80", "#FF80001", "#GG0000", "red"}) {
        error.clear();
        EXPECT_FALSE(ParseHexColour(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_EQ(HexColour({1.0, 0.5, 0.0}), "#FF7F00");
    EXPECT_EQ(HexColour({1.2, -0.5, 0.0}), "#328100");

    Entity* tree = Add("Tree", {{100, 100, 0}, {110, 100, 0}});
    Entity* sign = Add("Sign", {{-50, 5, 0}, {-40, 20, 0}});
    const auto before = CopyEntityState(*sign);
    auto step = MakeColourPropertyStep({tree, sign}, MakeSwatch(255, 128, 0));
    ASSERT_TRUE(step);
    EXPECT_EQ(step->Name(), "Colour");
    document.Apply(std::move(step));
    EXPECT_EQ(HexColour(sign->GetColour()), "#FF8000");
    EXPECT_FALSE(MakeColourPropertyStep({tree, sign}, MakeSwatch(255, 128, 0)));
    document.Undo();
    EXPECT_TRUE(SameEntityState(*sign, *before));
}

TEST_F(PropertiesFixture, RoadPointsAreJointsAndHandles) {
    Entity* road = Road(1.0);
    Entity* tree = Add("Tree", {{100, 100, 0}, {110, 100, 0}});
    EXPECT_EQ(PointRole(*road, 0), "joint 1");
    EXPECT_EQ(PointRole(*road, 1), "handle");
    EXPECT_EQ(PointRole(*road, 2), "handle");
    EXPECT_EQ(PointRole(*road, 3), "joint 2");
    EXPECT_EQ(PointRole(*tree, 0), "");
}

} // namespace
