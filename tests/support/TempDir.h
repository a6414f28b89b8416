#pragma once

#include <string>

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

    // Writes bytes to a file in the directory and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // Whether files can be created without a name in the directory (not every file system can).
    bool HoldsUnnamedFiles() const;
    // The whole content of a file, or an empty string when it cannot be read.
    static std::string Read(const std::string& path);

private:
    std::string path;
};
