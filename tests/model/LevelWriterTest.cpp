#include "LevelWriter.h"
#include "Road.h"
#include "Sign.h"
#include "TempDir.h"
#include "TextureLibrary.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Level {
    std::vector<std::unique_ptr<Entity>> entities;
    TextureLibrary library;

    LevelWriter Writer() const {
        return LevelWriter(library, entities.size(),
                           [this](std::size_t i) -> const Entity& { return *entities[i]; });
    }
};

Level SignsNamed(int count) {
    Level level;
    for (int i = 0; i < count; ++i) {
        auto sign = std::make_unique<Sign>();
        sign->InsertPoint(Vector3(i, 0, 0), -1);
        level.entities.push_back(std::move(sign));
    }
    return level;
}

std::size_t FilesIn(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

} // namespace

TEST(LevelWriter, WritesFromTheBottomUpWithCrLf) {
    Level level = SignsNamed(3);
    EXPECT_EQ(level.Writer().FormatToString(), "Sign 255 255 0 null 1.0 1 2.000000 0.000000\r\n"
                                               "Sign 255 255 0 null 1.0 1 1.000000 0.000000\r\n"
                                               "Sign 255 255 0 null 1.0 1 0.000000 0.000000\r\n");
    EXPECT_EQ(SignsNamed(0).Writer().FormatToString(), "");
}

TEST(LevelWriter, SaveReplacesTheFileAndKeepsItsPermissions) {
    TempDir dir;
    const std::string path = dir.Write("level.kv", "old contents");
    chmod(path.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(SignsNamed(1).Writer().SaveFile(path, error)) << error;
    EXPECT_EQ(TempDir::Read(path), "Sign 255 255 0 null 1.0 1 0.000000 0.000000\r\n");
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);

    ASSERT_TRUE(SignsNamed(0).Writer().SaveFile(dir.File("new.kv"), error)) << error;
    EXPECT_EQ(TempDir::Read(dir.File("new.kv")), "");
}

TEST(LevelWriter, SavingThroughALinkWritesTheFileItNames) {
    TempDir dir;
    const std::string target = dir.Write("real.kv", "old");
    std::filesystem::create_symlink(target, dir.File("link.kv"));
    std::filesystem::create_symlink("new.kv", dir.File("dangling.kv")); // relative, to a file not made yet
    std::string error;
    ASSERT_TRUE(SignsNamed(1).Writer().SaveFile(dir.File("link.kv"), error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.kv")));
    EXPECT_EQ(TempDir::Read(target).substr(0, 4), "Sign");
    ASSERT_TRUE(SignsNamed(1).Writer().SaveFile(dir.File("dangling.kv"), error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling.kv")));
    EXPECT_EQ(TempDir::Read(dir.File("new.kv")).substr(0, 4), "Sign");
}

// A write-protected level stays as it is even in a folder the user may write, where renaming a new
// file over it would succeed. Root may write anything, so the save runs as an ordinary user.
TEST(LevelWriter, AReadOnlyLevelIsNotReplaced) {
    TempDir dir;
    chmod(dir.Path().c_str(), 0777);
    const std::string path = dir.Write("level.kv", "protected\r\n");
    chmod(path.c_str(), 0444);
    const auto saveAsNobody = [&]() -> int {
        const pid_t child = fork();
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                _exit(3);
            }
            std::string error;
            const bool saved = SignsNamed(1).Writer().SaveFile(path, error);
            _exit(saved ? 0 : error == "Permission denied" ? 1 : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(saveAsNobody(), 1);
    EXPECT_EQ(TempDir::Read(path), "protected\r\n");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(LevelWriter, AFailedSaveLeavesTheOldFileAsItWas) {
    TempDir dir;
    const std::string path = dir.Write("level.kv", "precious level\r\n");
    std::string error;
    EXPECT_FALSE(SignsNamed(1).Writer().SaveFile(dir.File("missing/level.kv"), error));
    EXPECT_EQ(error, "No such file or directory");

    // A disk that fills up part way through the write.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = SignsNamed(1000).Writer().SaveFile(path, error);
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(TempDir::Read(path), "precious level\r\n");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}
