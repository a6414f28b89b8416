/*
 * Makes a uniquely named directory on construction, reads and writes whole files as raw bytes, and
 * deletes the tree on destruction.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "marvane-test-XXXXXX").string();
    // mkdtemp replaces the X's in this very buffer, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary directory");
    }
    path = pattern;
}

TempDir::~TempDir() {
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string file = File(name);
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return file;
}

bool TempDir::HoldsUnnamedFiles() const {
    // O_TMPFILE opens a file that has no directory entry, so closing it leaves nothing behind.
    const int fd = open(path.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

std::string TempDir::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
