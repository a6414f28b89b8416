#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Makes a named pipe at path; false when it cannot.
bool MakeFifo(const std::string& path);

// Runs work on a thread of its own and waits up to timeout for it. If it is still running then, each
// of the fifos gets a writer that closes at once, which ends an open or a read blocked on it, so that
// the thread can finish. Returns whether work finished within the timeout.
bool FinishesWithin(std::chrono::milliseconds timeout, const std::function<void()>& work,
                    const std::vector<std::string>& fifos);
