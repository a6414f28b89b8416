#pragma once

#include <functional>
#include <string>
#include <vector>

// Registers the level file type and the program with the desktop in the user's data folder
// (XDG_DATA_HOME): the MIME type application/x-marvane-level for *.kv files, and a desktop entry
// that opens such files with this program (and prints them with --print), started in the folder
// that holds icons/ and textures/.
namespace DesktopIntegration {

inline constexpr const char* kMimeType = "application/x-marvane-level";

// The shared-mime-info package file.
std::string MimeTypeXml();
// The desktop entry for the program at executable, started in workingFolder, with the icon file.
// Empty when a path holds what a desktop entry cannot carry: a line break or another control
// character, or bytes that are not UTF-8.
std::string DesktopEntry(const std::string& executable, const std::string& workingFolder,
                         const std::string& iconPath);
// One argument of an Exec key: quoted when it holds a reserved character, with the escapes of the
// quoting rule and then of the string rule, and every percent sign doubled.
std::string ExecArgument(const std::string& argument);
// A string value: backslashes escaped, a leading space written as "\s". Control characters are
// refused before (DesktopEntry).
std::string StringValue(const std::string& value);

// Runs a program with arguments, never through a shell.
using Runner = std::function<void(const std::string& program, const std::vector<std::string>& arguments)>;

struct Paths {
    std::string dataHome;      // XDG_DATA_HOME or its default
    std::string executable;    // absolute
    std::string workingFolder; // absolute, holds icons/ and textures/
    std::string iconPng;       // the program icon as PNG bytes
};

// Whether the desktop already lists the entry installed with the program at executable:
// PREFIX/share/applications/marvane.desktop exists for PREFIX/bin/marvane, and PREFIX/share is one
// of dataDirs (XDG_DATA_DIRS, colon-separated; empty means its default). Registering again for the
// user would list the program twice.
bool InstalledEntryListed(const std::string& executable, const std::string& dataDirs);

// Writes mime/packages/marvane.xml, applications/marvane.desktop and the icon under dataHome, then
// runs update-mime-database and update-desktop-database on them. False, with the reason, when a
// file cannot be written or a path cannot be put in the entry (nothing is written then).
bool Register(const Paths& paths, const Runner& run, std::string& error);

} // namespace DesktopIntegration
