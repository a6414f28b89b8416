#pragma once

#include <string>

// Where the programs find their data folders (icons/, textures/): in the working directory where it
// has them, else in the data folder installed beside the program, PREFIX/share/marvane for
// PREFIX/bin/marvane, as cmake --install and the package lay it out. So the programs start from any
// folder, while a folder of the working directory still wins.
namespace DataFolders {

// PREFIX/share/marvane for the program at PREFIX/bin/NAME; empty when executable is empty.
std::string InstalledFolder(const std::string& executable);

// name itself when the working directory has a folder of that name (after following links), else
// the installed data folder's folder of that name when there is one, else name again (which then
// holds nothing, as an absent folder always has).
std::string Find(const std::string& name, const std::string& executable);

// The folder to start the program in so that it finds what it finds now: the working directory
// when it has icons/ or textures/, else the installed data folder when it exists, else the
// working directory. Absolute; empty when the working directory cannot be named.
std::string StartFolder(const std::string& executable);

// The running program's file as the kernel names it; empty when it cannot be read.
std::string Executable();

} // namespace DataFolders
