// The floor that loading a level is measured against: one thread reads a level file in blocks of a
// megabyte, splits it into lines and words and converts every word after the kind to a number, as
// little as reading any text of numbers costs. It prints the counts so that none of it is skipped.
#include "LevelGenerator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

struct Totals {
    long long lines = 0;
    long long words = 0;
    double sum = 0;
};

void SplitLine(std::string_view line, Totals& totals) {
    ++totals.lines;
    std::size_t i = 0;
    bool first = true;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        std::size_t end = line.find(' ', i);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        if (end > i) {
            ++totals.words;
            if (!first) {
                double value = 0;
                std::from_chars(line.data() + i, line.data() + end, value);
                totals.sum += value;
            }
            first = false;
        }
        i = end;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string path;
    if (argc == 2) {
        path = argv[1];
    } else if (argc == 3 && std::string(argv[1]) == "--generate") {
        path = "/tmp/marvane-bench-level.kv";
        GenerateLevel(path, std::stoul(argv[2]));
    } else {
        std::fprintf(stderr, "usage: marvane-split-baseline FILE | --generate COUNT\n");
        return 1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path.c_str());
        return 2;
    }
    Totals totals;
    std::vector<char> block(1 << 20);
    std::string carried;
    for (ssize_t got; (got = read(fd, block.data(), block.size())) > 0;) {
        std::string_view text(block.data(), static_cast<std::size_t>(got));
        for (std::size_t feed; (feed = text.find('\n')) != std::string_view::npos;) {
            if (!carried.empty()) {
                carried.append(text.substr(0, feed));
                SplitLine(carried, totals);
                carried.clear();
            } else {
                SplitLine(text.substr(0, feed), totals);
            }
            text.remove_prefix(feed + 1);
        }
        carried.append(text);
    }
    if (!carried.empty()) {
        SplitLine(carried, totals);
    }
    close(fd);
    std::printf("lines %lld, words %lld, sum %g\n", totals.lines, totals.words, totals.sum);
    return 0;
}
