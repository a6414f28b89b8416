#include "LevelReader.h"

#include "Entity.h"
#include "LevelText.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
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

// What one line gave: an entity to keep, nothing (a blank line, or one its entity rejects), or a
// first word that names no kind.
enum class LineRead { Kept, Skipped, NoKind };

} // namespace

// Where the text comes from: bytes at any offset, read on several threads at once.
class LevelReader::Source {
public:
    explicit Source(std::size_t size_) : size(size_) {}
    virtual ~Source() = default;
    // Exactly count bytes at offset; false with errno set on failure.
    virtual bool Read(char* out, std::size_t count, std::size_t offset) = 0;
    std::size_t Size() const { return size; }

private:
    std::size_t size;
};

class LevelReader::FileSource : public LevelReader::Source {
public:
    FileSource(int fd_, std::size_t size_) : Source(size_), fd(fd_) {}
    bool Read(char* out, std::size_t count, std::size_t offset) override {
        return ReadAt(fd, out, count, static_cast<off_t>(offset));
    }

private:
    int fd;
};

class LevelReader::TextSource : public LevelReader::Source {
public:
    explicit TextSource(std::string_view text_) : Source(text_.size()), text(text_) {}
    bool Read(char* out, std::size_t count, std::size_t offset) override {
        std::memcpy(out, text.data() + offset, count);
        return true;
    }

private:
    std::string_view text;
};

// One block of the file and what its lines gave. Its lines are those that start in [first, last);
// the last of them may run on beyond last.
struct LevelReader::Block {
    std::size_t first = 0;
    std::size_t last = 0;
    int error = 0;
    std::vector<std::unique_ptr<Entity>> entities;
    // How many of the entities are of each class, and (once joined) how many of it came before.
    struct ClassCount {
        const EntityClass* kind;
        std::size_t count;
        std::size_t before;
    };
    std::vector<ClassCount> classes;
    std::size_t position = 0;
    // The start of the line that names no kind, when one does.
    std::optional<std::size_t> stop;
    ThreadPool::Job parsed;
    ThreadPool::Job prepared;

    void Count(const EntityClass& kind) {
        for (ClassCount& c : classes) {
            if (c.kind == &kind) {
                ++c.count;
                return;
            }
        }
        classes.push_back({&kind, 1, 0});
    }
};

LevelReader::LevelReader(const TextureLibrary& library_, CreateFn create_, AcceptFn accept_,
                         std::size_t blockSize_, ThreadPool* pool_)
    : library(library_), create(std::move(create_)), accept(std::move(accept_)),
      blockSize(std::max<std::size_t>(1, blockSize_)), pool(pool_) {}

// Storage for the bytes of a block, given back for the next block once one is parsed, so that reading
// touches the memory of a few blocks rather than that of the whole file.
class LevelReader::Buffers {
public:
    explicit Buffers(std::size_t size_) : size(size_) {}

    // Storage of size bytes, to give back.
    std::unique_ptr<char[]> Take() {
        {
            const std::lock_guard lock(mutex);
            if (!free.empty()) {
                std::unique_ptr<char[]> bytes = std::move(free.back());
                free.pop_back();
                return bytes;
            }
        }
        return std::make_unique_for_overwrite<char[]>(size);
    }
    // Without memory to keep it, the storage goes.
    void Give(std::unique_ptr<char[]> bytes) noexcept {
        const std::lock_guard lock(mutex);
        try {
            free.push_back(std::move(bytes));
        } catch (const std::bad_alloc&) {
        }
    }

    // Gives the storage back whichever way the block's parsing ends.
    struct Lent {
        explicit Lent(Buffers& owner_) : owner(owner_), bytes(owner_.Take()) {}
        ~Lent() { owner.Give(std::move(bytes)); }
        Lent(const Lent&) = delete;
        Lent& operator=(const Lent&) = delete;

        Buffers& owner;
        std::unique_ptr<char[]> bytes;
    };

private:
    std::size_t size;
    std::mutex mutex;
    std::vector<std::unique_ptr<char[]>> free;
};

void LevelReader::Parse(Source& source, Block& block, Buffers& buffers) const {
    // The bytes from just before the block (to see whether a line starts at its first byte) to its end.
    const std::size_t from = block.first > 0 ? block.first - 1 : 0;
    std::size_t size = block.last - from;
    const Buffers::Lent lent(buffers);
    std::unique_ptr<char[]> larger;
    const char* bytes = lent.bytes.get();
    if (!source.Read(lent.bytes.get(), size, from)) {
        block.error = errno;
        return;
    }
    std::size_t begin = 0;
    if (block.first > 0) {
        const void* feed = std::memchr(bytes, '\n', size);
        if (feed == nullptr) {
            return; // a line that started in an earlier block runs through this one
        }
        begin = static_cast<std::size_t>(static_cast<const char*>(feed) - bytes) + 1;
        if (begin == size) {
            return;
        }
    }
    // The block's last line runs on to the next line feed: the bytes after the block are read in
    // growing pieces, so that even a line of a hundred megabytes costs linear time.
    while (bytes[size - 1] != '\n' && from + size < source.Size()) {
        const std::size_t more = std::min(std::max(size, blockSize), source.Size() - from - size);
        std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(size + more);
        std::memcpy(grown.get(), bytes, size);
        if (!source.Read(grown.get() + size, more, from + size)) {
            block.error = errno;
            return;
        }
        const void* feed = std::memchr(grown.get() + size, '\n', more);
        larger = std::move(grown);
        bytes = larger.get();
        size = feed == nullptr ? size + more
                               : static_cast<std::size_t>(static_cast<const char*>(feed) - bytes) + 1;
    }

    const Entity::RevisionBlock revisions;
    const std::string_view text(bytes + begin, size - begin);
    const std::size_t textStart = from + begin;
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
        end = start;
        if (IsBlank(line)) {
            continue;
        }
        // A line that is not blank has a first word; a trailing carriage return stays part of it.
        const std::size_t wordBegin = line.find_first_not_of(' ');
        const std::size_t wordEnd = line.find(' ', wordBegin);
        std::unique_ptr<Entity> entity =
            create(line.substr(wordBegin, wordEnd == std::string_view::npos ? wordEnd : wordEnd - wordBegin));
        if (!entity) {
            block.stop = textStart + start;
            break;
        }
        if (entity->ReadLine(TrimTrailingSpace(line), library)) {
            block.Count(entity->GetClass());
            block.entities.push_back(std::move(entity));
        }
    }
}

LevelReadResult LevelReader::Read(Source& source) const {
    ThreadPool& threads = pool != nullptr ? *pool : ThreadPool::Shared();
    const ThreadPool::LargeHeaps heaps;
    const std::size_t size = source.Size();
    const std::size_t count = (size + blockSize - 1) / blockSize;
    // Blocks are parsed a few ahead of the one being joined, so that only those are in memory.
    const std::size_t ahead = 2 * threads.Size() + 1;
    // Before the blocks: the blocks' tasks use them until the cleanup below has waited for them.
    Buffers buffers(blockSize + 1);
    std::vector<std::unique_ptr<Block>> blocks(count);
    std::atomic<bool> stopped{false};

    // Whatever ends reading (a stop, an error, running out of memory) waits for the blocks still
    // being parsed, which refer to the source and to this frame.
    struct Cleanup {
        std::vector<std::unique_ptr<Block>>& blocks;
        std::atomic<bool>& stopped;
        ~Cleanup() {
            stopped.store(true, std::memory_order_relaxed);
            for (const std::unique_ptr<Block>& block : blocks) {
                if (block) {
                    try {
                        block->parsed.Wait();
                        block->prepared.Wait();
                    } catch (...) {
                        // What failed after the end of reading is of no more use.
                    }
                }
            }
        }
    } cleanup{blocks, stopped};

    const auto start = [&](std::size_t k) {
        auto block = std::make_unique<Block>();
        // Block 0 ends the file: the blocks go from the end to the start, as the lines are read.
        block->last = size - k * blockSize;
        block->first = block->last > blockSize ? block->last - blockSize : 0;
        Block& b = *block;
        block->parsed = threads.Start([this, &source, &b, &stopped, &buffers] {
            if (!stopped.load(std::memory_order_relaxed)) {
                Parse(source, b, buffers);
            }
        });
        blocks[k] = std::move(block);
    };
    const auto take = [&](std::size_t k) {
        Block& b = *blocks[k];
        b.prepared.Wait();
        if (!b.entities.empty()) {
            accept(b.entities);
        }
        blocks[k].reset();
    };

    LevelReadResult result;
    std::size_t started = 0;
    std::size_t taken = 0;
    std::size_t position = 0;
    std::vector<Block::ClassCount> classes;
    for (std::size_t k = 0; k < count; ++k) {
        for (; started < count && started <= k + ahead; ++started) {
            start(started);
        }
        Block& b = *blocks[k];
        b.parsed.Wait();
        if (b.error != 0) {
            result.ok = false;
            result.error = std::strerror(b.error);
            return result;
        }
        // The names follow from the counts of each class in the blocks read before.
        b.position = position;
        position += b.entities.size();
        for (Block::ClassCount& c : b.classes) {
            const auto known =
                std::find_if(classes.begin(), classes.end(),
                             [&](const Block::ClassCount& total) { return total.kind == c.kind; });
            if (known == classes.end()) {
                classes.push_back({c.kind, c.count, 0});
            } else {
                c.before = known->count;
                known->count += c.count;
            }
        }
        if (prepare && !b.entities.empty()) {
            b.prepared = threads.Start([this, &b] {
                const Entity::RevisionBlock revisions;
                std::vector<Block::ClassCount> seen = b.classes;
                for (std::size_t i = 0; i < b.entities.size(); ++i) {
                    Entity& entity = *b.entities[i];
                    auto c = seen.begin();
                    while (c->kind != &entity.GetClass()) {
                        ++c;
                    }
                    prepare(entity, b.position + i, c->before++);
                }
            });
        }
        for (; taken < k; ++taken) {
            take(taken);
        }
        if (b.stop) {
            stopped.store(true, std::memory_order_relaxed);
            LineCounter counter;
            std::unique_ptr<char[]> bytes =
                std::make_unique_for_overwrite<char[]>(std::min(*b.stop, blockSize));
            for (std::size_t at = 0; at < *b.stop;) {
                const std::size_t piece = std::min(*b.stop - at, blockSize);
                if (!source.Read(bytes.get(), piece, at)) {
                    result.ok = false;
                    result.error = std::strerror(errno);
                    return result;
                }
                counter.Feed(std::string_view(bytes.get(), piece));
                at += piece;
            }
            result.stopLine = counter.lineFeeds + 1;
            // The lines before it, and the stopping line, which is never blank.
            result.unreadLines = counter.nonBlankLines + 1;
            take(k);
            return result;
        }
    }
    for (; taken < count; ++taken) {
        take(taken);
    }
    return result;
}

LevelReadResult LevelReader::ReadText(std::string_view text) const {
    TextSource source(text);
    return Read(source);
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
    FileSource source(file.Get(), static_cast<std::size_t>(info.st_size));
    return Read(source);
}
