#include "ColourTextureBarLogic.h"
#include "EntityListState.h"
#include "ListOrder.h"
#include "ScaleText.h"
#include "SwatchColour.h"

#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HeadlessShell.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A component is multiplied by 255, cut towards zero and reduced to its low byte, so out-of-range
// values wrap: 1.2 gives 306, which is 256 + 50, and -0.5 gives -127, whose low byte is 129. The
// huge values fit a product first limited to the int range, as the largest int ends in FF and the
// smallest in 00.
TEST(SwatchColour, EntityToSwatchTruncatesAndKeepsTheLowByte) {
    const struct {
        double component;
        int byte;
    } cases[] = {{0.5, 127},
                 {1.0, 255},
                 {0.0, 0},
                 {1.2, 50},
                 {-0.5, 129},
                 {0.999, 254},
                 {-0.001, 0},
                 {2.0, 254},
                 {1e300, 255},
                 {-1e300, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        // Fixed, different values in green and blue would show up a mix-up of channels.
        const SwatchColour swatch = SwatchFromColour({c.component, 0.0, 1.0});
        EXPECT_EQ(SwatchRed(swatch), c.byte) << c.component;
        EXPECT_EQ(SwatchGreen(swatch), 0);
        EXPECT_EQ(SwatchBlue(swatch), 255);
    }
}

TEST(SwatchColour, EveryByteChosenShowsAgainAsItself) {
    for (int v = 0; v <= 255; ++v) {
        const SwatchColour swatch = MakeSwatch(v, 255 - v, v);
        EXPECT_EQ(SwatchFromColour(ColourFromSwatch(swatch)), swatch) << v;
    }
}

TEST(SwatchColour, SwatchToEntityMultipliesByTheFactor) {
    // The factor is about 1 / 255, so a trip through the swatch loses precision: 0.5 becomes byte
    // 127 and comes back as about 0.498.
    const Vector3 colour = ColourFromSwatch(MakeSwatch(127, 0, 255));
    EXPECT_DOUBLE_EQ(colour.x, 127 * 0.00392156862745098);
    EXPECT_NEAR(colour.x, 0.498, 0.0005);
    EXPECT_EQ(colour.y, 0.0);
    EXPECT_DOUBLE_EQ(colour.z, 255 * 0.00392156862745098);
    // Red sits in the lowest byte, then green, then blue: 1 + 2 * 0x100 + 3 * 0x10000. Qt's QRgb
    // has red and blue the other way round, so the two must not be mixed.
    EXPECT_EQ(MakeSwatch(1, 2, 3), 0x030201u);
}

TEST(ScaleText, FifteenSignificantDigitsWhateverTheLocale) {
    EXPECT_EQ(FormatScale(1.0), "1");
    EXPECT_EQ(FormatScale(0.75), "0.75");
    EXPECT_EQ(FormatScale(2.5), "2.5");
    // The sum is stored as 0.30000000000000004; rounding to 15 digits drops the tail.
    EXPECT_EQ(FormatScale(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatScale(-3e-20), "-3e-20");
    // The 18 digits do not fit in 15, so the text takes exponent form and the last digit kept is
    // rounded up from 5 to 6.
    EXPECT_EQ(FormatScale(123456789012345678.0), "1.23456789012346e+17");
}

TEST(ScaleText, ReadsOneNumberWithBlanksAround) {
    EXPECT_EQ(ParseScale(" 2.5\t"), 2.5);
    EXPECT_EQ(ParseScale("+.5"), 0.5);
    EXPECT_EQ(ParseScale("-4"), -4.0);
    EXPECT_EQ(ParseScale("1e3"), 1000.0);
    // Each of these must give an empty optional. A valid start such as the 2.5 in 2.5x is not
    // enough, the decimal comma is refused, and 1e999 is too large for a double.
    for (const char* bad : {"", "  ", "abc", "2.5x", "2,5", "inf", "nan", "--1", "1e999", "0x10", "1 2"}) {
        EXPECT_FALSE(ParseScale(bad).has_value()) << bad;
    }
}

TEST(ListOrder, AWordSortThatIgnoresCase) {
    // Each text comes before the next.
    const char* ordered[] = {"~x.png",    "1.png",      "a.png",       "B.png",      "coop.png",
                             "co-op.png", "grass.png",  "grass_2.png", "grass1.png", "it's.png",
                             "road1.png", "road-2.png", "road3.png",   "Stone",      "stone2"};
    // Neighbours are compared both ways, which checks that swapping the arguments flips the sign.
    // A hyphen counts for little: road-2 falls between road1 and road3 as if it were road2, and it
    // merely breaks the tie between coop and co-op. An underscore does count and sorts before
    // digits, so grass_2 precedes grass1.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        const QString a = QString::fromUtf8(ordered[i]);
        const QString b = QString::fromUtf8(ordered[i + 1]);
        EXPECT_LT(CompareListText(a, b), 0) << ordered[i] << " before " << ordered[i + 1];
        EXPECT_GT(CompareListText(b, a), 0) << ordered[i + 1] << " after " << ordered[i];
    }
    EXPECT_EQ(CompareListText(u"Brick.png", u"brick.png"), 0);
    EXPECT_EQ(CompareListText(u"", u""), 0);
    // A hyphen on its own still makes a text differ from the empty one.
    EXPECT_LT(CompareListText(u"", u"-"), 0);
}

// A level with its controller, whose shell hands ResetEntityList to the list state under test.
class EntityListFixture : public ::testing::Test {
protected:
    class Shell : public HeadlessShell {
    public:
        void ResetEntityList(bool hoverOnly) override {
            if (hoverOnly) {
                list->ResetHover();
            } else {
                list->ResetSelection();
            }
        }
        // Set in the fixture's constructor body, since the shell is built before the list.
        // ResetEntityList dereferences it unchecked, so no reset may arrive earlier.
        EntityListState* list = nullptr;
    };

    EntityListFixture()
        : registry(EntityRegistry::Build("no-icons")), tools(ToolRegistry::Build()),
          document(*registry, library, shell, EditController::Factory(*tools)),
          list(registry->GetKindNames()) {
        shell.list = &list;
        document.OnNewDocument();
        controller = EditController::Of(document);
    }

    // An empty string means that nothing is being placed, either because the mode is another one
    // or because there is no current entity.
    std::string Creating() const {
        const Entity* e = controller->GetCurrentEntity();
        return controller->GetMode() == ModeCreate && e != nullptr ? e->GetClassName() : "";
    }

    // Places the points a road needs and finishes it with Enter.
    void FinishRoad() {
        // Needs a road in progress, as the current entity is dereferenced unchecked. The points
        // lie at x = 0, 10, 20 and 30.
        for (int i = 0; i < 4; ++i) {
            controller->GetCurrentEntity()->InsertPoint({i * 10.0, 0.0, 0.0}, -1);
        }
        controller->EndCreate(false);
    }

    std::unique_ptr<EntityRegistry> registry;
    std::unique_ptr<ToolRegistry> tools;
    TextureLibrary library;
    Shell shell;
    CdocMain document;
    EntityListState list;
    EditController* controller = nullptr;
};

// Row numbers follow the order of GetKindNames, from which the list is built, so a change of that
// order breaks these constants.
constexpr int kPolygon = 0, kRoad = 1, kTree = 2;

TEST_F(EntityListFixture, RowsAreThirtyPixelsAndBelowTheLastIsNone) {
    EXPECT_EQ(list.RowAt(0), kPolygon);
    EXPECT_EQ(list.RowAt(29), kPolygon);
    EXPECT_EQ(list.RowAt(30), kRoad);
    // Row 4 covers 120 to 149, so the five rows end at 150.
    EXPECT_EQ(list.RowAt(149), 4);
    EXPECT_EQ(list.RowAt(150), -1);
    // Integer division alone would turn -1 / 30 into 0, the first row, so a negative position has
    // to be ruled out separately.
    EXPECT_EQ(list.RowAt(-1), -1);
}

TEST_F(EntityListFixture, FirstClickStartsSecondSwitchesContinuousThirdChangesNothing) {
    list.Press(kRoad, controller);
    EXPECT_EQ(Creating(), "Road");
    EXPECT_EQ(list.IconFrame(kRoad), EntityListState::Frame::Red);
    // Kept to tell whether later presses go on with the same road or start another.
    const Entity* placing = controller->GetCurrentEntity();

    list.Press(kRoad, controller);
    EXPECT_TRUE(list.continuous);
    // The flag exists in the list and in the controller, and the press must set both, or the frame
    // would disagree with what finishing the road does.
    EXPECT_TRUE(controller->continuous);
    EXPECT_EQ(list.IconFrame(kRoad), EntityListState::Frame::Yellow);
    EXPECT_EQ(controller->GetCurrentEntity(), placing);

    list.Press(kRoad, controller);
    EXPECT_EQ(list.IconFrame(kRoad), EntityListState::Frame::Yellow);
    EXPECT_EQ(controller->GetCurrentEntity(), placing);

    // Continuous adding goes on through a finished road: the next one starts, the row stays yellow.
    FinishRoad();
    EXPECT_EQ(document.GetEntityCount(), 1);
    EXPECT_EQ(Creating(), "Road");
    EXPECT_NE(controller->GetCurrentEntity(), placing);
    EXPECT_EQ(list.IconFrame(kRoad), EntityListState::Frame::Yellow);
}

TEST_F(EntityListFixture, AnotherRowWhilePlacingIsShownButNotRemembered) {
    list.Press(kRoad, controller);
    // Turns continuous adding on, so that the switch to the tree has something to turn off.
    list.Press(kRoad, controller);
    list.Press(kTree, controller);
    EXPECT_EQ(Creating(), "Tree");
    EXPECT_FALSE(list.continuous);
    EXPECT_FALSE(controller->continuous);
    EXPECT_EQ(list.IconFrame(kTree), EntityListState::Frame::Red);
    EXPECT_EQ(list.IconFrame(kRoad), EntityListState::Frame::None);
    // The cancelled road reset the list, so the Tree row is not remembered: clicking it again starts
    // a fresh tree instead of continuous adding.
    EXPECT_EQ(list.selectedIndex, -1);
    // The point marks the first tree: a count of 0 after the next press shows that a new one was
    // begun.
    controller->GetCurrentEntity()->InsertPoint({5.0, 5.0, 0.0}, -1);
    list.Press(kTree, controller);
    EXPECT_EQ(Creating(), "Tree");
    EXPECT_EQ(controller->GetCurrentEntity()->GetPointCount(), 0);
    EXPECT_FALSE(list.continuous);
}

TEST_F(EntityListFixture, ClickBelowTheRowsCancelsPlacing) {
    list.Press(kTree, controller);
    // -1 is what RowAt returns for a position outside the rows.
    list.Press(-1, controller);
    EXPECT_EQ(Creating(), "");
    EXPECT_EQ(list.IconFrame(kTree), EntityListState::Frame::None);
    EXPECT_EQ(list.selectedIndex, -1);
    EXPECT_EQ(controller->GetMode(), ModeTool);

    // With nothing being placed it changes nothing.
    list.Press(-1, controller);
    EXPECT_EQ(controller->GetMode(), ModeTool);
    EXPECT_EQ(document.GetEntityCount(), 0);
}

TEST_F(EntityListFixture, WithoutALevelAClickOnlyClearsTheSelection) {
    list.Press(kRoad, nullptr);
    EXPECT_FALSE(list.IsSelected(kRoad));
    EXPECT_EQ(list.selectedIndex, -1);
}

TEST_F(EntityListFixture, HoverFrameMovesAndSkipsTheChosenRow) {
    EXPECT_TRUE(list.MouseMove(kPolygon));
    EXPECT_EQ(list.IconFrame(kPolygon), EntityListState::Frame::White);
    // MouseMove returns whether the hover row changed, so a second move on the same row gives
    // false.
    EXPECT_FALSE(list.MouseMove(kPolygon));
    EXPECT_TRUE(list.MouseMove(kRoad));
    EXPECT_EQ(list.IconFrame(kPolygon), EntityListState::Frame::None);
    list.Press(kRoad, controller);
    EXPECT_EQ(list.IconFrame(kRoad), EntityListState::Frame::Red);
    // Leaving the chosen row counts as a change although its red frame hid the white one. The
    // hover row is -1 after that, so ResetHover has nothing to clear.
    EXPECT_TRUE(list.MouseMove(-1));
    EXPECT_FALSE(list.ResetHover());
    list.MouseMove(kTree);
    EXPECT_TRUE(list.ResetHover());
    EXPECT_EQ(list.hotIndex, -1);
}

// The bar's changes, on a textured tree.
class BarLogicFixture : public ::testing::Test {
protected:
    BarLogicFixture()
        : registry(EntityRegistry::Build("no-icons")), tools(ToolRegistry::Build()),
          document(*registry, library, shell, EditController::Factory(*tools)) {
        // The tests tell textures apart by address, so no image data is needed.
        library.Add("textures/brick.bmp", std::make_unique<Texture>(std::nullopt));
        library.Add("textures/grass.png", std::make_unique<Texture>(std::nullopt));
        brick = library.GetTextureAt(0);
        grass = library.GetTextureAt(1);
        document.OnNewDocument();
        auto tree = registry->CreateEntity("Tree");
        document.AssignNameAndNumber(*tree);
        // Ownership moves into the document; the plain pointer is good for as long as the entity
        // stays there.
        entity = document.InsertEntity(0, std::move(tree));
        // Building the level may have marked it modified. Starting from false makes a later true
        // the work of the call under test.
        document.SetModifiedFlag(false);
    }

    std::unique_ptr<EntityRegistry> registry;
    std::unique_ptr<ToolRegistry> tools;
    TextureLibrary library;
    HeadlessShell shell;
    CdocMain document;
    Entity* entity = nullptr;
    const Texture* brick = nullptr;
    const Texture* grass = nullptr;
};

TEST_F(BarLogicFixture, TickingMakesABindingClearingKeepsItRetickingRestoresIt) {
    BarContents shown = ContentsOf(*entity);
    EXPECT_FALSE(shown.textureEnabled);
    EXPECT_FALSE(shown.selectTexture);
    EXPECT_EQ(shown.scale, 1.0);

    // The result is true when a binding had to be made and false when an existing one was
    // switched. The texture argument counts in the first case, which is why grass survives the
    // later calls that pass brick.
    EXPECT_TRUE(SetTextureEnabled(document, *entity, true, grass));
    EXPECT_TRUE(document.IsModified());
    ASSERT_NE(entity->GetTexture(), nullptr);
    EXPECT_EQ(entity->GetTexture()->texture, grass);
    EXPECT_EQ(entity->GetTexture()->scale, 1.0);
    // A marker: 3 must survive clearing and ticking again, where a fresh binding would have 1.
    entity->GetTexture()->scale = 3.0;

    document.SetModifiedFlag(false);
    EXPECT_FALSE(SetTextureEnabled(document, *entity, false, brick));
    EXPECT_TRUE(document.IsModified());
    shown = ContentsOf(*entity);
    EXPECT_FALSE(shown.textureEnabled);
    EXPECT_TRUE(shown.selectTexture);
    EXPECT_EQ(shown.texture, grass);
    EXPECT_EQ(shown.scale, 3.0);

    EXPECT_FALSE(SetTextureEnabled(document, *entity, true, brick));
    EXPECT_TRUE(entity->GetTexture()->enabled);
    EXPECT_EQ(entity->GetTexture()->texture, grass);
    EXPECT_EQ(entity->GetTexture()->scale, 3.0);
}

TEST_F(BarLogicFixture, ChoosingTheBoundTextureChangesNothing) {
    SetTextureEnabled(document, *entity, true, brick);
    document.SetModifiedFlag(false);
    ChooseTexture(document, *entity, brick);
    EXPECT_FALSE(document.IsModified());
    ChooseTexture(document, *entity, grass);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(entity->GetTexture()->texture, grass);
}

TEST_F(BarLogicFixture, ScaleAndTextureNeedABinding) {
    SetTextureScale(document, *entity, 2.5);
    ChooseTexture(document, *entity, brick);
    EXPECT_EQ(entity->GetTexture(), nullptr);
    EXPECT_FALSE(document.IsModified());
    // A binding can exist without a texture, so code that reads it must allow for null.
    SetTextureEnabled(document, *entity, true, nullptr);
    EXPECT_EQ(entity->GetTexture()->texture, nullptr);
    document.SetModifiedFlag(false);
    SetTextureScale(document, *entity, 1.0);
    EXPECT_FALSE(document.IsModified()) << "the scale it had";
    SetTextureScale(document, *entity, 2.0);
    EXPECT_TRUE(document.IsModified());
}

TEST_F(BarLogicFixture, AChosenColourMarksTheLevelModified) {
    SetEntityColour(document, *entity, MakeSwatch(127, 0, 255));
    EXPECT_TRUE(document.IsModified());
    EXPECT_NEAR(entity->GetColour().x, 0.498, 0.0005);
    EXPECT_EQ(entity->GetColour().z, 255 * 0.00392156862745098);
    entity->SetColour({1.2, -0.5, 0.5});
    // The same wrapping as in the first test: 1.2 gives 50 and -0.5 gives 129, so the swatch can
    // show a colour that the entity does not have.
    EXPECT_EQ(ContentsOf(*entity).swatch, MakeSwatch(50, 129, 127));
}

} // namespace

namespace {

TEST_F(BarLogicFixture, ASelectionOfSeveralShowsNoValueWhereItDiffersAndChangesAsOneStep) {
    auto tree = registry->CreateEntity("Tree");
    document.AssignNameAndNumber(*tree);
    Entity* other = document.InsertEntity(0, std::move(tree));
    const std::vector<Entity*> both{other, entity};
    MixedFields mixed;
    ContentsOf(both, mixed);
    EXPECT_FALSE(mixed.colour || mixed.texture || mixed.scale);

    SetEntityColour(document, *entity, MakeSwatch(10, 20, 30));
    ASSERT_TRUE(SetTextureEnabled(document, *entity, true, brick));
    ContentsOf(both, mixed);
    EXPECT_TRUE(mixed.colour && mixed.texture && mixed.scale);

    const int steps = document.History().Count();
    SetEntityColour(document, both, MakeSwatch(10, 20, 30));
    EXPECT_EQ(ContentsOf(*other).swatch, MakeSwatch(10, 20, 30));
    // Only the entity that changed is in the step, which is one.
    EXPECT_EQ(document.History().Step(steps).Name(), "Colour " + other->GetName());
    SetTextureEnabled(document, both, true, grass);
    SetTextureScale(document, both, 2.5);
    ChooseTexture(document, both, grass);
    EXPECT_EQ(document.History().Count(), steps + 4);
    EXPECT_EQ(document.History().Step(steps + 2).Name(), "Texture scale 2 entities");
    const BarContents shown = ContentsOf(both, mixed);
    EXPECT_FALSE(mixed.colour || mixed.texture || mixed.scale);
    EXPECT_EQ(shown.texture, grass);
    EXPECT_EQ(shown.scale, 2.5);
    document.Undo();
    ContentsOf(both, mixed);
    EXPECT_TRUE(mixed.texture);
    EXPECT_FALSE(mixed.scale);
}

} // namespace
