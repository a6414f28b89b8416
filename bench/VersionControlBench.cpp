// Times marvane-level diff and merge on large levels against normalize of the same files, each
// step in a process of its own so that its peak memory is its own.
#include "CdocMain.h"
#include "HeadlessEditor.h"
#include "LevelGenerator.h"
#include "LevelText.h"
#include "LevelTool.h"
#include "ReplacedFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Measure {
    double seconds = 0;
    // In the unit of ru_maxrss, which is kilobytes on Linux; the report divides it by 1024 for
    // MiB.
    long peakKilobytes = 0;
    // WEXITSTATUS yields 0 to 255, so -1 cannot be mistaken for the exit code of a step.
    int status = -1;
};

// Runs step in a child process: its wall time, peak resident memory and exit status.
Measure InChild(const std::function<int()>& step) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // _exit leaves without flushing stdio or running static destructors. The child holds a
        // copy of the parent's unflushed stdout text, which a normal exit would print a second
        // time.
        _exit(step());
    }
    int status = 0;
    rusage usage{};
    // Blocks until the child ends, so steps run one at a time. The usage filled in belongs to this
    // child alone, where getrusage(RUSAGE_CHILDREN) would give the largest peak of all children so
    // far.
    wait4(child, &status, 0, &usage);
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKilobytes = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

// Standard output is dropped, while errors go to stderr and stay visible among the results.
int Tool(const std::vector<std::string>& arguments) {
    std::ofstream null("/dev/null");
    std::istringstream in;
    return RunLevelTool(arguments, in, null, std::cerr);
}

// Binary mode keeps a carriage return as part of the line, so line ends survive being written
// back. A last line without a newline gains one.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line + "\n");
    }
    return lines;
}

// The level with changes entities changed, spread evenly from first on: recoloured, a point moved,
// removed, added and moved in the drawing order by turns.
void WriteChanged(const std::vector<std::string>& base, std::size_t changes, std::size_t first,
                  const std::string& path) {
    std::vector<std::string> lines = base;
    const std::size_t step = lines.size() / changes;
    std::vector<char> removed(lines.size(), 0);
    std::vector<std::string> added(lines.size());
    for (std::size_t k = 0; k < changes; ++k) {
        const std::size_t i = (first + k * step) % lines.size();
        std::vector<std::string_view> words = SplitWords(lines[i], ' ');
        std::string changed;
        switch (k % 5) {
        case 0: // recolour
            words[1] = "1", words[2] = "2", words[3] = "3";
            break;
        case 1: { // move point 0
            const std::string x = std::to_string(ReadDecimal(words[7]) + 5.0);
            changed = x;
            words[7] = changed;
            break;
        }
        case 2:
            removed[i] = 1;
            continue;
        case 3:
            added[i] = "Tree 9 9 9 null 1.0 2 0 0 5 5\n";
            continue;
        case 4: // to the other end of the drawing order
            added[(i + lines.size() / 2) % lines.size()] += lines[i];
            removed[i] = 1;
            continue;
        }
        std::string line;
        for (const std::string_view word : words) {
            line += (line.empty() ? "" : " ") + std::string(word);
        }
        lines[i] = line;
    }
    ReplacedFile written(path);
    std::ostream& out = written.Out();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out << added[i];
        if (!removed[i]) {
            out << lines[i];
        }
    }
    written.Commit();
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::stoul(argv[1]) : BenchLevelSize();
    const std::size_t changes = argc > 2 ? std::stoul(argv[2]) : 1000;
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::string base = folder + "/marvane-vcs-bench-base.kv";
    const std::string ours = folder + "/marvane-vcs-bench-ours.kv";
    const std::string theirs = folder + "/marvane-vcs-bench-theirs.kv";
    const std::string merged = folder + "/marvane-vcs-bench-merged.kv";
    GenerateLevel(base, count);
    {
        const std::vector<std::string> lines = Lines(base);
        WriteChanged(lines, changes, 0, ours);
        WriteChanged(lines, changes, lines.size() / changes / 2, theirs);
    }
    std::printf("%zu entities, %zu changed on each side\n", count, changes);

    const Measure normalizeBase = InChild([&] { return Tool({"normalize", base}); });
    const Measure normalizeOurs = InChild([&] { return Tool({"normalize", ours}); });
    const Measure normalizeTheirs = InChild([&] { return Tool({"normalize", theirs}); });
    const Measure loadBoth = InChild([&] {
        HeadlessEditor editor;
        auto a = editor.NewDocument();
        auto b = editor.NewDocument();
        return a->OnOpenDocument(base) && b->OnOpenDocument(ours) ? 0 : 2;
    });
    const Measure loadThree = InChild([&] {
        HeadlessEditor editor;
        auto a = editor.NewDocument();
        auto b = editor.NewDocument();
        auto c = editor.NewDocument();
        return a->OnOpenDocument(base) && b->OnOpenDocument(ours) && c->OnOpenDocument(theirs) ? 0 : 2;
    });
    const Measure diff = InChild([&] { return Tool({"diff", base, ours}); });
    const Measure merge = InChild([&] { return Tool({"merge", base, ours, theirs, "-o", merged}); });

    const double normalizeTwo = normalizeBase.seconds + normalizeOurs.seconds;
    const double normalizeAll = normalizeTwo + normalizeTheirs.seconds;
    std::printf("normalize base %.2f s, ours %.2f s, theirs %.2f s\n", normalizeBase.seconds,
                normalizeOurs.seconds, normalizeTheirs.seconds);
    std::printf(
        "diff (status %d): %.2f s, %.2f x normalize of both; peak %ld MiB, %.2f x loading both (%ld MiB)\n",
        diff.status, diff.seconds, diff.seconds / normalizeTwo, diff.peakKilobytes / 1024,
        static_cast<double>(diff.peakKilobytes) / loadBoth.peakKilobytes, loadBoth.peakKilobytes / 1024);
    std::printf("merge (status %d): %.2f s, %.2f x normalize of the three; peak %ld MiB, %.2f x loading the "
                "three (%ld MiB)\n",
                merge.status, merge.seconds, merge.seconds / normalizeAll, merge.peakKilobytes / 1024,
                static_cast<double>(merge.peakKilobytes) / loadThree.peakKilobytes,
                loadThree.peakKilobytes / 1024);
    return diff.status == 1 && merge.status <= 1 ? 0 : 1;
}
