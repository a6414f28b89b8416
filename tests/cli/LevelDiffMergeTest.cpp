#include "CdocMain.h"
#include "DiffReport.h"
#include "Entity.h"
#include "EntityFields.h"
#include "EntityRegistry.h"
#include "HeadlessEditor.h"
#include "LevelDiff.h"
#include "LevelMatch.h"
#include "LevelMerge.h"
#include "LevelText.h"
#include "TempDir.h"
#include "TextureLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>

namespace {

// Every kind, two of them textured (the textures of data/textures). Top first: Tree01 (green),
// Tree02 (red), Sign01, Building01, Road01, KVPolygon01.
const char* kBase = "KVPolygon 178 178 178 grass.png 2.0 4 0 0 200 0 200 100 0 100\r\n"
                    "Road 255 127 63 asphalt.png 1.0 4 -60 0 -20 0 20 0 60 0 20\r\n"
                    "Building 0 255 255 null 1.0 2 30 30 70 45\r\n"
                    "Sign 255 255 0 null 1.0 2 0 50 0 60\r\n"
                    "Tree 255 0 0 null 1.0 2 100 50 110 50\r\n"
                    "Tree 0 255 0 null 1.0 2 150 50 155 50\r\n";

using Edit = std::function<void(CdocMain&)>;

// GoogleTest makes a new fixture for each test, so the file numbers start again in a folder of
// their own. The documents are locals of the test bodies and are gone before the editor whose
// services they use.
class LevelDiffMerge : public ::testing::Test {
protected:
    // Each call writes to a new file name, because a test holds several documents at a time: a
    // merge needs base, ours and theirs. A failed load is recorded as a test failure, but the
    // document is still returned and the test goes on.
    std::unique_ptr<CdocMain> Open(const std::string& text) {
        auto document = editor.NewDocument();
        EXPECT_TRUE(document->OnOpenDocument(dir.Write("level" + std::to_string(++files) + ".kv", text)));
        return document;
    }
    // The base level after the edits, as its file holds it.
    std::string Edited(const std::vector<Edit>& edits) {
        // Each call starts from a fresh base, so one edit list can be used twice: the merge test
        // runs it alone for one side and again as part of the combined list.
        auto document = Open(kBase);
        for (const Edit& edit : edits) {
            edit(*document);
        }
        return document->Writer().FormatToString();
    }
    // DiffLevels works from the pairs that MatchLevels made, so the text tests both: a wrong
    // pairing shows as a different report. Equal levels give an empty string.
    std::string DiffText(const std::string& oldText, const std::string& newText) {
        const auto a = Open(oldText);
        const auto b = Open(newText);
        const LevelMatch match = MatchLevels(a->Entities(), b->Entities(), editor.services.Library());
        std::ostringstream out;
        WriteDiffText(DiffLevels(a->Entities(), b->Entities(), match, editor.services.Library()),
                      editor.services.Library(), out);
        return out.str();
    }

    TempDir dir;
    HeadlessEditor editor;
    // Raised before it is used, so the first file is level1.kv.
    int files = 0;
};

// The position must exist in the level, as the pointer is dereferenced without a test.
Entity& At(CdocMain& d, int position) {
    return *d.GetEntityAt(position);
}

// The pivot follows from the points and is recalculated after the move. For a road it is the
// centre of the box around the points: moving the two middle ones by (5, 5) leaves x between -60
// and 60 and makes y run from 0 to 5, so the pivot goes from (0, 0) to (0, 2.5).
Edit MovePoint(int position, int index, double dx, double dy) {
    return [=](CdocMain& d) {
        const Vector3 p = At(d, position).GetPoint(index);
        At(d, position).SetPoint(Vector3(p.x + dx, p.y + dy, 0.0), index);
        At(d, position).RecalculatePivot();
    };
}
// Colour components run from 0 to 1, while the text holds them as 0 to 255: Vector3(1, 0, 0) is
// reported as 255 0 0.
Edit Recolour(int position, Vector3 colour) {
    return [=](CdocMain& d) { At(d, position).SetColour(colour); };
}
Edit Retexture(int position, const char* name) {
    return [=](CdocMain& d) {
        auto binding = std::make_unique<TextureBinding>();
        binding->texture = d.Library().FindTexture(name);
        // The old scale is carried over, or 1.0 is taken for an entity without texture, so this
        // edit changes the texture's name alone. Merged with a rescale to 4, the polygon must then
        // have water.png at scale 4.
        binding->scale = At(d, position).GetTexture() ? At(d, position).GetTexture()->scale : 1.0;
        At(d, position).SetTexture(std::move(binding));
    };
}
// Needs a textured entity, since the binding is used without a test. In the base level those are
// the road and the polygon.
Edit Rescale(int position, double scale) {
    return [=](CdocMain& d) { At(d, position).GetTexture()->scale = scale; };
}
Edit Widen(int position, double width) {
    return [=](CdocMain& d) { At(d, position).SetWidth(width); };
}
// The text before the first space, "Sign" in kNewSign, chooses the kind to create, and ReadLine
// then gets the whole line with that word still in it. The entity lands at the given position and
// those from there on move one down.
Edit Add(int position, const char* line) {
    return [=](CdocMain& d) {
        auto e =
            d.Registry().CreateEntity(std::string_view(line).substr(0, std::string_view(line).find(' ')));
        e->ReadLine(line, d.Library());
        e->RecalculatePivot();
        d.InsertEntity(position, std::move(e));
    };
}
Edit Remove(int position) {
    return [=](CdocMain& d) { d.TakeEntity(position); };
}
// The entity is looked up when the edit runs, not when it is made, so earlier edits in the list
// decide which one is meant.
Edit Order(int position, OrderMove move) {
    return [=](CdocMain& d) { d.ChangeDrawingOrder(move, &At(d, position)); };
}
// Mirrors x about 0: a point at 150 goes to -150, a move of -300. The base level's sign has x 0 in
// both points, so it does not change and the report leaves it out.
Edit Flip() {
    return [](CdocMain& d) { d.FlipHorizontal(); };
}

// These hold for the untouched base level. After an edit that adds, removes or moves an entity,
// later edits have to count again: the combination case widens the road at position 3, not at
// kRoad.
constexpr int kTree01 = 0, kTree02 = 1, kSign = 2, kBuilding = 3, kRoad = 4, kPolygon = 5;
const char* kNewSign = "Sign 10 20 30 null 1.0 2 -100 -100 -100 -50";

struct DiffCase {
    const char* name;
    std::vector<Edit> edits;
    const char* expected;
};

TEST_F(LevelDiffMerge, DiffReportsExactlyTheEditsMadeToEveryKind) {
    const std::vector<DiffCase> cases = {
        {"move points",
         {MovePoint(kRoad, 1, 5, 5), MovePoint(kRoad, 2, 5, 5), MovePoint(kPolygon, 0, -0.5, 0)},
         "changed Road01: points 1, 2 moved by (5, 5); pivot (0, 0) -> (0, 2.5)\n"
         "changed KVPolygon01: point 0 moved by (-0.5, 0); pivot (100, 50) -> (99.75, 50)\n"},
        {"recolour",
         {Recolour(kBuilding, Vector3(1, 0, 0))},
         "changed Building01: colour 0 255 255 -> 255 0 0\n"},
        {"retexture", {Retexture(kRoad, "brick.bmp")}, "changed Road01: texture asphalt.png -> brick.bmp\n"},
        {"rescale", {Rescale(kPolygon, 3.25)}, "changed KVPolygon01: texture scale 2 -> 3.25\n"},
        {"widen", {Widen(kRoad, 32.5)}, "changed Road01: width 20 -> 32.5\n"},
        {"add", {Add(0, kNewSign)}, "added Sign01 at position 0, centre (-100, -75)\n"},
        {"remove", {Remove(kTree02)}, "removed Tree02 from position 1, centre (100, 50)\n"},
        {"reorder", {Order(kBuilding, MoveToTop)}, "moved Building01: position 3 -> 0\n"},
        // Mirrored far from where they stood, the trees and the building are no longer alike: they
        // read as removed and added; the road keeps its centre, the polygon half its points.
        {"flip",
         {Flip()},
         "added Tree01 at position 0, centre (-150, 50)\n"
         "added Tree02 at position 1, centre (-100, 50)\n"
         "removed Tree01 from position 0, centre (150, 50)\n"
         "removed Tree02 from position 1, centre (100, 50)\n"
         "added Building01 at position 3, centre (-50, 37.5)\n"
         "removed Building01 from position 3, centre (50, 37.5)\n"
         "changed Road01: point 0 moved by (120, 0); point 1 moved by (40, 0); point 2 moved by (-40, 0); "
         "point 3 moved by (-120, 0)\n"
         "changed KVPolygon01: points 1, 2 moved by (-400, 0); pivot (100, 50) -> (-100, 50)\n"},
        {"combination",
         {Recolour(kSign, Vector3(0, 0, 1)), Order(kSign, MoveToBottom), Remove(kTree01), Add(2, kNewSign),
          Widen(3, 25)},
         "removed Tree01 from position 0, centre (150, 50)\n"
         "added Sign01 at position 2, centre (-100, -75)\n"
         "changed Road01: width 20 -> 25\n"
         "changed Sign02 (was Sign01): colour 255 255 0 -> 0 0 255; position 2 -> 5\n"},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiffText(kBase, Edited(c.edits)), c.expected);
    }
}

TEST_F(LevelDiffMerge, LevelsEqualAsLevelsHaveNoDifferencesWhateverTheirBytes) {
    // Bare line feeds, extra spaces, other number spellings, blank lines.
    const std::string respelt = "KVPolygon 178 178 178 grass.png 2.000000 4 0 0 200.0 0 200 1e2 0 100\n"
                                "\n"
                                "  Road 255 127 63 asphalt.png 1 4 -60 0 -20 0 20 0 60 0 20.0000001\n"
                                "Building 0 255 255 null 1.0 2 30 30 70 45   \n"
                                "Sign 255 255 0 null 1.0 2 0 50 0 60\n"
                                "Tree 255 0 0 null 1.0 2 100 50 110 50\n"
                                "Tree 0 255 0 null 7 2 150 50 155 50\n";
    // The road's width of 20.0000001 has the same six decimals as 20, and the tree's scale of 7
    // means nothing without a texture, so neither counts as a difference.
    EXPECT_EQ(DiffText(kBase, respelt), "");
    EXPECT_EQ(DiffText("", ""), "");
}

TEST_F(LevelDiffMerge, OnlyAlikeEntitiesPairAndTheBestAgreementFirst) {
    // Each recoloured road is alike both old roads (centres within their size) and pairs with the one
    // of its point count; of three identical trees one is removed; the recoloured tree pairs with the
    // tree whose other fields agree; a sign removed and another added far away stay two entries.
    const std::string old = "Sign 9 9 9 null 1.0 2 2000 2000 2000 2010\r\n"
                            "Road 1 1 1 null 1.0 4 0 0 10 0 20 0 30 0 5\r\n"
                            "Road 1 1 1 null 1.0 7 0 0 10 0 20 0 30 0 40 0 50 0 60 0 5\r\n"
                            "Tree 255 0 0 null 1.0 2 0 0 5 0\r\nTree 255 0 0 null 1.0 2 0 0 5 0\r\n"
                            "Tree 255 0 0 null 1.0 2 0 0 5 0\r\n"
                            "Tree 0 0 255 null 1.0 2 900 0 905 0\r\n"
                            "Tree 0 0 255 null 1.0 2 0 0 7 0\r\n";
    const std::string changed = "Sign 9 9 9 null 1.0 2 -2000 -2000 -2000 -1990\r\n"
                                "Road 9 9 9 null 1.0 4 5 0 15 0 25 0 35 0 5\r\n"
                                "Road 9 9 9 null 1.0 7 5 0 15 0 25 0 35 0 45 0 55 0 65 0 5\r\n"
                                "Tree 255 0 0 null 1.0 2 0 0 5 0\r\nTree 255 0 0 null 1.0 2 0 0 5 0\r\n"
                                "Tree 0 255 0 null 1.0 2 900 0 905 0\r\n"
                                "Tree 0 0 255 null 1.0 2 0 0 7 0\r\n";
    EXPECT_EQ(DiffText(old, changed),
              "changed Tree02: colour 0 0 255 -> 0 255 0\n"
              "removed Tree05 from position 4, centre (0, 0)\n"
              "changed Road01: all points moved by (5, 0); pivot (30, 0) -> (35, 0); colour 1 1 1 -> 9 9 9\n"
              "changed Road02: all points moved by (5, 0); pivot (15, 0) -> (20, 0); colour 1 1 1 -> 9 9 9\n"
              "added Sign01 at position 6, centre (-2000, -1995)\n"
              "removed Sign01 from position 7, centre (2000, 2005)\n");
}

// The levels as top-first lists of entity lines.
std::string Level(const std::vector<std::string>& topFirst) {
    std::string text;
    for (auto line = topFirst.rbegin(); line != topFirst.rend(); ++line) {
        text += *line + "\r\n";
    }
    return text;
}

std::string TreeAt(int x, int red = 255) {
    return "Tree " + std::to_string(red) + " 0 0 null 1.0 2 " + std::to_string(x) + " 0 " +
           std::to_string(x + 5) + " 0";
}

TEST_F(LevelDiffMerge, MovesAreTheEntitiesOutsideTheLongestRunKeptInOrder) {
    const std::string polygon = "KVPolygon 9 9 9 null 1.0 3 0 0 50 0 25 40";
    const std::vector<std::string> trees = {TreeAt(0), TreeAt(100), TreeAt(200), TreeAt(300), TreeAt(400)};
    // The unchanged polygon brought from the bottom to the top, among trees recoloured, removed and added.
    EXPECT_EQ(DiffText(Level({trees[0], trees[1], trees[2], trees[3], polygon}),
                       Level({polygon, TreeAt(0, 1), TreeAt(200, 2), TreeAt(300, 3), TreeAt(500)})),
              "moved KVPolygon01: position 4 -> 0\n"
              "changed Tree01: colour 255 0 0 -> 1 0 0\n"
              "removed Tree02 from position 1, centre (100, 0)\n"
              "changed Tree02 (was Tree03): colour 255 0 0 -> 2 0 0\n"
              "changed Tree03 (was Tree04): colour 255 0 0 -> 3 0 0\n"
              "added Tree04 at position 4, centre (500, 0)\n");
    // Halves swapped about a recoloured middle: the middle is out of the run kept, yet where it stood,
    // so no move is shown for it.
    EXPECT_EQ(DiffText(Level(trees), Level({trees[3], trees[4], TreeAt(200, 7), trees[0], trees[1]})),
              "moved Tree01 (was Tree04): position 3 -> 0\n"
              "moved Tree02 (was Tree05): position 4 -> 1\n"
              "changed Tree03: colour 255 0 0 -> 7 0 0\n");
}

TEST(EntityFields, NumbersAreTheSameExactlyWhenTheirFileTextsAre) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto text = [](double v) {
        std::string out;
        AppendDecimal(out, v);
        return out;
    };
    for (int i = 0; i < 200000; ++i) {
        const double magnitude = std::pow(10.0, static_cast<double>(i % 14) - 7.0);
        const double a = unit(random) * magnitude;
        // Near neighbours, and numbers half a millionth from a rounding step.
        const double b = i % 3 == 0   ? a + unit(random) * 3e-6
                         : i % 3 == 1 ? std::nextafter(a, a + 1.0)
                                      : (std::floor(a * 1e6) + 0.5) / 1e6;
        EXPECT_EQ(EntityFields::SameDecimal(a, b), text(a) == text(b)) << text(a) << " " << text(b);
    }
    EXPECT_FALSE(EntityFields::SameDecimal(-1e-9, 1e-9)); // "-0.000000" and "0.000000"
    EXPECT_TRUE(EntityFields::SameDecimal(0.0, -0.0));
}

struct MergeCase {
    const char* name;
    std::vector<Edit> ours, theirs;
    // What each conflict says. Without any, the merge equals applying ours then theirs, or only ours
    // where both sides made the same change.
    std::vector<const char*> conflicts;
    int entities = 0; // with conflicts, the merged level's entity count
    // Set where both sides hold the same edits. Running an addition twice would give two signs
    // where the merge gives one.
    bool same = false;
};

TEST_F(LevelDiffMerge, MergeTakesBothSidesAndKeepsBothVersionsOfAConflict) {
    const std::vector<MergeCase> cases = {
        {"points and colour of one entity",
         {MovePoint(kRoad, 0, 0, 10)},
         {Recolour(kRoad, Vector3(0, 0, 1))},
         {}},
        {"different points of one entity",
         {MovePoint(kPolygon, 1, 0, 10)},
         {MovePoint(kPolygon, 3, -5, 0), MovePoint(kPolygon, 0, 2, 2)},
         {}},
        {"the same point moved alike", {MovePoint(kRoad, 2, 4, 4)}, {MovePoint(kRoad, 2, 4, 4)}, {}, 0, true},
        {"one point moved differently",
         {MovePoint(kRoad, 2, 4, 4), MovePoint(kRoad, 0, 1, 0)},
         {MovePoint(kRoad, 2, 0, 8)},
         {"points changed on both sides"},
         7},
        {"the same change on both sides",
         {Recolour(kBuilding, Vector3(1, 0, 0))},
         {Recolour(kBuilding, Vector3(1, 0, 0))},
         {}},
        {"retexture and rescale", {Retexture(kPolygon, "water.png")}, {Rescale(kPolygon, 4)}, {}},
        {"added on one side, removed on the other", {Add(2, kNewSign)}, {Remove(kTree01)}, {}},
        {"added on both sides", {Add(3, kNewSign)}, {Add(1, "Tree 1 2 3 null 1.0 2 9 9 10 10")}, {}},
        {"added alike on both sides", {Add(0, kNewSign)}, {Add(0, kNewSign)}, {}, 0, true},
        {"reorder and widen", {Widen(kRoad, 40)}, {Order(kBuilding, MoveToTop), Order(kPolygon, MoveUp)}, {}},
        {"reorder both sides alike", {Order(kSign, MoveToBottom)}, {Order(kSign, MoveToBottom)}, {}, 0, true},
        {"flip and add", {Flip()}, {Add(0, kNewSign)}, {}},
        {"colour changed differently",
         {Recolour(kBuilding, Vector3(1, 0, 0))},
         {Recolour(kBuilding, Vector3(0, 0, 1)), Widen(kRoad, 30)},
         {"colour changed on both sides"},
         7},
        {"removed and changed",
         {Remove(kTree02)},
         {MovePoint(kTree02, 1, 1, 1)},
         {"removed in ours, changed in theirs"},
         6},
        {"changed and removed",
         {Rescale(kPolygon, 5)},
         {Remove(kPolygon)},
         {"removed in theirs, changed in ours"},
         6},
        {"removed and unchanged", {Remove(kSign)}, {Recolour(kTree01, Vector3(0, 0, 0))}, {}},
        {"moved apart",
         {Order(kBuilding, MoveToTop)},
         {Order(kBuilding, MoveToBottom)},
         {"moved to different places"},
         7},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto base = Open(kBase);
        const auto ours = Open(Edited(c.ours));
        const auto theirs = Open(Edited(c.theirs));
        const LevelMergeResult merged =
            MergeLevels(base->Entities(), ours->Entities(), theirs->Entities(), editor.services.Library());
        auto result = editor.NewDocument();
        for (const MergedEntity& e : merged.entities) {
            result->InsertEntity(result->GetEntityCount(), e.Build());
        }
        std::vector<std::string> conflicts;
        for (const MergeConflict& conflict : merged.conflicts) {
            conflicts.push_back(conflict.what);
        }
        EXPECT_EQ(conflicts, std::vector<std::string>(c.conflicts.begin(), c.conflicts.end()));
        if (c.conflicts.empty()) {
            std::vector<Edit> both = c.ours;
            if (!c.same) {
                both.insert(both.end(), c.theirs.begin(), c.theirs.end());
            }
            EXPECT_EQ(result->Writer().FormatToString(), Edited(both));
        } else {
            EXPECT_EQ(result->GetEntityCount(), c.entities);
        }
    }
}

TEST_F(LevelDiffMerge, AnyReorderingOnOneSideIsTakenWhole) {
    // Entities moved one after another, next to each other and to either end, on either side.
    std::vector<std::string> trees;
    for (int i = 0; i < 10; ++i) {
        trees.push_back(TreeAt(i * 100));
    }
    const std::string baseText = Level(trees);
    std::mt19937 random(28);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> reordered = trees;
        std::shuffle(reordered.begin(), reordered.end(), random);
        const bool oursMoved = round % 2 == 0;
        SCOPED_TRACE(round);
        const auto base = Open(baseText);
        const auto ours = Open(oursMoved ? Level(reordered) : baseText);
        const auto theirs = Open(oursMoved ? baseText : Level(reordered));
        const LevelMergeResult merged =
            MergeLevels(base->Entities(), ours->Entities(), theirs->Entities(), editor.services.Library());
        EXPECT_TRUE(merged.conflicts.empty());
        auto result = editor.NewDocument();
        for (const MergedEntity& e : merged.entities) {
            result->InsertEntity(result->GetEntityCount(), e.Build());
        }
        EXPECT_EQ(result->Writer().FormatToString(), (oursMoved ? ours : theirs)->Writer().FormatToString());
    }
}

TEST_F(LevelDiffMerge, AConflictKeepsOursDirectlyAboveTheirs) {
    const auto base = Open(kBase);
    const auto ours = Open(Edited({Recolour(kBuilding, Vector3(1, 0, 0)), Widen(kRoad, 30)}));
    const auto theirs = Open(Edited({Recolour(kBuilding, Vector3(0, 0, 1))}));
    const LevelMergeResult merged =
        MergeLevels(base->Entities(), ours->Entities(), theirs->Entities(), editor.services.Library());
    // An assertion that ends the test, as the lines below index into the list.
    ASSERT_EQ(merged.conflicts.size(), 1u);
    EXPECT_EQ(merged.conflicts[0].ours->GetName(), "Building01");
    EXPECT_EQ(merged.conflicts[0].theirs->GetName(), "Building01");
    ASSERT_EQ(merged.entities.size(), 7u);
    // The building was at position 3. Ours, the red one, stays there, theirs, the blue one,
    // follows at 4, and the road is pushed from 4 to 5.
    EXPECT_EQ(ColourToInteger(merged.entities[3].Build()->GetColour().x), 255);
    EXPECT_EQ(ColourToInteger(merged.entities[4].Build()->GetColour().z), 255);
    // The other change is taken as usual.
    EXPECT_DOUBLE_EQ(merged.entities[5].Build()->GetWidth(), 30.0);
}

// In a reversed level no two trees keep their order, so one at most can count as having stayed and
// the other 5999 are moves.
TEST_F(LevelDiffMerge, ALevelInReverseOrderIsAllMovesButOne) {
    // Too many differences for the exact search: the lines found once on each side anchor the match.
    std::string forward, backward;
    constexpr int kCount = 6000;
    std::vector<std::string> lines;
    for (int i = 0; i < kCount; ++i) {
        // The x value makes each line unique within a level, so each tree has exactly one equal on
        // the other side.
        lines.push_back("Tree 255 0 0 null 1.0 2 " + std::to_string(i) + " 0 " + std::to_string(i) +
                        " 5\r\n");
    }
    for (int i = 0; i < kCount; ++i) {
        forward += lines[i];
        backward += lines[kCount - 1 - i];
    }
    const auto a = Open(forward);
    const auto b = Open(backward);
    const LevelMatch match = MatchLevels(a->Entities(), b->Entities(), editor.services.Library());
    const auto differences = DiffLevels(a->Entities(), b->Entities(), match, editor.services.Library());
    ASSERT_EQ(differences.size(), static_cast<std::size_t>(kCount - 1));
    for (const EntityDifference& d : differences) {
        EXPECT_EQ(d.kind, EntityDifference::Moved);
        // Tree i is at position 5999 - i in the first level and at i in the second, so the two add
        // up to 5999: tree 100 goes from 5899 to 100.
        EXPECT_EQ(d.oldPosition, kCount - 1 - d.newPosition);
    }
}

TEST_F(LevelDiffMerge, AReportOfManyDifferencesKeepsTheirOrder) {
    // Enough differences for many runs of them, each removed tree standing just above the next.
    constexpr int kCount = 150000;
    std::string before, after;
    std::vector<std::pair<EntityDifference::Kind, int>> expected; // top first
    for (int i = kCount - 1; i >= 0; --i) {
        const std::string x = std::to_string(i * 10);
        const std::string line = " 0 0 null 1.0 2 " + x + " 0 " + x + " 5\r\n";
        before += "Tree 255" + line;
        if (i % 7 != 0) {
            after += (i % 3 == 0 ? "Tree 9" : "Tree 255") + line;
        }
    }
    for (int i = 0; i < kCount; ++i) {
        if (i % 7 == 0) {
            expected.emplace_back(EntityDifference::Removed, i);
        } else if (i % 3 == 0) {
            expected.emplace_back(EntityDifference::Changed, i);
        }
    }
    const auto a = Open(before);
    const auto b = Open(after);
    const TextureLibrary& library = editor.services.Library();
    const auto differences =
        DiffLevels(a->Entities(), b->Entities(), MatchLevels(a->Entities(), b->Entities(), library), library);
    // Each report equals the reports of the differences one by one, joined.
    const std::string head = "{\"equal\": false, \"differences\": [";
    const std::string tail = "\n]}\n";
    std::vector<std::pair<EntityDifference::Kind, int>> found;
    std::string texts, jsons = head;
    for (const EntityDifference& d : differences) {
        found.emplace_back(d.kind, d.oldPosition);
        std::ostringstream text, json;
        WriteDiffText({d}, library, text);
        texts += text.str();
        WriteDiffJson({d}, library, json);
        const std::string one = json.str();
        jsons += (jsons.size() > head.size() ? "," : "") +
                 one.substr(head.size(), one.size() - head.size() - tail.size());
    }
    jsons += tail;
    EXPECT_EQ(found, expected);
    std::ostringstream text, json;
    WriteDiffText(differences, library, text);
    EXPECT_EQ(text.str(), texts);
    WriteDiffJson(differences, library, json);
    EXPECT_EQ(json.str(), jsons);
}

} // namespace
