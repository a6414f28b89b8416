#include "LevelReader.h"

#include "Entity.h"
#include "LevelText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Storage that is not zero-filled: reading writes every byte that is then used, and a small file
// must not pay for clearing a block of a megabyte.
class Bytes {
public:
    explicit Bytes(std::size_t size_) : bytes(std::make_unique_for_overwrite<char[]>(size_)), count(size_) {}
    char* data() { return bytes.get(); }
    const char* data() const { return bytes.get(); }
    std::size_t size() const { return count; }
    char& operator[](std::size_t i) { return bytes[i]; }
    void swap(Bytes& other) {
        bytes.swap(other.bytes);
        std::swap(count, other.count);
    }

private:
    std::unique_ptr<char[]> bytes;
    std::size_t count;
};

// Counts, over text fed in pieces, the line feeds and the lines that hold more than white space.
struct LineCounter {
    std::int64_t lineFeeds = 0;
    std::int64_t nonBlankLines = 0;
    bool currentHasText = false;

    void Feed(std::string_view text) {
        for (char c : text) {
            if (c == '\n') {
                ++lineFeeds;
                nonBlankLines += currentHasText;
                currentHasText = false;
            } else if (!IsLineSpace(c)) {
                currentHasText = true;
            }
        }
    }
    void Finish() {
        nonBlankLines += currentHasText;
        currentHasText = false;
    }
};

// Where reading stopped: feedBefore hands the counter everything before the stopping line.
template <class FeedBefore>
void ReportStop(LevelReadResult& result, FeedBefore feedBefore, std::string_view line) {
    LineCounter counter;
    feedBefore(counter);
    result.stopLine = counter.lineFeeds + 1;
    counter.Feed(line);
    counter.Finish();
    result.unreadLines = counter.nonBlankLines;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd_) : fd(fd_) {}
    ~FileDescriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

// Reads exactly size bytes at offset; false with errno set on failure or a file that shrank.
bool ReadAt(int fd, char* out, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = pread(fd, out, size, offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            errno = EIO;
            return false;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

} // namespace

LevelReader::LevelReader(const TextureLibrary& library_, CreateFn create_, AcceptFn accept_,
                         std::size_t blockSize_)
    : library(library_), create(std::move(create_)), accept(std::move(accept_)),
      blockSize(std::max<std::size_t>(1, blockSize_)) {}

bool LevelReader::ReadOneLine(std::string_view line) const {
    if (IsBlank(line)) {
        return true;
    }
    // A line that is not blank has a first word; a trailing carriage return stays part of it.
    const std::size_t begin = line.find_first_not_of(' ');
    const std::size_t end = line.find(' ', begin);
    std::unique_ptr<Entity> entity =
        create(line.substr(begin, end == std::string_view::npos ? end : end - begin));
    if (!entity) {
        return false;
    }
    if (entity->ReadLine(TrimTrailingSpace(line), library)) {
        accept(std::move(entity));
    }
    return true;
}

LevelReadResult LevelReader::ReadText(std::string_view text) const {
    LevelReadResult result;
    std::size_t end = text.size();
    while (true) {
        while (end > 0 && text[end - 1] == '\n') {
            --end;
        }
        if (end == 0) {
            break;
        }
        const std::size_t feed = text.rfind('\n', end - 1);
        const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
        const std::string_view line = text.substr(start, end - start);
        if (!ReadOneLine(line)) {
            ReportStop(
                result, [&](LineCounter& c) { c.Feed(text.substr(0, start)); }, line);
            break;
        }
        end = start;
    }
    return result;
}

LevelReadResult LevelReader::ReadFile(const std::string& path) const {
    LevelReadResult result;
    const auto fail = [&result](int error) {
        result.ok = false;
        result.error = std::strerror(error);
        return result;
    };
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || fstat(file.Get(), &info) != 0) {
        return fail(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return fail(EISDIR);
    }
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
        // A pipe cannot be read from its end: take it whole, then read the text.
        std::string text;
        Bytes block(blockSize);
        while (true) {
            const ssize_t got = read(file.Get(), block.data(), block.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return fail(errno);
            }
            if (got == 0) {
                break;
            }
            text.append(block.data(), static_cast<std::size_t>(got));
        }
        return ReadText(text);
    }
    if (!S_ISREG(info.st_mode)) {
        // Devices have no end to read from, and some (/dev/zero) no end at all.
        result.ok = false;
        result.error = "Not a regular file";
        return result;
    }
    // The file is read from its end in blocks. buffer[begin, end) holds the bytes from chunkStart
    // up to the end of the lines still to read; new blocks go in front of them, into one buffer
    // that is reused, so reading costs no allocation per block.
    Bytes buffer(static_cast<std::size_t>(std::clamp<off_t>(info.st_size, 1, static_cast<off_t>(blockSize))));
    std::size_t begin = buffer.size();
    std::size_t end = buffer.size();
    off_t chunkStart = info.st_size;
    while (true) {
        while (end > begin && buffer[end - 1] == '\n') {
            --end;
        }
        const char* feed = end > begin
                               ? static_cast<const char*>(memrchr(buffer.data() + begin, '\n', end - begin))
                               : nullptr;
        if (!feed && chunkStart > 0) {
            // The line starts before what is loaded: move its known part to the back of the buffer and
            // read the bytes in front of it, at least doubling the buffer for very long lines, so that
            // even a 100 MB line costs linear time.
            const std::size_t kept = end - begin;
            const auto wanted =
                static_cast<std::size_t>(std::min<off_t>(chunkStart, static_cast<off_t>(blockSize)));
            if (buffer.size() < kept + wanted) {
                Bytes larger(std::max(2 * buffer.size(), kept + wanted));
                std::memcpy(larger.data() + larger.size() - kept, buffer.data() + begin, kept);
                buffer.swap(larger);
            } else {
                std::memmove(buffer.data() + buffer.size() - kept, buffer.data() + begin, kept);
            }
            end = buffer.size();
            begin = end - kept;
            const auto size =
                static_cast<std::size_t>(std::min<off_t>(chunkStart, static_cast<off_t>(begin)));
            if (!ReadAt(file.Get(), buffer.data() + begin - size, size,
                        chunkStart - static_cast<off_t>(size))) {
                return fail(errno);
            }
            begin -= size;
            chunkStart -= static_cast<off_t>(size);
            continue;
        }
        if (end == begin) {
            break;
        }
        const std::size_t start = feed ? static_cast<std::size_t>(feed - buffer.data()) + 1 : begin;
        const std::string_view line(buffer.data() + start, end - start);
        if (!ReadOneLine(line)) {
            int error = 0;
            ReportStop(
                result,
                [&](LineCounter& counter) {
                    Bytes block(
                        static_cast<std::size_t>(std::min<off_t>(chunkStart, static_cast<off_t>(blockSize))));
                    for (off_t at = 0; at < chunkStart;) {
                        const auto size = static_cast<std::size_t>(
                            std::min<off_t>(chunkStart - at, static_cast<off_t>(block.size())));
                        if (!ReadAt(file.Get(), block.data(), size, at)) {
                            error = errno;
                            return;
                        }
                        counter.Feed(std::string_view(block.data(), size));
                        at += static_cast<off_t>(size);
                    }
                    counter.Feed(std::string_view(buffer.data() + begin, start - begin));
                },
                line);
            if (error != 0) {
                return fail(error);
            }
            break;
        }
        end = start;
    }
    return result;
}
