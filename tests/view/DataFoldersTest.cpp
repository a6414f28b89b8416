#include "DataFolders.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Runs the test in another working directory and goes back after it.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path) : previous(fs::current_path()) {
        fs::current_path(path);
    }
    ~WorkingDirectory() { fs::current_path(previous); }

private:
    fs::path previous;
};

TEST(DataFolders, TheInstalledFolderIsShareMarvaneBesideTheProgramsFolder) {
    EXPECT_EQ(DataFolders::InstalledFolder("/usr/bin/marvane"), "/usr/share/marvane");
    EXPECT_EQ(DataFolders::InstalledFolder("/opt/m/bin/../bin/marvane-level"), "/opt/m/share/marvane");
    EXPECT_EQ(DataFolders::InstalledFolder(""), "");
}

// A prefix laid out as the install does (bin/marvane, share/marvane/icons and textures) and a
// working directory holding what each case names.
TEST(DataFolders, TheWorkingDirectoryWinsFolderByFolderAndTheInstalledOneFillsIn) {
    const struct {
        const char* name;
        bool iconsHere;    // a folder icons/ in the working directory
        bool texturesHere; // a link to a folder named textures/
        bool installed;    // the prefix holds share/marvane
        const char* icons;
        const char* textures;
        const char* start;
    } cases[] = {
        {"both here", true, true, true, "icons", "textures", "work"},
        {"none here", false, false, true, "prefix/share/marvane/icons", "prefix/share/marvane/textures",
         "prefix/share/marvane"},
        {"only textures here", false, true, true, "prefix/share/marvane/icons", "textures", "work"},
        {"nothing anywhere", false, false, false, "icons", "textures", "work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path base = fs::canonical(root.Path());
        fs::create_directories(base / "prefix/bin");
        fs::create_directories(base / "work");
        if (c.installed) {
            fs::create_directories(base / "prefix/share/marvane/icons");
            fs::create_directories(base / "prefix/share/marvane/textures");
        }
        if (c.iconsHere) {
            fs::create_directory(base / "work/icons");
        } else {
            // A file of that name is no folder of icons.
            root.Write("work/icons", "");
        }
        if (c.texturesHere) {
            fs::create_directory(base / "elsewhere");
            fs::create_directory_symlink(base / "elsewhere", base / "work/textures");
        }
        const std::string program = (base / "prefix/bin/marvane").string();
        const WorkingDirectory in((base / "work").string());
        // The working directory's own folders are named as they are; the rest absolutely.
        const auto expected = [&](const std::string& path) {
            return path == std::string("icons") || path == std::string("textures") ? path
                                                                                   : (base / path).string();
        };
        EXPECT_EQ(DataFolders::Find("icons", program), expected(c.icons));
        EXPECT_EQ(DataFolders::Find("textures", program), expected(c.textures));
        EXPECT_EQ(DataFolders::StartFolder(program), expected(c.start));
    }
}

TEST(DataFolders, TheRunningProgramIsNamedAbsolutely) {
    const std::string program = DataFolders::Executable();
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(fs::path(program).is_absolute());
    EXPECT_EQ(fs::path(program).filename(), "view_tests");
}

} // namespace
