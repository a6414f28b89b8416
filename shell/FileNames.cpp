/*
 * Converts between file names as raw bytes and the text Qt shows for them. Decoding loses bytes
 * that are not UTF-8, so OnDisk goes the other way by search: it walks the path and compares
 * decoded directory entries with the decoded part.
 */
#include "FileNames.h"

#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace FileNames {

bool IsValidUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so the error flag is only meaningful after this
    // line.
    const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

std::string LocalFilePath(const QUrl& url) {
    if (!url.isLocalFile()) {
        return {};
    }
    // The encoded path keeps as escapes the bytes that toLocalFile would turn into U+FFFD. A host
    // comes first as toLocalFile puts it.
    const std::string path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    return url.host().isEmpty() ? path : "//" + url.host().toStdString() + path;
}

std::string OnDisk(const QString& chosen) {
    namespace fs = std::filesystem;
    const fs::path given(QFile::encodeName(chosen).toStdString());
    fs::path found;
    for (const fs::path& part : given) {
        fs::path next = found / part;
        std::error_code error;
        // symlink_status does not follow links, so a dangling link still counts as an existing
        // entry.
        if (!fs::exists(fs::symlink_status(next, error))) {
            const fs::path folder = found.empty() ? fs::path(".") : found;
            int matches = 0;
            fs::path match;
            for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
                const std::string name = it->path().filename().string();
                if (QFile::decodeName(QByteArray::fromStdString(name)) ==
                    QFile::decodeName(QByteArray::fromStdString(part.string()))) {
                    ++matches;
                    match = found / name;
                }
            }
            // With two entries that decode alike, the choice would be a guess, so the part stays
            // as given.
            if (matches == 1) {
                next = match;
            }
        }
        found = next;
    }
    return found.string();
}

} // namespace FileNames
