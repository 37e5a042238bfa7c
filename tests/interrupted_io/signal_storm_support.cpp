#include "interrupted_io/signal_storm.h"

#include <time.h>
#include <unistd.h>

namespace iofaults {
namespace {

std::atomic<uint64_t> gHandled{0};

void Count(int) {
    gHandled.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

SignalStorm::SignalStorm() : mTarget(pthread_self()) {
    struct sigaction handler {};
    handler.sa_handler = &Count;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0; // no SA_RESTART: interrupted calls return EINTR
    // Installed for good: a signal sent just before the storm ends may still be on its way, and
    // SIGUSR1's default would end the program.
    sigaction(SIGUSR1, &handler, nullptr);
    sigaction(SIGCHLD, &handler, nullptr);
    mSender = std::thread([this] {
        // The sender itself takes none of them.
        sigset_t both;
        sigemptyset(&both);
        sigaddset(&both, SIGUSR1);
        sigaddset(&both, SIGCHLD);
        pthread_sigmask(SIG_BLOCK, &both, nullptr);
        const timespec pause{0, 5000};
        for (uint64_t i = 0; !mStop.load(std::memory_order_relaxed); ++i) {
            if (i % 2 == 0)
                pthread_kill(mTarget, i % 4 == 0 ? SIGUSR1 : SIGCHLD);
            else
                kill(getpid(), i % 4 == 1 ? SIGCHLD : SIGUSR1);
            nanosleep(&pause, nullptr);
        }
    });
    // The storm is on once a signal has come: on a busy machine the sender may wait a while for a
    // processor, and an operation that ends before the first signal would not have met any.
    const uint64_t before = Handled();
    const timespec wait{0, 100000};
    for (int i = 0; i < 50000 && Handled() == before; ++i)
        nanosleep(&wait, nullptr);
}

SignalStorm::~SignalStorm() {
    mStop.store(true);
    mSender.join();
}

uint64_t SignalStorm::Handled() {
    return gHandled.load();
}

} // namespace iofaults
