// Writes the installed program's generated files into a folder: the desktop entry and the MIME type
// as the editor's own desktop registration writes them, and the level tool's manual page and bash
// completion, made from its command table.
//   marvane-package-files OUTPUT_FOLDER PROGRAM DATA_FOLDER
#include "DesktopIntegration.h"
#include "LevelTool.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "marvane-package-files: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: marvane-package-files OUTPUT_FOLDER PROGRAM DATA_FOLDER\n";
        return 1;
    }
    const std::string folder = argv[1];
    // The icon by its theme name, which the package installs in the hicolor theme.
    const std::string entry = DesktopIntegration::DesktopEntry(argv[2], argv[3], "marvane");
    if (entry.empty()) {
        std::cerr << "marvane-package-files: a path cannot stand in a desktop entry\n";
        return 1;
    }
    const bool written = Write(folder + "/marvane.desktop", entry) &&
                         Write(folder + "/marvane.xml", DesktopIntegration::MimeTypeXml()) &&
                         Write(folder + "/marvane-level.1", LevelToolManPage()) &&
                         Write(folder + "/marvane-level", LevelToolBashCompletion());
    return written ? 0 : 2;
}
