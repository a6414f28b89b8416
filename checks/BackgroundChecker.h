#pragma once

#include "CheckedEntity.h"
#include "Finding.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// What one run of the checks gave for one state of a level.
struct CheckResult {
    // The state it was found for, as numbered by whoever submitted it.
    std::uint64_t state = 0;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t infos = 0;
    // The first findings in the order of FindingBefore, at most the shown limit.
    std::vector<Finding> findings;
};

// A LevelChecker on a thread of its own, fed with the changes of a level as copies, so that the
// level's own thread is never held up by a check. Every change is applied in the order given; when
// several wait, they are applied together and only the newest state's result is made.
class BackgroundChecker {
public:
    // ready is called on the checker's thread whenever a new result can be taken.
    BackgroundChecker(CheckSettings settings, std::size_t shownLimit, std::function<void()> ready);
    // Waits for the check under way, if any, to finish; later changes are dropped.
    ~BackgroundChecker();
    BackgroundChecker(const BackgroundChecker&) = delete;
    BackgroundChecker& operator=(const BackgroundChecker&) = delete;

    // The level at state is exactly entities (a fresh check), changed as by SubmitChanges with
    // changed and removed, when given.
    void SubmitAll(std::uint64_t state, std::vector<CheckedEntity> entities,
                   std::vector<CheckedEntity> changed = {}, std::vector<std::uint64_t> removed = {});
    // The level at state differs from the one before by these changes (see LevelChecker::Update).
    void SubmitChanges(std::uint64_t state, std::vector<CheckedEntity> changed,
                       std::vector<std::uint64_t> removed);
    // The newest result not taken yet.
    std::optional<CheckResult> TakeResult();
    // Waits up to the time for a result of state or newer; false when none came.
    bool WaitFor(std::uint64_t state, double seconds);

private:
    struct Job {
        std::uint64_t state = 0;
        bool all = false;
        std::vector<CheckedEntity> entities;
        // For a fresh check, the changes made to it.
        std::vector<CheckedEntity> changed;
        std::vector<std::uint64_t> removed;
    };

    void Run();

    const CheckSettings settings;
    const std::size_t shownLimit;
    std::function<void()> ready;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable resultMade;
    std::vector<Job> jobs;
    std::optional<CheckResult> result;
    std::uint64_t newestResult = 0;
    bool stopping = false;
    std::thread thread;
};
