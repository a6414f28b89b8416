#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class Entity;
class TextureLibrary;

// Writes levels: one line per entity, from the last list position (the bottom of the drawing order)
// up to position 0, each line ending in "\r\n".
class LevelWriter {
public:
    using EntityAt = std::function<const Entity&(std::size_t position)>;

    LevelWriter(const TextureLibrary& library, std::size_t count, EntityAt at);

    // Hands the level's bytes to sink in pieces of about a megabyte.
    void Format(const std::function<void(std::string_view)>& sink) const;
    std::string FormatToString() const;

    // Writes the level to a new file beside path and renames it over path only when every byte
    // reached the disk, so a failed save leaves the old file as it was. The new file keeps the old
    // one's permissions. On failure returns false and sets error to the reason.
    bool SaveFile(const std::string& path, std::string& error) const;

private:
    const TextureLibrary& library;
    std::size_t count;
    EntityAt at;
};
