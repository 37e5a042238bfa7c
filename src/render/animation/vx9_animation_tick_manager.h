// The animation tick manager (see the interface header): four buckets of message targets ticked on
// a fixed 8-frame schedule, a nested pause with single steps of a fixed time step, and additions and
// removals asked for during a tick held back to its end so that no bucket changes while it is walked.
//
// Buckets keep their targets in the order they were registered (a removal moves the last target
// into the gap), so the order targets are ticked in depends only on the calls made, never on where
// the targets live in memory.
//
// The clock is a seam: a test hands in its own microsecond source. Saved with the city as version 1:
// per bucket a count and that many object references. The record is described once, over a pair of
// reference callbacks, so the saved-city streams and a test or fuzz harness walk the same code.
//
// Main thread only.
#pragma once

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message2.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "util/io/kw_stream.h"

class cJNMessage2Standard;

inline constexpr uint32 kVX9AnimationTickManagerServiceID = 0x86AD10EC;
inline constexpr uint32 kVX9AnimationTickManagerClassID = 0xA9C73857;

cIKWUnknown* KWCOM_CreatecVX9AnimationTickManager();
uint32 KWCOM_cVX9AnimationTickManagerCLSID();

class cVX9AnimationTickManager final : public cIVX9AnimationTickManager,
                                       public cIKWMessageTarget2,
                                       public cIKWSerializable,
                                       public cJNSystemService {
public:
    static constexpr int32 kBucketCount = 4;
    static constexpr uint16 kSavedVersion = 1;

    // Microseconds on a monotonic clock.
    using tClock = std::function<uint64()>;
    // Record references: the writer writes one (null allowed) and answers success; the reader
    // hands out the target with one reference, or null, and answers success.
    using tWriteRef = std::function<bool(cIKWOStream&, cIKWMessageTarget2*)>;
    using tReadRef = std::function<bool(cIKWIStream&, cIKWMessageTarget2**)>;

    cVX9AnimationTickManager();
    ~cVX9AnimationTickManager() override;
    cVX9AnimationTickManager(const cVX9AnimationTickManager&) = delete;
    cVX9AnimationTickManager& operator=(const cVX9AnimationTickManager&) = delete;

    // Ids 1 (the manager), 0x86AD10ED, 0x452294AA, 0xE4FDA3D4; others as a system service.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    // The framework's tick does nothing: the city view ticks animations once per painted frame.
    bool OnTick(uint32) override { return true; }

    bool AddTickableObject(cIKWMessageTarget2* target, uint32 priority) override;
    bool RemoveTickableObject(cIKWMessageTarget2* target, uint32 priority) override;
    bool FindTickableObject(cIKWMessageTarget2* target, uint32 priority) override;
    void SetNewPriority(cIKWMessageTarget2* target, uint32 priority) override;
    uint32 DoAnimationTick() override;
    uint32 GetCurrentTickTime() override { return mCurrentTickTime; }
    void SetMinAndMaxTickTimeDeltas(uint32 minimum, uint32 maximum) override;
    int32 PauseAnimationSystem(bool pause) override;
    bool IsAnimationSystemPaused() override { return mPauseCount > 0; }
    void EnableAutoStep(bool on, uint32 intervalMicroseconds) override;
    void SetStepTickTimeDelta(uint32 microseconds) override { mStepTickDelta = microseconds; }
    void StepAnimationSystem() override;

    // Accepts any message and does nothing with it.
    bool DoMessage(cIKWMessage2*) override { return true; }

    // Object references exist only on saved-city streams: on another stream a manager holding
    // targets fails to write, and a record naming targets fails to read.
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9AnimationTickManagerClassID; }

    bool WriteRecord(cIKWOStream& stream, const tWriteRef& writeRef) const;
    // All or nothing: a record of another version, a truncated one or one whose reference fails to
    // read leaves the buckets as they were.
    bool ReadRecord(cIKWIStream& stream, const tReadRef& readRef);

    static int32 PriorityToArrayIndex(uint32 priority);

    // ---- Seams and inspection ----
    void SetClock(tClock clock);
    uint32 GetMinTickDelta() const { return mMinTickDelta; }
    uint32 GetMaxTickDelta() const { return mMaxTickDelta; }
    int32 GetPauseCount() const { return mPauseCount; }
    uint32 GetTickCounter() const { return mTickCounter; }
    // The bucket's targets in ticking order, without references.
    std::vector<cIKWMessageTarget2*> GetBucket(int32 bucket) const { return mBuckets[bucket].order; }
    bool IsInitialized() const { return mInitialized; }

private:
    struct DelayedAddOrRemove {
        bool add;
        cIKWMessageTarget2* target; // one reference
        uint32 priority;
    };
    struct Bucket {
        std::vector<cIKWMessageTarget2*> order; // one reference each
        std::unordered_map<cIKWMessageTarget2*, size_t> index;
        bool Contains(cIKWMessageTarget2* t) const { return index.count(t) != 0; }
        void Insert(cIKWMessageTarget2* t);
        // The reference the bucket held passes to the caller; false when absent.
        bool Erase(cIKWMessageTarget2* t);
        void ReleaseAll();
    };

    uint64 ClockNow() const;
    uint32 ClockElapsed() const;
    void DoDelayedAdditionsAndRemovals();
    void ReleaseDelayed();

    bool mInitialized = false;
    bool mInTick = false;
    uint32 mShutdowns = 0; // how many times the manager was shut down: a tick's walk ends at one
    cJNMessage2Standard* mTickMessage = nullptr;
    tClock mClock;
    uint64 mClockStart = 0;
    uint32 mMinTickDelta = 2000;
    uint32 mMaxTickDelta = 500000;
    uint32 mCurrentTickTime = 0;
    uint32 mTickCounter = 0;
    uint32 mSchedule[8] = {3, 5, 3, 9, 3, 5, 3, 1};
    int32 mPauseCount = 0;
    uint32 mStepTickDelta = 100000;
    bool mStepPending = false;
    bool mAutoStep = false;
    uint32 mAutoStepInterval = 0;
    bool mAutoStepRunning = false;
    uint64 mAutoStepStart = 0;
    std::vector<DelayedAddOrRemove> mDelayed;
    // Targets unregistered during the running tick: they get no further message in it. Targets
    // registered during it are not among them (one registered already keeps its tick).
    std::unordered_set<cIKWMessageTarget2*> mRemovedInTick;
    Bucket mBuckets[kBucketCount];
    uint32 mLastTickTime[kBucketCount] = {};
};
