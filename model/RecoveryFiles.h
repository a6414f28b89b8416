#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A process as the recovery files name it: its id, when it started (clock ticks after boot) and the
// boot it ran in, so that a later process given the same id is told apart from it.
struct ProcessIdentity {
    long pid = 0;
    std::string start;
    std::string boot;

    static ProcessIdentity Current();
    // Whether that very process still runs. A process of another boot never does.
    bool IsRunning() const;
    bool operator==(const ProcessIdentity&) const = default;
};

// What a level's file was when the editor last read or saved it, to tell whether it changed since.
struct FileStamp {
    bool exists = false;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;

    static FileStamp Of(const std::string& path);
    bool operator==(const FileStamp&) const = default;
};

// An autosave of an open level, or the old bytes of a level kept while a save writes it in place.
enum class RecoveryKind { Autosave, InPlaceCopy };

// The small text file beside each recovery file: which level it holds, when, and who wrote it.
struct RecoveryDescription {
    RecoveryKind kind = RecoveryKind::Autosave;
    // The level's path as its bytes; empty for a level never saved.
    std::string path;
    // The name the level had in the editor (an untitled level's Marvane1).
    std::string title;
    // Seconds since the epoch.
    std::int64_t time = 0;
    ProcessIdentity owner;
    FileStamp disk;

    std::string Format() const;
    // Nothing when the text is not a description.
    static std::optional<RecoveryDescription> Parse(std::string_view text);
    bool operator==(const RecoveryDescription&) const = default;
};

// How a level's file on disk compares with what the recovered level started from.
enum class DiskState { Untitled, Unchanged, Changed, Missing };

// A recovery file left by a process that no longer runs, as a scan of the folder finds it.
struct RecoveryCandidate {
    // The files' common name in the folder, without extension.
    std::string name;
    // Nothing when the description is missing or cannot be read.
    std::optional<RecoveryDescription> description;
    // Whether NAME.kv is there at all.
    bool hasLevel = false;
    // An editor ended while it was recovering this file: it is offered again only with a warning.
    bool crashedWhileRecovering = false;
    DiskState disk = DiskState::Untitled;
};

// The recovery folder: NAME.kv holds the level, NAME.info its description, and NAME.recovering
// marks a file being recovered until the recovering editor has shown it.
namespace RecoveryFiles {

// $XDG_STATE_HOME/marvane/recovery, ~/.local/state/marvane/recovery when that is not set.
std::string Folder();
// Makes the folder and its parents (private to the user) when missing; false with the reason.
bool MakeFolder(const std::string& folder, std::string& error);
// A name no other process uses: PREFIX-PID-RANDOM-N.
std::string NewName(const std::string& prefix);

std::string LevelFile(const std::string& folder, const std::string& name);
std::string DescriptionFile(const std::string& folder, const std::string& name);
std::string MarkerFile(const std::string& folder, const std::string& name);

// Writes the level's bytes, then its description, each replacing the old one only once complete
// and on disk. False with the reason; a failure never leaves a half file.
bool Write(const std::string& folder, const std::string& name, std::string_view level,
           const RecoveryDescription& description, std::string& error);
bool WriteDescription(const std::string& folder, const std::string& name,
                      const RecoveryDescription& description, std::string& error);
bool WriteMarker(const std::string& folder, const std::string& name, const ProcessIdentity& by,
                 std::string& error);
void RemoveMarker(const std::string& folder, const std::string& name);
// Removes the level, its description and its marker.
void Remove(const std::string& folder, const std::string& name);

// The files left by processes that no longer run, by name. Files of running editors, hidden files
// and anything not a recovery file are left out.
std::vector<RecoveryCandidate> Scan(const std::string& folder);
DiskState CompareDisk(const RecoveryDescription& description);

} // namespace RecoveryFiles
