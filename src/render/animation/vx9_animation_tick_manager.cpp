#include "render/animation/vx9_animation_tick_manager.h"

#include <chrono>
#include <cstring>
#include <new>

#include "framework/core/kw_framework_interface.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "persist/savegame/vx9_serializable_refs.h"

cIKWUnknown* KWCOM_CreatecVX9AnimationTickManager() {
    return static_cast<cIVX9AnimationTickManager*>(new cVX9AnimationTickManager);
}

uint32 KWCOM_cVX9AnimationTickManagerCLSID() {
    return kVX9AnimationTickManagerClassID;
}

namespace {

uint64 TickManagerSteadyMicroseconds() {
    using namespace std::chrono;
    return static_cast<uint64>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

// ---- Buckets ----

void cVX9AnimationTickManager::Bucket::Insert(cIKWMessageTarget2* t) {
    // An insertion that runs out of memory leaves the bucket as it was.
    order.push_back(t);
    try {
        index.emplace(t, order.size() - 1);
    } catch (...) {
        order.pop_back();
        throw;
    }
}

bool cVX9AnimationTickManager::Bucket::Erase(cIKWMessageTarget2* t) {
    const auto it = index.find(t);
    if (it == index.end())
        return false;
    const size_t at = it->second;
    index.erase(it);
    if (at + 1 != order.size()) {
        order[at] = order.back();
        index[order[at]] = at;
    }
    order.pop_back();
    return true;
}

void cVX9AnimationTickManager::Bucket::ReleaseAll() {
    std::vector<cIKWMessageTarget2*> held;
    held.swap(order);
    index.clear();
    for (cIKWMessageTarget2* t : held)
        t->Release();
}

// ---- Life cycle ----

cVX9AnimationTickManager::cVX9AnimationTickManager()
    : cJNSystemService(kVX9AnimationTickManagerServiceID, -2000000), mClock(&TickManagerSteadyMicroseconds) {
    mClockStart = ClockNow();
}

cVX9AnimationTickManager::~cVX9AnimationTickManager() {
    ReleaseDelayed();
    for (Bucket& bucket : mBuckets)
        bucket.ReleaseAll();
    if (mTickMessage) {
        // Only reached without Shutdown; the message still names this manager, and letting go of
        // that would release a manager already being destroyed: hold it past the release.
        cJNSystemService::AddRef();
        cJNSystemService::AddRef();
        mTickMessage->SetIKWUnknown(nullptr);
        mTickMessage->Release();
    }
}

bool cVX9AnimationTickManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9AnimationTickManagerIID)
        *out = static_cast<cIVX9AnimationTickManager*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return cJNSystemService::QueryInterface(iid, out);
    AddRef();
    return true;
}

void cVX9AnimationTickManager::SetClock(tClock clock) {
    mClock = clock ? std::move(clock) : tClock(&TickManagerSteadyMicroseconds);
    mClockStart = ClockNow();
}

uint64 cVX9AnimationTickManager::ClockNow() const {
    return mClock();
}

uint32 cVX9AnimationTickManager::ClockElapsed() const {
    const uint64 elapsed = ClockNow() - mClockStart;
    return elapsed >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32>(elapsed);
}

bool cVX9AnimationTickManager::Init() {
    if (mInitialized)
        return true;
    mInitialized = true;
    mPauseCount = 0;
    mStepPending = false;
    mClockStart = ClockNow();
    if (cIKWFrameWork* framework = JNGetFramework()) {
        framework->AddSystemService(this);
        framework->AddToTick(this);
    }
    if (!mTickMessage) {
        mTickMessage = new cJNMessage2Standard;
        mTickMessage->AddRef();
        mTickMessage->SetType(kVX9MessageAnimationTick);
        mTickMessage->SetVoid1(static_cast<cIVX9AnimationTickManager*>(this));
        mTickMessage->SetIKWUnknown(static_cast<cIVX9AnimationTickManager*>(this));
    }
    return true;
}

bool cVX9AnimationTickManager::Shutdown() {
    if (!mInitialized)
        return true;
    if (mTickMessage) {
        // The message holds the manager; let go of that first so the two do not keep each other.
        mTickMessage->SetIKWUnknown(nullptr);
        mTickMessage->Release();
        mTickMessage = nullptr;
    }
    if (cIKWFrameWork* framework = JNGetFramework()) {
        framework->RemoveFromTick(this);
        framework->RemoveSystemService(this);
    }
    cJNSystemService::Shutdown();
    ++mShutdowns;
    ReleaseDelayed();
    for (Bucket& bucket : mBuckets)
        bucket.ReleaseAll();
    mInitialized = false;
    mPauseCount = 0;
    mStepPending = false;
    mClockStart = ClockNow();
    return true;
}

void cVX9AnimationTickManager::ReleaseDelayed() {
    std::vector<DelayedAddOrRemove> delayed;
    delayed.swap(mDelayed);
    mRemovedInTick.clear();
    for (const DelayedAddOrRemove& op : delayed)
        op.target->Release();
}

// ---- Registration ----

int32 cVX9AnimationTickManager::PriorityToArrayIndex(uint32 priority) {
    if (priority >= 192)
        return 0;
    if (priority >= 128)
        return 1;
    if (priority >= 64)
        return 2;
    return 3;
}

bool cVX9AnimationTickManager::AddTickableObject(cIKWMessageTarget2* target, uint32 priority) {
    if (!target)
        return false;
    // The reference is taken once the target is kept: one that finds no room takes none.
    if (mInTick) {
        mDelayed.push_back({true, target, priority});
        target->AddRef();
        return true;
    }
    Bucket& bucket = mBuckets[PriorityToArrayIndex(priority)];
    if (!bucket.Contains(target)) {
        bucket.Insert(target);
        target->AddRef();
    }
    return true;
}

bool cVX9AnimationTickManager::RemoveTickableObject(cIKWMessageTarget2* target, uint32 priority) {
    if (!target)
        return true;
    if (mInTick) {
        mDelayed.push_back({false, target, 0});
        target->AddRef();
        mRemovedInTick.insert(target);
        return true;
    }
    if (priority != kVX9AnyTickPriority) {
        if (mBuckets[PriorityToArrayIndex(priority)].Erase(target)) {
            target->Release();
            return true;
        }
        return RemoveTickableObject(target, kVX9AnyTickPriority);
    }
    for (int32 b = kBucketCount - 1; b >= 0; --b)
        if (mBuckets[b].Erase(target)) {
            target->Release();
            break;
        }
    return true;
}

bool cVX9AnimationTickManager::FindTickableObject(cIKWMessageTarget2* target, uint32 priority) {
    if (priority != kVX9AnyTickPriority)
        return mBuckets[PriorityToArrayIndex(priority)].Contains(target);
    for (int32 b = kBucketCount - 1; b >= 0; --b)
        if (mBuckets[b].Contains(target))
            return true;
    return false;
}

void cVX9AnimationTickManager::SetNewPriority(cIKWMessageTarget2* target, uint32 priority) {
    if (!target)
        return;
    cJNAutoRefCount<cIKWMessageTarget2> hold(target);
    if (mInTick) {
        // Moved to its new bucket at the end of the tick, as a registration is; it is not
        // unregistered meanwhile, and keeps its tick in this one.
        mDelayed.push_back({false, target, 0});
        target->AddRef();
        mDelayed.push_back({true, target, priority});
        target->AddRef();
        return;
    }
    RemoveTickableObject(target, kVX9AnyTickPriority);
    AddTickableObject(target, priority);
}

void cVX9AnimationTickManager::DoDelayedAdditionsAndRemovals() {
    std::vector<DelayedAddOrRemove> delayed;
    delayed.swap(mDelayed);
    mRemovedInTick.clear();
    // Run as the tick ends (from a destructor): an addition that finds no room is dropped rather
    // than let out, and every held reference is let go of.
    for (const DelayedAddOrRemove& op : delayed) {
        try {
            if (op.add)
                AddTickableObject(op.target, op.priority);
            else
                RemoveTickableObject(op.target, kVX9AnyTickPriority);
        } catch (const std::bad_alloc&) {
        }
        op.target->Release();
    }
}

// ---- Ticking ----

uint32 cVX9AnimationTickManager::DoAnimationTick() {
    if (mInTick)
        return 0;
    ++mTickCounter;
    mInTick = true;
    // Whatever a handler does, even throw, the tick ends and the held-back registrations apply.
    struct EndOfTick {
        cVX9AnimationTickManager* self;
        ~EndOfTick() {
            self->mInTick = false;
            if (!self->mDelayed.empty())
                self->DoDelayedAdditionsAndRemovals();
        }
    } end{this};

    const uint32 reading = ClockElapsed();
    if (reading == 0xFFFFFFFFu)
        mClockStart = ClockNow();
    else
        mCurrentTickTime = reading;

    if (mAutoStep && mPauseCount != 0) {
        const uint64 autoElapsed = mAutoStepRunning ? ClockNow() - mAutoStepStart : 0;
        if (autoElapsed >= mAutoStepInterval) {
            mStepPending = true;
            mAutoStepRunning = false;
        }
    }
    if (mPauseCount != 0 && !mStepPending)
        return 0;

    // A handler that shuts the manager down lets go of every target, and one that starts it again
    // straight after leaves it running over new lists: either way this tick's walk ends there.
    const uint32 shutdowns = mShutdowns;
    uint32 result = mMinTickDelta;
    const uint32 mask = mSchedule[mTickCounter % 8];
    for (int32 b = 0; b < kBucketCount; ++b) {
        if ((mask & (1u << b)) == 0)
            continue;
        if (!mBuckets[b].order.empty()) {
            if (mStepPending)
                mCurrentTickTime = mLastTickTime[b] + mStepTickDelta;
            uint32 delta = mCurrentTickTime - mLastTickTime[b];
            if (delta > mMaxTickDelta)
                delta = mMaxTickDelta;
            if (delta < mMinTickDelta)
                delta = mMinTickDelta;
            if (mTickMessage) {
                mTickMessage->SetData2(delta);
                const float ms = static_cast<float>(delta) * 0.001f;
                uint32 bits;
                std::memcpy(&bits, &ms, sizeof bits);
                mTickMessage->SetData3(bits);
                // A handler may unregister itself (held back to the end of the tick) but must find
                // the list it is walked from unchanged: walk a copy of the bucket's order.
                const std::vector<cIKWMessageTarget2*> targets = mBuckets[b].order;
                for (cIKWMessageTarget2* target : targets) {
                    if (mShutdowns != shutdowns || !mTickMessage)
                        break;
                    if (mRemovedInTick.count(target) == 0)
                        target->DoMessage(mTickMessage);
                }
            }
            if (mShutdowns != shutdowns)
                return 0;
            if (result <= mMinTickDelta)
                result = delta;
        }
        mLastTickTime[b] = mCurrentTickTime;
    }
    mStepPending = false;
    return result;
}

void cVX9AnimationTickManager::SetMinAndMaxTickTimeDeltas(uint32 minimum, uint32 maximum) {
    mMinTickDelta = minimum == 0 ? 1 : minimum;
    mMaxTickDelta = maximum < mMinTickDelta ? mMinTickDelta : maximum;
}

int32 cVX9AnimationTickManager::PauseAnimationSystem(bool pause) {
    if (pause) {
        if (mAutoStep && mPauseCount < 1) {
            mAutoStepRunning = true;
            mAutoStepStart = ClockNow();
        }
        ++mPauseCount;
    } else if (mPauseCount > 0) {
        // A resume with no pause to end does nothing: the count going below 0 would stop the
        // ticks while the system says it is running, and swallow the next pause.
        --mPauseCount;
    }
    return mPauseCount;
}

void cVX9AnimationTickManager::EnableAutoStep(bool on, uint32 intervalMicroseconds) {
    mAutoStepInterval = intervalMicroseconds;
    if (on == mAutoStep)
        return;
    mAutoStep = on;
    mAutoStepRunning = on;
    mAutoStepStart = ClockNow();
}

void cVX9AnimationTickManager::StepAnimationSystem() {
    if (!IsAnimationSystemPaused())
        PauseAnimationSystem(true);
    else
        mStepPending = true;
}

// ---- Saved record ----

bool cVX9AnimationTickManager::WriteRecord(cIKWOStream& stream, const tWriteRef& writeRef) const {
    bool written = stream.SetUint16(kSavedVersion);
    for (const Bucket& bucket : mBuckets) {
        written = stream.SetUint32(static_cast<uint32>(bucket.order.size())) && written;
        for (cIKWMessageTarget2* target : bucket.order)
            written = writeRef(stream, target) && written;
    }
    return written && !stream.GetError();
}

bool cVX9AnimationTickManager::ReadRecord(cIKWIStream& stream, const tReadRef& readRef) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kSavedVersion)
        return false;
    // Everything is read into holders first: a record that fails part-way changes nothing.
    std::vector<cJNAutoRefCount<cIKWMessageTarget2>> read[kBucketCount];
    for (auto& targets : read) {
        uint32 count = 0;
        if (!stream.GetUint32(count))
            return false;
        // A reference takes at least four bytes; a count beyond what the stream can hold fails here
        // before anything is read for it.
        if (!stream.CheckCount(count, 4))
            return false;
        for (uint32 i = 0; i < count; ++i) {
            cIKWMessageTarget2* target = nullptr;
            if (!readRef(stream, &target) || stream.GetError()) {
                if (target)
                    target->Release();
                return false;
            }
            if (target) {
                targets.emplace_back(target);
                target->Release(); // the holder keeps the reference the reader gave
            }
        }
    }
    for (int32 b = 0; b < kBucketCount; ++b)
        for (auto& target : read[b])
            if (!mBuckets[b].Contains(target)) {
                target->AddRef();
                mBuckets[b].Insert(target);
            }
    return true;
}

bool cVX9AnimationTickManager::Write(cIKWOStream& stream) const {
    return WriteRecord(stream, [](cIKWOStream& out, cIKWMessageTarget2* target) {
        // A target that cannot be saved is written as a null reference.
        cIKWUnknown* object = VX9IsKWSerializable(target) ? target : nullptr;
        return VX9WriteKWSerializable(out, object);
    });
}

bool cVX9AnimationTickManager::Read(cIKWIStream& stream) {
    return ReadRecord(stream, [](cIKWIStream& in, cIKWMessageTarget2** out) {
        return VX9ReadKWSerializable(in, kIKWMessageTarget2IID, reinterpret_cast<void**>(out), false);
    });
}
