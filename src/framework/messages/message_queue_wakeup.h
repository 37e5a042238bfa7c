// Wakes readers blocked on an empty message queue. Every push moves a counter on; a reader notes
// the counter, tries to take a message and, when there was none, waits until the counter has moved
// past what it noted. A push between the reader's attempt and its wait therefore never goes
// unnoticed, however the threads interleave.
#pragma once

#include <condition_variable>
#include <mutex>

#include "ground/types.h"

class cKWMessageQueueWakeup {
public:
    uint64 Ticket() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPushes;
    }
    // Called after every push, once the message is in the queue.
    void Notify() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mPushes;
        }
        mCondition.notify_all();
    }
    // Returns once a push has happened since `ticket` was taken.
    void WaitPast(uint64 ticket) {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [&] { return mPushes != ticket; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    uint64 mPushes = 0;
};
