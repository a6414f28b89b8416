#include "DesktopIntegration.h"

#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves the declaration of environ to the program. Spawn passes it on, so the child gets
// this process's environment.
extern char** environ;

namespace {

using namespace DesktopIntegration;

TEST(DesktopIntegration, ExecArgumentsAreQuotedAndEscapedAsTheEntryFormatReadsThem) {
    // An Exec value is unescaped twice: as a string, then as a quoted argument. A dollar sign thus
    // becomes \$ inside the quotes and then \\$ in the file, and one backslash ends up as four. A
    // percent sign is doubled because it starts a field code, and needs no quotes.
    const struct {
        const char* argument;
        const char* written;
    } cases[] = {
        {"/usr/bin/marvane", "/usr/bin/marvane"},
        {"/opt/my tools/marvane", "\"/opt/my tools/marvane\""},
        {"/opt/$HOME/m", "\"/opt/\\\\$HOME/m\""},
        {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/m", "/opt/100%%/m"},
        {"/opt/`cmd`;rm", "\"/opt/\\\\`cmd\\\\`;rm\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExecArgument(c.argument), c.written) << c.argument;
    }
    // A leading space is written as \s, since blanks after the equals sign would be dropped by a
    // reader.
    EXPECT_EQ(StringValue(" lead\\x"), "\\slead\\\\x");
}

TEST(DesktopIntegration, TheEntryOpensAndPrintsLevelsFromTheDataFolder) {
    const std::string entry = DesktopEntry("/opt/mar vane/marvane", "/opt/mar vane/data", "/icons/m.png");
    // The line breaks at both ends of the searched text make sure that it is a whole line of the
    // entry.
    EXPECT_NE(entry.find("\nExec=\"/opt/mar vane/marvane\" %f\n"), std::string::npos) << entry;
    // Path is a plain string and not a command line, so its space needs no quotes, unlike the one
    // in Exec.
    EXPECT_NE(entry.find("\nPath=/opt/mar vane/data\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=application/x-marvane-level;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nActions=Print;\n"), std::string::npos);
    EXPECT_NE(entry.find("[Desktop Action Print]\nName=Print\nExec=\"/opt/mar vane/marvane\" --print %f\n"),
              std::string::npos);
    // A line break in the program's path would start a second Exec line, so no entry is made at
    // all.
    EXPECT_EQ(DesktopEntry("/opt/a\nExec=evil", "/d", "/i"), "");
    const std::string xml = MimeTypeXml();
    EXPECT_NE(xml.find("<mime-type type=\"application/x-marvane-level\">"), std::string::npos);
    EXPECT_NE(xml.find("<comment>Marvane.Level</comment>"), std::string::npos);
    EXPECT_NE(xml.find("<glob pattern=\"*.kv\"/>"), std::string::npos);
}

int Spawn(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return WaitForChild(pid);
}

TEST(DesktopIntegration, RegisterWritesTheFilesAndUpdatesTheMimeDatabase) {
    for (const char* program : {"update-mime-database", "update-desktop-database"}) {
        if (!ProgramFound(program)) {
            GTEST_SKIP() << "needs " << program;
        }
    }
    TempDir home;
    std::vector<std::vector<std::string>> ran;
    std::string error;
    const Paths paths{home.Path(), "/opt/marvane/marvane", "/opt/marvane/data", "PNG"};
    ASSERT_TRUE(Register(
        paths,
        [&](const std::string& program, const std::vector<std::string>& arguments) {
            std::vector<std::string> call{program};
            call.insert(call.end(), arguments.begin(), arguments.end());
            ran.push_back(call);
            Spawn(program, arguments);
        },
        error))
        << error;
    EXPECT_EQ(TempDir::Read(home.File("mime/packages/marvane.xml")), MimeTypeXml());
    EXPECT_EQ(TempDir::Read(home.File("icons/hicolor/32x32/apps/marvane.png")), "PNG");
    EXPECT_EQ(TempDir::Read(home.File("applications/marvane.desktop")),
              DesktopEntry(paths.executable, paths.workingFolder,
                           home.File("icons/hicolor/32x32/apps/marvane.png")));
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], (std::vector<std::string>{"update-mime-database", home.File("mime")}));
    EXPECT_EQ(ran[1], (std::vector<std::string>{"update-desktop-database", home.File("applications")}));
    EXPECT_TRUE(std::filesystem::exists(home.File("mime/application/x-marvane-level.xml")));
    // Written again at the next start, over the old files.
    ASSERT_TRUE(Register(
        paths, [](const std::string&, const std::vector<std::string>&) {}, error));
    EXPECT_FALSE(std::filesystem::exists(home.File("applications/marvane.desktop.new")));
}

TEST(DesktopIntegration, LinksPlantedAmongTheFilesAreReplacedAndTheirTargetsLeftAlone) {
    TempDir home;
    const TempDir elsewhere;
    // Writing through one of the links below would change this file, so its text shows whether a
    // link was followed.
    const std::string victim = elsewhere.Write("victim", "precious");
    std::filesystem::create_directories(home.File("applications"));
    std::filesystem::create_directories(home.File("mime/packages"));
    // At the names a temporary file might be given, and at the entry itself.
    for (const char* name : {"applications/marvane.desktop.new", "mime/packages/marvane.xml.new",
                             "applications/.marvane.desktop.new", "applications/marvane.desktop"}) {
        std::filesystem::create_symlink(victim, home.File(name));
    }
    std::string error;
    ASSERT_TRUE(Register(
        {home.Path(), "/m", "/d", "PNG"}, [](const std::string&, const std::vector<std::string>&) {}, error))
        << error;
    EXPECT_EQ(TempDir::Read(victim), "precious");
    const std::filesystem::path entry = home.File("applications/marvane.desktop");
    // symlink_status looks at the entry itself; status would follow a link and report a regular
    // file even if the link were still there.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(entry)));
    EXPECT_EQ(std::filesystem::status(entry).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    // Nothing is left beside the files but the links that were planted.
    int files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(home.Path())) {
        files += !item.is_directory();
    }
    // Three of the four links stay, and the fourth is replaced by the entry. With the MIME file
    // and the icon that makes 6; a forgotten temporary file would make 7.
    EXPECT_EQ(files, 6);
}

TEST(DesktopIntegration, APathTheEntryCannotCarryWritesNothing) {
    TempDir home;
    // The bytes ff and fe never occur in UTF-8, and a line break would end the value early. The
    // bad path is in turn the working folder, the program, the data folder and the working folder
    // again.
    for (const Paths& paths :
         {Paths{home.Path(), "/m", "/d\xff", "PNG"}, Paths{home.Path(), "/m\xfe", "/d", "PNG"},
          Paths{home.File("\xff"), "/m", "/d", "PNG"}, Paths{home.Path(), "/m", "/d\n", "PNG"}}) {
        std::string reason;
        EXPECT_FALSE(Register(
            paths, [](const std::string&, const std::vector<std::string>&) {}, reason));
        EXPECT_FALSE(reason.empty());
        // In the third case the data folder itself would be created in here, so an empty home
        // shows that not even a folder was made.
        EXPECT_TRUE(std::filesystem::is_empty(home.Path())) << paths.workingFolder;
    }
}

TEST(DesktopIntegration, AnUnwritableDataFolderIsReported) {
    TempDir home;
    // A regular file at the place of the data folder makes creating folders below it fail for root
    // too, which missing permissions would not.
    home.Write("blocked", "a file where a folder should be");
    std::string error;
    EXPECT_FALSE(Register(
        {home.File("blocked"), "/m", "/d", "PNG"}, [](const std::string&, const std::vector<std::string>&) {},
        error));
    EXPECT_NE(error.find("blocked"), std::string::npos);
}

TEST(DesktopIntegration, TheInstalledEntryIsListedWhenItsShareFolderIsADataFolder) {
    TempDir prefix;
    std::filesystem::create_directories(prefix.File("share/applications"));
    // The share folder is looked for beside the program's bin folder: prefix/bin/marvane belongs
    // to prefix/share.
    const std::string program = prefix.File("bin/marvane");
    const std::string share = prefix.File("share");
    EXPECT_FALSE(InstalledEntryListed(program, share)) << "no entry installed yet";
    prefix.Write("share/applications/marvane.desktop", "[Desktop Entry]\n");
    // Folders are compared and not their spelling, so a trailing slash or "bin/../share" still
    // matches. A folder inside share does not count, nor does a relative path.
    const struct {
        std::string dataDirs;
        bool listed;
    } cases[] = {
        {share, true},
        {"/usr/share:" + share + "/", true},
        {"/usr/local/share/:" + prefix.File("bin/../share") + ":/usr/share", true},
        {"/usr/local/share:/usr/share", false},
        {prefix.File("share/applications"), false},
        {"", false}, // the default, /usr/local/share/:/usr/share/
        {"share", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InstalledEntryListed(program, c.dataDirs), c.listed) << c.dataDirs;
    }
}

} // namespace
