/*
 * Puts the level file type, the icon and the desktop entry into the user's data folder. Register
 * drives the work: it builds the entry text first, so that a path the entry cannot hold stops it
 * before a file is touched, then writes three files and runs two update programs. Values in the
 * entry pass through ExecArgument or StringValue, whose escapes differ, and files go through
 * WriteFile, which replaces them whole. InstalledEntryListed stands apart and only looks at the
 * disk.
 */
#include "DesktopIntegration.h"

#include "FileNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace DesktopIntegration {

namespace {

// A desktop entry is UTF-8 text on lines: a path it cannot carry as it is would name another file.
bool Representable(const std::string& text) {
    // A plain char may be signed; the bytes of an accented letter would then be negative and count
    // as below 0x20.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return FileNames::IsValidUtf8(text);
}

// Writes all of bytes to fd; false with errno set when a write fails.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so done counts what has gone out and the next
        // round starts there.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = path.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Written beside and renamed over, so that a desktop reading the file never sees half of it. The
    // temporary file gets a fresh name and is created, never opened: whatever lies at a name chosen
    // beforehand (a link planted there) is left alone.
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkostemp replaces the six X's inside temporary with the name it chose, so the rename and
    // unlink below act on the file created here.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    // mkostemp makes the file private; desktop files are read by the desktop's other programs too.
    const bool written = fchmod(fd, 0644) == 0 && WriteAll(fd, bytes);
    // close can overwrite errno, so the reason of a failed write is kept before it. close stands
    // first in the condition below so that the descriptor is released after a failed write too.
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        error = temporary + ": " + std::strerror(written ? errno : writeError);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = path.string() + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

// The type name has to match the MimeType key in DesktopEntry, or *.kv files would no longer lead
// to the program.
std::string MimeTypeXml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"application/x-marvane-level\">\n"
           "    <comment>Marvane.Level</comment>\n"
           "    <sub-class-of type=\"text/plain\"/>\n"
           "    <generic-icon name=\"text-x-generic\"/>\n"
           "    <glob pattern=\"*.kv\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string ExecArgument(const std::string& argument) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = argument.empty();
    for (char c : argument) {
        if (reserved.find(c) != std::string::npos) {
            quote = true;
        }
    }
    std::string quoted;
    for (char c : argument) {
        // Inside quotes only these four characters take a backslash. With the second pass below,
        // a$b becomes "a\$b" and then "a\\$b"; 50%off holds no reserved character, so it stays
        // unquoted and becomes 50%%off.
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            quoted += '\\';
        }
        quoted += c;
    }
    if (quote) {
        quoted = "\"" + quoted + "\"";
    }
    // The string rule comes on top of the quoting rule: every backslash is written twice.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value;
}

std::string StringValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == ' ' && i == 0) {
            out += "\\s";
        } else {
            out += c;
        }
    }
    return out;
}

std::string DesktopEntry(const std::string& executable, const std::string& workingFolder,
                         const std::string& iconPath) {
    if (!Representable(executable) || !Representable(workingFolder) || !Representable(iconPath)) {
        return {};
    }
    const std::string program = ExecArgument(executable);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=Marvane\n"
           "GenericName=Level Editor\n"
           "Comment=Edit the levels of a top-down road-driving game\n"
           "Exec=" +
           program +
           " %f\n"
           "Path=" +
           StringValue(workingFolder) +
           "\n"
           "Icon=" +
           StringValue(iconPath) +
           "\n"
           "Terminal=false\n"
           "MimeType=application/x-marvane-level;\n"
           "Categories=Development;\n"
           "Actions=Print;\n"
           "\n"
           "[Desktop Action Print]\n"
           "Name=Print\n"
           "Exec=" +
           program + " --print %f\n";
}

bool InstalledEntryListed(const std::string& executable, const std::string& dataDirs) {
    // For /usr/bin/marvane this is /usr/bin/../share, normalised to /usr/share. Links are not
    // followed, here or in the comparison below.
    const std::filesystem::path share =
        (std::filesystem::path(executable).parent_path() / ".." / "share").lexically_normal();
    std::error_code error;
    if (!std::filesystem::is_regular_file(share / "applications/marvane.desktop", error)) {
        return false;
    }
    const std::string dirs = dataDirs.empty() ? "/usr/local/share/:/usr/share/" : dataDirs;
    std::size_t start = 0;
    // The <= admits the empty piece after a trailing colon; it is not absolute, so it never
    // matches. After the last piece end is dirs.size(), and start moves past it and ends the loop.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        std::filesystem::path dir = std::filesystem::path(dirs.substr(start, end - start)).lexically_normal();
        // A normalised "/usr/share/" keeps its last slash and would differ from share, so the
        // slash is cut off. The root "/" has no relative part and is left alone.
        if (dir.has_relative_path() && !dir.has_filename()) {
            dir = dir.parent_path();
        }
        if (dir.is_absolute() && dir == share) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool Register(const Paths& paths, const Runner& run, std::string& error) {
    const std::filesystem::path home(paths.dataHome);
    const std::filesystem::path icon = home / "icons/hicolor/32x32/apps/marvane.png";
    const std::string entry = DesktopEntry(paths.executable, paths.workingFolder, icon.string());
    if (entry.empty()) {
        error = "a path holds a control character or is not valid UTF-8";
        return false;
    }
    // The entry is written last, so that the type and the icon it refers to are in place when it
    // appears. The first failure ends the chain, and files written before it stay.
    if (!WriteFile(home / "mime/packages/marvane.xml", MimeTypeXml(), error) ||
        !WriteFile(icon, paths.iconPng, error) ||
        !WriteFile(home / "applications/marvane.desktop", entry, error)) {
        return false;
    }
    run("update-mime-database", {(home / "mime").string()});
    run("update-desktop-database", {(home / "applications").string()});
    return true;
}

} // namespace DesktopIntegration
