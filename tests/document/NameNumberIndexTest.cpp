#include "NameNumberIndex.h"
#include "CdocMain.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "RecordingShell.h"
#include "TextureLibrary.h"
#include "UsageIndex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

namespace {

// Pads to at least two digits and never cuts digits off: 9 gives "Road09" and 100 gives "Road100".
// The buffer holds 63 characters, so a prefix must stay short enough to leave room for up to ten
// digits.
std::string Printf02(const std::string& prefix, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%02i", prefix.c_str(), n);
    return buffer;
}

// The naming rule as written: try n = 1, 2, ... against every name in the list, then likewise numbers.
std::string BruteForceName(const CdocMain& document, const std::string& kind) {
    std::set<std::string> names;
    for (const auto& entity : document.Entities()) {
        names.insert(entity->GetName());
    }
    // Needs no upper bound, because a finite list leaves some n unused.
    for (int n = 1;; ++n) {
        const std::string name = Printf02(kind, n);
        if (names.count(name) == 0) {
            return name;
        }
    }
}

// Numbers are shared by all kinds, unlike names, so no kind is passed in. With 1, 2 and 4 in use
// the answer is 3.
int BruteForceNumber(const CdocMain& document) {
    std::set<int> used;
    for (const auto& entity : document.Entities()) {
        used.insert(entity->GetNumber());
    }
    int k = 1;
    while (used.count(k) > 0) {
        ++k;
    }
    return k;
}

} // namespace

TEST(NameNumberIndex, NamesFormatAndParseLikePrintf) {
    // The values sit on both sides of the change from padded to unpadded, at 9 and 10 and at 99
    // and 100, and end at the largest 32-bit int.
    for (int n : {1, 9, 10, 42, 99, 100, 1234, 2147483647}) {
        const std::string name = Printf02("Road", n);
        EXPECT_EQ(NameNumberIndex::FormatName("Road", n), name);
        std::string_view prefix;
        int parsed = 0;
        ASSERT_TRUE(NameNumberIndex::ParseName(name, prefix, parsed)) << name;
        EXPECT_EQ(prefix, "Road");
        EXPECT_EQ(parsed, n);
    }
    // None of these is "%s%02i" of a prefix and a positive n.
    for (const char* name :
         {"Road", "Road1", "Road00", "Road010", "Road000", "01", "", "Road99999999999", "Ro ad"}) {
        // "Road1" lacks its padding, "Road010" has a zero too many, "Road00" means n = 0, "01" has
        // no prefix, and the long one does not fit an int.
        std::string_view prefix;
        int parsed = 0;
        EXPECT_FALSE(NameNumberIndex::ParseName(name, prefix, parsed)) << name;
    }
}

TEST(UsageIndex, LeastFreeFillsGapsAndCountsRepeats) {
    UsageIndex index;
    EXPECT_EQ(index.LeastFree(), 1);
    for (int v : {1, 2, 4, 0, -3}) {
        index.Add(v);
    }
    // 0 and -3 are held too, but counting starts at 1, so the first gap after 1 and 2 is 3.
    EXPECT_EQ(index.LeastFree(), 3);
    index.Add(3);
    EXPECT_EQ(index.LeastFree(), 5);
    index.Add(2);
    index.Remove(2);
    EXPECT_EQ(index.LeastFree(), 5) << "2 is still held once";
    index.Remove(2);
    EXPECT_EQ(index.LeastFree(), 2);
    index.Remove(7); // never held
    index.Remove(4);
    index.Remove(3);
    EXPECT_EQ(index.LeastFree(), 2);
    index.Remove(1);
    EXPECT_EQ(index.LeastFree(), 1);
    // 0 and -3 were added and not removed, so a size of 0 shows that values below 1 are not
    // counted.
    EXPECT_EQ(index.Size(), 0u);
}

TEST(UsageIndex, HugeValuesNeitherBlockNorCostMemoryUntilReached) {
    UsageIndex index;
    index.Add(2000000000);
    index.Add(100);
    EXPECT_EQ(index.LeastFree(), 1);
    for (int v = 1; v < 100; ++v) {
        // 100 is already held while the loop fills 1 to 99, so adding 99 makes the answer jump
        // from 99 to 101.
        ASSERT_EQ(index.LeastFree(), v);
        index.Add(v);
    }
    EXPECT_EQ(index.LeastFree(), 101) << "100 was held all along";
    index.Remove(100);
    EXPECT_EQ(index.LeastFree(), 100);
    index.Remove(2000000000);
    EXPECT_EQ(index.Size(), 99u);
}

// Random creations, pastes, deletions and re-insertions, each naming checked against the rule as
// written. Few kinds and many deletions make gaps, repeats and names above 99 likely.
TEST(NameNumberIndex, DocumentNamingMatchesTheWrittenRule) {
    const auto registry = EntityRegistry::Build("no-icons");
    TextureLibrary library;
    RecordingShell shell;
    CdocMain document(*registry, library, shell, nullptr);
    ASSERT_TRUE(document.OnNewDocument());

    std::mt19937 random(20240611);
    const std::vector<std::string> kinds = {"Road", "Tree", "Sign"};
    std::vector<std::unique_ptr<Entity>> takenOut;
    for (int step = 0; step < 4000; ++step) {
        const int count = document.GetEntityCount();
        const int action = static_cast<int>(random() % 10);
        if (action < 5 || count == 0) {
            auto entity = registry->CreateEntity(kinds[random() % kinds.size()]);
            const std::string expectedName = BruteForceName(document, entity->GetClassName());
            const int expectedNumber = BruteForceNumber(document);
            document.AssignNameAndNumber(*entity);
            ASSERT_EQ(entity->GetName(), expectedName) << "step " << step;
            ASSERT_EQ(entity->GetNumber(), expectedNumber) << "step " << step;
            document.InsertEntity(static_cast<int>(random() % (count + 1)), std::move(entity));
        } else if (action < 7) {
            const Entity& source = *document.Entities()[random() % count];
            auto copy = source.CreateSame();
            copy->CopyFrom(source);
            const std::string expectedName = BruteForceName(document, copy->GetClassName());
            const int expectedNumber = BruteForceNumber(document);
            document.AssignNameAndNumber(*copy);
            ASSERT_EQ(copy->GetName(), expectedName) << "paste at step " << step;
            ASSERT_EQ(copy->GetNumber(), expectedNumber) << "paste at step " << step;
            document.InsertEntity(0, std::move(copy));
        } else if (action < 9 || takenOut.empty()) {
            takenOut.push_back(document.TakeEntity(static_cast<int>(random() % count)));
        } else {
            // Back in with its old name and number, wherever the list has moved meanwhile.
            document.InsertEntity(count, std::move(takenOut.back()));
            takenOut.pop_back();
        }
        // Positions are right at once, the indices below a change once they are brought up to date.
        for (int i = 0; i < document.GetEntityCount(); i += 1 + static_cast<int>(random() % 7)) {
            ASSERT_EQ(document.PositionOf(document.Entities()[i].get()), i) << "step " << step;
        }
        for (const auto& out : takenOut) {
            ASSERT_EQ(document.PositionOf(out.get()), -1) << "step " << step;
        }
        document.RenumberStaleIndices();
        for (int i = 0; i < document.GetEntityCount(); ++i) {
            ASSERT_EQ(document.Entities()[i]->pickIndex.value, i) << "step " << step;
        }
    }
}

// The full renumbering trusts nothing the list held before: indices set wrong at the top, in the
// middle and at the end, with nothing marked stale, all come back to their positions.
TEST(NameNumberIndex, UpdateIndicesRenumbersEveryPosition) {
    const auto registry = EntityRegistry::Build("no-icons");
    TextureLibrary library;
    RecordingShell shell;
    CdocMain document(*registry, library, shell, nullptr);
    ASSERT_TRUE(document.OnNewDocument());
    for (int i = 0; i < 200; ++i) {
        document.InsertEntity(document.GetEntityCount(), registry->CreateEntity("Tree"));
    }
    for (int position : {0, 1, 100, 199}) {
        document.GetEntityAt(position)->pickIndex.value = 7;
    }
    document.RenumberStaleIndices();
    ASSERT_EQ(document.GetEntityAt(0)->pickIndex.value, 7) << "nothing was stale";
    document.UpdateIndices();
    for (int i = 0; i < document.GetEntityCount(); ++i) {
        ASSERT_EQ(document.GetEntityAt(i)->pickIndex.value, i);
    }
}

TEST(NameNumberIndex, ReassigningAListedEntityTreatsItsOwnNameAsTaken) {
    const auto registry = EntityRegistry::Build("no-icons");
    TextureLibrary library;
    RecordingShell shell;
    CdocMain document(*registry, library, shell, nullptr);
    auto road = registry->CreateEntity("Road");
    document.AssignNameAndNumber(*road);
    Entity* listed = document.InsertEntity(0, std::move(road));
    ASSERT_EQ(listed->GetName(), "Road01");

    // The road is still listed as Road01 here, so that name counts as taken and it moves on to
    // Road02.
    document.AssignNameAndNumber(*listed);
    EXPECT_EQ(listed->GetName(), "Road02");
    EXPECT_EQ(listed->GetNumber(), 2);

    auto next = registry->CreateEntity("Road");
    document.AssignNameAndNumber(*next);
    EXPECT_EQ(next->GetName(), "Road01") << "the old name was released";
    EXPECT_EQ(next->GetNumber(), 1);
}
