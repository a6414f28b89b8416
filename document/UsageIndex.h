#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

// A multiset of positive integers that answers "the least positive integer not in it" in
// logarithmic time. Values below a limit are counted densely; the limit stays above twice the
// number of values held, so the answer always lies below it and the few values above it can be
// kept sparsely without ever being searched.
class UsageIndex {
public:
    // Values below 1 are not tracked.
    void Add(int value);
    // Adds 1, 2, ..., count: what a loaded level's names of one kind and its numbers hold.
    void AddFirst(int count);
    // Removing a value that is not held changes nothing.
    void Remove(int value);
    int LeastFree() const;
    std::size_t Size() const { return held; }
    void Clear();

private:
    void AddDense(int value, std::uint32_t count);
    void GrowLimit();

    std::vector<std::uint32_t> uses{0}; // uses[v] for 1 <= v <= high; index 0 is unused
    std::set<int> gaps;                 // values in [1, high] with no use
    std::map<int, std::uint32_t> far;   // use counts of the values at or above limit
    int high = 0;
    std::size_t held = 0;
    std::int64_t limit = 64;
};
