#include "LevelRecovery.h"

#include "Fifo.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

// A description of the level at path left by an editor of an earlier boot, written at time.
RecoveryDescription Left(const std::string& path, const std::string& title, std::int64_t time) {
    RecoveryDescription description;
    description.path = path;
    description.title = title;
    description.time = time;
    description.owner = ProcessIdentity::Current();
    description.owner.boot = "an earlier boot";
    return description;
}

// A recovery folder in a temporary state folder, and a check that records the files it was asked
// to read.
struct RecoveryFolder {
    TempDir state;
    std::string folder = state.Path() + "/recovery";
    std::set<std::string> read;

    void Add(const std::string& name, const RecoveryDescription& description,
             const std::string& level = "Sign\r\n") {
        std::string error;
        ASSERT_TRUE(RecoveryFiles::Write(folder, name, level, description, error)) << error;
    }
    // Add without syncing each file to the disk, for many levels.
    void AddQuickly(const std::string& name, const RecoveryDescription& description) {
        std::string error;
        ASSERT_TRUE(RecoveryFiles::MakeFolder(folder, error)) << error;
        std::ofstream(RecoveryFiles::LevelFile(folder, name), std::ios::binary) << "Sign\r\n";
        std::ofstream(RecoveryFiles::DescriptionFile(folder, name), std::ios::binary) << description.Format();
    }
    LevelRecovery::Setup Setup(const std::string& home = "/nonexistent-home") {
        LevelRecovery::Setup setup;
        setup.check = [this](const std::string& file) {
            read.insert(std::filesystem::path(file).filename().string());
            return LevelRecovery::ReadCheck{true, ""};
        };
        setup.formatTime = [](std::time_t time) { return std::to_string(time); };
        setup.home = home;
        return setup;
    }
};

} // namespace

// Of many levels left behind only the 50 newest are read before the dialog and ticked; the rest are
// listed unticked, counted below the list.
TEST(LevelRecovery, OnlyTheNewestFiftyAreReadAndTicked) {
    RecoveryFolder recovery;
    for (int i = 0; i < 1100; ++i) {
        recovery.AddQuickly("autosave-" + std::to_string(i), Left("", "Level" + std::to_string(i), 1000 + i));
    }
    const LevelRecovery offered(recovery.folder, recovery.Setup());
    ASSERT_EQ(offered.Offers().size(), 1100u);
    EXPECT_EQ(recovery.read.size(), 50u);
    for (std::size_t i = 0; i < offered.Offers().size(); ++i) {
        const RecoveryOffer& offer = offered.Offers()[i];
        EXPECT_EQ(offer.name, "Level" + std::to_string(1099 - i));
        EXPECT_EQ(offer.ticked, i < 50) << i;
        EXPECT_TRUE(offer.readable) << i;
        EXPECT_EQ(recovery.read.count(offer.candidate.levelFile), i < 50 ? 1u : 0u) << i;
    }
    EXPECT_EQ(offered.MoreText(), "and 1,050 more, not ticked");

    RecoveryFolder few;
    few.Add("autosave-1", Left("", "One", 1));
    EXPECT_EQ(LevelRecovery(few.folder, few.Setup()).MoreText(), "");
}

// Titles and paths show as visible text, long ones shortened in the middle with the whole kept for
// the tooltip; a level whose path lies outside the home folder and the folders levels were opened
// from is pointed out; a level file that is not a regular file is never read.
TEST(LevelRecovery, WhatTheDialogShowsOfEachLevel) {
    RecoveryFolder recovery;
    const TempDir home, opened, elsewhere;
    const std::string longTitle = "a" + std::string(60000, 'b') + "z";
    recovery.Add("a", Left(home.File("levels/town.kv"), "town\u202e.kv\nsecond row", 9));
    recovery.Add("b", Left(opened.File("Level.kv"), longTitle, 8));
    recovery.Add("c", Left(elsewhere.File("outside.kv"), "outside.kv", 7));
    recovery.Add(
        "d", Left(home.File("../" + std::filesystem::path(elsewhere.Path()).filename().string() + "/up.kv"),
                  "up.kv", 6));
    recovery.Add("e", Left("", "Marvane1", 5));
    recovery.Add("f", Left(home.File("pipe.kv"), "pipe.kv", 4));
    std::filesystem::remove(RecoveryFiles::LevelFile(recovery.folder, "f"));
    ASSERT_TRUE(MakeFifo(RecoveryFiles::LevelFile(recovery.folder, "f")));

    LevelRecovery::Setup setup = recovery.Setup(home.Path());
    setup.openedFrom = {opened.Path()};
    const LevelRecovery offered(recovery.folder, setup);
    const std::vector<RecoveryOffer>& offers = offered.Offers();
    ASSERT_EQ(offers.size(), 6u);
    const std::string outside = "Path from the recovery file: check it before saving";

    EXPECT_EQ(offers[0].name, "town\\u202e.kv\\x0asecond row");
    EXPECT_EQ(offers[0].shownName, offers[0].name);
    EXPECT_EQ(offers[0].note, "");
    EXPECT_TRUE(offers[0].ticked);

    EXPECT_EQ(offers[1].name, longTitle);
    EXPECT_EQ(offers[1].shownName, "a" + std::string(28, 'b') + "\u2026" + std::string(29, 'b') + "z");
    EXPECT_EQ(offers[1].note, "");

    EXPECT_EQ(offers[2].note, outside);
    EXPECT_EQ(offers[3].note, outside);
    EXPECT_EQ(offers[4].path, "(never saved)");
    EXPECT_EQ(offers[4].note, "");

    EXPECT_EQ(offers[5].note, "Not a regular file");
    EXPECT_FALSE(offers[5].ticked);
    EXPECT_FALSE(offers[5].readable);
    EXPECT_EQ(recovery.read.count("f.kv"), 0u);
}

TEST(LevelRecovery, LongTextsAreShortenedInTheMiddleBetweenCharacters) {
    EXPECT_EQ(ShortenedInMiddle("abcdef", 6), "abcdef");
    EXPECT_EQ(ShortenedInMiddle("abcdefg", 6), "ab\u2026efg");
    // Two-byte and four-byte characters count as one each and are never cut.
    EXPECT_EQ(ShortenedInMiddle("\u00e9\u00e9\u00e9\u00e9\U0001F600\U0001F600\U0001F600", 5),
              "\u00e9\u00e9\u2026\U0001F600\U0001F600");
    EXPECT_EQ(ShortenedInMiddle("", 5), "");
}

TEST(LevelRecovery, LevelsTakenByAnotherEditorAreNamed) {
    EXPECT_EQ(RecoveredElsewhereText({"town.kv", "Marvane1"}),
              "Recovered by another Marvane:\n\ntown.kv\nMarvane1");
    const std::vector<std::string> many(25, "x.kv");
    const std::string text = RecoveredElsewhereText(many);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);
    EXPECT_TRUE(text.ends_with("\nx.kv\n... and 5 more")) << text;
}
