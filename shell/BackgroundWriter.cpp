/*
 * One worker thread takes jobs from a queue; the mutex guards the queue and both flags, and one
 * condition variable wakes both the worker and those in Wait.
 */
#include "BackgroundWriter.h"

BackgroundWriter::BackgroundWriter() : thread([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void BackgroundWriter::Post(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    changed.notify_all();
}

void BackgroundWriter::Wait() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return jobs.empty() && !running; });
}

void BackgroundWriter::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty()) {
            return;
        }
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        running = true;
        // The lock is off while the job runs, so Post need not wait for it; running keeps Wait
        // from returning meanwhile.
        lock.unlock();
        job();
        lock.lock();
        running = false;
        changed.notify_all();
    }
}
