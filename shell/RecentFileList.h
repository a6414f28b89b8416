#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QSettings;

// The most recently opened or saved level files, newest first, at most a fixed number of them.
class RecentFileList {
public:
    explicit RecentFileList(int size);

    // Puts path at the front, dropping an older entry for the same path and the oldest beyond the size.
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& Entries() const { return entries; }
    int Size() const { return size; }

    // The text of entry index (0 = newest) in the File menu: its number as access key, then the file
    // name when the file lies in folder, else the path; a path longer than 30 characters shows only
    // its first folder, "..." and the file name. Ampersands are doubled so that they show.
    std::string MenuText(int index, const std::string& folder) const;

    // The "Recent File List" group, keys File1 to FileN: a path as text, or as bytes when it is not
    // valid UTF-8, and Time1 to TimeN, when each was last used. Loading skips what cannot be a path:
    // empty, not a string, or PATH_MAX long.
    void Load(QSettings& settings);
    // Another editor may have written the list since it was loaded: the group is read again just
    // before it is written and merged with this list, the newest uses first, so that neither
    // editor's files are lost. A path removed here stays removed unless the other used it since.
    void Save(QSettings& settings) const;

private:
    // Milliseconds since the epoch, growing with every use within the program.
    static std::int64_t Now();

    int size;
    std::vector<std::string> entries;
    // When each entry was last used; 0 for one stored without a time.
    std::vector<std::int64_t> usedAt;
    // The paths removed here, with when.
    std::map<std::string, std::int64_t> removed;
};
