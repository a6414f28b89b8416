/*
 * Turns a folder's files into textures and finds them by file name or by pointer. Build gathers
 * and sorts the names, then passes each to Add, which appends to both vectors so that one index
 * means the same entry in each. Lookups scan from the front. No image is decoded here, as a
 * Texture made from a path waits for its first GetImage.
 */
#include "TextureLibrary.h"

#include <algorithm>
#include <filesystem>

std::string_view FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

// A name a level line can hold as its one texture word, and read back as this texture.
bool CanStandInLevelLine(const std::string& name) {
    return name != "null" && name.find_first_of(" \\\n") == std::string::npos;
}

} // namespace

std::unique_ptr<TextureLibrary> TextureLibrary::Build(const std::string& folder) {
    auto library = std::make_unique<TextureLibrary>();
    std::error_code error;
    // The error_code overload reports a folder that cannot be opened through error instead of
    // throwing.
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        return library;
    }
    std::vector<std::string> names;
    for (const auto& entry : it) {
        std::error_code statError;
        // An entry whose status cannot be read counts as no directory, so it stays in the list.
        if (entry.is_directory(statError)) {
            continue;
        }
        std::string name = entry.path().filename().string();
        if (CanStandInLevelLine(name)) {
            names.push_back(std::move(name));
        }
    }
    // The listing order of a Linux directory is arbitrary; file-name order keeps the library stable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        auto texture = std::make_unique<Texture>(path);
        library->Add(std::move(path), std::move(texture));
    }
    return library;
}

const Texture* TextureLibrary::FindTexture(std::string_view name) const {
    if (name.find('\\') != std::string_view::npos) {
        return nullptr;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // If Add was given two paths with the same file name, the earlier entry wins.
        if (FileNamePart(paths[i]) == name) {
            return textures[i].get();
        }
    }
    return nullptr;
}

std::string TextureLibrary::GetTextureName(const Texture* texture, bool fileNameOnly) const {
    for (std::size_t i = 0; i < textures.size(); ++i) {
        if (textures[i].get() == texture) {
            return std::string(fileNameOnly ? FileNamePart(paths[i]) : std::string_view(paths[i]));
        }
    }
    return {};
}

void TextureLibrary::Clear() {
    // Destroys the textures, so pointers handed out by FindTexture or GetTextureAt must not be
    // used afterwards.
    textures.clear();
    paths.clear();
}

void TextureLibrary::Add(std::string path, std::unique_ptr<Texture> texture) {
    paths.push_back(std::move(path));
    textures.push_back(std::move(texture));
}
