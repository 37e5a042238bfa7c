// Jobs that run on the process's workers (see jn_worker_pool.h) while the caller goes on with its
// own work, for work that can be handed off before its result is needed (decompressing and checking
// the records a load reads next, compressing what a save has finished while it writes the rest).
// The caller waits for a job only when it needs the job's result; a job no worker has started by
// then runs on the caller's thread, so waiting never costs more than doing the job there, and
// nothing is lost when every worker is busy (or there are none).
//
// A job may add more jobs, and must not wait for another job. A job that throws (runs out of memory,
// say) ends there, as done: its exception goes to whoever waits for that job (Wait, WaitWorking) or,
// when nobody did, to the next WaitAll; the thread that ran it, a worker or not, goes on.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "ground/types.h"

class cJNBackgroundJobs {
public:
    // Jobs run on at most `helpers` workers at once (0: one for each processor but the caller's).
    explicit cJNBackgroundJobs(uint32 helpers = 0);
    // Waits for every job added, running those no worker took (what they threw is dropped).
    ~cJNBackgroundJobs();
    cJNBackgroundJobs(const cJNBackgroundJobs&) = delete;
    cJNBackgroundJobs& operator=(const cJNBackgroundJobs&) = delete;

    // Adds a job and returns its number (0, 1, ... in the order added; each number names one job).
    // When the job cannot be kept (no memory), it runs at once on the calling thread instead, and
    // what it throws comes out of Add; its number is then one that is done at once.
    std::size_t Add(std::function<void()> job);
    // Returns once job `number` has run, running it here when no worker has started it, and
    // rethrows what the job threw. Numbers not given yet return at once.
    void Wait(std::size_t number);
    // As Wait, but while a worker runs job `number` the caller runs the jobs nobody took yet, in
    // order, instead of sitting idle: for a caller that needs the later jobs' results too (a load
    // whose records are decompressed ahead). It may return a while after job `number` is done, once
    // the job it took meanwhile is done too.
    void WaitWorking(std::size_t number);
    // Returns once every job added so far, and every job they added, has run; then rethrows what
    // the first job that threw (in number order) threw, unless a wait for that job told it already.
    void WaitAll();
    // Whether job `number` is under way: taken (by a worker or a waiting caller) and not done yet.
    // False for a job nobody took yet, one done, or a number not given. For a caller that has work
    // of its own to do while it would otherwise wait for the job.
    bool Running(std::size_t number) const;
    // Whether job `number` has run (also one that ran at once as it was added). False for a job
    // nobody took yet, one under way, or a number not given. For a caller with work of its own to do until
    // the job's result is there, whether a worker has started the job yet or not.
    bool Done(std::size_t number) const;
    // How many times work was handed to a worker so far.
    uint32 Helpers() const;

private:
    // Shared with the tasks given to the workers, which may start after this is gone.
    struct cState;
    std::shared_ptr<cState> mState;
};
