#include "RecentFileList.h"

#include "FileNames.h"

#include <QSettings>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <utility>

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

std::int64_t RecentFileList::Now() {
    static std::atomic<std::int64_t> last{0};
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    std::int64_t previous = last.load();
    std::int64_t next = std::max(now, previous + 1);
    while (!last.compare_exchange_weak(previous, next)) {
        next = std::max(now, previous + 1);
    }
    return next;
}

void RecentFileList::Add(const std::string& path) {
    if (path.empty()) {
        return;
    }
    Remove(path);
    removed.erase(path);
    entries.insert(entries.begin(), path);
    usedAt.insert(usedAt.begin(), Now());
    if (static_cast<int>(entries.size()) > size) {
        entries.resize(size);
        usedAt.resize(size);
    }
}

void RecentFileList::Remove(const std::string& path) {
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (entries[i] == path) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            usedAt.erase(usedAt.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    removed[path] = Now();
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
    usedAt.clear();
    removed.clear();
    settings.beginGroup(kGroup);
    for (int i = 1; i <= size; ++i) {
        const QVariant value = settings.value(QStringLiteral("File%1").arg(i));
        const std::string path = value.typeId() == QMetaType::QByteArray ? value.toByteArray().toStdString()
                                                                         : value.toString().toStdString();
        // An entry no longer than a path can be; a damaged file may hold megabytes there, which the
        // File menu would take minutes to lay out.
        if (!path.empty() && path.size() < PATH_MAX &&
            std::find(entries.begin(), entries.end(), path) == entries.end()) {
            entries.push_back(path);
            bool ok = false;
            const qlonglong time = settings.value(QStringLiteral("Time%1").arg(i)).toLongLong(&ok);
            usedAt.push_back(ok && time > 0 ? time : 0);
        }
    }
    settings.endGroup();
}

void RecentFileList::Save(QSettings& settings) const {
    settings.sync();
    RecentFileList stored(size);
    stored.Load(settings);
    std::vector<std::pair<std::string, std::int64_t>> merged;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        merged.emplace_back(entries[i], usedAt[i]);
    }
    for (std::size_t i = 0; i < stored.entries.size(); ++i) {
        const std::string& path = stored.entries[i];
        const auto gone = removed.find(path);
        if (std::find(entries.begin(), entries.end(), path) != entries.end() ||
            (gone != removed.end() && gone->second >= stored.usedAt[i])) {
            continue;
        }
        merged.emplace_back(path, stored.usedAt[i]);
    }
    // Newest first; among equal times (entries stored without one) this list's before the other's.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (static_cast<int>(merged.size()) > size) {
        merged.resize(static_cast<std::size_t>(size));
    }
    settings.beginGroup(kGroup);
    settings.remove(QString());
    for (int i = 0; i < static_cast<int>(merged.size()); ++i) {
        // A name that is not UTF-8 is kept as its bytes; as text it would name another file.
        const std::string& path = merged[static_cast<std::size_t>(i)].first;
        settings.setValue(QStringLiteral("File%1").arg(i + 1),
                          FileNames::IsValidUtf8(path) ? QVariant(QString::fromStdString(path))
                                                       : QVariant(QByteArray::fromStdString(path)));
        if (const std::int64_t time = merged[static_cast<std::size_t>(i)].second; time > 0) {
            settings.setValue(QStringLiteral("Time%1").arg(i + 1), QVariant(qlonglong(time)));
        }
    }
    settings.endGroup();
    settings.sync();
}
