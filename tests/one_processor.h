// Keeps the test on one of the processors it may use, for as long as it lives, and gives the others
// back after. The work the game shares out among threads (checksums, compression, a load's records
// read ahead, the encoders' tables kept for each processor) is then done on the calling thread, in
// the same order every run: walks of saves, loads and closes count on it to make the allocations
// the first run counted, whatever the machine and its load, and a test of the one-processor path
// of a load runs through it. Where the processors cannot be set, nothing is, and it reads false.
#pragma once

#include <sched.h>

#include "util/system/threads/jn_worker_pool.h"

class cOneProcessor {
public:
    cOneProcessor() {
        // The process's worker pool takes its size (one worker for each processor but one) from
        // the processors the process may use when the pool is first needed: made here, before the
        // pin, so that a test kept on one processor that happens to run first in its program does
        // not leave the tests after it a pool that may start no worker at all.
        (void)JNWorkerCount();
        mPinned = sched_getaffinity(0, sizeof(mAllowed), &mAllowed) == 0;
        if (!mPinned)
            return;
        // The processor the test runs on now, rather than the first it may use: test programs
        // run side by side (CTest's parallel jobs, one program's shares) would otherwise all be
        // kept on one processor while the others stand idle.
        int pick = sched_getcpu();
        if (pick < 0 || pick >= CPU_SETSIZE || !CPU_ISSET(pick, &mAllowed)) {
            pick = -1;
            for (int cpu = 0; cpu < CPU_SETSIZE && pick < 0; ++cpu)
                if (CPU_ISSET(cpu, &mAllowed))
                    pick = cpu;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        if (pick >= 0)
            CPU_SET(pick, &one);
        mPinned = sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    ~cOneProcessor() {
        if (mPinned)
            sched_setaffinity(0, sizeof(mAllowed), &mAllowed);
    }
    cOneProcessor(const cOneProcessor&) = delete;
    cOneProcessor& operator=(const cOneProcessor&) = delete;
    explicit operator bool() const { return mPinned; }

private:
    cpu_set_t mAllowed{};
    bool mPinned = false;
};
