#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class Entity;
class TextureLibrary;
class ThreadPool;

// Writes levels: one line per entity, from the last list position (the bottom of the drawing order)
// up to position 0, each line ending in "\r\n".
// How a save makes its new file: unnamed until complete where the file system allows it, or under a
// hidden name from the start, as on file systems without unnamed files.
enum class SaveMethod { Automatic, NamedTemporary };

class LevelWriter {
public:
    // Called on several threads at once; the entities must not change while the level is written.
    using EntityAt = std::function<const Entity&(std::size_t position)>;

    // pool: where the lines are formatted; the program's pool when null.
    LevelWriter(const TextureLibrary& library, std::size_t count, EntityAt at, ThreadPool* pool = nullptr);

    // Hands the level's bytes to sink in pieces, in order, on the calling thread. The pieces are
    // formatted on the pool, a few ahead of the one handed on.
    void Format(const std::function<void(std::string_view)>& sink) const;
    // Format of the lines [firstLine, lastLine) alone, line 0 being the file's first (the entity at the
    // last position).
    void FormatLines(std::size_t firstLine, std::size_t lastLine,
                     const std::function<void(std::string_view)>& sink) const;
    std::size_t Count() const { return count; }
    std::string FormatToString() const;

    // Writes the level to a new file beside path and renames it over path only when every byte
    // reached the disk, so a failed save leaves the old file as it was. The new file has no name
    // until it is complete (where the file system allows it), so that a killed save leaves none
    // behind. It keeps the old file's permissions, and its owner and group when root saves. In a
    // write-protected folder a writable file is written in place, and its old bytes are written
    // back if that fails; until the new bytes are on disk the old ones are also kept in the
    // recovery folder (RecoveryFiles), for a save that is killed. A file with no write permission
    // bit for anyone is not replaced, not even by root. On failure returns false and sets error to
    // the reason.
    bool SaveFile(const std::string& path, std::string& error,
                  SaveMethod method = SaveMethod::Automatic) const;
    // Writes text to path as SaveFile writes a level, except that nothing is ever written in place
    // and a new file is private to its owner unless privateFile is false (then it has the
    // permissions of any file the process creates).
    static bool SaveText(const std::string& path, std::string_view text, std::string& error,
                         bool privateFile = true);
    // SaveText of a private file that replaces a symbolic link found at path instead of writing the
    // file it names.
    static bool SaveTextReplacingLinks(const std::string& path, std::string_view text, std::string& error);

private:
    const TextureLibrary& library;
    std::size_t count;
    EntityAt at;
    ThreadPool* pool;
};
