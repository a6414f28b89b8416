// Loads arbitrary bytes as a level with the editor's document, saves it again, and checks that the
// saved level reads back as the same entities.
#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HeadlessShell.h"
#include "LevelWriter.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Services {
    std::unique_ptr<EntityRegistry> registry = EntityRegistry::Build();
    std::unique_ptr<ToolRegistry> tools = ToolRegistry::Build();
    std::unique_ptr<TextureLibrary> library = TextureLibrary::Build();
    HeadlessShell shell;
};

// An in-memory file holding bytes, opened by path like any level file.
class MemoryFile {
public:
    explicit MemoryFile(const std::string& bytes) : fd(memfd_create("level", MFD_CLOEXEC)) {
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            std::abort();
        }
    }
    ~MemoryFile() { close(fd); }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd); }

private:
    int fd;
};

std::string LoadAndSave(Services& services, const std::string& bytes, std::vector<std::string>& kinds) {
    CdocMain document(*services.registry, *services.library, services.shell,
                      EditController::Factory(*services.tools));
    const MemoryFile file(bytes);
    if (!document.OnOpenDocument(file.Path())) {
        std::abort();
    }
    kinds.clear();
    for (const auto& e : document.Entities()) {
        kinds.push_back(e->GetClassName());
    }
    return document.Writer().FormatToString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Services services;
    std::vector<std::string> kinds;
    const std::string saved =
        LoadAndSave(services, std::string(reinterpret_cast<const char*>(data), size), kinds);
    std::vector<std::string> again;
    LoadAndSave(services, saved, again);
    if (again != kinds) {
        std::fprintf(stderr, "the saved level reads back as other entities\n");
        std::abort();
    }
    return 0;
}
