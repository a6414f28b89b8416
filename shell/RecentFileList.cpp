/*
 * Keeps a short, duplicate-free list of paths, formats its entries for a menu and stores them in
 * the settings. The vector's order is the order of age, and both the menu numbers and the stored
 * keys come from positions in it. Paths are compared byte by byte, so two spellings of one file
 * count as two entries.
 */
#include "RecentFileList.h"

#include "FileNames.h"

#include <QSettings>

#include <algorithm>
#include <climits>

namespace {

constexpr std::size_t kMaxShownLength = 30;
const char* const kGroup = "Recent File List";

std::string Shortened(const std::string& path) {
    if (path.size() <= kMaxShownLength) {
        return path;
    }
    const auto lastSlash = path.rfind('/');
    // A path with no folder to drop is returned whole, even if long. Otherwise
    // "/home/user/projects/levels/castle.lev" becomes "/home/.../castle.lev".
    if (lastSlash == std::string::npos || lastSlash == 0) {
        return path;
    }
    const std::string tail = path.substr(lastSlash);
    const auto firstCut = path.find('/', 1);
    if (firstCut == std::string::npos || firstCut >= lastSlash) {
        return path;
    }
    return path.substr(0, firstCut) + "/..." + tail;
}

std::string DoubleAmpersands(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        // A menu takes a single ampersand as the mark of an access key, so "R&D.lev" has to be
        // passed as "R&&D.lev".
        if (c == '&') {
            out += '&';
        }
    }
    return out;
}

} // namespace

RecentFileList::RecentFileList(int size_) : size(size_) {}

void RecentFileList::Add(const std::string& path) {
    if (path.empty()) {
        return;
    }
    // Removing first makes a path that is already listed move to the front without pushing out the
    // oldest entry.
    Remove(path);
    entries.insert(entries.begin(), path);
    if (static_cast<int>(entries.size()) > size) {
        entries.resize(size);
    }
}

void RecentFileList::Remove(const std::string& path) {
    entries.erase(std::remove(entries.begin(), entries.end(), path), entries.end());
}

std::string RecentFileList::MenuText(int index, const std::string& folder) const {
    if (index < 0 || index >= static_cast<int>(entries.size())) {
        return {};
    }
    const std::string& path = entries[index];
    std::string shown;
    const auto lastSlash = path.rfind('/');
    // The folder must match exactly, without a trailing slash: with "/levels", the newest entry
    // "/levels/a.lev" reads "&1 a.lev".
    if (!folder.empty() && lastSlash != std::string::npos && path.substr(0, lastSlash) == folder) {
        shown = path.substr(lastSlash + 1);
    } else {
        shown = Shortened(path);
    }
    return "&" + std::to_string(index + 1) + " " + DoubleAmpersands(shown);
}

void RecentFileList::Load(QSettings& settings) {
    entries.clear();
    settings.beginGroup(kGroup);
    for (int i = 1; i <= size; ++i) {
        const QVariant value = settings.value(QStringLiteral("File%1").arg(i));
        // The stored type tells the two forms apart: Save writes a byte array only for names that
        // are not valid UTF-8.
        const std::string path = value.typeId() == QMetaType::QByteArray ? value.toByteArray().toStdString()
                                                                         : value.toString().toStdString();
        // An entry no longer than a path can be; a damaged file may hold megabytes there, which the
        // File menu would take minutes to lay out.
        if (!path.empty() && path.size() < PATH_MAX &&
            std::find(entries.begin(), entries.end(), path) == entries.end()) {
            // Skipped keys leave no gap, so a valid File3 after an empty File2 becomes the second
            // entry.
            entries.push_back(path);
        }
    }
    settings.endGroup();
}

void RecentFileList::Save(QSettings& settings) const {
    settings.beginGroup(kGroup);
    // Clears the whole group first; otherwise a list that has become shorter would leave old
    // higher-numbered keys behind.
    settings.remove(QString());
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        // A name that is not UTF-8 is kept as its bytes; as text it would name another file.
        const std::string& path = entries[i];
        settings.setValue(QStringLiteral("File%1").arg(i + 1),
                          FileNames::IsValidUtf8(path) ? QVariant(QString::fromStdString(path))
                                                       : QVariant(QByteArray::fromStdString(path)));
    }
    settings.endGroup();
}
