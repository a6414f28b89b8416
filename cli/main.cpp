#include "LevelTool.h"

#include <iostream>
#include <new>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // Freeing a level of a million entities one by one takes longer than ending the process.
    KeepLevelsUntilExit();
    try {
        return RunLevelTool(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "marvane-level: out of memory\n";
        return 2;
    }
}
