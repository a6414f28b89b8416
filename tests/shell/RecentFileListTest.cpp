#include "RecentFileList.h"

#include "TempDir.h"

#include <QSettings>

#include <climits>
#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

TEST(RecentFileList, KeepsFourNewestFirstWithoutDuplicates) {
    RecentFileList list(4);
    for (const char* path : {"/a.kv", "/b.kv", "/c.kv", "/d.kv", "/e.kv"}) {
        list.Add(path);
    }
    EXPECT_EQ(list.Entries(), (Paths{"/e.kv", "/d.kv", "/c.kv", "/b.kv"}));
    // Adding a path already in the list moves it to the front, so the count stays at four and
    // nothing drops off.
    list.Add("/c.kv");
    EXPECT_EQ(list.Entries(), (Paths{"/c.kv", "/e.kv", "/d.kv", "/b.kv"}));
    list.Remove("/e.kv");
    // An empty path is ignored.
    list.Add("");
    EXPECT_EQ(list.Entries(), (Paths{"/c.kv", "/d.kv", "/b.kv"}));
}

TEST(RecentFileList, MenuTexts) {
    RecentFileList list(4);
    list.Add("/home/designer/levels/a very long folder name/town.kv");
    list.Add("/home/designer/R&D.kv");
    list.Add("/work/data/levels/town.kv");
    EXPECT_EQ(list.MenuText(0, "/work/data/levels"), "&1 town.kv");
    EXPECT_EQ(list.MenuText(0, "/elsewhere"), "&1 /work/data/levels/town.kv");
    // The ampersand is doubled because a menu would take a single one as a mnemonic mark.
    EXPECT_EQ(list.MenuText(1, "/"), "&2 /home/designer/R&&D.kv");
    EXPECT_EQ(list.MenuText(2, ""), "&3 /home/.../town.kv");
    // Three entries fill indexes 0 to 2, so index 3 gives empty text.
    EXPECT_EQ(list.MenuText(3, ""), "");
}

TEST(RecentFileList, SavesAndLoadsTheSettingsGroup) {
    TempDir dir;
    {
        QSettings settings(QString::fromStdString(dir.File("Marvane.conf")), QSettings::IniFormat);
        RecentFileList list(4);
        list.Add("/x.kv");
        list.Add("/y.kv");
        list.Save(settings);
        EXPECT_EQ(settings.value("Recent File List/File1").toString(), "/y.kv");
        // One entry is left, so saving must also delete the old File2 key, or it would return on
        // the next load.
        list.Remove("/y.kv");
        list.Save(settings);
        EXPECT_FALSE(settings.contains("Recent File List/File2"));
        // File1 holds /x.kv by now, so File3 is a duplicate, File2 a gap and File9 beyond the four
        // slots; only File1 and File4 survive loading.
        settings.setValue("Recent File List/File3", "/x.kv");
        settings.setValue("Recent File List/File4", "/z.kv");
        settings.setValue("Recent File List/File9", "/ignored.kv");
    }
    QSettings settings(QString::fromStdString(dir.File("Marvane.conf")), QSettings::IniFormat);
    RecentFileList list(4);
    list.Load(settings);
    EXPECT_EQ(list.Entries(), (Paths{"/x.kv", "/z.kv"}));
}

// Two editors share the settings file: each writes its list merged with what the other wrote
// since, the newest uses first, and what one removed stays removed unless the other used it since.
TEST(RecentFileList, EditorsMergeTheirListsWhenTheyWriteThem) {
    TempDir dir;
    const QString file = QString::fromStdString(dir.File("Marvane.conf"));
    const auto save = [&file](const RecentFileList& list) {
        QSettings settings(file, QSettings::IniFormat);
        list.Save(settings);
    };
    const auto saved = [&file] {
        QSettings settings(file, QSettings::IniFormat);
        RecentFileList read(4);
        read.Load(settings);
        return read.Entries();
    };
    RecentFileList one(4);
    one.Add("/old.kv");
    one.Add("/gone.kv");
    save(one);
    // A second editor starts.
    RecentFileList other(4);
    {
        QSettings settings(file, QSettings::IniFormat);
        other.Load(settings);
    }
    one.Add("/a.kv");
    other.Add("/b.kv");
    one.Remove("/gone.kv");
    other.Add("/c.kv");
    save(other);
    EXPECT_EQ(saved(), (Paths{"/c.kv", "/b.kv", "/gone.kv", "/old.kv"}));
    save(one);
    EXPECT_EQ(saved(), (Paths{"/c.kv", "/b.kv", "/a.kv", "/old.kv"}));
}

TEST(RecentFileList, KeepsNamesAsBytesAndDropsWhatNamesNoFile) {
    TempDir dir;
    // PATH_MAX counts the terminating null, so this is the longest string that still loads.
    const std::string longest(PATH_MAX - 1, '/');
    {
        QSettings settings(QString::fromStdString(dir.File("Marvane.conf")), QSettings::IniFormat);
        RecentFileList list(4);
        // These bytes are not valid UTF-8 and must come back unchanged.
        list.Add("/\xff\xfe.kv");
        list.Save(settings);
        // A damaged settings file: an entry of megabytes would take the File menu minutes to lay out.
        settings.setValue("Recent File List/File2", QString(1'000'000, 'a'));
        settings.setValue("Recent File List/File3", QStringList{"/a.kv", "/b.kv"});
        settings.setValue("Recent File List/File4", QString::fromStdString(longest));
    }
    QSettings settings(QString::fromStdString(dir.File("Marvane.conf")), QSettings::IniFormat);
    RecentFileList list(4);
    list.Load(settings);
    EXPECT_EQ(list.Entries(), (Paths{"/\xff\xfe.kv", longest}));
}

} // namespace
