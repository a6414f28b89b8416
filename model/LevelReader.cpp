#include "LevelReader.h"

#include "Entity.h"
#include "LevelText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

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

LevelReader::LevelReader(const TextureLibrary& library_, CreateFn create_, AcceptFn accept_)
    : library(library_), create(std::move(create_)), accept(std::move(accept_)) {}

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
    // data holds the file's bytes from chunkStart up to the end of the lines still to read.
    std::string data;
    off_t chunkStart = info.st_size;
    while (true) {
        while (!data.empty() && data.back() == '\n') {
            data.pop_back();
        }
        std::size_t feed = data.empty() ? std::string::npos : data.rfind('\n');
        if (feed == std::string::npos && chunkStart > 0) {
            // The line starts before what is loaded: load more in front, at least doubling, so that
            // even a very long line costs linear time.
            const std::size_t want = std::max(kBlockSize, data.size());
            const std::size_t size =
                static_cast<std::size_t>(std::min<off_t>(chunkStart, static_cast<off_t>(want)));
            std::string block(size, '\0');
            if (!ReadAt(file.Get(), block.data(), size, chunkStart - static_cast<off_t>(size))) {
                return fail(errno);
            }
            chunkStart -= static_cast<off_t>(size);
            block += data;
            data = std::move(block);
            continue;
        }
        if (data.empty()) {
            break;
        }
        const std::size_t start = feed == std::string::npos ? 0 : feed + 1;
        const std::string_view line = std::string_view(data).substr(start);
        if (!ReadOneLine(line)) {
            int error = 0;
            ReportStop(
                result,
                [&](LineCounter& counter) {
                    std::string block(kBlockSize, '\0');
                    for (off_t at = 0; at < chunkStart && error == 0;) {
                        const auto size =
                            static_cast<std::size_t>(std::min<off_t>(chunkStart - at, kBlockSize));
                        if (!ReadAt(file.Get(), block.data(), size, at)) {
                            error = errno;
                            break;
                        }
                        counter.Feed(std::string_view(block).substr(0, size));
                        at += static_cast<off_t>(size);
                    }
                    counter.Feed(std::string_view(data).substr(0, start));
                },
                line);
            if (error != 0) {
                return fail(error);
            }
            break;
        }
        data.resize(start);
    }
    return result;
}
