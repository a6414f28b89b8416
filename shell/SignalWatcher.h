#pragma once

#include <QObject>

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a call from the event loop: the handler only writes the
// signal's number into a pipe, whose reading end the event loop watches.
class SignalWatcher : public QObject {
public:
    explicit SignalWatcher(std::function<void(int signal)> handle);
    // Gives the signals back their earlier handling.
    ~SignalWatcher() override;
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

private:
    void Read();

    std::function<void(int)> handle;
    int fds[2] = {-1, -1};
    struct sigaction previous[3]{};
    std::unique_ptr<QSocketNotifier> notifier;
};
