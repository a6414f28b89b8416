#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Threads kept for the life of the program, so that loading, saving and drawing share the cores
// without starting threads of their own. Whoever waits for work helps with it: a task nobody has
// taken yet runs on the waiting thread, so waiting never deadlocks, also from inside a task, and a
// pool of one thread runs everything on its caller.
class ThreadPool {
public:
    // A task handed to the pool.
    class Job {
    public:
        Job() = default;
        // Returns once the task has run, running it here if no thread took it yet; never runs other
        // tasks meanwhile. Rethrows what the task threw.
        void Wait();
        bool Valid() const { return state != nullptr; }

    private:
        friend class ThreadPool;
        struct State;
        std::shared_ptr<State> state;
    };

    // threads: how many run work at once, the caller of ForEach included (at least 1).
    explicit ThreadPool(std::size_t threads);
    // Runs the tasks still queued, then ends the threads. A pool of one runs a task only when it is
    // waited for.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The program's pool, made at its first use with DefaultSize threads.
    static ThreadPool& Shared();
    // The size the shared pool takes: requested threads (0: one a core), clamped to 1 .. 256. Has
    // effect only before the shared pool's first use.
    static void SetDefaultSize(int requested);
    static std::size_t DefaultSize();
    static std::size_t Cores();

    std::size_t Size() const { return workers.size() + 1; }

    // While one lives, the C library makes each new heap of a thread usable whole (64 MB) instead of
    // growing it a page at a time: each step is a change of the address space that the kernel makes
    // one at a time, holding up every other thread's page faults, and threads making a level side by
    // side spent most of their time waiting there. Memory is still only taken as it is used; while
    // one lives, up to that much freed memory of each heap is also kept, so it is for short work.
    class LargeHeaps {
    public:
        LargeHeaps();
        ~LargeHeaps();
        LargeHeaps(const LargeHeaps&) = delete;
        LargeHeaps& operator=(const LargeHeaps&) = delete;
    };

    Job Start(std::function<void()> task);
    // Calls work(i) for every i in [0, count), on the pool and this thread, and returns once all have
    // returned. After a call throws, the indices not yet begun are skipped and the first exception is
    // rethrown here.
    template <class Work> void ForEach(std::size_t count, const Work& work);
    // How many parts to cut count items into so that each has at least perPart: at most Size, at least 1.
    std::size_t Parts(std::size_t count, std::size_t perPart) const;

private:
    void Run();
    // Takes the task if nobody has; true when this thread is to run it.
    static bool Claim(Job::State& state);
    static void RunClaimed(Job::State& state);

    std::mutex mutex;
    std::condition_variable queued;
    std::deque<std::shared_ptr<Job::State>> tasks;
    bool stopping = false;
    std::vector<std::thread> workers;
};

struct ThreadPool::Job::State {
    ThreadPool* pool = nullptr;
    std::function<void()> task;
    std::atomic<int> phase{0}; // 0 waiting, 1 running, 2 done
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable done;
};

template <class Work> void ThreadPool::ForEach(std::size_t count, const Work& work) {
    if (count == 0) {
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto pull = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                next.store(count, std::memory_order_relaxed);
            }
        }
    };
    const std::size_t helpers = std::min(count, Size()) - 1;
    std::vector<Job> jobs;
    jobs.reserve(helpers);
    for (std::size_t h = 0; h < helpers; ++h) {
        jobs.push_back(Start(pull));
    }
    pull();
    // A helper that no thread has taken yet runs here and finds nothing left to do.
    for (Job& job : jobs) {
        job.Wait();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
