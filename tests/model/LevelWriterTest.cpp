#include "LevelWriter.h"
#include "Building.h"
#include "ChildProcess.h"
#include "KVPolygon.h"
#include "LevelGenerator.h"
#include "LevelReader.h"
#include "Road.h"
#include "Sign.h"
#include "TempDir.h"
#include "TextureLibrary.h"
#include "ThreadPool.h"
#include "Tree.h"

#include <gtest/gtest.h>

#include <climits>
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
            if (geteuid() == 0 && !BecomeNobody()) {
                _exit(3);
            }
            std::string error;
            const bool saved = SignsNamed(1).Writer().SaveFile(path, error);
            _exit(saved ? 0 : error == "Permission denied" ? 1 : 2);
        }
        const int status = WaitForChild(child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(saveAsNobody(), 1);
    EXPECT_EQ(TempDir::Read(path), "protected\r\n");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// Runs body in a child process, as the user nobody when the test runs as root, and returns its exit
// status (-1 when it did not exit).
template <class Body> int AsNobody(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && !BecomeNobody()) {
            _exit(100);
        }
        _exit(body());
    }
    const int status = WaitForChild(child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LevelWriter, AFailedSaveLeavesTheOldFileAsItWas) {
    for (const SaveMethod method : {SaveMethod::Automatic, SaveMethod::NamedTemporary}) {
        TempDir dir;
        const std::string path = dir.Write("level.kv", "precious level\r\n");
        std::string error;
        EXPECT_FALSE(SignsNamed(1).Writer().SaveFile(dir.File("missing/level.kv"), error, method));
        EXPECT_EQ(error, "No such file or directory");

        // A disk that fills up part way through the write.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool saved = SignsNamed(1000).Writer().SaveFile(path, error, method);
        setrlimit(RLIMIT_FSIZE, &previous);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, "File too large");
        EXPECT_EQ(TempDir::Read(path), "precious level\r\n");
        EXPECT_EQ(FilesIn(dir.Path()), 1u);

        // Both ways replace the file and leave nothing else in the folder.
        ASSERT_TRUE(SignsNamed(2).Writer().SaveFile(path, error, method)) << error;
        EXPECT_EQ(TempDir::Read(path), SignsNamed(2).Writer().FormatToString());
        EXPECT_EQ(FilesIn(dir.Path()), 1u);
    }
}

TEST(LevelWriter, ALevelWithTheLongestNameASystemAllowsIsSaved) {
    for (const SaveMethod method : {SaveMethod::Automatic, SaveMethod::NamedTemporary}) {
        TempDir dir;
        const std::string path = dir.Write(std::string(NAME_MAX - 3, 'n') + ".kv", "old\r\n");
        std::string error;
        ASSERT_TRUE(SignsNamed(1).Writer().SaveFile(path, error, method)) << error;
        EXPECT_EQ(TempDir::Read(path), SignsNamed(1).Writer().FormatToString());
        EXPECT_EQ(FilesIn(dir.Path()), 1u);
    }
}

// A save killed while it writes (here by the file-size limit's signal, at a byte count fixed in
// advance) leaves the old level and no other file.
TEST(LevelWriter, AKilledSaveLeavesNoFileBehind) {
    TempDir dir;
    if (!dir.HoldsUnnamedFiles()) {
        GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
    }
    const std::string path = dir.Write("level.kv", "precious level\r\n");
    const pid_t child = fork();
    if (child == 0) {
        rlimit core{0, 0};
        setrlimit(RLIMIT_CORE, &core);
        rlimit size{1 << 16, 1 << 16};
        setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_DFL);
        std::string error;
        SignsNamed(20000).Writer().SaveFile(path, error);
        _exit(0);
    }
    const int status = WaitForChild(child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(TempDir::Read(path), "precious level\r\n");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// Only regular files are replaced: a pipe or a folder where the level should be stays as it is.
TEST(LevelWriter, OnlyRegularFilesAreReplaced) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe.kv").c_str(), 0666), 0);
    std::filesystem::create_directory(dir.File("folder.kv"));
    std::string error;
    EXPECT_FALSE(SignsNamed(1).Writer().SaveFile(dir.File("pipe.kv"), error));
    EXPECT_EQ(error, "Not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("pipe.kv")));
    EXPECT_FALSE(SignsNamed(1).Writer().SaveFile(dir.File("folder.kv"), error));
    EXPECT_EQ(error, "Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.kv")));
    EXPECT_EQ(FilesIn(dir.Path()), 2u);
}

// Root saving a level that belongs to someone else keeps its owner, group and permissions.
TEST(LevelWriter, RootKeepsTheOwnerOfTheLevel) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    TempDir dir;
    const std::string path = dir.Write("level.kv", "old\r\n");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    chmod(path.c_str(), 0664);
    std::string error;
    ASSERT_TRUE(SignsNamed(1).Writer().SaveFile(path, error)) << error;
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    EXPECT_EQ(TempDir::Read(path).substr(0, 4), "Sign");
}

// A recovery folder that the user nobody may write, for the saves that write a level in place.
struct StateHome {
    TempDir home;
    StateHome() {
        chmod(home.Path().c_str(), 0777);
        setenv("XDG_STATE_HOME", home.Path().c_str(), 1);
    }
    ~StateHome() { unsetenv("XDG_STATE_HOME"); }
    std::string Folder() const { return home.Path() + "/marvane/recovery"; }
    std::size_t Files() const { return std::filesystem::exists(Folder()) ? FilesIn(Folder()) : 0; }
};

// In a folder the user may not write, a file the user may write is saved in place; when that write
// fails, the old bytes go back and the error names the write-protected folder. Meanwhile the old
// bytes are in the recovery folder, and gone from it once the save is over.
TEST(LevelWriter, AWriteProtectedFolderSavesInPlace) {
    TempDir dir;
    const StateHome state;
    const std::string path = dir.Write("level.kv", "old level\r\n");
    chmod(path.c_str(), 0666);
    chmod(dir.Path().c_str(), 0555);
    struct stat before {};
    stat(path.c_str(), &before);
    EXPECT_EQ(AsNobody([&] {
                  std::string error;
                  return SignsNamed(3).Writer().SaveFile(path, error) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(TempDir::Read(path), SignsNamed(3).Writer().FormatToString());
    struct stat after {};
    stat(path.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
    EXPECT_EQ(state.Files(), 0u);

    // A shorter level leaves no tail of the longer one.
    EXPECT_EQ(AsNobody([&] {
                  std::string error;
                  return SignsNamed(1).Writer().SaveFile(path, error) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(TempDir::Read(path), SignsNamed(1).Writer().FormatToString());

    // The limit lets the copy of one line through, and stops the write of a thousand.
    EXPECT_EQ(
        AsNobody([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &small);
            std::string error;
            if (SignsNamed(1000).Writer().SaveFile(path, error)) {
                return 1;
            }
            return error == "The folder is write-protected, and writing into the file failed: File too large"
                       ? 0
                       : 2;
        }),
        0);
    EXPECT_EQ(TempDir::Read(path), SignsNamed(1).Writer().FormatToString());
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
    EXPECT_EQ(state.Files(), 0u);
    chmod(dir.Path().c_str(), 0700);
}

// A save killed while writing in place leaves the old bytes in the recovery folder, described by the
// level's absolute path, so that an editor started in any folder finds the level.
TEST(LevelWriter, AKilledInPlaceSaveDescribesTheLevelByItsAbsolutePath) {
    TempDir dir;
    const StateHome state;
    const std::string path = dir.Write("level.kv", "old level\r\n");
    chmod(path.c_str(), 0666);
    chmod(dir.Path().c_str(), 0555);
    // The file size limit lets the copy of one line through and kills the write of a thousand.
    AsNobody([&] {
        if (chdir(dir.Path().c_str()) != 0) {
            return 3;
        }
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        std::string error;
        SignsNamed(1000).Writer().SaveFile("level.kv", error);
        return 0;
    });
    chmod(dir.Path().c_str(), 0700);
    ASSERT_TRUE(std::filesystem::exists(state.Folder()));
    std::string description;
    for (const auto& entry : std::filesystem::directory_iterator(state.Folder())) {
        if (entry.path().extension() == ".info") {
            description = TempDir::Read(entry.path().string());
        }
    }
    ASSERT_NE(description.find("\nkind inplace\n"), std::string::npos) << description;
    EXPECT_NE(description.find("\npath " + path + "\n"), std::string::npos) << description;
}

// Writing in place without the old bytes kept elsewhere would risk the level: when the recovery
// folder cannot be written, the save fails and the level stays as it was.
TEST(LevelWriter, AnInPlaceSaveNeedsItsCopy) {
    TempDir dir;
    const StateHome state;
    const std::string path = dir.Write("level.kv", "old level\r\n");
    chmod(path.c_str(), 0666);
    chmod(dir.Path().c_str(), 0555);
    chmod(state.home.Path().c_str(), 0555);
    EXPECT_EQ(AsNobody([&] {
                  std::string error;
                  if (SignsNamed(3).Writer().SaveFile(path, error)) {
                      return 1;
                  }
                  return error == "The folder is write-protected, and the file's old contents could not be "
                                  "copied to " +
                                      state.Folder() + " before writing into the file: Permission denied"
                             ? 0
                             : 2;
              }),
              0);
    EXPECT_EQ(TempDir::Read(path), "old level\r\n");
    chmod(dir.Path().c_str(), 0700);
}

// A level with no write permission bit for anyone is protected from every user, root too.
TEST(LevelWriter, ALevelNobodyMayWriteIsNotReplaced) {
    TempDir dir;
    for (const mode_t mode : {0444, 0400, 0555}) {
        const std::string path = dir.Write("level.kv", "protected\r\n");
        chmod(path.c_str(), mode);
        std::string error;
        EXPECT_FALSE(SignsNamed(1).Writer().SaveFile(path, error)) << mode;
        EXPECT_EQ(error, "Permission denied");
        EXPECT_EQ(TempDir::Read(path), "protected\r\n");
        chmod(path.c_str(), 0644);
    }
    // One write bit is enough for its owner.
    const std::string path = dir.Write("level.kv", "writable\r\n");
    chmod(path.c_str(), 0644);
    std::string error;
    EXPECT_TRUE(SignsNamed(1).Writer().SaveFile(path, error)) << error;
}

// The bytes of a level formatted in pieces on several threads are those of its lines one after the
// other, whatever the pool, on the bundled levels and a generated one of many pieces.
TEST(LevelWriter, PiecesFormattedOnThePoolGiveTheBytesOfEveryLineInTurn) {
    const std::unique_ptr<TextureLibrary> library =
        TextureLibrary::Build(MARVANE_SOURCE_DIR "/data/textures");
    ASSERT_GT(library->GetTextureCount(), 0);
    TempDir dir;
    const std::string generated = dir.File("generated.kv");
    GenerateLevel(generated, 30000);
    std::vector<std::string> files = {generated};
    for (const auto& entry : std::filesystem::directory_iterator(MARVANE_SOURCE_DIR "/data/levels")) {
        files.push_back(entry.path());
    }
    ThreadPool one(1);
    ThreadPool five(5);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::vector<std::unique_ptr<Entity>> entities;
        const LevelReader reader(
            *library,
            [](std::string_view kind) -> std::unique_ptr<Entity> {
                for (const EntityClass* c :
                     {&KVPolygon::Class, &Road::Class, &Tree::Class, &Sign::Class, &Building::Class}) {
                    if (kind == c->name) {
                        return c->create();
                    }
                }
                return nullptr;
            },
            [&](std::vector<std::unique_ptr<Entity>>& read) {
                for (std::unique_ptr<Entity>& e : read) {
                    entities.push_back(std::move(e));
                }
            });
        ASSERT_TRUE(reader.ReadFile(file).ok);
        std::string lines;
        std::string line;
        for (std::size_t i = entities.size(); i-- > 0;) {
            entities[i]->WriteLine(line, *library);
            lines += line + "\r\n";
        }
        for (ThreadPool* pool : {&one, &five}) {
            const LevelWriter writer(
                *library, entities.size(), [&](std::size_t i) -> const Entity& { return *entities[i]; },
                pool);
            std::string pieces;
            std::size_t count = 0;
            writer.Format([&](std::string_view piece) {
                pieces += piece;
                ++count;
            });
            ASSERT_EQ(pieces, lines) << pool->Size() << " threads";
            EXPECT_EQ(count, (entities.size() + 4095) / 4096) << "pieces of 4096 lines";
        }
    }
}
