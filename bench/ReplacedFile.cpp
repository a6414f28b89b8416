#include "ReplacedFile.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

ReplacedFile::ReplacedFile(std::string path_)
    : path(std::move(path_)), part(path + "." + std::to_string(getpid()) + ".part"),
      out(part, std::ios::binary | std::ios::trunc) {}

ReplacedFile::~ReplacedFile() {
    if (!committed) {
        out.close();
        std::remove(part.c_str());
    }
}

bool ReplacedFile::Commit() {
    out.close();
    committed = !out.fail() && std::rename(part.c_str(), path.c_str()) == 0;
    if (!committed) {
        std::remove(part.c_str());
    }
    return committed;
}
