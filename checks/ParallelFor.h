#pragma once

#include <cstddef>
#include <functional>

// Calls work(begin, end) over consecutive ranges that together cover 0 .. count, on the program's
// thread pool when count is large enough to be worth it, and waits for all of them.
void ParallelFor(std::size_t count, const std::function<void(std::size_t begin, std::size_t end)>& work);
