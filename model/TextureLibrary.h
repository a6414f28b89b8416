#pragma once

#include "Texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The textures found at start-up in one folder. Entries keep the order of the folder listing
// (sorted by file name); the library owns the textures and outlives every binding to them.
class TextureLibrary {
public:
    // Every regular file of the folder (not its subfolders) becomes an entry. Files whose names cannot
    // stand as one word of a level line (a space, a backslash, a line break, or the word "null") are
    // left out, since a level could not name them. An absent folder gives an empty library.
    static std::unique_ptr<TextureLibrary> Build(const std::string& folder = "textures");

    int GetTextureCount() const { return static_cast<int>(textures.size()); }
    const std::string& GetTexturePath(int i) const { return paths[i]; }
    const Texture* GetTextureAt(int i) const { return textures[i].get(); }

    // The texture whose file name (path without its folder) equals name exactly, or none.
    const Texture* FindTexture(std::string_view name) const;
    // The entry's path, or with fileNameOnly its file name; empty when the texture is not in the library.
    std::string GetTextureName(const Texture* texture, bool fileNameOnly) const;

    void Clear();

    // Adds an entry; Build uses it, and tests can make a library without a folder.
    void Add(std::string path, std::unique_ptr<Texture> texture);

private:
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<Texture>> textures;
};

// The part of a path after its last '/', or the whole path.
std::string_view FileNamePart(std::string_view path);
