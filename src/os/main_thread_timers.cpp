#include "os/main_thread_timers.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "os/clock.h"

namespace platform {
namespace {

struct Timer {
    uint64 dueNs;
    uint64 intervalNs; // 0: fires once
    // Shared so that a callback that removes its own timer keeps running on a live object.
    std::shared_ptr<std::function<void()>> callback;
};

// Timers by id, plus an index ordered by (due time, id) so that timers due at the same moment fire
// in the order they were added.
struct TimerQueue {
    std::mutex mutex;
    TimerId nextId = 1;
    std::map<TimerId, Timer> timers;
    std::set<std::pair<uint64, TimerId>> byDue;
};

TimerQueue& Queue() {
    static TimerQueue* queue = new TimerQueue; // lives for the process: timers may fire during exit
    return *queue;
}

constexpr uint64 kNsPerMs = 1000000u;

void NoWake() {}
// Ends the frame loop's wait; the loop installs it.
std::atomic<void (*)()> gWake{&NoWake};

} // namespace

TimerId AddMainThreadTimer(uint32 delayMs, uint32 intervalMs, std::function<void()> callback) {
    auto shared = std::make_shared<std::function<void()>>(std::move(callback));
    const uint64 due = MonotonicNanoseconds() + delayMs * kNsPerMs;
    TimerQueue& q = Queue();
    TimerId id = 0;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        id = q.nextId++;
        q.timers.emplace(id, Timer{due, intervalMs * kNsPerMs, std::move(shared)});
        q.byDue.emplace(due, id);
    }
    // The loop may be waiting for a later moment than this timer's.
    gWake.load()();
    return id;
}

void SetMainThreadTimerWake(void (*wake)()) {
    gWake.store(wake ? wake : &NoWake);
}

bool NextMainThreadTimerDue(uint64& dueNs) {
    TimerQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.byDue.empty())
        return false;
    dueNs = q.byDue.begin()->first;
    return true;
}

bool RemoveMainThreadTimer(TimerId id) {
    std::shared_ptr<std::function<void()>> doomed; // destroyed outside the lock
    TimerQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    const auto it = q.timers.find(id);
    if (it == q.timers.end())
        return false;
    q.byDue.erase({it->second.dueNs, id});
    doomed = std::move(it->second.callback);
    q.timers.erase(it);
    return true;
}

void FireDueMainThreadTimers() {
    TimerQueue& q = Queue();
    const uint64 now = MonotonicNanoseconds();

    // Only the timers due when the pass began fire in it: a timer added (or re-armed) by a callback
    // waits for a later pass, so a callback that adds a zero-delay timer cannot hold the loop.
    std::vector<TimerId> due;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        for (const auto& [when, id] : q.byDue) {
            if (when > now)
                break;
            due.push_back(id);
        }
    }

    for (const TimerId id : due) {
        std::shared_ptr<std::function<void()>> callback;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            const auto it = q.timers.find(id);
            if (it == q.timers.end())
                continue; // removed by an earlier callback of this pass
            Timer& t = it->second;
            callback = t.callback;
            q.byDue.erase({t.dueNs, id});
            if (t.intervalNs == 0) {
                q.timers.erase(it);
            } else {
                // The next firing comes one period after this one; when the loop fell behind by a
                // whole period or more, the missed firings are skipped rather than delivered in a
                // burst, and the period counts from now.
                uint64 next = t.dueNs + t.intervalNs;
                if (next <= now)
                    next = now + t.intervalNs;
                t.dueNs = next;
                q.byDue.emplace(next, id);
            }
        }
        try {
            if (*callback)
                (*callback)();
        } catch (...) {
            // A failing callback must not keep the other due timers from firing.
        }
    }
}

} // namespace platform
