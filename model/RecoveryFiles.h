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
    // Whether that very process still runs. A process of another boot never does, nor one named by
    // neither its start time nor its boot.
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
    // The file in the folder that holds the level: NAME.kv, or the name an editor gave it when it
    // claimed it for recovering.
    std::string levelFile;
    // Nothing when the description is missing or cannot be read.
    std::optional<RecoveryDescription> description;
    // Whether the level file is there at all, and whether it is a regular file (not a link, a pipe
    // or a device, which are never read).
    bool hasLevel = false;
    bool regular = false;
    // An editor ended while it was recovering this file: it is offered again only with a warning.
    bool crashedWhileRecovering = false;
    DiskState disk = DiskState::Untitled;
};

// A recovery file opened to be read: never through a link, and never waiting for a writer of a
// named pipe. Anything but a regular file is refused.
class RecoveryFile {
public:
    explicit RecoveryFile(const std::string& path);
    ~RecoveryFile();
    RecoveryFile(const RecoveryFile&) = delete;
    RecoveryFile& operator=(const RecoveryFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    // Why it is not open: "Not a regular file", or the system's reason.
    const std::string& Error() const { return error; }
    // A path that names the very file opened, for readers that take a path; whatever is renamed
    // or planted at the file's name meanwhile is not read.
    std::string ReadPath() const;

private:
    int fd = -1;
    std::string error;
};

// The recovery folder: NAME.kv holds the level and NAME.info its description. An editor recovering
// a level first claims it by renaming NAME.kv to NAME.recovering-PID-START, naming itself, so that no
// other editor offers or takes it meanwhile; should it end before it is done, the next start offers
// the level only with a warning.
namespace RecoveryFiles {

// $XDG_STATE_HOME/marvane/recovery, ~/.local/state/marvane/recovery when that is not set.
std::string Folder();
// Makes the folder and its parents (private to the user) when missing; false with the reason.
bool MakeFolder(const std::string& folder, std::string& error);
// Whether the folder is a folder (not a link to one) that belongs to this user and that no one else
// may enter (mode 0700), so that nobody else can plant or read files in it; false with the reason.
bool CheckFolder(const std::string& folder, std::string& error);
// A name no other process uses: PREFIX-PID-RANDOM-N.
std::string NewName(const std::string& prefix);

std::string LevelFile(const std::string& folder, const std::string& name);
std::string DescriptionFile(const std::string& folder, const std::string& name);

// Makes the folder when missing, checks it (CheckFolder), then writes the level's bytes and its
// description, each to a new file renamed over the old one once complete and on disk: a link found
// at either name is replaced, never written through. False with the reason; a failure never
// leaves a half file.
bool Write(const std::string& folder, const std::string& name, std::string_view level,
           const RecoveryDescription& description, std::string& error);
bool WriteDescription(const std::string& folder, const std::string& name,
                      const RecoveryDescription& description, std::string& error);
// Removes the level, its description and the level file under the name the candidate found it
// (levelFile, NAME.kv when empty).
void Remove(const std::string& folder, const std::string& name, const std::string& levelFile = {});

// Claims the candidate's level for the process by: renames its level file to the claimed name,
// which only one process can do. The claimed file name, or nothing when another process took the
// level first.
std::optional<std::string> Claim(const std::string& folder, const RecoveryCandidate& candidate,
                                 const ProcessIdentity& by);
// Gives a claimed level back under its own name, to be offered again.
void Release(const std::string& folder, const std::string& name, const std::string& claimed);

// The files left by processes that no longer run, the newest first. Files of running editors,
// levels being recovered by a running editor, hidden files and anything not a recovery file are
// left out.
std::vector<RecoveryCandidate> Scan(const std::string& folder);
DiskState CompareDisk(const RecoveryDescription& description);

} // namespace RecoveryFiles
