#pragma once

#include <fstream>
#include <string>

// A file written beside path under a name of this process's own and renamed over path once
// complete. The benchmarks' levels live in the shared temporary folder, where others read them
// (a check or a benchmark of another run) while a run makes them again: a reader then finds the old
// file or the new one whole, never one cut short or half written.
class ReplacedFile {
public:
    explicit ReplacedFile(std::string path);
    // Without Commit, the partial file goes and path stays as it was.
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    std::ostream& Out() { return out; }
    // Closes the file and puts it in place of path; false when writing or renaming failed.
    bool Commit();

private:
    std::string path;
    std::string part;
    std::ofstream out;
    bool committed = false;
};
