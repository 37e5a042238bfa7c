// Keeps the test on one of the processors it may use, for as long as it lives, and gives the others
// back after. Walks of the game's saves, loads and closes run so: the work those share out among
// threads (checksums, compression, the encoders' tables kept for each processor) is then done on
// the calling thread in the same order every run, so that each run makes the allocations the first
// run counted, whatever the machine and its load. Where the processors cannot be set, nothing is.
#pragma once

#include <sched.h>

namespace allocfail {

class cOneProcessor {
public:
    cOneProcessor() {
        mPinned = sched_getaffinity(0, sizeof(mAllowed), &mAllowed) == 0;
        if (!mPinned)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &mAllowed)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        mPinned = sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    ~cOneProcessor() {
        if (mPinned)
            sched_setaffinity(0, sizeof(mAllowed), &mAllowed);
    }
    cOneProcessor(const cOneProcessor&) = delete;
    cOneProcessor& operator=(const cOneProcessor&) = delete;

private:
    cpu_set_t mAllowed{};
    bool mPinned = false;
};

} // namespace allocfail
