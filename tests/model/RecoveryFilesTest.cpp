#include "RecoveryFiles.h"
#include "ChildProcess.h"
#include "Fifo.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process that has ended, as a recovery file left by it names it.
ProcessIdentity Ended() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    ProcessIdentity ended = ProcessIdentity::Current();
    ended.pid = child;
    WaitForChild(child);
    return ended;
}

// A candidate as a scan finds a level written under name.
RecoveryCandidate Candidate(const std::string& name) {
    RecoveryCandidate candidate;
    candidate.name = name;
    candidate.levelFile = name + ".kv";
    return candidate;
}

RecoveryDescription Described(const std::string& path, const ProcessIdentity& owner) {
    RecoveryDescription description;
    description.path = path;
    description.title = path.empty() ? "Marvane1" : std::filesystem::path(path).filename().string();
    description.time = 1766714400;
    description.owner = owner;
    description.disk = FileStamp::Of(path);
    return description;
}

} // namespace

// The path is kept as its bytes, whatever they are; a text that is not a whole description is none.
TEST(RecoveryFiles, DescriptionsReadBackAsTheyWereWritten) {
    RecoveryDescription description = Described("", ProcessIdentity::Current());
    description.path = std::string("/levels/a b%\n\xff\x01.kv");
    description.title = "a b%\n\xff\x01.kv";
    description.kind = RecoveryKind::InPlaceCopy;
    description.disk = {true, 12, 34, -5};
    const std::string text = description.Format();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
    EXPECT_EQ(RecoveryDescription::Parse(text), description);
    EXPECT_EQ(RecoveryDescription::Parse(Described("", ProcessIdentity::Current()).Format()),
              Described("", ProcessIdentity::Current()));

    for (const std::string& damaged :
         {std::string(), text.substr(0, 40), "marvane recovery 2" + text.substr(18),
          text.substr(0, text.find("kind")) + "kind other\n", text.substr(0, text.find("pid")),
          text.substr(0, text.find("path")) + "path %4\n" + text.substr(text.find("title")),
          text.substr(0, text.find("disk")) + "disk 1 2\n", std::string("\0\0\0", 3)}) {
        EXPECT_FALSE(RecoveryDescription::Parse(damaged)) << damaged;
    }
}

// An editor that ended, or a process of another boot that happens to have the same id, no longer
// runs; the process itself does.
TEST(RecoveryFiles, AProcessIsKnownByItsIdStartAndBoot) {
    const ProcessIdentity self = ProcessIdentity::Current();
    EXPECT_TRUE(self.IsRunning());
    EXPECT_FALSE(self.start.empty());
    EXPECT_FALSE(Ended().IsRunning());
    ProcessIdentity restarted = self;
    restarted.start += "1";
    EXPECT_FALSE(restarted.IsRunning());
    ProcessIdentity otherBoot = self;
    otherBoot.boot = "another boot";
    EXPECT_FALSE(otherBoot.IsRunning());
}

// A scan offers what ended editors left, with the state of each level's file, and leaves out the
// files of editors still running, those being recovered right now and anything else in the folder.
TEST(RecoveryFiles, AScanOffersWhatEndedEditorsLeft) {
    TempDir levels, state;
    const std::string folder = state.Path() + "/recovery";
    const ProcessIdentity ended = Ended();
    const std::string kept = levels.Write("kept.kv", "Tree\r\n");
    const std::string changed = levels.Write("changed.kv", "Tree\r\n");
    const std::string gone = levels.Write("gone.kv", "Tree\r\n");
    std::string error;
    const auto write = [&](const std::string& name, const RecoveryDescription& description) {
        ASSERT_TRUE(RecoveryFiles::Write(folder, name, "Sign\r\n", description, error)) << error;
    };
    write("a-kept", Described(kept, ended));
    write("b-changed", Described(changed, ended));
    write("c-gone", Described(gone, ended));
    write("d-untitled", Described("", ended));
    write("e-mine", Described(kept, ProcessIdentity::Current()));
    write("f-crashed", Described(kept, ended));
    const auto crashed = RecoveryFiles::Claim(folder, Candidate("f-crashed"), ended);
    ASSERT_TRUE(crashed);
    write("g-recovering", Described(kept, ended));
    const auto recovering =
        RecoveryFiles::Claim(folder, Candidate("g-recovering"), ProcessIdentity::Current());
    ASSERT_TRUE(recovering);
    levels.Write("changed.kv", "Tree\r\nTree\r\n");
    std::filesystem::remove(gone);
    // A level file whose description never came, from a process that ended.
    state.Write("recovery/autosave-" + std::to_string(ended.pid) + "-1a2b3c4d-1.kv", "Sign\r\n");
    state.Write("recovery/.autosave.kv.saving-abcdef", "half");
    state.Write("recovery/notes.txt", "");

    std::map<std::string, RecoveryCandidate> found;
    for (RecoveryCandidate& candidate : RecoveryFiles::Scan(folder)) {
        found[candidate.name] = candidate;
    }
    EXPECT_EQ(found.size(), 6u);
    EXPECT_EQ(found["a-kept"].disk, DiskState::Unchanged);
    EXPECT_EQ(found["b-changed"].disk, DiskState::Changed);
    EXPECT_EQ(found["c-gone"].disk, DiskState::Missing);
    EXPECT_EQ(found["d-untitled"].disk, DiskState::Untitled);
    EXPECT_TRUE(found["f-crashed"].crashedWhileRecovering);
    EXPECT_EQ(found["f-crashed"].levelFile, *crashed);
    EXPECT_FALSE(found["a-kept"].crashedWhileRecovering);
    const RecoveryCandidate& undescribed = found["autosave-" + std::to_string(ended.pid) + "-1a2b3c4d-1"];
    EXPECT_TRUE(undescribed.hasLevel);
    EXPECT_FALSE(undescribed.description);
    EXPECT_EQ(found["a-kept"].description, Described(kept, ended));
    EXPECT_TRUE(found["a-kept"].hasLevel);
    EXPECT_EQ(found.count("e-mine") + found.count("g-recovering"), 0u);

    for (const char* name : {"a-kept", "b-changed", "c-gone", "d-untitled", "e-mine"}) {
        RecoveryFiles::Remove(folder, name);
    }
    RecoveryFiles::Remove(folder, "f-crashed", *crashed);
    RecoveryFiles::Remove(folder, "g-recovering", *recovering);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 3);
}

// The folder is made with its parents, private to the user; something else in its place is an error.
TEST(RecoveryFiles, TheFolderIsMadeWhenMissing) {
    TempDir state;
    std::string error;
    ASSERT_TRUE(RecoveryFiles::MakeFolder(state.Path() + "/a/b/recovery", error)) << error;
    EXPECT_EQ(std::filesystem::status(state.Path() + "/a/b/recovery").permissions(),
              std::filesystem::perms::owner_all);
    state.Write("file", "");
    EXPECT_FALSE(RecoveryFiles::MakeFolder(state.Path() + "/file/recovery", error));
    EXPECT_EQ(error, "Not a directory");
    EXPECT_FALSE(RecoveryFiles::Write(state.Path() + "/file", "x", "", {}, error));
    EXPECT_EQ(error, "Not a directory");
}

// Recovering claims the level first: of two editors that claim it, one gets it, and while it runs
// no scan offers the level; given back it is offered again, and a claim left by an editor that
// ended is offered with a warning and can be claimed anew.
TEST(RecoveryFiles, OneProcessAtATimeClaimsALevel) {
    TempDir state;
    const std::string folder = state.Path() + "/recovery";
    const ProcessIdentity ended = Ended();
    std::string error;
    ASSERT_TRUE(RecoveryFiles::Write(folder, "a", "Sign\r\n", Described("", ended), error)) << error;
    const std::vector<RecoveryCandidate> offered = RecoveryFiles::Scan(folder);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].levelFile, "a.kv");
    EXPECT_TRUE(offered[0].regular);

    const ProcessIdentity self = ProcessIdentity::Current();
    const auto claimed = RecoveryFiles::Claim(folder, offered[0], self);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(*claimed, "a.recovering-" + std::to_string(self.pid) + "-" + self.start);
    EXPECT_EQ(TempDir::Read(folder + "/" + *claimed), "Sign\r\n");
    // The second editor, with the same offer, finds the file gone.
    EXPECT_FALSE(RecoveryFiles::Claim(folder, offered[0], self));
    EXPECT_TRUE(RecoveryFiles::Scan(folder).empty());

    RecoveryFiles::Release(folder, "a", *claimed);
    ASSERT_EQ(RecoveryFiles::Scan(folder).size(), 1u);
    EXPECT_FALSE(RecoveryFiles::Scan(folder)[0].crashedWhileRecovering);

    const auto left = RecoveryFiles::Claim(folder, RecoveryFiles::Scan(folder)[0], ended);
    ASSERT_TRUE(left);
    const std::vector<RecoveryCandidate> again = RecoveryFiles::Scan(folder);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0].crashedWhileRecovering);
    EXPECT_EQ(again[0].levelFile, *left);
    EXPECT_EQ(again[0].description, Described("", ended));
    const auto taken = RecoveryFiles::Claim(folder, again[0], self);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(RecoveryFiles::Claim(folder, again[0], self));
    RecoveryFiles::Remove(folder, "a", *taken);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0);
}

// Links planted at the names of a level's files are replaced by the files, and what they point to
// stays as it was.
TEST(RecoveryFiles, WritesReplaceLinksInsteadOfFollowingThem) {
    TempDir state, elsewhere;
    const std::string folder = state.Path() + "/recovery";
    std::string error;
    ASSERT_TRUE(RecoveryFiles::MakeFolder(folder, error)) << error;
    const std::string victim = elsewhere.Write("victim.kv", "precious\r\n");
    const std::string missing = elsewhere.File("made.kv");
    std::filesystem::create_symlink(victim, RecoveryFiles::LevelFile(folder, "a"));
    std::filesystem::create_symlink(missing, RecoveryFiles::DescriptionFile(folder, "a"));
    const RecoveryDescription description = Described("", ProcessIdentity::Current());
    ASSERT_TRUE(RecoveryFiles::Write(folder, "a", "Sign\r\n", description, error)) << error;
    EXPECT_EQ(TempDir::Read(victim), "precious\r\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(RecoveryFiles::LevelFile(folder, "a"))));
    EXPECT_EQ(TempDir::Read(RecoveryFiles::LevelFile(folder, "a")), "Sign\r\n");
    EXPECT_EQ(RecoveryDescription::Parse(TempDir::Read(RecoveryFiles::DescriptionFile(folder, "a"))),
              description);
}

// Only a folder of the user's own that nobody else may enter is written: anything else is said, and
// nothing is written into it.
TEST(RecoveryFiles, OnlyAPrivateFolderOfTheUserIsWritten) {
    TempDir state;
    const std::string real = state.Path() + "/real";
    std::string error;
    ASSERT_TRUE(RecoveryFiles::MakeFolder(real, error)) << error;
    std::filesystem::create_symlink(real, state.Path() + "/link");
    state.Write("file", "");
    struct Case {
        std::string folder;
        mode_t mode;
        bool otherOwner;
        std::string error;
    };
    std::vector<Case> cases = {
        {real, 0700, false, ""},
        {real, 0755, false, "the recovery folder " + real + " has mode 0755, not 0700"},
        {real, 0770, false, "the recovery folder " + real + " has mode 0770, not 0700"},
        {real, 01700, false, "the recovery folder " + real + " has mode 1700, not 0700"},
        {state.Path() + "/link", 0700, false,
         "the recovery folder " + state.Path() + "/link is a symbolic link"},
    };
    // Only root can give the folder to someone else.
    if (geteuid() == 0) {
        cases.push_back({real, 0700, true, "the recovery folder " + real + " belongs to another user"});
    }
    for (const Case& c : cases) {
        chmod(real.c_str(), c.mode);
        ASSERT_EQ(chown(real.c_str(), c.otherOwner ? 65534 : geteuid(), static_cast<gid_t>(-1)), 0);
        error.clear();
        const bool written =
            RecoveryFiles::Write(c.folder, "a", "Sign\r\n", Described("", ProcessIdentity::Current()), error);
        EXPECT_EQ(written, c.error.empty()) << c.folder << " " << c.mode;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(std::filesystem::exists(RecoveryFiles::LevelFile(real, "a")), written);
        RecoveryFiles::Remove(real, "a");
    }
    chmod(real.c_str(), 0700);
    EXPECT_FALSE(RecoveryFiles::CheckFolder(state.Path() + "/file", error));
    EXPECT_EQ(error, "the recovery folder " + state.Path() + "/file is not a folder");
}

// A named pipe, a link to one, a link to a level and a folder at a level's name are listed as not
// regular, and opening them to read never waits: only a regular file opens.
TEST(RecoveryFiles, OnlyRegularLevelFilesAreRead) {
    TempDir state, elsewhere;
    const std::string folder = state.Path() + "/recovery";
    std::string error;
    const RecoveryDescription description = Described("", Ended());
    for (const char* name : {"a-pipe", "b-link-to-pipe", "c-link-to-level", "d-folder", "e-level"}) {
        ASSERT_TRUE(RecoveryFiles::Write(folder, name, "Sign\r\n", description, error)) << error;
        std::filesystem::remove(RecoveryFiles::LevelFile(folder, name));
    }
    const std::string pipe = elsewhere.File("pipe");
    ASSERT_TRUE(MakeFifo(pipe));
    ASSERT_TRUE(MakeFifo(RecoveryFiles::LevelFile(folder, "a-pipe")));
    std::filesystem::create_symlink(pipe, RecoveryFiles::LevelFile(folder, "b-link-to-pipe"));
    std::filesystem::create_symlink(elsewhere.Write("level.kv", "Sign\r\n"),
                                    RecoveryFiles::LevelFile(folder, "c-link-to-level"));
    std::filesystem::create_directory(RecoveryFiles::LevelFile(folder, "d-folder"));
    state.Write("recovery/e-level.kv", "Sign\r\n");

    std::map<std::string, RecoveryCandidate> found;
    for (RecoveryCandidate& candidate : RecoveryFiles::Scan(folder)) {
        found[candidate.name] = candidate;
    }
    ASSERT_EQ(found.size(), 5u);
    for (const auto& [name, candidate] : found) {
        EXPECT_TRUE(candidate.hasLevel) << name;
        EXPECT_EQ(candidate.regular, name == "e-level") << name;
        std::string opened;
        const bool quick =
            FinishesWithin(std::chrono::seconds(5),
                           [&, levelFile = candidate.levelFile] {
                               const RecoveryFile file(folder + "/" + levelFile);
                               opened = file.IsOpen() ? TempDir::Read(file.ReadPath()) : file.Error();
                           },
                           {pipe, RecoveryFiles::LevelFile(folder, "a-pipe")});
        EXPECT_TRUE(quick) << name;
        EXPECT_EQ(opened, name == "e-level" ? "Sign\r\n" : "Not a regular file") << name;
    }
}

// A description without a start time is judged by its process id and boot alone: a running process
// of this boot keeps it, one of another boot or of no boot named does not.
TEST(RecoveryFiles, ADescriptionWithoutAStartTimeIsJudgedByIdAndBoot) {
    TempDir state;
    const std::string folder = state.Path() + "/recovery";
    std::string error;
    const std::string thisBoot = ProcessIdentity::Current().boot;
    for (const auto& [name, boot] :
         {std::pair{"a-this-boot", thisBoot}, std::pair{"b-other-boot", std::string("another")},
          std::pair{"c-no-boot", std::string()}}) {
        ProcessIdentity init;
        init.pid = 1;
        init.boot = boot;
        RecoveryDescription description = Described("", init);
        std::string text = description.Format();
        text.erase(text.find("start "), std::string("start \n").size());
        if (boot.empty()) {
            text.erase(text.find("boot "), std::string("boot \n").size());
        }
        ASSERT_EQ(RecoveryDescription::Parse(text), description) << text;
        ASSERT_TRUE(RecoveryFiles::Write(folder, name, "Sign\r\n", description, error)) << error;
        state.Write("recovery/" + std::string(name) + ".info", text);
    }
    std::vector<std::string> offered;
    for (const RecoveryCandidate& candidate : RecoveryFiles::Scan(folder)) {
        offered.push_back(candidate.name);
    }
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"b-other-boot", "c-no-boot"}));
}
