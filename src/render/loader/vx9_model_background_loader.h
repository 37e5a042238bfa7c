// The model maker's background loader: after a change of zoom or view rotation a worker thread
// walks the city cells in a spiral around the view centre and fetches into the resource cache the
// model resources that the occupants of each cell need at the new zoom and rotation; the main
// thread then makes the model instances a bounded number of cells per animation tick, from cells
// the worker has finished. While a load runs the simulation is paused without telling the player
// (a hidden pause) until the load has gone far enough.
//
// Threads and locks. The worker holds the loader's recursive lock for the whole of one cycle (the
// cycle length is tested between batches, 16 ms by default) and gives it back before it sleeps; the
// main thread holds it in StartLoadingForZoomAndRotation, RefocusLoadToNewViewLocation,
// CancelAllLoadTasks, the whole message pass, and while the model maker changes an occupant's model
// set (LockModelSets), since the worker reads the placeable objects' zoom and rotation masks.
//
// Lock order: loader -> occupant manager -> resource manager. The loader's lock is always taken
// first; under it the worker calls the occupant manager and the resource manager, and the main
// thread calls the model maker, which calls them too; nothing takes the loader's lock while it
// holds one of theirs. The worker never waits for the main thread while it holds the lock: it
// only hands cells and messages over and sleeps without the lock.
//
// Sleeping: the worker waits on a condition, not a plain sleep, so a stop, a new load or a resume
// wakes it at once (a city closes without waiting out a sleep of up to five seconds). With no task
// queued it waits until woken.
//
// The worker never touches model instances or the renderer: it walks cells, fetches resources into
// the resource set (one reference each, so the cache keeps them until the main thread uses them)
// and queues cell points. Reference counts of everything it reaches (resources, occupants, their
// property holders) are atomic.
#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"
#include "util/data/spiral_iterator.h"
#include "util/system/threads/jn_critical_section.h"
#include "util/system/threads/jn_thread.h"

class cIKWPersistResource;
class cIKWPersistResourceManager;
class cIVX9Occupant;
class cIVX9OccupantManager;
class cIVX9Simulator;
class cVX9ZoomRotationModelChangeOccupantFilter;

// The tuning exemplars: type, group, and the instance of tuning 0 (tunings 1 to 3 follow it).
inline constexpr uint32 kVX9ExemplarResourceType = 0x6534284A;
inline constexpr uint32 kVX9LoaderTuningGroup = 0x7A4A8458;
inline constexpr uint32 kVX9LoaderTuningInstance = 0x0B579C20;

// What the loader asks of its owner, on the main thread only.
class cIVX9ModelLoaderClient {
public:
    // Makes the occupant's models for the zoom and rotation (the model maker's per-occupant update).
    virtual void LoadOccupantModelsForZoomAndRotation(cIVX9Occupant* occupant, int32 zoom, int32 rotation) = 0;
    // Every cell of the load for this zoom has been walked.
    virtual void LoadForZoomLevelCompleted(int32 zoom) = 0;
    // Whether the city view exists (no task is queued without it), and its viewport width in pixels.
    virtual bool HasView() const = 0;
    virtual uint32 GetViewportWidth() const = 0;

protected:
    ~cIVX9ModelLoaderClient() = default;
};

class cVX9ModelBackgroundLoader final : public cIKWUnknown {
public:
    enum eMainThreadMessageID : uint32 {
        kCellsLoaded = 0,
        kZoomLevelLoaded = 1,
        kThreadIdle = 2,
        kPauseSimulation = 3,
        kResumeSimulation = 4,
    };
    enum eThreadState : uint32 { kThreadRunning = 0, kThreadResumed = 1, kThreadSuspended = 2 };

    struct tTask {
        uint32 kind = 0;  // only 0: load the cells of a rectangle
        uint32 state = 0; // 0 not begun, 1 running, 2 finished
        float progress = 0.0f;
        VX9Rect<int32> cellRect;
        VX9Point<int32> centreCell;
    };

    // A tuning curve over the load's progress: piecewise linear between its (input, output) points in
    // the order given, held flat beyond the first and the last. (The simulators' response curves
    // follow the same rule; their header cannot share a unit with the geometry types used here.)
    class tCurve {
    public:
        void SetConstant(float value) { mPoints.assign({0.0f, value, 2.0f, value}); }
        // Pairs of floats; false (and the curve unchanged) without one whole finite pair.
        bool SetPoints(const std::vector<float>& pairs);
        float GetOutputValue(float x) const;

    private:
        std::vector<float> mPoints;
    };

    // The tunables, as the tuning exemplar may set them (see ReadTunableValues).
    struct tTunables {
        bool fetchResources = true;
        tCurve cycleMicroseconds;
        tCurve sleepMicroseconds;
        tCurve mainThreadMicroseconds;
        tCurve cellsBeforeTimeCheck;
        tCurve occupiedCellCost;
        tCurve emptyCellCost;
        tCurve batchBudget;
        uint32 leastMargin[5] = {8, 8, 6, 6, 4};
        float marginPerFreeMegabyte[5] = {0, 0, 0, 0, 0};
        uint32 maxWaitingCells = 1000;
        float resumeThreshold = 0.7f;
    };

    // Microseconds of a clock that only goes forward; replaceable by tests.
    using tClock = uint64 (*)();

    cVX9ModelBackgroundLoader();
    ~cVX9ModelBackgroundLoader();
    cVX9ModelBackgroundLoader(const cVX9ModelBackgroundLoader&) = delete;
    cVX9ModelBackgroundLoader& operator=(const cVX9ModelBackgroundLoader&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32 Release() override;

    // Takes the resource manager, occupant manager and simulator from QP, reads the tuning and starts
    // the worker. The client is not reference counted: it owns the loader and shuts it down first.
    bool Init(cIVX9ModelLoaderClient* client);
    bool Shutdown();
    bool IsInitialized() const { return mInitialized; }

    static void SetClock(tClock clock);

    uint32 GetCurrentTuning() const;
    void ReadTunableValues();
    const tTunables& Tunables() const { return mTunables; }

    bool StartThread();
    bool StopThread();
    void ResumeThread();

    // False when no load was queued (no view, or no worker to walk it): nothing will report it done.
    bool StartLoadingForZoomAndRotation(int32 zoom, int32 rotation, const VX9Rect<int32>& cellRect,
                                        const VX9Point<int32>& centreCell);
    void RefocusLoadToNewViewLocation(const VX9Rect<int32>& cellRect, const VX9Point<int32>& centreCell);
    // Drops every task and the cells waiting; the hidden pause the load asked for ends with it, at
    // the main thread's next message pass.
    void CancelAllLoadTasks();
    void SuspendLoading() { mLoadingSuspended.store(true, std::memory_order_relaxed); }
    void ResumeLoading();

    // The main thread's message pass, once per animation tick.
    void ProcessBackgroundThreadToMainThreadCommunications();
    // Widens the model maker's load rectangle by the tuned margin for the zoom.
    void ExpandLoadRect(VX9Rect<int32>& cellRect, int32 zoom) const;

    // The loader's lock, for the model maker's changes to model sets (see the lock order above).
    cIKWCriticalSection& LockModelSets() { return mLock; }

    // Read under the lock, for tests and the model maker.
    bool HasTasks();
    float GetProgress();
    size_t LoadedCellCount();
    size_t ResourceSetSize();
    std::vector<eMainThreadMessageID> PendingMessages();
    uint32 GetThreadState() const { return mThreadState.load(std::memory_order_relaxed); }
    bool IsSimHiddenPaused() const { return mSimHiddenPaused; }
    // The longest message pass so far, in microseconds (what one animation tick spent here).
    uint64 LongestMainThreadPass() const { return mLongestPass; }

private:
    static uint32 StaticBackgroundThreadFunction(void* loader);
    uint32 ThreadFunction();
    float BatchBudget(float progress) const;
    // Waits without the lock until woken, stopped, or the time is up (no limit when 0).
    void WaitForWork(uint64 microseconds);
    void Wake();

    void BeginLoadTask(tTask& task);
    bool ContinueLoadTask(tTask& task, float& budget);
    void EndLoadTask(tTask& task);
    void LoadResourcesForOccupant(cIVX9Occupant* occupant, int32 zoom, int32 rotation);
    void FetchResourcesForOccupant(cIVX9Occupant* occupant, int32 zoom, int32 rotation);
    void ClearResourceSet();
    void AddMainThreadMessage(eMainThreadMessageID message);
    void ProcessLostMessages(bool& drained);
    void SimHiddenPause();
    void SimHiddenResume();
    bool ProcessLoadedCells();
    void UpdateProgress(tTask& task);
    float FrontProgress() const;

    bool mInitialized = false;
    std::atomic<uint32> mRefCount{0};
    std::atomic<uint32> mThreadState{kThreadRunning};
    cIVX9ModelLoaderClient* mClient = nullptr;
    cIKWPersistResourceManager* mResourceManager = nullptr;
    cIVX9OccupantManager* mOccupantManager = nullptr;
    cIVX9Simulator* mSimulator = nullptr;
    std::atomic<bool> mLoadingSuspended{false};
    bool mSimHiddenPaused = false;
    bool mNoWorkerReported = false; // the console was told that the worker could not start
    // What the console was told when a pass had no memory to hand a cell over, since a walk last
    // worked: nothing, that the city stands still meanwhile, or that it runs on.
    enum class eShortageTold : uint8 { kNothing, kCityStandsStill, kCityRunsOn };
    eShortageTold mShortOfMemoryReported = eShortageTold::kNothing;
    cJNThread mThread;
    std::atomic<bool> mStopRequested{false};
    cJNCriticalSection mLock;

    std::list<tTask> mTasks;
    float mProgress = 1.0f;
    std::vector<eMainThreadMessageID> mMessages;
    // The notices that found no memory in mMessages, one bit each (1 << the notice), seen to after
    // those of the queue.
    uint32 mLostMessages = 0;
    std::atomic<bool> mMessagesWaiting{false};
    int32 mZoom = 0, mRotation = 0;
    int32 mExpectedRadius = 1;
    SpiralIterator mSpiral;
    std::vector<VX9Point<int32>> mLoadedCells;
    std::unordered_set<cIKWPersistResource*> mResourceSet;
    cVX9ZoomRotationModelChangeOccupantFilter* mFilter = nullptr;
    tTunables mTunables;
    uint32 mCurrentTuning = 0;
    uint64 mMainPassStart = 0;
    uint64 mLongestPass = 0;

    // The worker's wake-up: set by Wake under mWakeMutex and consumed by WaitForWork.
    std::mutex mWakeMutex;
    std::condition_variable mWakeCondition;
    bool mWakeRequested = false;
};
