/*
 * Keeps copies of levels in a recovery folder, each as a group of files sharing one name: the
 * level, a text description and a marker naming the process that is recovering it. Writing goes
 * through LevelWriter::SaveText, the level before its description. Scan gathers the groups again,
 * parses the descriptions and leaves out those whose owner or recoverer still runs. That test
 * combines the pid with the start time and boot id from /proc, since a pid alone may be reused.
 * Format and Parse must change together, and so must NewName and PidInName.
 */
#include "RecoveryFiles.h"

#include "LevelWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kHeader = "marvane recovery 1";
// Limit in bytes for ReadSmallFile: a file of exactly 65536 is returned, one of 65537 is refused
// whole rather than cut short.
constexpr std::size_t kLongestDescription = 1 << 16;

// The whole of a small regular file, or nothing; a pipe or a device put there is never waited on.
// The files of /proc tell no size, so the file is read to its end.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    // O_NONBLOCK lets the open of a pipe without a writer return at once, and O_NOFOLLOW makes it
    // fail when the last path component is a symbolic link.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    // The type is checked on the open descriptor, not the path, so the file tested is the file
    // read even if the name is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Three endings meet here: end of file (n is 0) returns the text, while a read error or a
        // block that would pass the limit returns nothing.
        if (n <= 0 || text.size() + static_cast<std::size_t>(n) > kLongestDescription) {
            close(fd);
            return n == 0 ? std::optional(text) : std::nullopt;
        }
        text.append(block, static_cast<std::size_t>(n));
    }
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Path bytes stay one printable word: spaces, control bytes, bytes beyond ASCII and '%' itself
// become %XX.
std::string Escape(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        // The unsigned cast keeps bytes from 0x80 up positive; as a negative char they would pass
        // the test for control bytes and index digits out of range. "a b%" becomes "a%20b%25", and
        // an escaped newline cannot start a new line in a description.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 0x7f || byte == '%') {
            text += '%';
            text += digits[byte >> 4];
            text += digits[byte & 15];
        } else {
            text += c;
        }
    }
    return text;
}

// Reverses Escape, also accepting lower-case digits: "%41" gives 4 * 16 + 1 = 65, the letter A. A
// '%' without two hex digits after it makes the whole text invalid.
std::optional<std::string> Unescape(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hex(text[i + 1]);
        const int low = hex(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

// Accepts only text that is a decimal number to its end, so "12x" and "" fail. errno is cleared
// first because strtoll sets it on overflow but does not reset it on success. On failure value is
// left as it was.
template <typename Number> bool ParseNumber(const std::string& text, Number& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') {
        return false;
    }
    value = static_cast<Number>(parsed);
    return true;
}

// Descriptions and markers share these three lines, which lets ParseIdentity read the owner and
// the recoverer alike.
std::string FormatIdentity(const ProcessIdentity& process) {
    return "pid " + std::to_string(process.pid) + "\nstart " + Escape(process.start) + "\nboot " +
           Escape(process.boot) + "\n";
}

// The "key value" lines of a description or a marker.
std::map<std::string, std::string> Fields(std::string_view text) {
    std::map<std::string, std::string> fields;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        // Only the first space splits, so the value of "disk 12 34 56" is "12 34 56". A line
        // without a space becomes a key with an empty value, and a repeated key keeps its last
        // value.
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) {
            fields[std::string(line)];
            continue;
        }
        fields[std::string(line.substr(0, space))] = std::string(line.substr(space + 1));
    }
    return fields;
}

// A positive pid is required, because kill gives zero and negative numbers other meanings. A
// missing start or boot stays empty, which IsRunning takes as unknown, but one that cannot be
// unescaped rejects the identity.
std::optional<ProcessIdentity> ParseIdentity(const std::map<std::string, std::string>& fields) {
    ProcessIdentity process;
    const auto pid = fields.find("pid");
    if (pid == fields.end() || !ParseNumber(pid->second, process.pid) || process.pid <= 0) {
        return std::nullopt;
    }
    for (const auto& [key, target] : {std::pair{"start", &process.start}, std::pair{"boot", &process.boot}}) {
        const auto it = fields.find(key);
        if (it != fields.end()) {
            const std::optional<std::string> value = Unescape(it->second);
            if (!value) {
                return std::nullopt;
            }
            *target = *value;
        }
    }
    return process;
}

std::string BootId() {
    // Read once per process, as the id stays the same until the next boot. It is empty where the
    // file cannot be read, and IsRunning then skips the boot comparison.
    static const std::string boot =
        Trimmed(ReadSmallFile("/proc/sys/kernel/random/boot_id").value_or(std::string()));
    return boot;
}

// The state letter and the start time (field 22) of /proc/PID/stat; nothing when there is none.
std::optional<std::pair<char, std::string>> ProcessStat(long pid) {
    const std::optional<std::string> stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        return std::nullopt;
    }
    // The command name in parentheses may hold spaces and parentheses of its own.
    const std::size_t close = stat->rfind(')');
    // Two characters are skipped, the parenthesis and the space after it, so the first field
    // collected is the state letter.
    if (close == std::string::npos || close + 2 >= stat->size()) {
        return std::nullopt;
    }
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i < stat->size(); ++i) {
        if ((*stat)[i] == ' ' || (*stat)[i] == '\n') {
            fields.push_back(field);
            field.clear();
        } else {
            field += (*stat)[i];
        }
    }
    if (!field.empty()) {
        fields.push_back(field);
    }
    // Field 3 (the state) is the first after the name; field 22 the nineteenth after that.
    if (fields.size() < 20 || fields[0].empty()) {
        // Index 0 is field 3, so field 22 is index 22 - 3 = 19 and at least 20 fields are needed.
        return std::nullopt;
    }
    return std::pair{fields[0][0], fields[19]};
}

// Judges by pid alone, for names without a readable description and for systems where /proc gives
// no answer. A zombie (state Z) has already ended and counts as not running.
bool PidRunning(long pid) {
    if (pid <= 0) {
        return false;
    }
    if (const auto stat = ProcessStat(pid)) {
        return stat->first != 'Z';
    }
    // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs
    // to another user.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The process id in a name made by NewName, or 0.
long PidInName(const std::string& name) {
    // Takes the number between the first two hyphens, 4711 in "x-4711-0000beef-1". PidRunning
    // treats the 0 of an unreadable name as not running.
    const std::size_t first = name.find('-');
    if (first == std::string::npos) {
        return 0;
    }
    const std::size_t second = name.find('-', first + 1);
    long pid = 0;
    return ParseNumber(name.substr(first + 1, second == std::string::npos ? second : second - first - 1), pid)
               ? pid
               : 0;
}

// lstat looks at the entry itself, so a dangling symbolic link counts as existing although
// ReadSmallFile refuses to open it.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

ProcessIdentity ProcessIdentity::Current() {
    ProcessIdentity process;
    process.pid = static_cast<long>(getpid());
    if (const auto stat = ProcessStat(process.pid)) {
        process.start = stat->second;
    }
    process.boot = BootId();
    return process;
}

bool ProcessIdentity::IsRunning() const {
    // Processes do not outlive a reboot, so two known and different boot ids settle the matter
    // even if the pid is in use again.
    if (!boot.empty() && !BootId().empty() && boot != BootId()) {
        return false;
    }
    if (const auto stat = ProcessStat(pid)) {
        // A different start time means that the pid now belongs to another process. An empty start
        // cannot be compared, so the pid alone decides.
        return stat->first != 'Z' && (start.empty() || stat->second == start);
    }
    return PidRunning(pid);
}

FileStamp FileStamp::Of(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    // An empty path or a failed stat returns the stamp before exists is set. stat follows symbolic
    // links, so the stamp describes the target.
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        return stamp;
    }
    stamp.exists = true;
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds are joined in one number: 5 s and 7 ns give 5000000007. The first
    // cast makes the product 64 bits wide.
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

// One "key value" pair per line after the header. Path and title are escaped because either may
// hold a newline, which would otherwise break the line structure Parse relies on.
std::string RecoveryDescription::Format() const {
    std::string text(kHeader);
    text += "\nkind ";
    text += kind == RecoveryKind::Autosave ? "autosave" : "inplace";
    text += "\npath " + Escape(path) + "\ntitle " + Escape(title) + "\ntime " + std::to_string(time) + "\n";
    text += FormatIdentity(owner);
    text += disk.exists ? "disk " + std::to_string(disk.inode) + " " + std::to_string(disk.size) + " " +
                              std::to_string(disk.modifiedNs) + "\n"
                        : "disk none\n";
    return text;
}

std::optional<RecoveryDescription> RecoveryDescription::Parse(std::string_view text) {
    // The header must end at a newline or at the end of the text; otherwise a header number such
    // as 10 would pass as 1.
    if (text.substr(0, kHeader.size()) != kHeader ||
        (text.size() > kHeader.size() && text[kHeader.size()] != '\n')) {
        return std::nullopt;
    }
    const auto fields = Fields(text.substr(kHeader.size()));
    RecoveryDescription description;
    const auto field = [&](const char* key) -> std::optional<std::string> {
        const auto it = fields.find(key);
        return it == fields.end() ? std::nullopt : std::optional(it->second);
    };
    const auto kind = field("kind");
    if (kind == "autosave") {
        description.kind = RecoveryKind::Autosave;
    } else if (kind == "inplace") {
        description.kind = RecoveryKind::InPlaceCopy;
    } else {
        return std::nullopt;
    }
    const auto path = Unescape(field("path").value_or(""));
    const auto title = Unescape(field("title").value_or(""));
    const auto owner = ParseIdentity(fields);
    // A missing path or title reads as empty, and an empty path means an untitled level to
    // CompareDisk. The owner and the time must be present and valid.
    if (!path || !title || !owner || !ParseNumber(field("time").value_or(""), description.time)) {
        return std::nullopt;
    }
    description.path = *path;
    description.title = *title;
    description.owner = *owner;
    const std::string disk = field("disk").value_or("none");
    if (disk != "none") {
        unsigned long long inode = 0, size = 0;
        long long modified = 0;
        int used = 0;
        // %n stores how many characters were consumed and is not counted in the result of 3.
        // Comparing it with the length refuses trailing text: "12 34 56x" consumes 8 of its 9
        // characters.
        if (std::sscanf(disk.c_str(), "%llu %llu %lld%n", &inode, &size, &modified, &used) != 3 ||
            used != static_cast<int>(disk.size())) {
            return std::nullopt;
        }
        description.disk = {true, inode, size, modified};
    }
    return description;
}

namespace RecoveryFiles {

std::string Folder() {
    std::string state;
    // A relative XDG_STATE_HOME is ignored, as it would make the folder depend on the current
    // directory.
    if (const char* home = std::getenv("XDG_STATE_HOME"); home != nullptr && home[0] == '/') {
        state = home;
    } else {
        const char* user = std::getenv("HOME");
        state = std::string(user != nullptr ? user : "") + "/.local/state";
    }
    return state + "/marvane/recovery";
}

bool MakeFolder(const std::string& folder, std::string& error) {
    // Creates each parent in turn, "/a" and then "/a/b" for "/a/b". The search starts at 1 to pass
    // over the leading slash, and at npos substr yields the whole path for the last round.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // New folders are open to their owner only; existing ones keep their permissions.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    // mkdir also reports EEXIST for a plain file, so the last component still has to be shown to
    // be a folder.
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

// The pid separates running processes, the salt separates a later process that gets the same pid,
// and the counter separates names within one process; being atomic, it serves several threads. The
// prefix must hold no hyphen, or PidInName would read the wrong part.
std::string NewName(const std::string& prefix) {
    static const unsigned salt = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    char random[16];
    std::snprintf(random, sizeof random, "%08x", salt);
    return prefix + "-" + std::to_string(getpid()) + "-" + random + "-" + std::to_string(++counter);
}

std::string LevelFile(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".kv";
}

std::string DescriptionFile(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".info";
}

std::string MarkerFile(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".recovering";
}

bool Write(const std::string& folder, const std::string& name, std::string_view level,
           const RecoveryDescription& description, std::string& error) {
    // Stops at the first step that fails, with error set by it. If only the description fails, the
    // level stays behind and Scan can still offer it, judging its owner by the pid in the name.
    return MakeFolder(folder, error) && LevelWriter::SaveText(LevelFile(folder, name), level, error) &&
           WriteDescription(folder, name, description, error);
}

bool WriteDescription(const std::string& folder, const std::string& name,
                      const RecoveryDescription& description, std::string& error) {
    return LevelWriter::SaveText(DescriptionFile(folder, name), description.Format(), error);
}

// While the process in by runs, Scan hides the group from others. A marker that outlives its
// process makes Scan report crashedWhileRecovering, so RemoveMarker has to follow a recovery that
// ends without a crash.
bool WriteMarker(const std::string& folder, const std::string& name, const ProcessIdentity& by,
                 std::string& error) {
    return LevelWriter::SaveText(MarkerFile(folder, name), FormatIdentity(by), error);
}

void RemoveMarker(const std::string& folder, const std::string& name) {
    unlink(MarkerFile(folder, name).c_str());
}

void Remove(const std::string& folder, const std::string& name) {
    // The description goes last: a level file left without one would still be offered.
    unlink(MarkerFile(folder, name).c_str());
    unlink(LevelFile(folder, name).c_str());
    unlink(DescriptionFile(folder, name).c_str());
}

DiskState CompareDisk(const RecoveryDescription& description) {
    if (description.path.empty()) {
        return DiskState::Untitled;
    }
    // An absent file is Missing whatever the description recorded, even "disk none".
    const FileStamp now = FileStamp::Of(description.path);
    if (!now.exists) {
        return DiskState::Missing;
    }
    return now == description.disk ? DiskState::Unchanged : DiskState::Changed;
}

std::vector<RecoveryCandidate> Scan(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string file = entry->d_name;
            // Besides "." and "..", this skips the hidden names under which a save may still be
            // writing its new file.
            if (file.empty() || file[0] == '.') {
                continue;
            }
            for (const std::string_view extension : {".kv", ".info", ".recovering"}) {
                if (file.size() > extension.size() && file.ends_with(extension)) {
                    names.push_back(file.substr(0, file.size() - extension.size()));
                    break;
                }
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    // A group has up to three files and so lists its name up to three times; unique drops only
    // neighbours, hence the sort before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());

    std::vector<RecoveryCandidate> found;
    for (const std::string& name : names) {
        RecoveryCandidate candidate;
        candidate.name = name;
        candidate.hasLevel = Exists(LevelFile(folder, name));
        const bool described = Exists(DescriptionFile(folder, name));
        // Drops a marker left on its own, and a group deleted by another process since the folder
        // was listed. A description without its level is still reported, with hasLevel false.
        if (!candidate.hasLevel && !described) {
            continue;
        }
        if (const auto text = ReadSmallFile(DescriptionFile(folder, name))) {
            candidate.description = RecoveryDescription::Parse(*text);
        }
        // Without a usable description the pid in the name stands in for the owner. This also
        // covers a running process that has written its level but not yet its description.
        const bool ownerRunning =
            candidate.description ? candidate.description->owner.IsRunning() : PidRunning(PidInName(name));
        if (ownerRunning) {
            continue;
        }
        if (Exists(MarkerFile(folder, name))) {
            const auto marker = ReadSmallFile(MarkerFile(folder, name));
            const auto by = marker ? ParseIdentity(Fields(*marker)) : std::nullopt;
            if (by && by->IsRunning()) {
                continue;
            }
            // Reached when the recoverer is gone, and also when the marker cannot be read or
            // parsed.
            candidate.crashedWhileRecovering = true;
        }
        if (candidate.description) {
            candidate.disk = CompareDisk(*candidate.description);
        }
        found.push_back(std::move(candidate));
    }
    // Newest first. Candidates without a description sort as time 0, and the stable sort keeps
    // equal times in name order.
    std::stable_sort(found.begin(), found.end(), [](const RecoveryCandidate& a, const RecoveryCandidate& b) {
        const std::int64_t first = a.description ? a.description->time : 0;
        const std::int64_t second = b.description ? b.description->time : 0;
        return first > second;
    });
    return found;
}

} // namespace RecoveryFiles
