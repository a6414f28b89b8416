#include "ChildProcess.h"
#include "LevelTool.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Positions in the tool's output count up from the last line, so here the polygon is at 0, the
// sign at 1 and the tree at 2. The polygon lies far from the rest so that the picture test can
// tell whether it was left out.
const char* kOld = "Tree 128 128 128 null 1.0 2 0 0 10 0\r\n"
                   "Sign 100 100 255 null 1.0 2 100 0 100 50\r\n"
                   "KVPolygon 0 0 0 null 1.0 3 1000 1000 1100 1000 1050 1100\r\n";
// Against kOld the tree is gone, both points of the sign moved by 20 in x, and a building was
// appended. The building takes position 0 and so pushes the sign from 1 to 2.
const char* kNew = "Sign 100 100 255 null 1.0 2 120 0 120 50\r\n"
                   "KVPolygon 0 0 0 null 1.0 3 1000 1000 1100 1000 1050 1100\r\n"
                   "Building 200 0 200 null 1.0 2 -200 -20 -180 20\r\n";

class VersionControlCommands : public ::testing::Test {
protected:
    // Must stay above the two paths: members are initialised in the order of their declaration,
    // and both initialisers write into this folder.
    TempDir dir;
    std::string oldLevel = dir.Write("old.kv", kOld);
    std::string newLevel = dir.Write("new.kv", kNew);
};

} // namespace

TEST_F(VersionControlCommands, DiffExitStatusesFollowDiff) {
    const ToolRun differ = Tool({"diff", oldLevel, newLevel});
    EXPECT_EQ(differ.status, 1);
    EXPECT_EQ(differ.out, "added Building01 at position 0, centre (-190, 0)\n"
                          "changed Sign01: all points moved by (20, 0); pivot (100, 25) -> (120, 25)\n"
                          "removed Tree01 from position 2, centre (0, 0)\n");
    // Equal as levels: standard input, other line ends and number spellings.
    const ToolRun equal =
        Tool({"diff", "-", oldLevel}, "Tree 128 128 128 null 1.0 2 0.0 0 10 0\n"
                                      "Sign 100 100 255 null 1.0 2 100 0 100 50.0000001\n"
                                      "KVPolygon 0 0 0 null 1 3 1000 1000 1100 1000 1050 1100");
    EXPECT_EQ(equal.status, 0);
    EXPECT_EQ(equal.out, "");
    const ToolRun missing = Tool({"diff", oldLevel, dir.File("none.kv")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read " + dir.File("none.kv")), std::string::npos);
    // Reading stopped early: what was read is compared, and the line is named.
    const ToolRun unread =
        Tool({"diff", oldLevel, dir.Write("damaged.kv", std::string("Nonsense\r\n") + kOld)});
    EXPECT_EQ(unread.status, 3);
    EXPECT_EQ(unread.out, "");
    EXPECT_NE(unread.err.find("damaged.kv: reading stopped at line 1"), std::string::npos);
    for (const std::vector<std::string>& usage : {std::vector<std::string>{"diff", oldLevel},
                                                  {"diff", "-", "-"},
                                                  {"diff", oldLevel, newLevel, "--size", "9x9"},
                                                  {"merge", oldLevel, newLevel},
                                                  {"merge", oldLevel, "-", newLevel},
                                                  {"git-setup", "a", "b"}}) {
        // 1 is "they differ" and "conflicts", which the git drivers take as success.
        const ToolRun run = Tool(usage);
        EXPECT_EQ(run.status, usage[0] == "git-setup" ? 1 : 2) << usage.size();
        EXPECT_NE(run.err.find("Usage:"), std::string::npos);
    }
    EXPECT_EQ(Tool({"diff", "--help"}).status, 0);
}

// A repository holds no textures folder: diff and merge compare texture words as words and say
// nothing of files they cannot find.
TEST_F(VersionControlCommands, DiffAndMergeSayNothingOfTexturesMissingFromTheFolder) {
    const std::string base = dir.Write("t0.kv", "Tree 1 1 1 nosuch.png 1.0 2 0 0 10 0\r\n");
    const std::string ours = dir.Write("t1.kv", "Tree 2 2 2 nosuch.png 1.0 2 0 0 10 0\r\n");
    const std::string theirs = dir.Write("t2.kv", "Tree 1 1 1 other.png 1.0 2 0 0 10 0\r\n");
    const ToolRun diff = Tool({"diff", base, theirs});
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(diff.out, "changed Tree01: texture nosuch.png -> other.png\n");
    EXPECT_EQ(diff.err, "");
    const ToolRun merge = Tool({"merge", base, ours, theirs});
    EXPECT_EQ(merge.status, 0);
    EXPECT_EQ(merge.err, "");
    EXPECT_EQ(TempDir::Read(ours),
              "Tree 2 2 2 other.png 1.000000 2 0.000000 0.000000 10.000000 0.000000\r\n");
}

TEST_F(VersionControlCommands, DiffShowsControlCharactersOfTextureWordsAsEscapes) {
    const std::string before = dir.Write("before.kv", "Tree 128 128 128 null 1.0 2 0 0 10 0\n");
    // The hex escape ends before the bracket, which is no hex digit, so the texture word holds a
    // single ESC byte. Printed raw, ESC [2J would clear a terminal.
    const std::string after = dir.Write("after.kv", "Tree 128 128 128 a\x1b[2Jb.png 1.0 2 0 0 10 0\n");
    const ToolRun run = Tool({"diff", before, after});
    EXPECT_EQ(run.status, 1);
    // The doubled backslash makes the expected text four printable characters, \x1b, in place of
    // the one control byte.
    EXPECT_EQ(run.out, "changed Tree01: texture null -> a\\x1b[2Jb.png\n");
}

TEST_F(VersionControlCommands, DiffJsonHoldsTheSameDifferences) {
    const ToolRun run = Tool({"diff", "--json", oldLevel, newLevel});
    EXPECT_EQ(run.status, 1);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    EXPECT_FALSE(json["equal"].toBool());
    const QJsonArray differences = json["differences"].toArray();
    ASSERT_EQ(differences.size(), 3);
    EXPECT_EQ(differences[0].toObject()["change"].toString().toStdString(), "added");
    EXPECT_EQ(differences[0].toObject()["centre"].toArray(), QJsonArray({-190, 0}));
    const QJsonObject sign = differences[1].toObject();
    EXPECT_EQ(sign["change"].toString().toStdString(), "changed");
    EXPECT_EQ(sign["kind"].toString().toStdString(), "Sign");
    EXPECT_EQ(sign["new"].toObject()["name"].toString().toStdString(), "Sign01");
    EXPECT_EQ(sign["old"].toObject()["position"].toInt(), 1);
    EXPECT_EQ(sign["new"].toObject()["position"].toInt(), 2);
    EXPECT_FALSE(sign.contains("position"));
    EXPECT_EQ(sign["points"].toArray()[0].toObject()["indexes"].toArray(), QJsonArray({0, 1}));
    EXPECT_EQ(sign["points"].toArray()[0].toObject()["by"].toArray(), QJsonArray({20, 0}));
    EXPECT_EQ(differences[2].toObject()["change"].toString().toStdString(), "removed");
    EXPECT_TRUE(differences[2].toObject()["new"].isNull());
    EXPECT_EQ(differences[2].toObject()["centre"].toArray(), QJsonArray({0, 0}));
    EXPECT_FALSE(sign.contains("centre"));
    EXPECT_EQ(Tool({"diff", "--json", oldLevel, oldLevel}).out, "{\"equal\": true, \"differences\": []}\n");
}

TEST_F(VersionControlCommands, DiffPictureMarksEachDifferenceInItsColour) {
    const std::string png = dir.File("diff.png");
    // Writing a picture doesn't alter the exit status: it is still 1 because the levels differ.
    ASSERT_EQ(Tool({"diff", oldLevel, newLevel, "--png", png, "--size", "400x200"}).status, 1);
    const QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(400, 200));
    // The centre of the pixels of each colour, and how many there are.
    const auto centre = [&](int r, int g, int b, int& count) {
        double x = 0;
        count = 0;
        for (int row = 0; row < image.height(); ++row) {
            for (int column = 0; column < image.width(); ++column) {
                const QRgb c = image.pixel(column, row);
                // Each channel may be off by 2, which leaves room for rounding when colours are
                // turned into bytes.
                if (std::abs(qRed(c) - r) <= 2 && std::abs(qGreen(c) - g) <= 2 &&
                    std::abs(qBlue(c) - b) <= 2) {
                    x += column;
                    ++count;
                }
            }
        }
        // The -1 for a colour that never occurs lies left of every column and could satisfy a
        // "less than" check below, so the counts are tested as well.
        return count ? x / count : -1.0;
    };
    int added = 0, removed = 0, changed = 0, old = 0, far = 0;
    const double addedX = centre(0, 255, 0, added);
    const double removedX = centre(255, 0, 0, removed);
    const double changedX = centre(255, 255, 0, changed);
    // Only the counts matter for these two colours, so the returned means are dropped. Black is
    // the unchanged polygon's own colour.
    centre(128, 128, 64, old);
    centre(0, 0, 0, far);
    EXPECT_GT(added, 50);
    EXPECT_GT(removed, 50);
    EXPECT_GT(changed, 50);
    EXPECT_GT(old, 20);
    // Fitted to the changes: the building on the left, the tree in the middle, the sign on the right;
    // the unchanged polygon far away is out of the picture.
    EXPECT_LT(addedX, removedX);
    EXPECT_LT(removedX, changedX);
    EXPECT_LT(addedX, 80);
    // The changes span x from -200 to 120. Fitted exactly, 320 units over 400 pixels put the
    // building's middle (-190) near column 12 and the moved sign (120) at the right edge; the
    // limits 80 and 320 allow for a margin. With the polygon in view the scale would be at most
    // 200 / 1120, and the sign would land near column 141.
    EXPECT_GT(changedX, 320);
    EXPECT_EQ(far, 0);
}

TEST_F(VersionControlCommands, DiffPictureMarksWhatIsSmallerThanAPixelAsASquareOfItsLineWidth) {
    // Fitted to the removed building, the added tree's circle is a hundredth of a pixel, at the
    // image's centre, where two of the bands the image is drawn in meet.
    const std::string before = dir.Write("wide.kv", "Building 0 0 0 null 1.0 2 0 0 100000 100000\r\n");
    const std::string after = dir.Write("dot.kv", "Tree 1 1 1 null 1.0 2 50000 50000 50001 50000\r\n");
    const std::string png = dir.File("dot.png");
    ASSERT_EQ(Tool({"diff", before, after, "--png", png, "--size", "400x200"}).status, 1);
    const QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(400, 200));
    QRect green;
    int greens = 0;
    int red = 0;
    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column) {
            const QRgb c = image.pixel(column, row);
            if (c == qRgb(0, 255, 0)) {
                green |= QRect(column, row, 1, 1);
                ++greens;
            }
            red += c == qRgb(255, 0, 0);
        }
    }
    EXPECT_EQ(green.size(), QSize(3, 3));
    EXPECT_EQ(greens, 9);
    EXPECT_LE((green.center() - QPoint(200, 100)).manhattanLength(), 2);
    EXPECT_GT(red, 4 * 150);
}

TEST_F(VersionControlCommands, MergeWritesOursUnlessToldOtherwiseAndKeepsItOnTrouble) {
    const std::string base = dir.Write("base.kv", kOld);
    const std::string ours = dir.Write("ours.kv", std::string(kOld) + "Tree 1 2 3 null 1.0 2 5 5 6 6\r\n");
    const std::string theirs = dir.Write("theirs.kv", "Tree 128 128 128 null 1.0 2 0 0 10 0\r\n"
                                                      "Sign 100 100 255 null 1.0 2 100 0 100 50\r\n");
    const std::string elsewhere = dir.File("merged.kv");
    ASSERT_EQ(Tool({"merge", base, ours, theirs, "-o", elsewhere}).status, 0);
    EXPECT_EQ(TempDir::Read(elsewhere),
              "Tree 128 128 128 null 1.0 2 0.000000 0.000000 10.000000 0.000000\r\n"
              "Sign 100 100 255 null 1.0 2 100.000000 0.000000 100.000000 50.000000\r\n"
              "Tree 1 2 3 null 1.0 2 5.000000 5.000000 6.000000 6.000000\r\n");
    const std::string before = TempDir::Read(ours);
    EXPECT_EQ(Tool({"merge", base, ours, dir.File("none.kv")}).status, 2);
    EXPECT_EQ(Tool({"merge", base, ours, dir.Write("damaged.kv", std::string("Nonsense\r\n") + kOld)}).status,
              3);
    EXPECT_EQ(TempDir::Read(ours), before);
    ASSERT_EQ(Tool({"merge", base, ours, theirs}).status, 0);
    EXPECT_EQ(TempDir::Read(ours), TempDir::Read(elsewhere));

    // Both recoloured the tree: both versions, ours above theirs, and the conflict named.
    const std::string red = dir.Write("red.kv", "Tree 255 0 0 null 1.0 2 0 0 10 0\r\n");
    const std::string blue = dir.Write("blue.kv", "Tree 0 0 255 null 1.0 2 0 0 10 0\r\n");
    const ToolRun conflict =
        Tool({"merge", dir.Write("grey.kv", "Tree 128 128 128 null 1.0 2 0 0 10 0\r\n"), red, blue});
    EXPECT_EQ(conflict.status, 1);
    EXPECT_EQ(conflict.err,
              "marvane-level: conflict: Tree01 (ours), Tree02 (theirs): colour changed on both sides\n");
    EXPECT_EQ(TempDir::Read(red), "Tree 0 0 255 null 1.0 2 0.000000 0.000000 10.000000 0.000000\r\n"
                                  "Tree 255 0 0 null 1.0 2 0.000000 0.000000 10.000000 0.000000\r\n");
}

namespace {

// Runs a shell script in folder with a git of its own: a temporary home and global config, no
// system config, a fixed author. Returns the exit status; the output goes to output.
int Shell(const TempDir& home, const std::string& folder, const std::string& script,
          std::string* output = nullptr) {
    const std::string outFile = home.File("shell-output");
    const std::string command =
        "cd '" + folder + "' && HOME='" + home.Path() + "' GIT_CONFIG_GLOBAL='" + home.File("gitconfig") +
        "' GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Tester GIT_AUTHOR_EMAIL=tester@example.com "
        "GIT_COMMITTER_NAME=Tester GIT_COMMITTER_EMAIL=tester@example.com TOOL='" MARVANE_LEVEL_TOOL
        "' sh -c '" +
        script + "' >'" + outFile + "' 2>&1";
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const int status = WaitForChild(child);
    if (output) {
        *output = TempDir::Read(outFile);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(VersionControlCommands, GitDiffsAndMergesLevelsThroughTheDrivers) {
    if (!ProgramFound("git")) {
        GTEST_SKIP() << "needs git";
    }
    const TempDir home;
    const std::string repo = dir.Path() + "/repo";
    std::filesystem::create_directory(repo);
    std::string output;
    ASSERT_EQ(
        Shell(home, repo,
              "git init -q -b main . && cp ../old.kv level.kv && git add level.kv && git commit -qm base && "
              "\"$TOOL\" git-setup",
              &output),
        0)
        << output;
    EXPECT_NE(output.find("added '*.kv -text diff=marvane merge=marvane' to " + repo + "/.gitattributes"),
              std::string::npos);
    EXPECT_NE(output.find("set merge.marvane.driver in " + repo + "/.git/config"), std::string::npos);
    // A second run changes nothing.
    ASSERT_EQ(
        Shell(home, repo, "\"$TOOL\" git-setup . && git add .gitattributes && git commit -qm setup", &output),
        0);
    EXPECT_EQ(output, "");

    ASSERT_EQ(Shell(home, repo, "cp ../new.kv level.kv && git diff", &output), 0) << output;
    EXPECT_NE(output.find("marvane-level diff level.kv\n"
                          "added Building01 at position 0, centre (-190, 0)\n"
                          "changed Sign01: all points moved by (20, 0); pivot (100, 25) -> (120, 25)\n"),
              std::string::npos)
        << output;

    ASSERT_EQ(Shell(home, repo, "git commit -qam new && git log -p --ext-diff -1 --format=%s", &output), 0);
    EXPECT_NE(output.find("marvane-level diff level.kv\nadded Building01 at position 0, centre (-190, 0)\n"),
              std::string::npos)
        << output;
    ASSERT_EQ(Shell(home, repo, "git reset -q --hard HEAD~1", &output), 0) << output;

    // An added level is compared with an empty one.
    ASSERT_EQ(Shell(home, repo,
                    "cp ../new.kv added.kv && git add added.kv && git diff --cached && git rm -qf --cached "
                    "added.kv && rm added.kv",
                    &output),
              0)
        << output;
    EXPECT_NE(output.find("marvane-level diff added.kv\n"
                          "added Building01 at position 0, centre (-190, 0)\n"
                          "added KVPolygon01 at position 1, centre (1050, 1050)\n"
                          "added Sign01 at position 2, centre (120, 25)\n"),
              std::string::npos)
        << output;

    // One branch recolours the tree, the other moves the sign: a clean merge of both.
    ASSERT_EQ(
        Shell(home, repo,
              "git checkout -q level.kv && git checkout -qb colour && sed -i \"s/^Tree 128 128 128/Tree 1 2 "
              "3/\" "
              "level.kv && git commit -qam colour && git checkout -q main && git checkout -qb sign && "
              "sed -i \"s/^Sign 100 100 255 null 1.0 2 100 0 100 50/Sign 100 100 255 null 1.0 2 7 7 8 8/\" "
              "level.kv && git commit -qam sign && git merge -q --no-edit colour",
              &output),
        0)
        << output;
    EXPECT_EQ(TempDir::Read(repo + "/level.kv"),
              "Tree 1 2 3 null 1.0 2 0.000000 0.000000 10.000000 0.000000\r\n"
              "Sign 100 100 255 null 1.0 2 7.000000 7.000000 8.000000 8.000000\r\n"
              "KVPolygon 0 0 0 null 1.0 3 1000.000000 1000.000000 1100.000000 1000.000000 1050.000000 "
              "1100.000000\r\n");

    // Both recolour the polygon: a conflicted file that holds both versions.
    EXPECT_NE(Shell(home, repo,
                    "git checkout -qb red && sed -i \"s/^KVPolygon 0 0 0/KVPolygon 255 0 0/\" level.kv && "
                    "git commit -qam red && git checkout -q sign && sed -i \"s/^KVPolygon 0 0 0/KVPolygon "
                    "0 0 255/\" "
                    "level.kv && git commit -qam blue && git merge --no-edit red",
                    &output),
              0);
    EXPECT_NE(output.find("conflict: KVPolygon01 (ours), KVPolygon02 (theirs): colour changed on both sides"),
              std::string::npos)
        << output;
    ASSERT_EQ(Shell(home, repo, "git diff --name-only --diff-filter=U", &output), 0);
    EXPECT_EQ(output, "level.kv\n");
    const std::string merged = TempDir::Read(repo + "/level.kv");
    // Ours (blue) above theirs: later in the file.
    EXPECT_NE(merged.find(
                  "KVPolygon 255 0 0 null 1.0 3 1000.000000 1000.000000 1100.000000 1000.000000 1050.000000 "
                  "1100.000000\r\nKVPolygon 0 0 255"),
              std::string::npos)
        << merged;
}

// git refuses a .gitattributes that is a link; git-setup leaves it, and what it names, alone.
TEST_F(VersionControlCommands, GitSetupNeverWritesThroughALink) {
    const TempDir home;
    const std::string repo = dir.Path() + "/linked";
    std::filesystem::create_directory(repo);
    std::filesystem::create_symlink("../outside.txt", repo + "/.gitattributes");
    std::string output;
    EXPECT_EQ(Shell(home, repo, "git init -q . && \"$TOOL\" git-setup", &output), 2);
    EXPECT_NE(output.find(repo + "/.gitattributes: is a symbolic link; not changed"), std::string::npos)
        << output;
    EXPECT_FALSE(std::filesystem::exists(dir.File("outside.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(repo + "/.gitattributes"));
}

TEST_F(VersionControlCommands, GitSetupOutsideAWorkTreeFails) {
    if (!ProgramFound("git")) {
        GTEST_SKIP() << "needs git";
    }
    const TempDir home;
    std::string output;
    EXPECT_EQ(Shell(home, dir.Path(), "GIT_CEILING_DIRECTORIES=\"$(dirname \"$PWD\")\" \"$TOOL\" git-setup",
                    &output),
              2);
    EXPECT_NE(output.find("cannot set up git in ."), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(dir.File(".gitattributes")));
}
