/*
 * Passes signals from the handler to the event loop through a non-blocking pipe, one byte for each
 * signal. Handler() writes to the descriptor in writeEnd, and the notifier calls Read(), which
 * runs the callback outside signal context. If the pipe cannot be made, the signals keep their
 * earlier handling.
 */
#include "SignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe's writing end for the handler; -1 while no watcher is installed.
volatile sig_atomic_t writeEnd = -1;

void Handler(int signal) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int fd = writeEnd;
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a signal that is waiting to be handled.
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(std::function<void(int)> handle_) : handle(std::move(handle_)) {
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        fds[0] = fds[1] = -1;
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &SignalWatcher::Read);
    // Set before the handlers are installed, so that the first signal already finds the pipe.
    writeEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        sigaction(kSignals[i], &action, &previous[i]);
    }
}

SignalWatcher::~SignalWatcher() {
    if (fds[0] < 0) {
        return;
    }
    // The old handlers return before the pipe is closed, so later signals cannot write to a closed
    // or reused descriptor.
    for (int i = 0; i < 3; ++i) {
        sigaction(kSignals[i], &previous[i], nullptr);
    }
    writeEnd = -1;
    notifier.reset();
    close(fds[0]);
    close(fds[1]);
}

void SignalWatcher::Read() {
    unsigned char byte = 0;
    // Empties the pipe; once it is empty the read fails instead of blocking, which ends the loop.
    while (read(fds[0], &byte, 1) == 1) {
        handle(byte);
    }
}
