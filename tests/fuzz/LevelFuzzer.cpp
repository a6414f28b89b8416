// Loads arbitrary bytes as a level with the editor's document, saves it, loads and saves that again,
// and checks that the second save repeats the first. Colours are left out of the comparison: the
// file's integer-to-colour conversion is not an exact inverse and may lose one in each pass.
#include "CdocMain.h"
#include "EditorServices.h"
#include "HeadlessShell.h"
#include "LevelText.h"
#include "LevelWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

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

// The editor's services with a shell that has no windows.
struct Editor {
    EditorServices services;
    HeadlessShell shell;
};

std::string LoadAndSave(Editor& editor, const std::string& bytes) {
    const std::unique_ptr<CdocMain> document = editor.services.NewDocument(editor.shell);
    const MemoryFile file(bytes);
    if (!document->OnOpenDocument(file.Path())) {
        std::abort();
    }
    return document->Writer().FormatToString();
}

// The words of a saved level without the three colour words of each line.
std::vector<std::string_view> WordsWithoutColours(std::string_view text) {
    std::vector<std::string_view> words;
    ForEachWord(text, '\n', [&](std::string_view line) {
        int position = 0;
        ForEachWord(line, ' ', [&](std::string_view word) {
            if (position < 1 || position > 3) {
                words.push_back(word);
            }
            ++position;
        });
    });
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Editor editor;
    const std::string saved = LoadAndSave(editor, std::string(reinterpret_cast<const char*>(data), size));
    const std::string again = LoadAndSave(editor, saved);
    if (WordsWithoutColours(again) != WordsWithoutColours(saved)) {
        std::fprintf(stderr, "saving the saved level again changed it\n");
        std::abort();
    }
    return 0;
}
