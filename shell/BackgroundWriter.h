#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs file work in the order it was posted, so that writing a recovery file and
// syncing it never holds up the interface, and a removal posted after a write always comes after it.
class BackgroundWriter {
public:
    BackgroundWriter();
    // Runs what is still posted, then ends the thread.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void Post(std::function<void()> job);
    // Returns once every job posted so far has run.
    void Wait();

private:
    void Run();

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool running = false;
    bool stopping = false;
    std::thread thread;
};
