#include "ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(ThreadPool, ForEachCallsEveryIndexOnceWhateverTheSize) {
    for (const std::size_t threads : {1u, 2u, 7u}) {
        ThreadPool pool(threads);
        EXPECT_EQ(pool.Size(), threads);
        for (const std::size_t count : {0u, 1u, 5u, 1000u}) {
            std::vector<std::atomic<int>> calls(count);
            pool.ForEach(count, [&](std::size_t i) { calls[i].fetch_add(1); });
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(calls[i].load(), 1) << threads << " threads, " << count << " items, index " << i;
            }
        }
    }
}

TEST(ThreadPool, WaitingHelpsSoNestedWorkNeverDeadlocks) {
    // Every thread of the pool waits inside a task for more tasks of the same pool.
    ThreadPool pool(3);
    std::atomic<int> leaves{0};
    pool.ForEach(6, [&](std::size_t) {
        pool.ForEach(4, [&](std::size_t) { leaves.fetch_add(1); });
        ThreadPool::Job job = pool.Start([&] { leaves.fetch_add(1); });
        job.Wait();
    });
    EXPECT_EQ(leaves.load(), 6 * 5);

    // A pool of one has no threads: a started task runs when it is waited for, on the waiting thread.
    ThreadPool alone(1);
    bool ran = false;
    ThreadPool::Job job = alone.Start([&] { ran = true; });
    EXPECT_FALSE(ran);
    job.Wait();
    EXPECT_TRUE(ran);
}

TEST(ThreadPool, AWaitingThreadTakesNoOtherWork) {
    // The one worker runs a task while another waits in the queue: waiting for the first, this thread
    // must not take the second, however long it is.
    ThreadPool pool(2);
    std::atomic<bool> started{false};
    ThreadPool::Job running = pool.Start([&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    for (int i = 0; i < 2000 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(started);
    std::atomic<bool> otherRanHere{false};
    const std::thread::id here = std::this_thread::get_id();
    ThreadPool::Job other = pool.Start([&] { otherRanHere = std::this_thread::get_id() == here; });
    running.Wait();
    EXPECT_FALSE(otherRanHere);
    other.Wait();
}

TEST(ThreadPool, ExceptionsReachTheWaitingThread) {
    ThreadPool pool(4);
    ThreadPool::Job job = pool.Start([] { throw std::runtime_error("job"); });
    EXPECT_THROW(job.Wait(), std::runtime_error);

    // After a call throws, the indices not yet begun are skipped.
    std::atomic<int> calls{0};
    EXPECT_THROW(pool.ForEach(100000,
                              [&](std::size_t i) {
                                  calls.fetch_add(1);
                                  if (i == 10) {
                                      throw std::bad_alloc();
                                  }
                              }),
                 std::bad_alloc);
    EXPECT_LT(calls.load(), 100000);
    // The pool still works.
    std::atomic<int> after{0};
    pool.ForEach(10, [&](std::size_t) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 10);
}

TEST(ThreadPool, DefaultSizeFollowsTheSetting) {
    ThreadPool::SetDefaultSize(3);
    EXPECT_EQ(ThreadPool::DefaultSize(), 3u);
    ThreadPool::SetDefaultSize(0);
    EXPECT_EQ(ThreadPool::DefaultSize(), ThreadPool::Cores());
    ThreadPool::SetDefaultSize(-5);
    EXPECT_EQ(ThreadPool::DefaultSize(), ThreadPool::Cores());
    ThreadPool::SetDefaultSize(100000);
    EXPECT_EQ(ThreadPool::DefaultSize(), 256u);
    ThreadPool::SetDefaultSize(0);
}
