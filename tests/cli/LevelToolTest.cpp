#include "LevelTool.h"
#include "ChildProcess.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Counts the entries directly in the folder. A file without a name is no entry and is not counted,
// which is what the kill test relies on.
std::size_t FilesIn(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A level of about 7 MB per 100,000 roads, each line unchanged by a save.
std::string BigLevel(int roads) {
    std::string text;
    // The numbers already have six decimals and the line ends in a carriage return and line feed,
    // so normalizing gives the same bytes. The kill test can therefore expect the old text whether
    // or not the child got to the end.
    const std::string line = "Road 255 127 63 null 1.0 4 0.000000 0.000000 50.000000 0.000000 100.000000 "
                             "50.000000 100.000000 100.000000 25.000000\r\n";
    text.reserve(line.size() * static_cast<std::size_t>(roads));
    for (int i = 0; i < roads; ++i) {
        text += line;
    }
    return text;
}

// Starts "marvane-level normalize level -o level" in a child process; prepare runs in the child first.
template <class Prepare> pid_t StartNormalizeInPlace(const std::string& level, Prepare prepare) {
    const pid_t child = fork();
    if (child == 0) {
        // The file-size signal writes a core dump by default. A limit of 0 keeps that file from
        // being made.
        rlimit core{0, 0};
        setrlimit(RLIMIT_CORE, &core);
        // Limits, environment, user and a default signal action set here stay in force across
        // exec, so they apply to the tool itself.
        prepare();
        execl(MARVANE_LEVEL_TOOL, MARVANE_LEVEL_TOOL, "normalize", level.c_str(), "-o", level.c_str(),
              static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit leaves the child without running the test program's
        // exit handlers or writing out its copied output buffers a second time.
        _exit(127);
    }
    return child;
}

// The bytes the process has written so far, or -1 when they cannot be read.
long long BytesWritten(pid_t pid) {
    // Linux lists the counters here as a name and a number on each line. The wchar counter adds up
    // the bytes passed to write calls for all files together, so a backup copy counts as well as
    // the level itself.
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") {
            return value;
        }
    }
    // Also the result when the file cannot be opened, since the loop then does not run. The
    // callers' waiting loops end on it.
    return -1;
}

// Kills the child once it has written bytes bytes and returns its wait status: that of its own end
// when it ended first, kStillRunning (it is killed then too) when it did neither within a minute.
int KillOnceWritten(pid_t child, long long bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = kStillRunning;
    while (StillRunning(child, status)) {
        if (BytesWritten(child) >= bytes) {
            kill(child, SIGKILL);
            return WaitForChild(child);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return WaitForChild(child, std::chrono::milliseconds(0));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return status;
}

// Runs marvane-level in a child process whose address space is limited to limitBytes, with the
// standard output and error going to files of dir. Returns the wait status.
int RunLimited(const std::vector<std::string>& arguments, rlim_t limitBytes, const TempDir& dir) {
    const std::string out = dir.File("out"), err = dir.File("err");
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{limitBytes, limitBytes};
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (setrlimit(RLIMIT_AS, &limit) != 0 || outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 ||
            dup2(errFd, 2) < 0) {
            _exit(127);
        }
        std::vector<char*> argv{const_cast<char*>(MARVANE_LEVEL_TOOL)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return WaitForChild(child);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

} // namespace

// The tests run in data/, where the example levels and the textures folder are.
TEST(LevelTool, NormalizeGivesTheBytesASaveWrites) {
    const ToolRun run = Tool({"normalize", "levels/town.kv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, TempDir::Read("levels/town.kv"));
    EXPECT_EQ(run.err, "");

    TempDir dir;
    const std::string messy =
        dir.Write("messy.kv", "  Tree 255 0 0 null 1.0 2 20 30 25 30\n\n"
                              "Road 255 127 63 brick.bmp 2 4 0 0 50 0 100 50 100 100 12.5 \r\n"
                              "Sign 33 0 0 nosuch.png 4 2 0 0 0 10\r\n");
    const ToolRun normalized = Tool({"normalize", messy});
    EXPECT_EQ(normalized.status, 0);
    EXPECT_EQ(
        normalized.out,
        "Tree 255 0 0 null 1.0 2 20.000000 30.000000 25.000000 30.000000\r\n"
        "Road 255 127 63 brick.bmp 2.000000 4 0.000000 0.000000 50.000000 0.000000 100.000000 50.000000 "
        "100.000000 100.000000 12.500000\r\n"
        "Sign 33 0 0 nosuch.png 4.000000 2 0.000000 0.000000 0.000000 10.000000\r\n");
    EXPECT_EQ(normalized.err,
              "marvane-level: " + messy + ": not in the textures folder, kept as written: nosuch.png\n");
}

TEST(LevelTool, TexturesOutsideTheTexturesFolderAreKeptAndNamed) {
    // Made absolute, since the current folder changes before the tool opens the level.
    const std::string town = std::filesystem::absolute("levels/town.kv").string();
    const std::string original = TempDir::Read(town);
    TempDir dir; // no textures folder
    const auto previous = std::filesystem::current_path();
    // Textures are looked for in the current folder's textures folder, so from here none of the
    // town's textures can be found.
    std::filesystem::current_path(dir.Path());
    const ToolRun normalized = Tool({"normalize", town});
    const ToolRun info = Tool({"info", town});
    // Set back before the checks: later tests use relative paths, and this folder is deleted with
    // dir.
    std::filesystem::current_path(previous);
    EXPECT_EQ(normalized.status, 0);
    EXPECT_EQ(normalized.out, original);
    const std::string named =
        "marvane-level: " + town +
        ": not in the textures folder, kept as written: grass.png water.png asphalt.png brick.bmp\n";
    EXPECT_EQ(normalized.err, named);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.err, named);
}

TEST(LevelTool, ControlCharactersInWordsAndNamesReachStandardErrorAsEscapes) {
    // Terminal escapes, a bell, a carriage return that would overwrite the line, a right-to-left
    // override that would show "exe.png": all named visibly, and the level keeps its bytes.
    TempDir dir;
    // The word has no space or line feed, so it stays one word of the level line and is read as
    // the texture's name.
    const std::string word = "\x1b]0;owned\x07\x1b[2Jx\rfake\u202egnp.exe";
    const std::string line = "Sign 32 0 0 " + word + " 4.000000 2 0.000000 0.000000 0.000000 10.000000\r\n";
    const std::string level = dir.Write("bell\x07.kv", line);
    const ToolRun run = Tool({"normalize", level, "-o", level});
    EXPECT_EQ(run.status, 0);
    // Only the message is escaped. The file still holds the raw bytes.
    EXPECT_EQ(TempDir::Read(level), line);
    EXPECT_EQ(run.err, "marvane-level: " + dir.Path() +
                           "/bell\\x07.kv: not in the textures folder, kept as written: "
                           "\\x1b]0;owned\\x07\\x1b[2Jx\\x0dfake\\u202egnp.exe\n");
    const ToolRun missing = Tool({"info", dir.File("gone\u202e.kv")});
    EXPECT_EQ(missing.status, 2);
    // rfind with position 0 matches at the start alone, so this is a prefix test. The system's own
    // error text after the colon is left open.
    EXPECT_EQ(missing.err.rfind("marvane-level: cannot read " + dir.Path() + "/gone\\u202e.kv: ", 0), 0u)
        << missing.err;
}

TEST(LevelTool, InfoPrintsTheLoadedLevelAsJson) {
    TempDir dir;
    const std::string level = dir.Write("level.kv", "Tree 255 0 0 null 1.0 2 20 30 25 30\r\n"
                                                    "KVPolygon 0 51 255 grass.png 0.1 3 0 0 100 0 0.3 80\r\n"
                                                    "Sign 1 2 3 nosuch.png 4 0\r\n");
    const ToolRun run = Tool({"info", level});
    EXPECT_EQ(run.status, 0);
    // The sign on the last line is position 0, and its missing texture has a null name but keeps
    // scale 4. The polygon's pivot (50, 40) is the centre of the box from (0, 0) to (100, 80), not
    // the mean of its points, while the tree's pivot is its first point. The blue polygon's 51
    // becomes 51 / 255 = 0.2.
    EXPECT_EQ(
        run.out,
        "[\n"
        "  {\"position\": 0, \"kind\": \"Sign\", \"name\": \"Sign01\", \"number\": 1, \"colour\": "
        "[0.00392156862745098, 0.00784313725490196, 0.011764705882352941], \"width\": 2, \"pivot\": [0, 0], "
        "\"points\": [], \"texture\": {\"name\": null, \"enabled\": true, \"scale\": 4}},\n"
        "  {\"position\": 1, \"kind\": \"KVPolygon\", \"name\": \"KVPolygon01\", \"number\": 2, \"colour\": "
        "[0, 0.2, 1], \"width\": 1, \"pivot\": [50, 40], \"points\": [[0, 0], [100, 0], [0.3, 80]], "
        "\"texture\": {\"name\": \"grass.png\", \"enabled\": true, \"scale\": 0.1}},\n"
        "  {\"position\": 2, \"kind\": \"Tree\", \"name\": \"Tree01\", \"number\": 3, \"colour\": [1, 0, 0], "
        "\"width\": 1, \"pivot\": [20, 30], \"points\": [[20, 30], [25, 30]], \"texture\": null}\n"
        "]\n");
    EXPECT_EQ(Tool({"info", "levels/empty.kv"}).out, "[]\n");

    const std::string odd = dir.Write("odd.kv", "Sign 1 1 1 null 1.0 2 nan inf -inf 1e-300\r\n");
    // JSON has no number for NaN or infinity, so they are printed as strings. 1e-300 stays a
    // number and is not rounded to six decimals.
    EXPECT_NE(Tool({"info", odd}).out.find("\"points\": [[\"NaN\", \"Infinity\"], [\"-Infinity\", 1e-300]]"),
              std::string::npos);
}

TEST(LevelTool, ErrorsAndUnreadLines) {
    const ToolRun missing = Tool({"info", "levels/absent.kv"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "marvane-level: cannot read levels/absent.kv: No such file or directory\n");
    // A folder given as the level is a read error too.
    EXPECT_EQ(Tool({"normalize", "levels"}).status, 2);

    TempDir dir;
    const std::string stopped =
        dir.Write("stopped.kv", "Building 0 255 255 null 1.0 0\r\nroad 1 1 1\r\nTree 255 0 0 null 1.0 0\r\n");
    const ToolRun run = Tool({"normalize", stopped});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "Tree 255 0 0 null 1.0 0\r\n");
    EXPECT_EQ(run.err, "marvane-level: " + stopped +
                           ": reading stopped at line 2, whose first word names no entity kind; 2 lines were "
                           "left unread\n");
}

TEST(LevelTool, AnOutputThatCannotBeWrittenIsAnError) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"normalize", "levels/town.kv"},
                                                                       {"info", "levels/town.kv"},
                                                                       {"--help"},
                                                                       {"--version"},
                                                                       {"info", "--help"}}) {
        std::istringstream in;
        // A stream without a buffer is in a failed state from the start, so no write to it
        // succeeds. Even help and version must report that and not return 0.
        std::ostream broken(nullptr);
        std::ostringstream err;
        EXPECT_EQ(RunLevelTool(arguments, in, broken, err), 2) << arguments[0];
        EXPECT_EQ(err.str(), "marvane-level: cannot write the output: write error\n");
    }
}

TEST(LevelTool, TextureNamesKeepTheirCharacters) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("textures"));
    // The files need only exist under these names: info gives the name of a texture it finds in
    // the folder and null for one it does not, and here the content is no image.
    dir.Write("textures/zieg\xe2\x82\xacl.bmp", "not an image");
    dir.Write("textures/odd\xff\x01\".bmp", "not an image");
    const std::string level = dir.Write("level.kv", "Sign 1 1 1 zieg\xe2\x82\xacl.bmp 1 0\r\n"
                                                    "Sign 1 1 1 odd\xff\x01\".bmp 1 0\r\n");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const ToolRun run = Tool({"info", level});
    std::filesystem::current_path(previous);
    EXPECT_NE(run.out.find("\"name\": \"odd\\u00ff\\u0001\\\".bmp\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"name\": \"zieg\xe2\x82\xacl.bmp\""), std::string::npos) << run.out;
}

TEST(LevelTool, HelpVersionAndUsage) {
    const ToolRun help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: marvane-level normalize FILE [-o OUT]\n"
                             "       marvane-level info FILE\n",
                             0),
              0u);
    EXPECT_EQ(Tool({"--version"}).out.rfind("marvane-level ", 0), 0u);
    // Help after a command, wherever it stands, and whatever else is wrong on the line.
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"normalize", "--help"},
                                               {"normalize", "a.kv", "-o", "b.kv", "-h"},
                                               {"normalize", "-x", "--help"}}) {
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind("Usage: marvane-level normalize FILE [-o OUT]\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("-o, --output OUT"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(Tool({"info", "-h"}).out.rfind("Usage: marvane-level info FILE\n", 0), 0u);

    // Each usage error says what was wrong, then shows the short usage.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
        int status = 1; // 2 for diff and merge, whose 1 means a difference
    } errors[] = {
        {{}, "no command given"},
        {{"frob"}, "unknown command 'frob'"},
        {{"--frob"}, "unknown option '--frob'"},
        {{"info"}, "info takes one file; none given"},
        {{"info", "a", "b"}, "info takes one file; 2 given"},
        {{"diff", "a"}, "diff takes OLD NEW; 1 given", 2},
        {{"diff", "a", "b", "--frob"}, "unknown option '--frob' for diff", 2},
        {{"merge", "a", "b"}, "merge takes BASE OURS THEIRS; 2 given", 2},
        {{"merge", "a", "b", "c", "-o", "-"},
         "merge saves a file, not standard output: give -o a file name",
         2},
        {{"merge", "a", "-", "c"}, "merge writes a file: give -o OUT when OURS is -", 2},
        {{"git-setup", "a", "b"}, "git-setup takes [DIR]; 2 given"},
        {{"info", "a", "-o", "b"}, "unknown option '-o' for info"},
        {{"normalize", "a", "-o"}, "option -o needs OUT"},
        {{"normalize", "a", "--output="}, "option --output needs OUT"},
        {{"normalize", "a", "-o", "b", "--output", "c"}, "option --output given twice"},
        {{"render", "a", "--fit"}, "render needs -o OUT"},
        {{"--version", "x"}, "--version takes no arguments"},
    };
    for (const auto& e : errors) {
        const ToolRun run = Tool(e.arguments);
        EXPECT_EQ(run.status, e.status) << e.message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(
            run.err,
            "marvane-level: " + e.message +
                "\nUsage: marvane-level normalize FILE [-o OUT]\n"
                "       marvane-level info FILE\n"
                "       marvane-level render FILE -o OUT [--size WxH] [--centre X,Y] [--zoom Z] [--fit] "
                "[--no-grid]\n"
                "       marvane-level diff OLD NEW [--json] [--png OUT.png] [--size WxH]\n"
                "       marvane-level merge BASE OURS THEIRS [-o OUT]\n"
                "       marvane-level git-setup [DIR]\n"
                "       marvane-level check LEVEL... [--json] [--gap D] [--kink DEG] "
                "[--fail-on error|warning|info]\n"
                "       marvane-level roads LEVEL [--json] [--gap D]\n"
                "Run 'marvane-level --help' for more.\n");
    }
    // After "--" everything is a file, even one named like an option.
    EXPECT_EQ(Tool({"info", "--", "--help"}).err,
              "marvane-level: cannot read --help: No such file or directory\n");
}

TEST(LevelTool, DashReadsTheLevelFromStandardInput) {
    const std::string town = TempDir::Read("levels/town.kv");
    const ToolRun normalized = Tool({"normalize", "-"}, town);
    EXPECT_EQ(normalized.status, 0);
    EXPECT_EQ(normalized.out, town);
    // The source of the level leaves no trace in the output. In messages, the words "standard
    // input" take the place of a file name.
    EXPECT_EQ(Tool({"info", "-"}, town).out, Tool({"info", "levels/town.kv"}).out);
    const ToolRun stopped = Tool({"info", "-"}, "Tree 255 0 0 null 1.0 0\r\nroad 1\r\nSign 1 1 1\r\n");
    EXPECT_EQ(stopped.status, 3);
    EXPECT_EQ(stopped.err, "marvane-level: standard input: reading stopped at line 2, whose first word names "
                           "no entity kind; 2 lines were left unread\n");
    // Without a second argument the tool's input is empty, and an empty input is a valid level
    // with no entities.
    EXPECT_EQ(Tool({"info", "-"}).out, "[]\n");
}

TEST(LevelTool, NormalizeToAFileSavesAsTheEditorDoes) {
    TempDir dir;
    const std::string messy =
        dir.Write("messy.kv", "Tree 255 0 0 null 1.0 2 20 30 25 30\n\nSign 1 1 1 null 1 0\n");
    // What the tool prints is the reference for what it must write to a file below.
    const std::string expected = Tool({"normalize", messy}).out;
    const std::string out = dir.File("out.kv");
    const ToolRun run = Tool({"normalize", messy, "-o", out});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(TempDir::Read(out), expected);

    // In place, keeping the file's permissions; the other spellings of the option.
    chmod(messy.c_str(), 0640);
    // The same file is input and output, so the level has to be read completely before it is
    // replaced.
    EXPECT_EQ(Tool({"normalize", messy, "--output=" + messy}).status, 0);
    EXPECT_EQ(TempDir::Read(messy), expected);
    // The keyword struct is needed because a function of the same name hides the type. The mask
    // 0777 below drops the file type bits and leaves the permissions.
    struct stat info {};
    stat(messy.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The option may come before the file, and the file may be standard input. From here out.kv
    // holds one sign, which the partial read below must leave in place.
    EXPECT_EQ(Tool({"normalize", "--output", out, "-"}, "Sign 1 1 1 null 1 0\n").status, 0);
    EXPECT_EQ(TempDir::Read(out), "Sign 1 1 1 null 1.0 0\r\n");

    // A level read only in part leaves the output as it was.
    const std::string stopped =
        dir.Write("stopped.kv", "Sign 1 1 1\r\nroad 1\r\nTree 255 0 0 null 1.0 0\r\n");
    const ToolRun partial = Tool({"normalize", stopped, "-o", out});
    EXPECT_EQ(partial.status, 3);
    EXPECT_EQ(partial.err, "marvane-level: " + stopped +
                               ": reading stopped at line 2, whose first word names no entity kind; 2 lines "
                               "were left unread\nmarvane-level: " +
                               out + " was not written\n");
    EXPECT_EQ(TempDir::Read(out), "Sign 1 1 1 null 1.0 0\r\n");
    // An output that did not exist must not appear either, not even as an empty file.
    EXPECT_EQ(Tool({"normalize", stopped, "-o", dir.File("never.kv")}).status, 3);
    EXPECT_FALSE(std::filesystem::exists(dir.File("never.kv")));

    // The output's folder is missing and is not created.
    const ToolRun unwritable = Tool({"normalize", messy, "-o", dir.File("missing/out.kv")});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err,
              "marvane-level: cannot write " + dir.File("missing/out.kv") + ": No such file or directory\n");

    // A level with no write permission bit is not replaced, whoever runs the tool (root too).
    const std::string protectedLevel = dir.Write("protected.kv", "Sign 1 1 1\r\n");
    // Root passes the system's own permission check, and replacing a file by renaming needs rights
    // on the folder only, so the refusal has to come from a look at the permission bits.
    chmod(protectedLevel.c_str(), 0444);
    const ToolRun refused = Tool({"normalize", messy, "-o", protectedLevel});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "marvane-level: cannot write " + protectedLevel + ": Permission denied\n");
    EXPECT_EQ(TempDir::Read(protectedLevel), "Sign 1 1 1\r\n");
}

// A normalize in place that is killed while it writes the level leaves the old level as it was and
// no other file in the folder: once by the file-size limit's signal at a fixed byte count, once by
// SIGKILL as soon as the save has written its first megabyte.
TEST(LevelTool, AKilledNormalizeInPlaceLeavesNoFileBehind) {
    TempDir dir;
    if (!dir.HoldsUnnamedFiles()) {
        GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
    }
    const std::string level = dir.Write("level.kv", BigLevel(100000));
    const std::string original = TempDir::Read(level);

    const pid_t limited = StartNormalizeInPlace(level, [] {
        rlimit size{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    int status = WaitForChild(limited);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(TempDir::Read(level), original);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);

    // The kill lands within the write of a 14 MB level; a child that finished first is run again on a
    // larger level.
    bool killed = false;
    for (int roads = 200000; !killed && roads <= 1600000; roads *= 2) {
        dir.Write("level.kv", BigLevel(roads));
        const std::string big = TempDir::Read(level);
        status = KillOnceWritten(StartNormalizeInPlace(level, [] {}), 1 << 20);
        ASSERT_NE(status, kStillRunning);
        killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_EQ(FilesIn(dir.Path()), 1u);
        EXPECT_TRUE(TempDir::Read(level) == big);
    }
    EXPECT_TRUE(killed);
}

// In a write-protected folder normalize writes the level in place, which a kill leaves half new and
// half old; the old bytes are then in the recovery folder, with a description naming the level.
// The kills land at points spread over the write of a 14 MB level, whose every line the save writes
// longer than it was. Root may write into any folder, so as root the tool runs as the user nobody.
TEST(LevelTool, AKilledInPlaceNormalizeKeepsTheOldLevelInTheRecoveryFolder) {
    const bool asRoot = geteuid() == 0;
    if (const std::string why = WhyNobodyCannotRun(MARVANE_LEVEL_TOOL); asRoot && !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempDir dir, state;
    chmod(state.Path().c_str(), 0777);
    const std::string folder = state.Path() + "/marvane/recovery";
    std::string original;
    for (int i = 0; i < 200000; ++i) {
        original += "Road 255 127 63 null 1 4 0 0 50 0 100 50 100 100 25\r\n";
    }
    const std::string level = dir.Write("level.kv", original);
    const std::string saved = Tool({"normalize", level}).out;
    ASSERT_GT(saved.size(), original.size());
    chmod(level.c_str(), 0666);
    chmod(dir.Path().c_str(), 0555);
    const auto prepare = [&] {
        setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
        if (asRoot && !BecomeNobody()) {
            _exit(126);
        }
    };
    int damaged = 0;
    for (int tenth = 1; tenth <= 9; ++tenth) {
        std::ofstream(level, std::ios::binary | std::ios::trunc) << original;
        std::filesystem::remove_all(state.Path() + "/marvane");
        // The copy is written first, then the level itself.
        const long long point = static_cast<long long>(original.size()) * (10 + 2 * tenth) / 10;
        const int status = KillOnceWritten(StartNormalizeInPlace(level, prepare), point);
        ASSERT_NE(status, kStillRunning);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << WEXITSTATUS(status);
        const std::string now = TempDir::Read(level);
        if (now == original || now == saved) {
            continue;
        }
        ++damaged;
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            copies.push_back(entry.path().filename().string());
        }
        std::sort(copies.begin(), copies.end());
        ASSERT_EQ(copies.size(), 2u) << tenth;
        EXPECT_EQ(copies[0].substr(copies[0].size() - 5), ".info");
        EXPECT_EQ(TempDir::Read(folder + "/" + copies[1]), original) << tenth;
        const std::string description = TempDir::Read(folder + "/" + copies[0]);
        EXPECT_NE(description.find("\nkind inplace\n"), std::string::npos) << description;
        EXPECT_NE(description.find("\npath " + level + "\n"), std::string::npos) << description;
    }
    // A kill may come before the write starts or after it ends; most land within it.
    EXPECT_GE(damaged, 5);
    chmod(dir.Path().c_str(), 0700);
}

TEST(LevelTool, RunningOutOfMemoryIsAnOrdinaryFailure) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under an address-space limit";
    }
    TempDir dir;
    // One polygon of ten million points: about 40 MB of text, 240 MB of points.
    std::string text = "KVPolygon 1 1 1 null 1.0 10000000";
    // Each point adds the four characters " 0 0", so ten million need 40,000,000, and the line end
    // needs 2 more.
    text.reserve(text.size() + 40000000 + 2);
    for (int i = 0; i < 10000000; ++i) {
        text += " 0 0";
    }
    text += "\r\n";
    const std::string level = dir.Write("large.kv", text);
    const std::string small = dir.Write("small.kv", "Tree 255 0 0 null 1.0 2 0 0 5 0\r\n");
    // 268,435,456 bytes. The points alone would fit, but 240 million bytes of points and 40
    // million of text together do not, so loading must run out of memory.
    constexpr rlim_t kLimit = 256 << 20;

    // The small level shows that the limit leaves room for the tool itself, so the failures below
    // come from the size of the level.
    ASSERT_EQ(RunLimited({"normalize", small}, kLimit, dir), 0) << "the tool starts under the limit";
    for (const char* command : {"normalize", "info"}) {
        const int status = RunLimited({command, level}, kLimit, dir);
        // An allocation failure that nobody catches ends a C++ program with an abort signal, which
        // this would show.
        ASSERT_TRUE(WIFEXITED(status)) << command << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 2) << command;
        // Nothing may have been printed before the failure, so no reader takes a partial level for
        // a whole one.
        EXPECT_EQ(TempDir::Read(dir.File("out")), "") << command;
        EXPECT_EQ(TempDir::Read(dir.File("err")),
                  "marvane-level: cannot read " + level + ": Cannot allocate memory\n")
            << command;
    }
}
