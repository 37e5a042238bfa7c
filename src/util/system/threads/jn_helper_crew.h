// Workers helping one call with its jobs (see jn_parallel_jobs.h): the call and its helpers share a
// crew, which each helper's task holds, so that a task a worker starts only after the call has
// closed the crew (every job done by then) finds it closed and touches nothing of the call's frame.
// A call keeps its own state in a class derived from cJNHelperCrew, made with std::make_shared.
//
// What a helper's work throws (it ran out of memory, say) ends that helper's part, not the worker:
// the crew keeps the first such failure, tells the call (`changed`), and the call rethrows it once
// every helper has stopped (RethrowFailure).
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "ground/types.h"

struct cJNHelperCrew {
    std::mutex mutex;
    // Told when the last helper at work stops, and of whatever else the call waits for.
    std::condition_variable changed;
    uint32 running = 0; // helpers at work
    bool closed = false;
    // The first failure of the call's work, a helper's or the call's own (see Fail).
    std::exception_ptr failure;

    // Closes the crew and waits until no helper is at work.
    void CloseAndWait();
    // Keeps the exception being handled as the call's failure, unless one is kept already; tells
    // the call.
    void Fail();
    // Whether the call's work failed.
    bool Failed();
    // Rethrows the failure kept, if any (once every helper has stopped).
    void RethrowFailure();
};

// Hands `work` to up to `helpers` workers, each to run it once (counted in `running` meanwhile)
// unless the crew is closed before the worker starts. Returns how many workers took it: fewer when
// no worker can be had (or no memory for a worker's task), and the call then does the work left
// itself. Never throws.
uint32 JNStartHelpers(const std::shared_ptr<cJNHelperCrew>& crew, uint32 helpers,
                      const std::function<void()>& work);
