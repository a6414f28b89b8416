#include "RecoveryFiles.h"
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    ASSERT_TRUE(RecoveryFiles::WriteMarker(folder, "f-crashed", ended, error));
    write("g-recovering", Described(kept, ended));
    ASSERT_TRUE(RecoveryFiles::WriteMarker(folder, "g-recovering", ProcessIdentity::Current(), error));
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
    EXPECT_FALSE(found["a-kept"].crashedWhileRecovering);
    const RecoveryCandidate& undescribed = found["autosave-" + std::to_string(ended.pid) + "-1a2b3c4d-1"];
    EXPECT_TRUE(undescribed.hasLevel);
    EXPECT_FALSE(undescribed.description);
    EXPECT_EQ(found["a-kept"].description, Described(kept, ended));
    EXPECT_TRUE(found["a-kept"].hasLevel);
    EXPECT_EQ(found.count("e-mine") + found.count("g-recovering"), 0u);

    for (const char* name :
         {"a-kept", "b-changed", "c-gone", "d-untitled", "e-mine", "f-crashed", "g-recovering"}) {
        RecoveryFiles::Remove(folder, name);
    }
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
