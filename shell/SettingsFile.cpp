/*
 * Creates the settings object, after a stat call that looks at its file without opening it.
 */
#include "SettingsFile.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

std::unique_ptr<QSettings> OpenSettings() {
    // The path QSettings takes for the organisation and application names.
    const QByteArray path =
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                          QStringLiteral("/Zarnik/Marvane.conf"));
    struct stat info {};
    // A failed stat, as for a file not yet written, does not count as an obstacle, and the
    // settings object is still created.
    if (stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    return std::make_unique<QSettings>(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
}
