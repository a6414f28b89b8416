#include "ThreadPool.h"

#include <algorithm>
#include <malloc.h>
#include <system_error>

namespace {

constexpr std::size_t kMostThreads = 256;
// The size of a thread's heap in the C library, and the pad it keeps by default.
constexpr int kLargeHeapPad = 64 << 20;
constexpr int kUsualHeapPad = 128 << 10;

std::mutex heapsMutex;
int heapsUsers = 0;

std::atomic<int> requestedSize{0};

} // namespace

void ThreadPool::Job::Wait() {
    if (!state) {
        return;
    }
    if (Claim(*state)) {
        RunClaimed(*state);
    } else {
        // Another thread runs it. This one only waits: a task of other work taken meanwhile could hold
        // it far longer than the one it waits for (the interface thread, behind a check's or a
        // drawing's part). Nothing is lost by it, since every task waited for is run by its waiter
        // unless a thread runs it already.
        std::unique_lock lock(state->mutex);
        state->done.wait(lock, [this] { return state->phase.load(std::memory_order_acquire) == 2; });
    }
    const std::exception_ptr failure = state->failure;
    state.reset();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

ThreadPool::ThreadPool(std::size_t threads) {
    const std::size_t count = std::clamp<std::size_t>(threads, 1, kMostThreads);
    workers.reserve(count - 1);
    for (std::size_t i = 1; i < count; ++i) {
        try {
            workers.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            break; // out of threads or address space (a process limit): the pool works with fewer
        }
    }
}

ThreadPool::~ThreadPool() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    queued.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

ThreadPool& ThreadPool::Shared() {
    // Never destroyed: threads still working at exit must not find it gone, and the program ends
    // without waiting for them.
    static ThreadPool* const pool = new ThreadPool(DefaultSize());
    return *pool;
}

ThreadPool::LargeHeaps::LargeHeaps() {
    const std::lock_guard lock(heapsMutex);
    if (heapsUsers++ == 0) {
        mallopt(M_TOP_PAD, kLargeHeapPad);
    }
}

ThreadPool::LargeHeaps::~LargeHeaps() {
    // Freed memory is given back again beyond the usual small pad; heaps already made stay whole.
    const std::lock_guard lock(heapsMutex);
    if (--heapsUsers == 0) {
        mallopt(M_TOP_PAD, kUsualHeapPad);
    }
}

void ThreadPool::SetDefaultSize(int requested) {
    requestedSize.store(std::max(requested, 0), std::memory_order_relaxed);
}

std::size_t ThreadPool::DefaultSize() {
    const int requested = requestedSize.load(std::memory_order_relaxed);
    return std::clamp<std::size_t>(requested > 0 ? static_cast<std::size_t>(requested) : Cores(), 1,
                                   kMostThreads);
}

std::size_t ThreadPool::Cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

ThreadPool::Job ThreadPool::Start(std::function<void()> task) {
    Job job;
    job.state = std::make_shared<Job::State>();
    job.state->task = std::move(task);
    job.state->pool = this;
    if (!workers.empty()) {
        {
            const std::lock_guard lock(mutex);
            tasks.push_back(job.state);
        }
        queued.notify_one();
    }
    return job;
}

std::size_t ThreadPool::Parts(std::size_t count, std::size_t perPart) const {
    return std::clamp<std::size_t>(count / std::max<std::size_t>(perPart, 1), 1, Size());
}

void ThreadPool::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        queued.wait(lock, [this] { return stopping || !tasks.empty(); });
        if (tasks.empty()) {
            return;
        }
        const std::shared_ptr<Job::State> state = std::move(tasks.front());
        tasks.pop_front();
        lock.unlock();
        if (Claim(*state)) {
            RunClaimed(*state);
        }
        lock.lock();
    }
}

bool ThreadPool::Claim(Job::State& state) {
    int waiting = 0;
    return state.phase.compare_exchange_strong(waiting, 1, std::memory_order_acq_rel);
}

void ThreadPool::RunClaimed(Job::State& state) {
    try {
        state.task();
    } catch (...) {
        state.failure = std::current_exception();
    }
    state.task = nullptr;
    {
        const std::lock_guard lock(state.mutex);
        state.phase.store(2, std::memory_order_release);
    }
    state.done.notify_all();
}
