// The background loader: tuning, the worker's cycles and batches, the spiral walk, the resource
// set, and the main thread's message pass that turns finished cells into models.
#include "render/loader/vx9_model_background_loader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>

#include "city/city/vx9_city_component.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/manager/occupant_walk.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/occupant_property_lock.h"
#include "occupants/vx9_occupant_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource.h"
#include "props/rules/vx9_render_properties.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/maker/vx9_system_memory.h"
#include "render/maker/vx9_zoom_rotation_model_change_filter.h"
#include "render/properties/vx9_render_property_ids.h"

namespace {

uint64 LoaderSteadyMicroseconds() {
    return static_cast<uint64>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::atomic<cVX9ModelBackgroundLoader::tClock> gLoaderClock{&LoaderSteadyMicroseconds};

uint64 LoaderNow() {
    return gLoaderClock.load(std::memory_order_relaxed)();
}

constexpr uint32 kLoaderCurveCycle = 0x0B579C21;
constexpr uint32 kLoaderCurveSleep = 0x0B579C22;
constexpr uint32 kLoaderCurveMainThread = 0x0B579C23;
constexpr uint32 kLoaderCurveCellLimit = 0x0B579C24;
constexpr uint32 kLoaderCurveOccupiedCost = 0x0B579C25;
constexpr uint32 kLoaderCurveEmptyCost = 0x0B579C26;
constexpr uint32 kLoaderCurveBudget = 0x0B579C27;
constexpr uint32 kLoaderPropertyFetch = 0x0B579C20;
constexpr uint32 kLoaderPropertyLeastMargin = 0x0B579C28;
constexpr uint32 kLoaderPropertyMarginPerMegabyte = 0x0B579C29;
constexpr uint32 kLoaderPropertyMaxWaiting = 0x0B579C2A;
constexpr uint32 kLoaderPropertyResumeThreshold = 0x0B579C2B;

constexpr uint64 kLoaderMaxSleep = 5000000;
constexpr uint64 kLoaderIdleSleep = 1000000;


// Expected view radius in cells per viewport pixel, by zoom.
constexpr float kLoaderRadiusPerPixel[5] = {0.166015625f, 0.0888671875f, 0.044921875f, 0.01953125f, 0.009765625f};

void LoaderConstantCurve(cVX9ModelBackgroundLoader::tCurve& curve, float value) {
    curve.SetConstant(value);
}

} // namespace

cVX9ModelBackgroundLoader::cVX9ModelBackgroundLoader() {
    ReadTunableValues();
}

cVX9ModelBackgroundLoader::~cVX9ModelBackgroundLoader() {
    if (mInitialized)
        Shutdown();
    else
        StopThread();
}

bool cVX9ModelBackgroundLoader::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

uint32 cVX9ModelBackgroundLoader::Release() {
    const uint32 before = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 1) {
        delete this;
        return 0;
    }
    return before - 1;
}

void cVX9ModelBackgroundLoader::SetClock(tClock clock) {
    gLoaderClock.store(clock ? clock : &LoaderSteadyMicroseconds, std::memory_order_relaxed);
}

bool cVX9ModelBackgroundLoader::tCurve::SetPoints(const std::vector<float>& pairs) {
    std::vector<float> points;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (!std::isfinite(pairs[i]) || !std::isfinite(pairs[i + 1]))
            return false;
        points.push_back(pairs[i]);
        points.push_back(pairs[i + 1]);
    }
    if (points.empty())
        return false;
    mPoints.swap(points);
    return true;
}

float cVX9ModelBackgroundLoader::tCurve::GetOutputValue(float x) const {
    const size_t n = mPoints.size() / 2;
    if (n == 0)
        return 0.0f;
    if (!(x > mPoints[0]))
        return mPoints[1];
    for (size_t i = 1; i < n; ++i) {
        const float x0 = mPoints[2 * i - 2], y0 = mPoints[2 * i - 1];
        const float x1 = mPoints[2 * i], y1 = mPoints[2 * i + 1];
        if (x < x1)
            return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
    }
    return mPoints[2 * n - 1];
}

// ---- Life cycle ----

bool cVX9ModelBackgroundLoader::Init(cIVX9ModelLoaderClient* client) {
    if (mInitialized)
        return true;
    // Marked first, so that a shutdown undoes a start that ran out of memory part way.
    mInitialized = true;
    mCurrentTuning = GetCurrentTuning();
    ReadTunableValues();
    mClient = client;
    mFilter = new cVX9ZoomRotationModelChangeOccupantFilter;
    mFilter->AddRef();
    if ((mResourceManager = QP::spRM) != nullptr)
        mResourceManager->AddRef();
    if ((mOccupantManager = QP::spOccupantManager) != nullptr)
        mOccupantManager->AddRef();
    if ((mSimulator = QP::spSimulator) != nullptr)
        mSimulator->AddRef();
    StartThread();
    return true;
}

bool cVX9ModelBackgroundLoader::Shutdown() {
    if (!mInitialized)
        return true;
    mInitialized = false;
    StopThread();
    SimHiddenResume();
    ClearResourceSet();
    mTasks.clear();
    mLoadedCells.clear();
    mMessages.clear();
    mLostMessages = 0;
    mMessagesWaiting = false;
    if (mResourceManager)
        mResourceManager->Release();
    if (mOccupantManager)
        mOccupantManager->Release();
    if (mSimulator)
        mSimulator->Release();
    if (mFilter)
        mFilter->Release();
    mResourceManager = nullptr;
    mOccupantManager = nullptr;
    mSimulator = nullptr;
    mFilter = nullptr;
    mClient = nullptr;
    return true;
}

// ---- Tuning ----

uint32 cVX9ModelBackgroundLoader::GetCurrentTuning() const {
    auto* vehicles = reinterpret_cast<cIKWUnknown*>(QP::spVehicleManager);
    cJNAutoRefCount<cIVX9DrivingModeSource> driving;
    if (vehicles && vehicles->QueryInterface(kIVX9DrivingModeSourceIID, driving.AsPPVoidParam()) && driving &&
        driving->IsDrivingMode())
        return 3;
    return QP::spRenderProperties ? static_cast<uint32>(QP::spRenderProperties->IntValue(kRPBuildingLoaderSpeed)) : 1;
}

void cVX9ModelBackgroundLoader::ReadTunableValues() {
    tTunables t;
    LoaderConstantCurve(t.cycleMicroseconds, 16384.0f);
    LoaderConstantCurve(t.sleepMicroseconds, 65536.0f);
    LoaderConstantCurve(t.mainThreadMicroseconds, 400000.0f);
    LoaderConstantCurve(t.cellsBeforeTimeCheck, 100.0f);
    LoaderConstantCurve(t.occupiedCellCost, 1.0f);
    LoaderConstantCurve(t.emptyCellCost, 0.1f);
    LoaderConstantCurve(t.batchBudget, 8.0f);

    cIKWPersistResourceManager* rm = mResourceManager ? mResourceManager : QP::spRM;
    const uint32 instance = kVX9LoaderTuningInstance + (mCurrentTuning <= 3 ? mCurrentTuning : 0);
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (rm && rm->GetResource(cKWPersistResourceKey(kVX9ExemplarResourceType, kVX9LoaderTuningGroup, instance),
                              kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) &&
        exemplar) {
        const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
        bool fetch = true;
        if (cVXPropertyHelp::GetPropertyValue(holder, kLoaderPropertyFetch, fetch))
            t.fetchResources = fetch;
        const std::pair<uint32, tCurve*> curves[] = {
            {kLoaderCurveCycle, &t.cycleMicroseconds},   {kLoaderCurveSleep, &t.sleepMicroseconds},
            {kLoaderCurveMainThread, &t.mainThreadMicroseconds}, {kLoaderCurveCellLimit, &t.cellsBeforeTimeCheck},
            {kLoaderCurveOccupiedCost, &t.occupiedCellCost}, {kLoaderCurveEmptyCost, &t.emptyCellCost},
            {kLoaderCurveBudget, &t.batchBudget},
        };
        for (const auto& [id, curve] : curves) {
            std::vector<float> points;
            // A curve property without a whole point leaves the default.
            if (cVXPropertyHelp::GetPropertyValue(holder, id, points))
                curve->SetPoints(points);
        }
        // Arrays shorter than five entries set the zooms they reach; the rest keep their defaults.
        std::vector<uint32> margins;
        if (cVXPropertyHelp::GetPropertyValue(holder, kLoaderPropertyLeastMargin, margins))
            for (size_t z = 0; z < 5 && z < margins.size(); ++z)
                t.leastMargin[z] = margins[z];
        std::vector<float> perMegabyte;
        if (cVXPropertyHelp::GetPropertyValue(holder, kLoaderPropertyMarginPerMegabyte, perMegabyte))
            for (size_t z = 0; z < 5 && z < perMegabyte.size(); ++z)
                if (std::isfinite(perMegabyte[z]))
                    t.marginPerFreeMegabyte[z] = perMegabyte[z];
        uint32 maxWaiting = 0;
        if (cVXPropertyHelp::GetPropertyValue(holder, kLoaderPropertyMaxWaiting, maxWaiting) && maxWaiting > 0)
            t.maxWaitingCells = maxWaiting;
        float threshold = 0.0f;
        if (cVXPropertyHelp::GetPropertyValue(holder, kLoaderPropertyResumeThreshold, threshold) &&
            std::isfinite(threshold))
            t.resumeThreshold = std::max(threshold, 0.0f);
    }
    cJNLock lock(mLock);
    mTunables = t;
}

// ---- The worker ----

bool cVX9ModelBackgroundLoader::StartThread() {
    if (mThread.IsValid())
        return false;
    mStopRequested.store(false);
    mThreadState.store(kThreadRunning);
    if (!mThread.Begin(&StaticBackgroundThreadFunction, this))
        return false;
    mThread.SetPriority(3);
    return true;
}

bool cVX9ModelBackgroundLoader::StopThread() {
    if (!mThread.IsValid())
        return true;
    mStopRequested.store(true);
    if (mThreadState.load() == kThreadSuspended)
        ResumeThread();
    Wake();
    mThread.Join(2000000);
    return true;
}

void cVX9ModelBackgroundLoader::ResumeThread() {
    uint32 expected = kThreadSuspended;
    if (mThreadState.compare_exchange_strong(expected, kThreadResumed)) {
        mThread.Resume();
        Wake();
    }
}

void cVX9ModelBackgroundLoader::Wake() {
    {
        std::lock_guard<std::mutex> guard(mWakeMutex);
        mWakeRequested = true;
    }
    mWakeCondition.notify_one();
}

void cVX9ModelBackgroundLoader::WaitForWork(uint64 microseconds) {
    std::unique_lock<std::mutex> guard(mWakeMutex);
    auto woken = [this] { return mWakeRequested || mStopRequested.load(); };
    if (microseconds == 0)
        mWakeCondition.wait(guard, woken);
    else
        mWakeCondition.wait_for(guard, std::chrono::microseconds(microseconds), woken);
    mWakeRequested = false;
}

uint32 cVX9ModelBackgroundLoader::StaticBackgroundThreadFunction(void* loader) {
    return static_cast<cVX9ModelBackgroundLoader*>(loader)->ThreadFunction();
}

// The budget of one batch. Tuning data that gives none (0 or less) still lets each batch take a
// cell: otherwise the load would never be walked, the simulation would stay in its hidden pause,
// and the worker would spend its cycles spinning on the lock.
float cVX9ModelBackgroundLoader::BatchBudget(float progress) const {
    const float budget = mTunables.batchBudget.GetOutputValue(progress);
    return budget > 0.0f ? budget : std::numeric_limits<float>::min();
}

uint32 cVX9ModelBackgroundLoader::ThreadFunction() {
    for (;;) {
        if (mStopRequested.load()) {
            cJNLock lock(mLock);
            AddMainThreadMessage(kResumeSimulation);
            return 0;
        }
        uint64 sleep = 0;
        {
            cJNLock lock(mLock);
            const uint64 cycleStart = LoaderNow();
            float budget = BatchBudget(0.0f);
            bool goOn = true;
            while (!mTasks.empty() && !mLoadingSuspended.load(std::memory_order_relaxed) && goOn) {
                tTask& task = mTasks.front();
                if (budget <= 0.0f) {
                    if (static_cast<float>(LoaderNow() - cycleStart) >=
                        mTunables.cycleMicroseconds.GetOutputValue(task.progress))
                        break;
                    budget = BatchBudget(task.progress);
                }
                if (task.state == 0)
                    BeginLoadTask(task);
                goOn = ContinueLoadTask(task, budget);
                UpdateProgress(task);
                if (task.state == 2)
                    EndLoadTask(task);
            }
            if (mTasks.empty())
                AddMainThreadMessage(kThreadIdle);
            if (mSimHiddenPaused && mProgress > mTunables.resumeThreshold)
                AddMainThreadMessage(kResumeSimulation);
            if (!mTasks.empty()) {
                const float wanted = mTunables.sleepMicroseconds.GetOutputValue(mTasks.front().progress);
                // Held to the longest sleep before it becomes a whole number: tuning data may give
                // a sleep past what 64 bits hold.
                sleep = wanted >= 1.0f ? static_cast<uint64>(std::min(wanted, static_cast<float>(kLoaderMaxSleep)))
                                       : 1;
            } else {
                // Suspended: until a new load or the stop wakes it.
                sleep = mThreadState.load() == kThreadSuspended ? 0 : kLoaderIdleSleep;
            }
        }
        WaitForWork(sleep);
    }
}

void cVX9ModelBackgroundLoader::BeginLoadTask(tTask& task) {
    const VX9Rect<int32>& r = task.cellRect;
    mSpiral = SpiralIterator();
    mSpiral.SetBounds(r.left, r.top, std::max(r.right, r.left), std::max(r.bottom, r.top));
    mSpiral.SetStart(task.centreCell.x, task.centreCell.y);
    task.state = 1;
}

bool cVX9ModelBackgroundLoader::ContinueLoadTask(tTask& task, float& budget) {
    bool appended = false, finished = false;
    while (budget > 0.0f && mLoadedCells.size() < mTunables.maxWaitingCells) {
        int32 x = 0, z = 0;
        if (!mSpiral.Next(x, z)) {
            task.state = 2;
            finished = true;
            break;
        }
        if (mTunables.fetchResources) {
            tVX9OccupantList occupants;
            const int32 cell[2] = {x, z};
            if (mOccupantManager)
                mOccupantManager->GetOccupantsByStandardCityCells(occupants, cell, cell, mFilter, 0xFFFFFFFF);
            if (!occupants.empty()) {
                for (cIVX9Occupant* occupant : occupants)
                    LoadResourcesForOccupant(occupant, mZoom, mRotation);
                mOccupantManager->ReleaseOccupantList(occupants);
                budget -= mTunables.occupiedCellCost.GetOutputValue(task.progress);
            } else {
                budget -= mTunables.emptyCellCost.GetOutputValue(task.progress);
            }
        }
        // Without memory to hand the cell over, it is passed over as one whose models cannot be
        // made: the view makes them when it comes to draw them.
        try {
            mLoadedCells.emplace_back(x, z);
            appended = true;
        } catch (const std::bad_alloc&) {
        }
    }
    budget = -1.0f;
    if (appended)
        AddMainThreadMessage(kCellsLoaded);
    if (finished) {
        AddMainThreadMessage(kZoomLevelLoaded);
        AddMainThreadMessage(kResumeSimulation);
    }
    return mLoadedCells.size() < mTunables.maxWaitingCells;
}

void cVX9ModelBackgroundLoader::EndLoadTask(tTask& task) {
    if (!mTasks.empty() && &mTasks.front() == &task)
        mTasks.pop_front();
}

void cVX9ModelBackgroundLoader::UpdateProgress(tTask& task) {
    // (2R)^2 - P with R the rings walked and P the cells waiting; while more cells wait than that,
    // the progress is 0 (not a large negative number that every tuning curve would then be fed).
    const int64 rings = static_cast<int64>(mSpiral.GetRing());
    const int64 square = (2 * rings) * (2 * rings) - static_cast<int64>(mLoadedCells.size());
    const float root = square > 0 ? std::floor(std::sqrt(static_cast<double>(square))) : 0.0f;
    task.progress = root / static_cast<float>(mExpectedRadius + 1);
    mProgress = task.progress;
}

float cVX9ModelBackgroundLoader::FrontProgress() const {
    return mTasks.empty() ? 0.0f : mTasks.front().progress;
}

void cVX9ModelBackgroundLoader::LoadResourcesForOccupant(cIVX9Occupant* occupant, int32 zoom, int32 rotation) {
    // Out of memory, the occupant's models are not fetched ahead, as when they cannot be made: the
    // worker goes on with the load (an exception on it would end the program).
    try {
        FetchResourcesForOccupant(occupant, zoom, rotation);
    } catch (const std::bad_alloc&) {
    }
}

void cVX9ModelBackgroundLoader::FetchResourcesForOccupant(cIVX9Occupant* occupant, int32 zoom,
                                                          int32 rotation) {
    if (const cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject()) {
        if ((placeable->GetZoomLevelsCreatedFor() & (1u << zoom)) != 0 &&
            (placeable->GetRotationsCreatedFor() & (1u << rotation)) != 0)
            return;
    }
    if (mResourceManager == nullptr)
        return;
    uint32 state = 0;
    int32 orientation = 0;
    cVX9ModelMakerUtility::GetOccupantOrientationAndState(occupant, state, orientation);
    uint32 type = kVX9ModelResourceType, group = kVX9FallbackModelGroup;
    std::vector<uint32> ids;
    {
        // The main thread may be adding to this occupant's own properties meanwhile.
        std::lock_guard<std::mutex> guard(VX9OccupantPropertyLock());
        cVX9ModelMakerUtility::GetAllModelInstanceIDs(
            ids, nullptr, occupant, zoom, rotation, orientation,
            cVX9ModelMakerUtility::HasProperty(occupant, kVX9PropertyIgnoreOrientation), state, &type,
            &group);
    }
    for (uint32 id : ids) {
        if (id == 0)
            continue;
        cIKWPersistResource* resource = nullptr;
        if (!mResourceManager->GetResource(cKWPersistResourceKey(type, group, id), kIKWPersistResourceIID,
                                           reinterpret_cast<void**>(&resource), 0, nullptr) ||
            resource == nullptr)
            continue;
        bool added = false;
        try {
            added = mResourceSet.insert(resource).second;
        } catch (const std::bad_alloc&) {
            resource->Release();
            throw;
        }
        if (!added)
            resource->Release();
    }
}

void cVX9ModelBackgroundLoader::ClearResourceSet() {
    cJNLock lock(mLock);
    for (cIKWPersistResource* resource : mResourceSet)
        resource->Release();
    mResourceSet.clear();
}

void cVX9ModelBackgroundLoader::AddMainThreadMessage(eMainThreadMessageID message) {
    // Without memory for the queue (an exception on the worker would end the program) the notice is
    // kept as a bit, for the main thread's pass to see to after the queue. A pause is dropped: seen
    // to late, it could come after the load's resume and hold the city still; without it the city
    // runs on while the load is walked.
    try {
        mMessages.push_back(message);
    } catch (const std::bad_alloc&) {
        if (message != kPauseSimulation)
            mLostMessages |= 1u << message;
    }
    mMessagesWaiting.store(true, std::memory_order_release);
}

// ---- Loads, from the main thread ----

bool cVX9ModelBackgroundLoader::StartLoadingForZoomAndRotation(int32 zoom, int32 rotation,
                                                               const VX9Rect<int32>& cellRect,
                                                               const VX9Point<int32>& centreCell) {
    cJNLock lock(mLock);
    const uint32 tuning = GetCurrentTuning();
    if (tuning != mCurrentTuning) {
        mCurrentTuning = tuning;
        ReadTunableValues();
    }
    mTasks.clear();
    mProgress = 0.0f;
    ClearResourceSet();
    mLoadedCells.clear();
    // A finished load whose notice still waits is replaced by this one: the notice would tell the
    // client that this load is done.
    std::erase(mMessages, kZoomLevelLoaded);
    mLostMessages &= ~(1u << kZoomLevelLoaded);
    mZoom = std::clamp<int32>(zoom, 0, 4);
    mRotation = std::clamp<int32>(rotation, 0, 3);
    const uint32 width = mClient ? mClient->GetViewportWidth() : 0;
    mExpectedRadius = static_cast<int32>(static_cast<float>(width) * kLoaderRadiusPerPixel[mZoom]);
    if (mFilter)
        mFilter->SetZoomAndRotation(mZoom, mRotation);
    if (mClient == nullptr || !mClient->HasView()) {
        // The load this one replaced is gone and none takes its place: its hidden pause, taken or
        // still queued, is lifted as on a cancel, or the city would stand still until a view came
        // and a load ended (the model maker counts this refusal as done and cancels nothing).
        AddMainThreadMessage(kResumeSimulation);
        return false;
    }
    // Without its worker (no thread could be started: the system's limit reached) a load would never
    // be walked, and the hidden pause it takes would hold the city still for good: it is refused (the
    // model maker then makes the models itself), and the next load tries to start the worker again.
    if (!mThread.IsValid() && !StartThread()) {
        if (!mNoWorkerReported)
            MacDebug::MessageToConsole("The city's models are made as the view needs them, not ahead: no "
                                       "thread could be started to load them.");
        mNoWorkerReported = true;
        return false;
    }
    mNoWorkerReported = false; // a later outage is told again
    tTask task;
    task.cellRect = cellRect;
    task.centreCell = centreCell;
    mTasks.push_back(task);
    // A resume of the last load that found no room in the queue came before this pause.
    mLostMessages &= ~(1u << kResumeSimulation);
    AddMainThreadMessage(kPauseSimulation);
    if (mThreadState.load() == kThreadSuspended)
        ResumeThread();
    Wake();
    return true;
}

void cVX9ModelBackgroundLoader::RefocusLoadToNewViewLocation(const VX9Rect<int32>& cellRect,
                                                             const VX9Point<int32>& centreCell) {
    cJNLock lock(mLock);
    for (tTask& task : mTasks) {
        if (task.kind != 0)
            continue;
        task.progress = 0.0f;
        task.cellRect = cellRect;
        task.centreCell = centreCell;
        mLoadedCells.clear();
        if (&task == &mTasks.front() && task.state != 0) {
            // The spiral belongs to the front task: restart it on the new rectangle and centre.
            const uint32 state = task.state;
            BeginLoadTask(task);
            task.state = state;
        }
        break;
    }
    Wake();
}

void cVX9ModelBackgroundLoader::CancelAllLoadTasks() {
    cJNLock lock(mLock);
    mTasks.clear();
    mLoadedCells.clear();
    ClearResourceSet();
    // The hidden pause lasts while a load runs, and it is the load's end that lifts it: with no load
    // left, nothing would, and the city would stand still until the view next moved. The resume
    // goes after whatever the queue holds, a pause the main thread has not taken yet included (and
    // the queue may be walked by the very pass this is called from: it is only appended to).
    AddMainThreadMessage(kResumeSimulation);
}

void cVX9ModelBackgroundLoader::ResumeLoading() {
    mLoadingSuspended.store(false, std::memory_order_relaxed);
    Wake();
}

void cVX9ModelBackgroundLoader::SimHiddenPause() {
    if (mSimHiddenPaused)
        return;
    if (mSimulator)
        mSimulator->HiddenPause();
    mSimHiddenPaused = true;
}

void cVX9ModelBackgroundLoader::SimHiddenResume() {
    if (!mSimHiddenPaused)
        return;
    if (mSimulator)
        mSimulator->HiddenResume();
    mSimHiddenPaused = false;
}

void cVX9ModelBackgroundLoader::ExpandLoadRect(VX9Rect<int32>& cellRect, int32 zoom) const {
    const int32 z = std::clamp<int32>(zoom, 0, 4);
    uint32 total = 0, freeMegabytes = 0;
    if (!VX9GetSystemMemory(total, freeMegabytes))
        freeMegabytes = 0;
    const double byMemory = static_cast<double>(freeMegabytes) * mTunables.marginPerFreeMegabyte[z];
    int64 margin = std::isfinite(byMemory) ? static_cast<int64>(std::clamp(byMemory, 0.0, 1.0e6)) : 0;
    margin = std::max<int64>(margin, mTunables.leastMargin[z]);
    margin = std::min<int64>(margin, 1 << 20);
    const int32 m = static_cast<int32>(margin);
    cellRect.left -= m;
    cellRect.top -= m;
    cellRect.right += m;
    cellRect.bottom += m;
}

// ---- The main thread's message pass ----

void cVX9ModelBackgroundLoader::ProcessBackgroundThreadToMainThreadCommunications() {
    if (!mMessagesWaiting.load(std::memory_order_acquire))
        return;
    cJNLock lock(mLock);
    mMainPassStart = LoaderNow();
    bool stopped = false;
    bool drained = false;
    for (size_t i = 0; i < mMessages.size() && !stopped; ++i) {
        switch (mMessages[i]) {
        case kCellsLoaded:
            if (!mLoadedCells.empty()) {
                const bool wasFull = mLoadedCells.size() >= mTunables.maxWaitingCells;
                stopped = !ProcessLoadedCells();
                drained = drained || wasFull;
            }
            break;
        case kZoomLevelLoaded:
            if (mClient)
                mClient->LoadForZoomLevelCompleted(mZoom);
            break;
        case kThreadIdle:
            // The worker then waits until a load or the stop wakes it. (The platform's thread
            // suspension would only put the calling main thread to sleep for 50 ms.)
            if (mTasks.empty() && mThreadState.load() != kThreadSuspended)
                mThreadState.store(kThreadSuspended);
            break;
        case kPauseSimulation:
            SimHiddenPause();
            break;
        case kResumeSimulation:
            SimHiddenResume();
            break;
        }
    }
    if (!stopped) {
        mMessages.clear();
        ProcessLostMessages(drained);
        // What the client queued meanwhile waits for the next pass.
        if (mMessages.empty() && mLostMessages == 0)
            mMessagesWaiting.store(false, std::memory_order_release);
    }
    mLongestPass = std::max(mLongestPass, LoaderNow() - mMainPassStart);
    // A worker that stopped on a full queue goes on now rather than after its sleep.
    if (drained)
        Wake();
}

// The notices that found no memory, in the order the worker sends them, each seen to as its own
// notice is, once: the cells first, and the rest when no cell waits (as the queue keeps its later
// notices while its cells remain); those the pass did not reach stay for the next.
void cVX9ModelBackgroundLoader::ProcessLostMessages(bool& drained) {
    if (mLostMessages == 0)
        return;
    if ((mLostMessages & (1u << kCellsLoaded)) != 0 && !mLoadedCells.empty()) {
        const bool wasFull = mLoadedCells.size() >= mTunables.maxWaitingCells;
        const bool done = ProcessLoadedCells();
        drained = drained || wasFull;
        if (!done)
            return;
    }
    const uint32 lost = mLostMessages;
    mLostMessages = 0;
    if ((lost & (1u << kZoomLevelLoaded)) != 0 && mClient)
        mClient->LoadForZoomLevelCompleted(mZoom);
    if ((lost & (1u << kThreadIdle)) != 0 && mTasks.empty() && mThreadState.load() != kThreadSuspended)
        mThreadState.store(kThreadSuspended);
    if ((lost & (1u << kResumeSimulation)) != 0)
        SimHiddenResume();
}

bool cVX9ModelBackgroundLoader::ProcessLoadedCells() {
    const float progress = FrontProgress();
    const float cellLimit = mTunables.cellsBeforeTimeCheck.GetOutputValue(progress);
    const float timeLimit = mTunables.mainThreadMicroseconds.GetOutputValue(progress);
    size_t handled = 0;
    for (const VX9Point<int32>& cell : mLoadedCells) {
        if (mOccupantManager && mClient) {
            const int32 at[2] = {cell.x, cell.y};
            const bool walked = VX9ForEachOccupantByStandardCityCells(
                *mOccupantManager, at, at, mFilter, [&](cIVX9Occupant* occupant) {
                    mClient->LoadOccupantModelsForZoomAndRotation(occupant, mZoom, mRotation);
                });
            // A walk that failed (no memory for its own lists) may have missed some of the cell's
            // occupants: the cell waits, with those after it, for a later pass, which hands its
            // occupants over again (the client makes only the models an occupant lacks). Passed
            // over, they would have no models until the view changed.
            if (!walked && mOccupantManager->IsInitialized()) {
                // The city stands still while the load's hidden pause lasts (until most of its
                // cells are handed over) and goes on after it; said once, as it is, for as long as
                // the memory stays short, and again when the city stops or goes on meanwhile (the
                // pause can lift with the memory still short, when a move of the view lets go of
                // the cells it waited for, and a later load's pause can hold the city again).
                const eShortageTold told =
                    mSimHiddenPaused ? eShortageTold::kCityStandsStill : eShortageTold::kCityRunsOn;
                if (mShortOfMemoryReported != told)
                    MacDebug::MessageToConsole(
                        mSimHiddenPaused
                            ? "The city stands still while the models of the view wait: no memory "
                              "was left to hand them over. It goes on once there is."
                            : "The models of the view wait: no memory was left to hand them "
                              "over. They are handed over once there is.");
                mShortOfMemoryReported = told;
                break;
            }
            mShortOfMemoryReported = eShortageTold::kNothing;
        }
        ++handled;
        if (static_cast<float>(handled) > cellLimit && static_cast<float>(LoaderNow() - mMainPassStart) > timeLimit)
            break;
    }
    mLoadedCells.erase(mLoadedCells.begin(), mLoadedCells.begin() + static_cast<ptrdiff_t>(handled));
    return mLoadedCells.empty();
}

// ---- Queries under the lock ----

bool cVX9ModelBackgroundLoader::HasTasks() {
    cJNLock lock(mLock);
    return !mTasks.empty();
}

float cVX9ModelBackgroundLoader::GetProgress() {
    cJNLock lock(mLock);
    return mProgress;
}

size_t cVX9ModelBackgroundLoader::LoadedCellCount() {
    cJNLock lock(mLock);
    return mLoadedCells.size();
}

size_t cVX9ModelBackgroundLoader::ResourceSetSize() {
    cJNLock lock(mLock);
    return mResourceSet.size();
}

std::vector<cVX9ModelBackgroundLoader::eMainThreadMessageID> cVX9ModelBackgroundLoader::PendingMessages() {
    cJNLock lock(mLock);
    return mMessages;
}
