// The platform's event queue as a script: the test queues steps (stand-ins for input, paint or
// timer events, run when a loop takes them) and the toolkit posts messages into the same queue,
// first in, first out, as the platform's queue would hold them. Input message numbers are refused
// as the platform refuses them. Every post, taken or refused, is recorded.
//
// A modal loop that takes from an empty queue would wait for ever: after `kDryLimit` empty waits
// in a row the queue reports the test as failed and aborts the program rather than hang.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <variant>
#include <vector>

#include "platform/input/posted_events.h"
#include "ui/base/host/win_event_queue.h"

namespace uitest {

class ScriptedEventQueue : public cIKWWinEventQueue {
public:
    static constexpr uint32 kDryLimit = 10000;

    ScriptedEventQueue() { nKWWinHost::SetEventQueue(this); }
    ~ScriptedEventQueue() override { nKWWinHost::SetEventQueue(nullptr); }
    ScriptedEventQueue(const ScriptedEventQueue&) = delete;
    ScriptedEventQueue& operator=(const ScriptedEventQueue&) = delete;

    // A step a loop runs when it takes it, as it would dispatch a platform event.
    void Then(std::function<void()> step) { mEvents.emplace_back(std::move(step)); }

    eWait WaitAndDispatch(uint32, tPosted& message) override {
        ++waits;
        if (mEvents.empty()) {
            if (++mDry >= kDryLimit) {
                ADD_FAILURE() << "a loop waits on an empty scripted queue";
                std::fprintf(stderr, "ScriptedEventQueue: the script ran dry under a waiting loop\n");
                std::abort();
            }
            return eWait::kNothing;
        }
        mDry = 0;
        auto event = std::move(mEvents.front());
        mEvents.pop_front();
        if (auto* step = std::get_if<std::function<void()>>(&event)) {
            (*step)();
            return eWait::kDispatched;
        }
        message = std::get<tPosted>(event);
        return eWait::kPosted;
    }

    // A paced wait: as WaitAndDispatch, with a frame due when `framesDue` says so of the wait (by its
    // number in `waits`); without it every wait is a frame, as the default queue has it.
    eWait WaitForFrameAndDispatch(tPosted& message, bool& frameDue, const std::function<bool()>&) override {
        const eWait waited = WaitAndDispatch(1, message);
        frameDue = !framesDue || framesDue(waits);
        return waited;
    }

    bool PostSystemMessage(uint32 number, uintptr_t word1, uintptr_t word2) override {
        posts.push_back({number, word1, word2});
        if (MacTools::IsPlatformInputMessage(number) || refuseAll)
            return false;
        mEvents.emplace_back(tPosted{number, word1, word2});
        return true;
    }
    bool FlushInputMessageQueue() override {
        ++flushes;
        return true;
    }
    bool WarpCursor(int32 x, int32 y) override {
        warps.push_back({x, y});
        return true;
    }

    size_t Pending() const { return mEvents.size(); }

    std::vector<tPosted> posts;
    std::vector<std::pair<int32, int32>> warps;
    uint32 waits = 0;
    uint32 flushes = 0;
    bool refuseAll = false;
    std::function<bool(uint32 wait)> framesDue;

private:
    std::deque<std::variant<std::function<void()>, tPosted>> mEvents;
    uint32 mDry = 0;
};

} // namespace uitest
