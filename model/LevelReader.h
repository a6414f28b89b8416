#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class Entity;
class TextureLibrary;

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

// How much of a file reading takes at a time. The fuzzing build makes it small, so that line feeds
// and long lines fall on block edges in most inputs.
#ifdef MARVANE_READ_BLOCK_SIZE
constexpr std::size_t kReadBlockSize = MARVANE_READ_BLOCK_SIZE;
#else
constexpr std::size_t kReadBlockSize = 1 << 20;
#endif

// Reads level files: lines from the last to the first, so the file's last line becomes the top of
// the drawing order. Lines holding only white space are skipped.
class LevelReader {
public:
    // Makes the entity a kind word names, or none when the word names no kind.
    using CreateFn = std::function<std::unique_ptr<Entity>(std::string_view kind)>;
    // Takes an entity that read its line.
    using AcceptFn = std::function<void(std::unique_ptr<Entity>)>;

    LevelReader(const TextureLibrary& library, CreateFn create, AcceptFn accept,
                std::size_t blockSize = kReadBlockSize);

    // Reads a file from disk in blocks, from its end; the file is never held whole in memory.
    LevelReadResult ReadFile(const std::string& path) const;
    // Reads level text held in memory.
    LevelReadResult ReadText(std::string_view text) const;

    // One line's step: create from the first word, read the trimmed line, accept. Returns false when
    // the first word names no kind; blank lines and lines the entity rejects return true.
    bool ReadOneLine(std::string_view line) const;

private:
    const TextureLibrary& library;
    CreateFn create;
    AcceptFn accept;
    std::size_t blockSize;
};
