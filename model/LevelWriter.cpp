#include "LevelWriter.h"

#include "Entity.h"
#include "RecoveryFiles.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// About a megabyte of text.
constexpr std::size_t kEntitiesPerPiece = 4096;

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a save replaces: symbolic links are followed, so a link stays in place and the file it
// names is written, also when that file does not exist yet.
std::string ResolveTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
        if (length <= 0) {
            break;
        }
        const std::string destination(link, static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        path = destination.front() == '/' || slash == std::string::npos
                   ? destination
                   : path.substr(0, slash + 1) + destination;
    }
    return path;
}

bool PWriteAll(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

// Reads up to size bytes from the start of the file; false with errno set on an error.
bool ReadAll(int fd, std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, out.data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

// The errors by which open(O_TMPFILE) says that the file system, or the kernel, has no unnamed files.
bool LacksUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The start of the hidden name a save's new file gets beside the level, ".NAME.saving-" and six
// more characters; a level name so long that this would not fit the folder's longest name is cut.
std::string HiddenNamePrefix(const std::string& folder, const std::string& level) {
    constexpr std::size_t kAdded = sizeof(".") - 1 + sizeof(".saving-XXXXXX") - 1;
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t limit = longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
    const std::size_t kept = limit > kAdded ? std::min(level.size(), limit - kAdded) : level.size();
    return folder + "/." + level.substr(0, kept) + ".saving-";
}

// The new file of a save: open, and named once it is linked into the folder. Whatever is left of it
// when the save gives up is removed.
struct TemporaryFile {
    int fd = -1;
    std::string name;

    ~TemporaryFile() {
        Close();
        if (!name.empty()) {
            unlink(name.c_str());
        }
    }

    // Gives the unnamed file a free hidden name beside the level; false with errno set on failure.
    bool Link(const std::string& folder, const std::string& level) {
        const std::string source = "/proc/self/fd/" + std::to_string(fd);
        std::uint64_t seed =
            static_cast<std::uint64_t>(getpid()) << 32 ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (int attempt = 0; attempt < 100; ++attempt) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            std::string candidate = HiddenNamePrefix(folder, level);
            for (int i = 0; i < 6; ++i) {
                candidate += letters[(seed >> (10 + 6 * i)) % 62];
            }
            if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name = std::move(candidate);
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    bool Close() {
        if (fd < 0) {
            return true;
        }
        const int result = close(fd);
        fd = -1;
        return result == 0;
    }
};

// Makes the folder's new entry survive a power cut. Best effort: the level is already replaced, and
// a folder that cannot be opened for reading cannot be synced.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

using Sink = std::function<void(std::string_view)>;
using Producer = std::function<void(const Sink&)>;

// Keeps the old bytes of a level about to be written in place in the recovery folder, synced, with a
// description naming the level, so that a save killed part way can be undone. Returns the copy's
// name in the folder, or nothing with the reason.
std::optional<std::string> KeepOldBytes(const std::string& folder, const std::string& target,
                                        const std::string& oldBytes, std::string& error) {
    RecoveryDescription description;
    description.kind = RecoveryKind::InPlaceCopy;
    // Whoever recovers it may run in another folder.
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(target, ignored);
    description.path = absolute.empty() ? target : absolute.string();
    const std::size_t slash = target.rfind('/');
    description.title = slash == std::string::npos ? target : target.substr(slash + 1);
    description.time = static_cast<std::int64_t>(std::time(nullptr));
    description.owner = ProcessIdentity::Current();
    description.disk = FileStamp::Of(target);
    std::string name = RecoveryFiles::NewName("inplace");
    if (!RecoveryFiles::Write(folder, name, oldBytes, description, error)) {
        RecoveryFiles::Remove(folder, name);
        return std::nullopt;
    }
    return name;
}

// Writes the file itself, where its folder lets no new file be made. The old bytes stay in memory to
// be written back if the write fails, and on disk in the recovery folder until the new ones are, for
// a write that is killed.
bool WriteInPlace(const std::string& target, const Producer& produce, std::string& error) {
    const int fd = open(target.c_str(), O_RDWR | O_CLOEXEC);
    const auto protectedFolder = [&](int code) {
        error = std::string("The folder is write-protected, and writing into the file failed: ") +
                std::strerror(code);
        return false;
    };
    if (fd < 0) {
        return protectedFolder(errno);
    }
    std::string oldBytes;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !ReadAll(fd, static_cast<std::size_t>(info.st_size), oldBytes)) {
        const int code = errno;
        close(fd);
        return protectedFolder(code);
    }
    const std::string folder = RecoveryFiles::Folder();
    std::string copyError;
    const std::optional<std::string> copy = KeepOldBytes(folder, target, oldBytes, copyError);
    if (!copy) {
        close(fd);
        error = "The folder is write-protected, and the file's old contents could not be copied to " +
                folder + " before writing into the file: " + copyError;
        return false;
    }
    off_t offset = 0;
    int writeError = 0;
    produce([&](std::string_view piece) {
        if (writeError == 0) {
            if (PWriteAll(fd, piece, offset)) {
                offset += static_cast<off_t>(piece.size());
            } else {
                writeError = errno;
            }
        }
    });
    if (writeError == 0 && (ftruncate(fd, offset) != 0 || fsync(fd) != 0)) {
        writeError = errno;
    }
    if (writeError != 0) {
        const bool restored = PWriteAll(fd, oldBytes, 0) &&
                              ftruncate(fd, static_cast<off_t>(oldBytes.size())) == 0 && fsync(fd) == 0;
        close(fd);
        protectedFolder(writeError);
        if (restored) {
            RecoveryFiles::Remove(folder, *copy);
        } else {
            error += "; the old contents could not be written back, and are kept in " +
                     RecoveryFiles::LevelFile(folder, *copy);
        }
        return false;
    }
    if (close(fd) != 0) {
        protectedFolder(errno);
        error += "; the old contents are kept in " + RecoveryFiles::LevelFile(folder, *copy);
        return false;
    }
    RecoveryFiles::Remove(folder, *copy);
    return true;
}

// Writes what produce gives to a new file beside path and renames it over path once complete and on
// disk. A level in a write-protected folder is written in place; any other file (level false) is
// never written in place, and made with only its owner's permissions when privateFile. A link at
// path is followed, its target written, unless followLinks is false: then the link is replaced.
bool ReplaceFile(const std::string& path, const Producer& produce, SaveMethod method, bool level,
                 std::string& error, bool privateFile = true, bool followLinks = true) {
    const std::string target = followLinks ? ResolveTarget(path) : path;
    struct stat old {};
    const bool exists = (followLinks ? stat(target.c_str(), &old) : lstat(target.c_str(), &old)) == 0 &&
                        !S_ISLNK(old.st_mode);
    // Replacing the file by renaming needs only a writable folder; a file the user may not write
    // must stay protected, as it would from writing into it. A file nobody may write is protected
    // from root too, whom access() always lets write.
    if (exists && (old.st_mode & 0222) == 0) {
        error = std::strerror(EACCES);
        return false;
    }
    if (exists && access(target.c_str(), W_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // Only a level file is replaced: renaming over a device, a pipe or a socket would put a file
    // where the system expects that node (root saving to /dev/null would replace it).
    if (exists && !S_ISREG(old.st_mode)) {
        error = S_ISDIR(old.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
        return false;
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    // The new file is written without a name when the file system allows it, so that a save that
    // never finishes (a kill, a power cut) leaves nothing behind; it gets a name only once complete.
    TemporaryFile file;
    int folderError = 0;
    if (method == SaveMethod::Automatic) {
        file.fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        folderError = file.fd < 0 ? errno : 0;
    }
    if (file.fd < 0 && (method == SaveMethod::NamedTemporary || LacksUnnamedFiles(folderError))) {
        file.name = HiddenNamePrefix(folder, name) + "XXXXXX";
        file.fd = mkostemp(file.name.data(), O_CLOEXEC);
        folderError = file.fd < 0 ? errno : 0;
        if (file.fd < 0) {
            file.name.clear();
        }
    }
    if (file.fd < 0) {
        if (level && exists && (folderError == EACCES || folderError == EPERM || folderError == EROFS)) {
            return WriteInPlace(target, produce, error);
        }
        error = std::strerror(folderError);
        return false;
    }
    const auto fail = [&](int code) {
        error = std::strerror(code);
        return false;
    };

    // The new file gets the old one's permissions, or those a newly created file would have. Root
    // saving someone else's level leaves it theirs; the owner changes first, since that clears the
    // set-user-ID and set-group-ID bits.
    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
        struct stat fresh {};
        if (geteuid() == 0 && fstat(file.fd, &fresh) == 0 &&
            (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid) &&
            fchown(file.fd, old.st_uid, old.st_gid) != 0) {
            return fail(errno);
        }
    } else if (level || !privateFile) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    } else {
        mode = 0600;
    }
    if (fchmod(file.fd, mode) != 0) {
        return fail(errno);
    }

    int writeError = 0;
    produce([&](std::string_view piece) {
        if (writeError == 0 && !WriteAll(file.fd, piece)) {
            writeError = errno;
        }
    });
    if (writeError != 0) {
        return fail(writeError);
    }
    if (fsync(file.fd) != 0) {
        return fail(errno);
    }
    if (file.name.empty() && !file.Link(folder, name)) {
        return fail(errno);
    }
    if (!file.Close()) {
        return fail(errno);
    }
    if (rename(file.name.c_str(), target.c_str()) != 0) {
        return fail(errno);
    }
    file.name.clear();
    SyncFolder(folder);
    return true;
}

} // namespace

LevelWriter::LevelWriter(const TextureLibrary& library_, std::size_t count_, EntityAt at_, ThreadPool* pool_)
    : library(library_), count(count_), at(std::move(at_)), pool(pool_) {}

void LevelWriter::Format(const std::function<void(std::string_view)>& sink) const {
    FormatLines(0, count, sink);
}

void LevelWriter::FormatLines(std::size_t firstLine, std::size_t lastLine,
                              const std::function<void(std::string_view)>& sink) const {
    lastLine = std::min(lastLine, count);
    if (firstLine >= lastLine) {
        return;
    }
    // Piece p holds the lines from firstLine + p * kEntitiesPerPiece on, line j being the entity at
    // position count - 1 - j. A piece's text grows as lines are added, so a small level costs no large
    // allocation.
    const auto format = [this, firstLine, lastLine](std::size_t piece, std::string& text) {
        std::string line;
        const std::size_t first = firstLine + piece * kEntitiesPerPiece;
        const std::size_t last = std::min(lastLine, first + kEntitiesPerPiece);
        for (std::size_t j = first; j < last; ++j) {
            at(count - 1 - j).WriteLine(line, library);
            text += line;
            text += "\r\n";
        }
    };
    const std::size_t pieces = (lastLine - firstLine + kEntitiesPerPiece - 1) / kEntitiesPerPiece;
    if (pieces <= 1) {
        std::string text;
        format(0, text);
        if (!text.empty()) {
            sink(text);
        }
        return;
    }
    ThreadPool& threads = pool != nullptr ? *pool : ThreadPool::Shared();
    const std::size_t ahead = threads.Size();
    struct Piece {
        std::string text;
        ThreadPool::Job job;
    };
    std::vector<std::unique_ptr<Piece>> started(pieces);
    // Whatever ends writing early (running out of memory) waits for the pieces being formatted,
    // which refer to this frame.
    struct Cleanup {
        std::vector<std::unique_ptr<Piece>>& started;
        ~Cleanup() {
            for (const std::unique_ptr<Piece>& piece : started) {
                if (piece) {
                    try {
                        piece->job.Wait();
                    } catch (...) {
                        // The text is not needed any more.
                    }
                }
            }
        }
    } cleanup{started};
    // The texts handed on are used again, so that writing touches the memory of a few pieces rather
    // than that of the whole text.
    std::vector<std::string> spare;
    std::size_t next = 0;
    for (std::size_t p = 0; p < pieces; ++p) {
        for (; next < pieces && next <= p + ahead; ++next) {
            auto piece = std::make_unique<Piece>();
            if (!spare.empty()) {
                piece->text = std::move(spare.back());
                piece->text.clear();
                spare.pop_back();
            }
            Piece& made = *piece;
            piece->job = threads.Start([&format, &made, next] { format(next, made.text); });
            started[next] = std::move(piece);
        }
        started[p]->job.Wait();
        sink(started[p]->text);
        spare.push_back(std::move(started[p]->text));
        started[p].reset();
    }
}

std::string LevelWriter::FormatToString() const {
    std::string text;
    Format([&text](std::string_view piece) { text += piece; });
    return text;
}

bool LevelWriter::SaveFile(const std::string& path, std::string& error, SaveMethod method) const {
    return ReplaceFile(
        path, [this](const Sink& sink) { Format(sink); }, method, true, error);
}

bool LevelWriter::SaveText(const std::string& path, std::string_view text, std::string& error,
                           bool privateFile) {
    return ReplaceFile(
        path, [text](const Sink& sink) { sink(text); }, SaveMethod::Automatic, false, error, privateFile);
}

bool LevelWriter::SaveTextReplacingLinks(const std::string& path, std::string_view text, std::string& error) {
    return ReplaceFile(
        path, [text](const Sink& sink) { sink(text); }, SaveMethod::Automatic, false, error, true, false);
}
