// Independent jobs spread over the processors: the caller's thread and, for the time of the call,
// the process's workers (see jn_worker_pool.h) take the jobs in order, each the next one not yet
// taken, and the call returns once every job has run. For work the player waits for (compressing or
// decompressing large records) that splits into jobs of a millisecond or more each; handing work to
// a waiting worker costs a few microseconds.
#pragma once

#include <functional>

#include "ground/types.h"

// The processors this process may run on (fewer than the machine's when its affinity is limited);
// at least 1.
uint32 JNProcessorCount();

// Runs job(0) to job(count - 1) on at most `threads` threads (0: JNProcessorCount()), the caller's
// among them. Where helpers cannot be started, fewer threads (at the least the caller's) run them
// all. A job that throws ends its thread's part of the call, not the thread; the other threads go
// on with the jobs left (a job is left unrun only when every thread has failed), and once every
// thread has stopped, the call rethrows the first failure.
void JNRunJobs(uint32 count, uint32 threads, const std::function<void(uint32 job)>& job);
