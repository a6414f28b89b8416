/*
 * Checks matching, diffing and merging on levels kept as text. A small base level with every
 * entity kind is opened, changed by short edit functions, saved to text and opened again, so the
 * levels compared have been through a file. The diff tests compare the printed report word for
 * word, and the merge tests compare the merged level with the base after the edits of both sides.
 * Positions count from the top, where the last line of a level's text is position 0. Edits run in
 * order, so a position refers to the level as the previous edits left it.
 */
#include "CdocMain.h"
#include "DiffReport.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HeadlessEditor.h"
#include "LevelDiff.h"
#include "LevelMatch.h"
#include "LevelMerge.h"
#include "LevelText.h"
#include "TempDir.h"
#include "TextureLibrary.h"

#include <gtest/gtest.h>

#include <functional>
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
    // An entity that only shifts because another one moved gets no line: with the building brought
    // to the top, the trees and the sign go one down unreported. Names count within a kind from
    // the top of each level, so the old sign becomes Sign02 when a new one is added above it.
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
        {"add", {Add(0, kNewSign)}, "added Sign01 at position 0\n"},
        {"remove", {Remove(kTree02)}, "removed Tree02 from position 1\n"},
        {"reorder", {Order(kBuilding, MoveToTop)}, "moved Building01: position 3 -> 0\n"},
        {"flip",
         {Flip()},
         "changed Tree01: point 0 moved by (-300, 0); point 1 moved by (-310, 0); pivot (150, 50) -> (-150, "
         "50)\n"
         "changed Tree02: point 0 moved by (-200, 0); point 1 moved by (-220, 0); pivot (100, 50) -> (-100, "
         "50)\n"
         "changed Building01: point 0 moved by (-60, 0); point 1 moved by (-140, 0); pivot (50, 37.5) -> "
         "(-50, "
         "37.5)\n"
         "changed Road01: point 0 moved by (120, 0); point 1 moved by (40, 0); point 2 moved by (-40, 0); "
         "point 3 "
         "moved by (-120, 0)\n"
         "changed KVPolygon01: points 1, 2 moved by (-400, 0); pivot (100, 50) -> (-100, 50)\n"},
        {"combination",
         {Recolour(kSign, Vector3(0, 0, 1)), Order(kSign, MoveToBottom), Remove(kTree01), Add(2, kNewSign),
          Widen(3, 25)},
         "removed Tree01 from position 0\n"
         "added Sign01 at position 2\n"
         "changed Road01: width 20 -> 25\n"
         "changed Sign02 (was Sign01): colour 255 255 0 -> 0 0 255; position 2 -> 5\n"},
    };
    // In the combination case the sign goes to the bottom, position 5, and removing the first tree
    // brings it to 4. The sign added at 2 pushes it back to 5 and the road from 2 to 3, which is
    // where Widen finds it.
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

TEST_F(LevelDiffMerge, MatchingPrefersTheSamePointCountThenFewerDifferencesThenNearness) {
    // Each changed road pairs with the old road of its point count, however far; of three identical
    // trees one is removed; the recoloured tree pairs with the tree whose other fields agree.
    const std::string old = "Road 1 1 1 null 1.0 4 0 0 1 0 2 0 3 0 5\r\n"
                            "Road 1 1 1 null 1.0 7 500 0 501 0 502 0 503 0 504 0 505 0 506 0 5\r\n"
                            "Tree 255 0 0 null 1.0 2 0 0 5 0\r\nTree 255 0 0 null 1.0 2 0 0 5 0\r\n"
                            "Tree 255 0 0 null 1.0 2 0 0 5 0\r\n"
                            "Tree 0 0 255 null 1.0 2 900 0 905 0\r\n"
                            "Tree 0 0 255 null 1.0 2 0 0 7 0\r\n";
    // From the top, the old level has blue trees at 0 and 1, red ones at 2 to 4 and the roads at 5
    // and 6. The seven-point road goes from x 500 to 506 back to 0 to 6, so its pivot x goes from
    // 503 to 3; pairing by nearness would have crossed the two roads.
    const std::string changed = "Road 9 9 9 null 1.0 4 500 0 501 0 502 0 503 0 5\r\n"
                                "Road 9 9 9 null 1.0 7 0 0 1 0 2 0 3 0 4 0 5 0 6 0 5\r\n"
                                "Tree 255 0 0 null 1.0 2 0 0 5 0\r\nTree 255 0 0 null 1.0 2 0 0 5 0\r\n"
                                "Tree 0 255 0 null 1.0 2 900 0 905 0\r\n"
                                "Tree 0 0 255 null 1.0 2 0 0 7 0\r\n";
    // The green tree pairs with the blue one at x 900, where the points agree and the colour alone
    // differs. Of the three equal red trees the lowest, Tree05, is the one reported as removed.
    EXPECT_EQ(DiffText(old, changed),
              "changed Tree02: colour 0 0 255 -> 0 255 0\n"
              "removed Tree05 from position 4\n"
              "changed Road01: all points moved by (-500, 0); pivot (503, 0) -> (3, 0); "
              "colour 1 1 1 -> 9 9 9\n"
              "changed Road02: all points moved by (500, 0); pivot (1.5, 0) -> (501.5, 0); "
              "colour 1 1 1 -> 9 9 9\n");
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
    // In a case without conflicts the edits of theirs must still hit the right entities after ours
    // have run, because the expected level is made by running both lists in turn. The flip comes
    // before the addition for that reason: the sign added by theirs is not mirrored.
    const std::vector<MergeCase> cases = {
        {"points and colour of one entity",
         {MovePoint(kRoad, 0, 0, 10)},
         {Recolour(kRoad, Vector3(0, 0, 1))},
         {}},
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
        // Each side is saved and opened again, so the merge has to find by content which entities
        // belong together.
        const auto ours = Open(Edited(c.ours));
        const auto theirs = Open(Edited(c.theirs));
        const LevelMergeResult merged =
            MergeLevels(base->Entities(), ours->Entities(), theirs->Entities(), editor.services.Library());
        auto result = editor.NewDocument();
        // The merged entities come top first. Inserting each at the current count puts it below
        // the one before and keeps that order.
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
            // The saved text covers order, points, colours, textures and widths in one comparison.
            EXPECT_EQ(result->Writer().FormatToString(), Edited(both));
        } else {
            // A conflict between two versions adds one entity to the base's six, giving 7. Where
            // one side removed the entity, its changed version alone is kept, so the count is 6
            // and not 5.
            EXPECT_EQ(result->GetEntityCount(), c.entities);
        }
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

} // namespace
