// A storm of signals: while a SignalStorm lives, a thread of its own sends SIGUSR1 and SIGCHLD every
// few microseconds, to the process and to the thread that made the storm, whose handlers are
// installed without SA_RESTART, so that every blocking call that one of them reaches fails with
// EINTR or returns what it had so far, as it would for a desktop's or a child's signals.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace iofaults {

class SignalStorm {
public:
    SignalStorm();
    ~SignalStorm();
    SignalStorm(const SignalStorm&) = delete;
    SignalStorm& operator=(const SignalStorm&) = delete;

    // Signals handled so far, on any thread.
    static uint64_t Handled();

private:
    pthread_t mTarget;
    std::atomic<bool> mStop{false};
    std::thread mSender;
};

} // namespace iofaults
