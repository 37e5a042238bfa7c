// The process's worker threads: started when first needed, at most one for each processor but one,
// and then kept, each waiting for the next task, for the rest of the process's life. Starting and
// ending a thread takes the system milliseconds on a busy machine (its stack is mapped, faulted in
// and unmapped each time), far more than the work a small save or load hands off; a worker that is
// kept costs nothing while it waits.
//
// Tasks run in the order given, each on whichever worker is free. A task must not throw, and must
// not wait for a task given after it (there may be no worker left to run that one): callers that
// hand off work run what no worker has taken yet themselves (see JNRunJobs, cJNBackgroundJobs).
#pragma once

#include <functional>

#include "ground/types.h"

// Hands the task to a worker; false when there is none and none can be started (the task is then
// dropped, and the caller does the work itself).
bool JNRunOnWorker(std::function<void()> task);

// The workers started so far.
uint32 JNWorkerCount();

// Waits until no task is given and every worker started so far waits for one (a worker that was
// just started counts once it has begun to wait). Until more work is given, no worker then holds a
// lock of the allocator or of the C library: a process that forks and does more in the child than
// async-signal-safe calls (a test that saves a city in a forked copy) does this first, since a lock
// a worker held at the fork stays held in the child for good. Not from a worker's own task, which
// would wait for itself for good.
void JNWaitForIdleWorkers();
