// The system's threads (pthreads) and the semaphore a starter waits on, called inline: the utility
// library's thread object is built on them. Each call answers the pthread call's own result (0, or
// the error number) unless it says otherwise.
#pragma once

#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

// A system thread's handle; 0 stands for none (pthread_t is an integer on Linux).
using tSystemThread = pthread_t;

// The kernel's id of the calling thread (as tools and /proc show it).
inline uint32_t CurrentKernelThreadId() {
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

// Starts a thread running `entry(argument)` with the system's default attributes.
inline int StartSystemThread(tSystemThread& handle, void* (*entry)(void*), void* argument) {
    return pthread_create(&handle, nullptr, entry, argument);
}

// Lets the system give a thread's resources back when it ends, without a join.
inline int DetachSystemThread(tSystemThread thread) {
    return pthread_detach(thread);
}

// Waits for a thread to end and gives its resources back.
inline int JoinSystemThread(tSystemThread thread) {
    return pthread_join(thread, nullptr);
}

inline tSystemThread CurrentSystemThread() {
    return pthread_self();
}

inline bool SameSystemThread(tSystemThread a, tSystemThread b) {
    return pthread_equal(a, b) != 0;
}

// Ends the calling thread with `result` (never returns).
[[noreturn]] inline void ExitSystemThread(void* result) {
    pthread_exit(result);
}

// A counting semaphore of this process, for one thread to wait until another has done something.
class cSystemSemaphore {
public:
    explicit cSystemSemaphore(unsigned count = 0) { sem_init(&mSemaphore, 0, count); }
    ~cSystemSemaphore() { sem_destroy(&mSemaphore); }
    cSystemSemaphore(const cSystemSemaphore&) = delete;
    cSystemSemaphore& operator=(const cSystemSemaphore&) = delete;

    void Post() { sem_post(&mSemaphore); }
    // Waits until the count is above 0 and takes one, through interrupted waits.
    void Wait() {
        while (sem_wait(&mSemaphore) != 0 && errno == EINTR) {
        }
    }

private:
    sem_t mSemaphore;
};

} // namespace platform
