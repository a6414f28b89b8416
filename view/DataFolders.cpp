/*
 * Looks for data folders first under the working directory, then in a path derived from the
 * program's own location, and falls back to the former when neither exists.
 */
#include "DataFolders.h"

#include <filesystem>
#include <system_error>

namespace DataFolders {

namespace {

// The error_code form makes an unreadable or missing path count as no folder instead of throwing.
bool IsFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

std::string InstalledFolder(const std::string& executable) {
    if (executable.empty()) {
        return {};
    }
    const std::filesystem::path program(executable);
    // Normalised as text, without touching the disk: /usr/bin/marvane gives /usr/share/marvane.
    return (program.parent_path() / ".." / "share" / "marvane").lexically_normal().string();
}

std::string Find(const std::string& name, const std::string& executable) {
    if (IsFolder(name)) {
        return name;
    }
    const std::string installed = InstalledFolder(executable);
    if (!installed.empty() && IsFolder(std::filesystem::path(installed) / name)) {
        return (std::filesystem::path(installed) / name).string();
    }
    return name;
}

std::string StartFolder(const std::string& executable) {
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    if (error) {
        return {};
    }
    if (IsFolder("icons") || IsFolder("textures")) {
        return working.string();
    }
    const std::string installed = InstalledFolder(executable);
    return !installed.empty() && IsFolder(installed) ? installed : working.string();
}

std::string Executable() {
    std::error_code error;
    // On Linux this link names the running program; if reading it fails, the empty result makes
    // the installed folder drop out of the searches above.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

} // namespace DataFolders
