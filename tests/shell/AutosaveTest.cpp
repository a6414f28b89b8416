#include "Autosave.h"
#include "TempDir.h"

#include <QSettings>

#include <gtest/gtest.h>

// The interval in the settings file: a count of seconds, 0 for none; anything else is the default.
TEST(Autosave, TheIntervalComesFromTheSettings) {
    TempDir dir;
    QSettings settings(QString::fromStdString(dir.File("Marvane.conf")), QSettings::IniFormat);
    EXPECT_EQ(Autosave::IntervalSetting(nullptr), 60);
    EXPECT_EQ(Autosave::IntervalSetting(&settings), 60);
    const std::pair<const char*, int> cases[] = {
        {"1", 1},      {"0", 0},    {"600", 600}, {"-5", 60},
        {"often", 60}, {"1.5", 60}, {"", 60},     {"99999999", 2000000},
    };
    for (const auto& [text, seconds] : cases) {
        settings.setValue(QStringLiteral("Autosave/IntervalSeconds"), QString::fromUtf8(text));
        EXPECT_EQ(Autosave::IntervalSetting(&settings), seconds) << text;
    }
}
