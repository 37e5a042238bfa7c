// The notification table of a message server: for each message type, the targets registered for
// it in registration order, each pinned by one reference, without duplicates; a type without
// targets has no entry.
//
// Changes asked for while the table is being read or changed further up the same thread (a target
// answering AddRef by registering, say) cannot be applied on the spot. An addition is kept, in
// request order, and applied when the table is next changed or read for a send; it holds a
// reference on its target until then. A removal needs no memory, as objects unregister while they
// close: it takes the registration's place in its list at once (the entry is left empty, and the
// lists lose their empty entries when the table is next changed or read for a send) and cancels
// the additions of the same registration still waiting. From then on the target is neither handed
// to a send nor held, so that an object unregistering itself from its destructor is never brought
// back to life nor reached after it is gone.
//
// References the table lets go of are released after its lock is given up, so a target's
// destructor never runs under the lock and may call the server freely. (A removal while the table
// is in use gives its reference up as it returns, under the hold further up the same thread; the
// waiting additions a removal cancels, in use or not, are released under the lock with the table
// marked in use. The destructor either may end in finds the table consistent, and its own changes
// are handled as above.)
#pragma once

#include <algorithm>
#include <deque>
#include <iterator>
#include <new>
#include <unordered_map>
#include <vector>

#include "framework/messages/message_target_array.h"
#include "ground/auto_ref_count.h"
#include "util/system/threads/jn_critical_section.h"

template <typename T> class tKWMessageNotificationTable {
public:
    using tRef = cJNAutoRefCount<T>;
    using tDropped = std::vector<tRef>;

    tKWMessageNotificationTable() = default;
    tKWMessageNotificationTable(const tKWMessageNotificationTable&) = delete;
    tKWMessageNotificationTable& operator=(const tKWMessageNotificationTable&) = delete;

    // Adds or removes one registration. Returns false when the change had to be delayed.
    bool Change(bool add, T* target, uint32 type) {
        tDropped dropped; // released once the lock is given up
        tRef removed;     // likewise: a removal needs no memory (objects unregister as they close)
        cJNLock lock(mCS);
        if (mDepth > 0) {
            if (add)
                mDelayed.push_back({add, target, tRef(target), type});
            else
                removed = TakeInPlace(target, type);
            return false;
        }
        SweepTaken();
        const cInUse inUse(mDepth);
        if (add) {
            AddDirect(target, type, nullptr, dropped);
        } else {
            // An addition of the same registration still waiting (asked while a send gathered, or
            // kept after it ran out of memory) would otherwise be made after this removal.
            CancelWaitingAdditions(target, type);
            removed = TakeDirect(target, type);
        }
        return true;
    }

    // Applies the delayed changes after a table change, one at a time and without the lock, by
    // asking `reissue(add, target, type)` to make each change again (the server passes it to its
    // own AddNotification or RemoveNotification). Changes delayed meanwhile join the same run.
    // Does nothing while the table is in use or a run is already going on. A change that runs out
    // of memory as it is made again ends the run and stays first in the list, for the next change
    // or send to make: its requester was told long ago that it was taken, so it may not be lost,
    // and the failure is not whoever's change started the run (a target unregistering from its
    // destructor, say), so it does not reach them.
    template <typename Reissue> void ApplyDelayed(Reissue&& reissue) {
        {
            cJNLock lock(mCS);
            if (mApplying || mDepth > 0 || mDelayed.empty())
                return;
            mApplying = true;
        }
        for (;;) {
            bool add;
            T* target;
            uint32 type;
            {
                cJNLock lock(mCS);
                if (mDelayed.empty()) {
                    mApplying = false;
                    return;
                }
                const tDelayed& first = mDelayed.front();
                add = first.add;
                target = first.target;
                type = first.type;
            }
            // The list's own entry keeps the target alive while the change is made again.
            try {
                reissue(add, target, type);
            } catch (const std::bad_alloc&) {
                cJNLock lock(mCS);
                mApplying = false;
                return;
            }
            tDelayed done;
            cJNLock lock(mCS);
            if (!mDelayed.empty() && mDelayed.front().add == add && mDelayed.front().target == target &&
                mDelayed.front().type == type) {
                done = std::move(mDelayed.front());
                mDelayed.pop_front();
            }
        }
    }

    // Gathers the targets of one send into `out`, each with a reference: first the targets of
    // `type` (when `withType`), then those of type 0 (when `withEveryMessage` and the type is not
    // 0 itself). The delayed changes are applied first, so that the send sees them.
    template <std::size_t N>
    void Gather(uint32 type, bool withType, bool withEveryMessage, tKWMessageTargetArray<T, N>& out) {
        tDropped dropped;
        cJNLock lock(mCS);
        SweepTaken();
        ApplyDelayedForSend(dropped);
        const cInUse inUse(mDepth);
        if (withType)
            AppendTargets(type, out);
        if (withEveryMessage && type != 0)
            AppendTargets(0, out);
    }

    // Empties the table and the delayed list, a type at a time in ascending order, each
    // registration unlinked before its reference is dropped. Out of memory for the lists that
    // takes, one registration at a time: a server shut down without memory still lets go of every
    // target.
    void Clear() {
        try {
            ClearAtOnce();
        } catch (const std::bad_alloc&) {
            ClearOneByOne();
        }
    }

    // The number of targets registered for the type, and of changes waiting (a removal made in
    // place counts until its empty entry is gone).
    uint32 GetTargetCount(uint32 type) {
        cJNLock lock(mCS);
        auto it = mTable.find(type);
        if (it == mTable.end())
            return 0;
        return static_cast<uint32>(std::count_if(it->second.begin(), it->second.end(),
                                                 [](const tRef& r) { return r.get() != nullptr; }));
    }
    uint32 GetDelayedCount() {
        cJNLock lock(mCS);
        return static_cast<uint32>(mDelayed.size()) + mTaken;
    }

private:
    // Every list it needs is made before the table changes: a failure leaves the table whole.
    void ClearAtOnce() {
        tDropped dropped;
        std::deque<tDelayed> delayed;
        cJNLock lock(mCS);
        mDepth = 0;
        mTaken = 0;
        std::vector<uint32> types;
        types.reserve(mTable.size());
        size_t registrations = 0;
        for (const auto& entry : mTable) {
            types.push_back(entry.first);
            registrations += entry.second.size();
        }
        dropped.reserve(registrations);
        std::sort(types.begin(), types.end());
        for (uint32 type : types) {
            auto node = mTable.extract(type);
            for (tRef& ref : node.mapped())
                dropped.push_back(std::move(ref));
        }
        delayed.swap(mDelayed);
    }

    // The lowest type's first registration, then the next, each reference dropped outside the lock
    // before the next is taken; then the delayed changes, the same way.
    void ClearOneByOne() {
        for (;;) {
            tRef ref;
            tDelayed entry;
            cJNLock lock(mCS);
            mDepth = 0;
            mTaken = 0;
            if (!mTable.empty()) {
                const auto lowest =
                    std::min_element(mTable.begin(), mTable.end(),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
                std::vector<tRef>& list = lowest->second;
                ref = std::move(list.front());
                list.erase(list.begin());
                if (list.empty())
                    mTable.erase(lowest);
            } else if (!mDelayed.empty()) {
                entry = std::move(mDelayed.front());
                mDelayed.pop_front();
            } else {
                return;
            }
        }
    }

    struct tDelayed {
        bool add = false;
        T* target = nullptr;
        tRef hold; // additions only
        uint32 type = 0;
    };

    // Marks the table in use while it lives, also when what it guards runs out of memory part way:
    // a mark left behind would hold every later change back for good.
    struct cInUse {
        explicit cInUse(int32& depth) : mDepth(depth) { ++mDepth; }
        ~cInUse() { --mDepth; }
        cInUse(const cInUse&) = delete;
        cInUse& operator=(const cInUse&) = delete;
        int32& mDepth;
    };

    // Appends the target unless it is already registered for the type. `hold`, when given, is a
    // reference the caller already has, which becomes the registration's (or is dropped). An
    // addition that runs out of memory adds nothing, and leaves no empty entry.
    void AddDirect(T* target, uint32 type, tRef* hold, tDropped& dropped) {
        const auto [it, made] = mTable.try_emplace(type);
        std::vector<tRef>& list = it->second;
        const bool present =
            std::any_of(list.begin(), list.end(), [&](const tRef& r) { return r.get() == target; });
        if (present) {
            if (hold)
                dropped.push_back(std::move(*hold));
            return;
        }
        try {
            if (hold)
                list.push_back(std::move(*hold));
            else
                list.emplace_back(target);
        } catch (...) {
            if (list.empty())
                mTable.erase(it);
            throw;
        }
    }

    // Takes the target's registration for the type out of the table (a target is registered once
    // a type); an empty reference when it has none.
    tRef TakeDirect(T* target, uint32 type) {
        tRef taken;
        auto it = mTable.find(type);
        if (it == mTable.end())
            return taken;
        std::vector<tRef>& list = it->second;
        const auto r = std::find_if(list.begin(), list.end(), [&](const tRef& ref) { return ref.get() == target; });
        if (r != list.end()) {
            taken = std::move(*r);
            list.erase(r);
        }
        if (list.empty())
            mTable.erase(it);
        return taken;
    }

    // Drops the additions of the registration still waiting, each reference released at once (a
    // removal needs no memory): a removal asked after them holds.
    void CancelWaitingAdditions(T* target, uint32 type) {
        for (;;) {
            const auto waiting = std::find_if(mDelayed.begin(), mDelayed.end(), [&](const tDelayed& d) {
                return d.add && d.target == target && d.type == type;
            });
            if (waiting == mDelayed.end())
                break;
            const tRef cancelled = std::move(waiting->hold);
            mDelayed.erase(waiting);
        }
    }

    // A removal while the table is in use, with no allocation: the registration's entry is emptied
    // where it stands (its reference comes back, for the caller to release) and the additions of
    // the same registration still waiting are cancelled, their references released one at a time
    // (a release may end in a destructor that changes the table again).
    tRef TakeInPlace(T* target, uint32 type) {
        CancelWaitingAdditions(target, type);
        tRef taken;
        auto it = mTable.find(type);
        if (it == mTable.end())
            return taken;
        for (tRef& ref : it->second) {
            if (ref.get() == target) {
                taken = std::move(ref);
                ++mTaken;
                break;
            }
        }
        return taken;
    }

    // Takes the entries emptied in place out of their lists, and the lists left empty out of the
    // table; allocates nothing. Not while the table is in use (a list may be being walked).
    void SweepTaken() {
        if (mTaken == 0 || mDepth > 0)
            return;
        for (auto it = mTable.begin(); it != mTable.end();) {
            std::vector<tRef>& list = it->second;
            list.erase(
                std::remove_if(list.begin(), list.end(), [](const tRef& r) { return r.get() == nullptr; }),
                list.end());
            it = list.empty() ? mTable.erase(it) : std::next(it);
        }
        mTaken = 0;
    }

    void RemoveDirect(T* target, uint32 type, tDropped& dropped) {
        tRef taken = TakeDirect(target, type);
        if (taken)
            dropped.push_back(std::move(taken));
    }

    void ApplyDelayedForSend(tDropped& dropped) {
        // Each change leaves the list once it is made: one that runs out of memory stays first, for
        // the next change or send (AddDirect takes the hold only once nothing more can fail).
        while (!mDelayed.empty()) {
            tDelayed& entry = mDelayed.front();
            if (entry.add)
                AddDirect(entry.target, entry.type, &entry.hold, dropped);
            else
                RemoveDirect(entry.target, entry.type, dropped);
            mDelayed.pop_front();
        }
    }

    template <std::size_t N> void AppendTargets(uint32 type, tKWMessageTargetArray<T, N>& out) {
        auto it = mTable.find(type);
        if (it == mTable.end())
            return;
        for (const tRef& r : it->second)
            if (r.get() != nullptr)
                out.Append(r.get());
    }

    cJNCriticalSection mCS;
    // Above 0 while the table is being read or changed.
    int32 mDepth = 0;
    // Set while ApplyDelayed runs.
    bool mApplying = false;
    // Entries emptied by removals while the table was in use, still in their lists.
    uint32 mTaken = 0;
    std::deque<tDelayed> mDelayed;
    std::unordered_map<uint32, std::vector<tRef>> mTable;
};
