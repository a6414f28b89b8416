#include "BackgroundChecker.h"

#include "LevelChecker.h"

#include <chrono>

BackgroundChecker::BackgroundChecker(CheckSettings settings_, std::size_t shownLimit_,
                                     std::function<void()> ready_)
    : settings(settings_), shownLimit(shownLimit_), ready(std::move(ready_)), thread([this] { Run(); }) {}

BackgroundChecker::~BackgroundChecker() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void BackgroundChecker::SubmitAll(std::uint64_t state, std::vector<CheckedEntity> entities,
                                  std::vector<CheckedEntity> changed, std::vector<std::uint64_t> removed) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // A fresh check makes every change waiting before it pointless.
        jobs.clear();
        jobs.push_back({state, true, std::move(entities), std::move(changed), std::move(removed)});
    }
    wake.notify_all();
}

void BackgroundChecker::SubmitChanges(std::uint64_t state, std::vector<CheckedEntity> changed,
                                      std::vector<std::uint64_t> removed) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back({state, false, std::move(changed), {}, std::move(removed)});
    }
    wake.notify_all();
}

std::optional<CheckResult> BackgroundChecker::TakeResult() {
    const std::lock_guard<std::mutex> lock(mutex);
    std::optional<CheckResult> taken = std::move(result);
    result.reset();
    return taken;
}

bool BackgroundChecker::WaitFor(std::uint64_t state, double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    return resultMade.wait_for(lock, std::chrono::duration<double>(seconds),
                               [&] { return newestResult >= state; });
}

void BackgroundChecker::Run() {
    LevelChecker checker(settings);
    for (;;) {
        std::vector<Job> batch;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping) {
                return;
            }
            batch.swap(jobs);
        }
        for (Job& job : batch) {
            if (job.all) {
                checker.Reset(std::move(job.entities));
                if (!job.changed.empty() || !job.removed.empty()) {
                    checker.Update(std::move(job.changed), job.removed);
                }
            } else {
                checker.Update(std::move(job.entities), job.removed);
            }
        }
        CheckResult made;
        made.state = batch.back().state;
        made.errors = checker.Count(Severity::Error);
        made.warnings = checker.Count(Severity::Warning);
        made.infos = checker.Count(Severity::Info);
        made.findings = checker.Findings(shownLimit);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            newestResult = made.state;
            result = std::move(made);
        }
        resultMade.notify_all();
        if (ready) {
            ready();
        }
    }
}
