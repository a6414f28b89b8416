#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Entity;
class TextureLibrary;
class ThreadPool;

// What reading a level left behind.
struct LevelReadResult {
    bool ok = true;    // false when the file could not be read at all
    std::string error; // the reason, when not ok
    // Reading stops at the first line, counted from the end, whose first word is no kind. stopLine is
    // that line's number in the file (from 1, every line feed counted; 0 when all lines were read) and
    // unreadLines the number of non-blank lines left unread, the stopping line included.
    std::int64_t stopLine = 0;
    std::int64_t unreadLines = 0;
};

// How much of a file reading takes at a time, and the size of the pieces parsed side by side. The
// fuzzing build makes it small, so that line feeds and long lines fall on block edges in most inputs.
#ifdef MARVANE_READ_BLOCK_SIZE
constexpr std::size_t kReadBlockSize = MARVANE_READ_BLOCK_SIZE;
#else
constexpr std::size_t kReadBlockSize = 1 << 20;
#endif

// Reads level files: lines from the last to the first, so the file's last line becomes the top of
// the drawing order. Lines holding only white space are skipped.
//
// The text is cut into blocks of blockSize bytes; each block's lines (those that start in it) are
// parsed on the thread pool, and the blocks are joined in the file's order, so that what is read is
// the same as reading one line after the other on one thread.
class LevelReader {
public:
    // Makes the entity a kind word names, or none when the word names no kind. Called on several
    // threads at once.
    using CreateFn = std::function<std::unique_ptr<Entity>(std::string_view kind)>;
    // Finishes an entity that read its line, knowing its place in the reading order (0 for the file's
    // last line) and among the entities of its class (0 for the first read). Called on several
    // threads at once, each entity once, before it is accepted.
    using PrepareFn = std::function<void(Entity& entity, std::size_t position, std::size_t ofClass)>;
    // Takes the entities that read their lines, some at a time, moving them out of the list; called
    // on the reading thread, in the reading order.
    using AcceptFn = std::function<void(std::vector<std::unique_ptr<Entity>>& entities)>;

    // pool: where blocks are parsed; the program's pool when null.
    LevelReader(const TextureLibrary& library, CreateFn create, AcceptFn accept,
                std::size_t blockSize = kReadBlockSize, ThreadPool* pool = nullptr);

    void SetPrepare(PrepareFn prepare_) { prepare = std::move(prepare_); }

    // Reads a file from disk in blocks, from its end; the file is never held whole in memory.
    LevelReadResult ReadFile(const std::string& path) const;
    // Reads level text held in memory.
    LevelReadResult ReadText(std::string_view text) const;

private:
    class Source;
    class FileSource;
    class TextSource;
    struct Block;
    class Buffers;

    LevelReadResult Read(Source& source) const;
    void Parse(Source& source, Block& block, Buffers& buffers) const;

    const TextureLibrary& library;
    CreateFn create;
    AcceptFn accept;
    PrepareFn prepare;
    std::size_t blockSize;
    ThreadPool* pool;
};
