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
constexpr std::size_t kLongestDescription = 1 << 16;
// What a claimed level file's name has between the level's name and its claimer.
constexpr std::string_view kClaimed = ".recovering-";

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

// The "key value" lines of a description.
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

// The name a level file gets when the process claims it: NAME.recovering-PID-START.
std::string ClaimedName(const std::string& name, const ProcessIdentity& by) {
    return name + std::string(kClaimed) + std::to_string(by.pid) + "-" + Escape(by.start);
}

// The process that claimed a level file, from what its name holds after ".recovering-".
std::optional<ProcessIdentity> Claimer(const std::string& suffix) {
    const std::size_t dash = suffix.find('-');
    ProcessIdentity by;
    const std::optional<std::string> start =
        dash == std::string::npos ? std::nullopt : Unescape(std::string_view(suffix).substr(dash + 1));
    if (!start || !ParseNumber(suffix.substr(0, dash), by.pid) || by.pid <= 0) {
        return std::nullopt;
    }
    by.start = *start;
    return by;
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
    if (!boot.empty() && !BootId().empty() && boot != BootId()) {
        return false;
    }
    // Without its start time a process is known by its id alone, which some process of the boot
    // always has (pid 1): only one named as of this boot can still be running.
    if (start.empty() && boot.empty()) {
        return false;
    }
    if (const auto stat = ProcessStat(pid)) {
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

RecoveryFile::RecoveryFile(const std::string& path) {
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        return;
    }
    // A link (ELOOP), a pipe or a device: nothing a recovery file can be.
    error = fd >= 0 || errno == ELOOP ? "Not a regular file" : std::strerror(errno);
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

RecoveryFile::~RecoveryFile() {
    if (fd >= 0) {
        close(fd);
    }
}

std::string RecoveryFile::ReadPath() const {
    return "/proc/self/fd/" + std::to_string(fd);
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

bool CheckFolder(const std::string& folder, std::string& error) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::string named = "the recovery folder " + folder;
    if (S_ISLNK(info.st_mode)) {
        error = named + " is a symbolic link";
    } else if (!S_ISDIR(info.st_mode)) {
        error = named + " is not a folder";
    } else if (info.st_uid != geteuid()) {
        error = named + " belongs to another user";
    } else if ((info.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        error = named + " has mode " + mode + ", not 0700";
    } else {
        return true;
    }
    return false;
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

bool Write(const std::string& folder, const std::string& name, std::string_view level,
           const RecoveryDescription& description, std::string& error) {
    return MakeFolder(folder, error) && CheckFolder(folder, error) &&
           LevelWriter::SaveTextReplacingLinks(LevelFile(folder, name), level, error) &&
           WriteDescription(folder, name, description, error);
}

bool WriteDescription(const std::string& folder, const std::string& name,
                      const RecoveryDescription& description, std::string& error) {
    return LevelWriter::SaveTextReplacingLinks(DescriptionFile(folder, name), description.Format(), error);
}

void Remove(const std::string& folder, const std::string& name, const std::string& levelFile) {
    // The description goes last: a level file left without one would still be offered.
    if (!levelFile.empty()) {
        unlink((folder + "/" + levelFile).c_str());
    }
    unlink(LevelFile(folder, name).c_str());
    unlink(DescriptionFile(folder, name).c_str());
}

std::optional<std::string> Claim(const std::string& folder, const RecoveryCandidate& candidate,
                                 const ProcessIdentity& by) {
    if (candidate.levelFile.empty()) {
        return std::nullopt;
    }
    // Of several processes renaming the same file, one succeeds; the others find it gone.
    const std::string claimed = ClaimedName(candidate.name, by);
    if (rename((folder + "/" + candidate.levelFile).c_str(), (folder + "/" + claimed).c_str()) != 0) {
        return std::nullopt;
    }
    return claimed;
}

void Release(const std::string& folder, const std::string& name, const std::string& claimed) {
    rename((folder + "/" + claimed).c_str(), LevelFile(folder, name).c_str());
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
    // What the folder holds of each name: NAME.kv, NAME.info, and the level claimed as
    // NAME.recovering-PID-START.
    struct Files {
        bool level = false;
        bool described = false;
        std::vector<std::string> claimed;
    };
    std::map<std::string, Files> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string file = entry->d_name;
            if (file.empty() || file[0] == '.') {
                continue;
            }
            if (file.size() > 3 && file.ends_with(".kv")) {
                names[file.substr(0, file.size() - 3)].level = true;
            } else if (file.size() > 5 && file.ends_with(".info")) {
                names[file.substr(0, file.size() - 5)].described = true;
            } else if (const std::size_t claim = file.find(kClaimed);
                       claim != std::string::npos && claim > 0) {
                names[file.substr(0, claim)].claimed.push_back(file);
            }
        }
        closedir(dir);
    }

    std::vector<RecoveryCandidate> found;
    for (const auto& [name, files] : names) {
        RecoveryCandidate candidate;
        candidate.name = name;
        bool claimedByRunning = false;
        for (const std::string& claimed : files.claimed) {
            const auto by = Claimer(claimed.substr(name.size() + kClaimed.size()));
            claimedByRunning = claimedByRunning || (by && by->IsRunning());
        }
        if (claimedByRunning) {
            continue;
        }
        if (files.level) {
            candidate.levelFile = name + ".kv";
        } else if (!files.claimed.empty()) {
            candidate.levelFile = files.claimed.front();
            candidate.crashedWhileRecovering = true;
        }
        candidate.hasLevel = !candidate.levelFile.empty();
        if (!candidate.hasLevel && !files.described) {
            continue;
        }
        struct stat info {};
        candidate.regular = candidate.hasLevel &&
                            lstat((folder + "/" + candidate.levelFile).c_str(), &info) == 0 &&
                            S_ISREG(info.st_mode);
        if (files.described) {
            if (const auto text = ReadSmallFile(DescriptionFile(folder, name))) {
                candidate.description = RecoveryDescription::Parse(*text);
            }
        }
        const bool ownerRunning =
            candidate.description ? candidate.description->owner.IsRunning() : PidRunning(PidInName(name));
        if (ownerRunning) {
            continue;
        }
        if (candidate.description) {
            candidate.disk = CompareDisk(*candidate.description);
        }
        found.push_back(std::move(candidate));
    }
    std::stable_sort(found.begin(), found.end(), [](const RecoveryCandidate& a, const RecoveryCandidate& b) {
        const std::int64_t first = a.description ? a.description->time : 0;
        const std::int64_t second = b.description ? b.description->time : 0;
        return first > second;
    });
    return found;
}

} // namespace RecoveryFiles
