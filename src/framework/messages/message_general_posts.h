// The general posts of a message server: messages addressed to one target each, delivered in
// posting order from the server's tick whatever the target registered for. Each post pins its
// target with a reference, so a target cannot be destroyed while a post to it waits; a component
// that wants to be let go of sooner cancels its posts.
//
// A delivery pass takes at most as many posts as were waiting when the pass began; posts added
// meanwhile wait for a later pass. The countdown belongs to the server, so a pass started from
// inside a target's DoMessage continues the running count instead of starting a new one.
#pragma once

#include <deque>
#include <new>
#include <utility>

#include "ground/auto_ref_count.h"
#include "util/system/threads/jn_critical_section.h"

template <typename T, typename M> class tKWGeneralPosts {
public:
    tKWGeneralPosts() = default;
    tKWGeneralPosts(const tKWGeneralPosts&) = delete;
    tKWGeneralPosts& operator=(const tKWGeneralPosts&) = delete;

    void Post(T* target, M message) {
        cJNLock lock(mCS);
        mPosts.push_back({cJNAutoRefCount<T>(target), std::move(message)});
    }

    // Removes every waiting post to the target, keeping the others in order.
    void Cancel(T* target) {
        std::deque<tPost> cancelled; // released once the lock is given up
        cJNLock lock(mCS);
        std::deque<tPost> kept;
        // During a pass the posts it still has to deliver are the first `mCountdown` ones (new
        // posts go to the back); the cancelled ones among them leave the count too, or the pass
        // would reach posts added after it began.
        int32 cancelledOfPass = 0;
        int32 position = 0;
        for (tPost& post : mPosts) {
            const bool cancel = post.target.get() == target;
            if (cancel && position < mCountdown)
                ++cancelledOfPass;
            ++position;
            (cancel ? cancelled : kept).push_back(std::move(post));
        }
        mPosts.swap(kept);
        if (mCountdown > 0)
            mCountdown -= cancelledOfPass;
    }

    uint32 GetCount() {
        cJNLock lock(mCS);
        return static_cast<uint32>(mPosts.size());
    }

    // Calls `deliver(target, message)` for each post of the pass, holding no lock meanwhile.
    template <typename Deliver> void DeliverPass(Deliver&& deliver) {
        mCS.Lock();
        if (mCountdown <= 0)
            mCountdown = static_cast<int32>(mPosts.size());
        for (;;) {
            const int32 left = mCountdown--;
            if (left <= 0)
                break;
            if (mPosts.empty())
                continue;
            tPost post = std::move(mPosts.front());
            mPosts.pop_front();
            mCS.Unlock();
            deliver(post.target.get(), post.message);
            // The post's references go here, outside the lock.
            post = tPost{};
            mCS.Lock();
        }
        mCS.Unlock();
    }

    // Lets go of every post outside the lock; out of memory for the list that takes, one post at a
    // time (a server shut down without memory still lets go of them all).
    void Clear() {
        try {
            std::deque<tPost> cleared;
            cJNLock lock(mCS);
            cleared.swap(mPosts);
            return;
        } catch (const std::bad_alloc&) {
        }
        for (;;) {
            tPost post;
            cJNLock lock(mCS);
            if (mPosts.empty())
                return;
            post = std::move(mPosts.front());
            mPosts.pop_front();
        }
    }

private:
    struct tPost {
        cJNAutoRefCount<T> target;
        M message{};
    };

    cJNCriticalSection mCS;
    // How many posts the running pass may still deliver.
    int32 mCountdown = 0;
    std::deque<tPost> mPosts;
};
