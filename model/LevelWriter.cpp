#include "LevelWriter.h"

#include "Entity.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kPieceSize = 1 << 20;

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
        path = destination.front() == '/' || slash == std::string::npos ? destination
                                                                        : path.substr(0, slash + 1) + destination;
    }
    return path;
}

} // namespace

LevelWriter::LevelWriter(const TextureLibrary& library_, std::size_t count_, EntityAt at_)
    : library(library_), count(count_), at(std::move(at_)) {}

void LevelWriter::Format(const std::function<void(std::string_view)>& sink) const {
    std::string piece;
    piece.reserve(kPieceSize + 4096);
    std::string line;
    for (std::size_t i = count; i-- > 0;) {
        at(i).WriteLine(line, library);
        piece += line;
        piece += "\r\n";
        if (piece.size() >= kPieceSize) {
            sink(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) {
        sink(piece);
    }
}

std::string LevelWriter::FormatToString() const {
    std::string text;
    Format([&text](std::string_view piece) { text += piece; });
    return text;
}

bool LevelWriter::SaveFile(const std::string& path, std::string& error) const {
    const std::string target = ResolveTarget(path);
    // Replacing the file by renaming needs only a writable folder; a file the user may not write
    // must stay protected, as it would from writing into it.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + (slash == std::string::npos ? "/." : ".") + name + ".saving-XXXXXX";

    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const auto fail = [&](int code) {
        close(fd);
        unlink(temporary.c_str());
        error = std::strerror(code);
        return false;
    };

    // The new file gets the old one's permissions, or those a newly created file would have.
    struct stat info {};
    mode_t mode;
    if (stat(target.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        return fail(errno);
    }

    int writeError = 0;
    Format([&](std::string_view piece) {
        if (writeError == 0 && !WriteAll(fd, piece)) {
            writeError = errno;
        }
    });
    if (writeError != 0) {
        return fail(writeError);
    }
    if (fsync(fd) != 0) {
        return fail(errno);
    }
    if (close(fd) != 0) {
        const int code = errno;
        unlink(temporary.c_str());
        error = std::strerror(code);
        return false;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        unlink(temporary.c_str());
        error = std::strerror(code);
        return false;
    }
    return true;
}
