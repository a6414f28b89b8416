#pragma once

#include <cstdint>
#include <string>

// Which version of a file a level was read from or saved as: the file system entry (device and
// inode) with its size and modification time to the nanosecond. Another program writing the file,
// replacing it (a checkout, an editor saving through a new file) or removing it gives another
// identity.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    // The identity of the file at path now; one that does not exist when it cannot be read.
    static FileIdentity Of(const std::string& path);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
