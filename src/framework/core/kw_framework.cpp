#include "framework/core/kw_framework.h"

#include "framework/core/jn_service_accessors.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>

#include "framework/core/jn_exception_notification.h"
#include "framework/core/kw_app.h"
#include "framework/object/kw_com.h"
#include "framework/object/ref_slot.h"
#include "os/frame_log.h"
#include "util/base/scope_exit.h"
#include "util/text/jn_app_cmd_line.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_environment.h"

cKWFramework* cKWFramework::mpFrameWork = nullptr;
cKWFramework* cKWFramework::mpSavedFrameWork = nullptr;
cIKWApp* cKWFramework::mpApp = nullptr;
int32 cKWFramework::mnReturnCode = 0;

cIKWFrameWork* JNGetFramework() {
    return cKWFramework::FrameWork();
}
cIKWFrameWork* JNGetFrameWork() {
    return cKWFramework::FrameWork();
}

namespace {

// Sets a busy flag for the length of a scope and puts back what was there before.
class cBusyFlag {
public:
    explicit cBusyFlag(bool& flag) : mFlag(flag), mOld(flag) { mFlag = true; }
    ~cBusyFlag() { mFlag = mOld; }
    cBusyFlag(const cBusyFlag&) = delete;
    cBusyFlag& operator=(const cBusyFlag&) = delete;

private:
    bool& mFlag;
    bool mOld;
};

} // namespace

cKWFramework::cKWFramework() : mCOM(std::make_unique<cKWCOM>()), mCmdLine(std::make_unique<cJNCmdLine>()) {
    auto* notification = new cJNExceptionNotification;
    notification->AddRef();
    mpExceptionNotification = notification;
}

cKWFramework::~cKWFramework() {
    JNDropServiceCaches();
    if (mpFrameWork == this)
        mpFrameWork = nullptr;
    if (mpSavedFrameWork == this)
        mpSavedFrameWork = nullptr;
    mpExceptionNotification->Release();
    ReleaseStandardStreams();
    // Let go of the services in the order they would shut down.
    mHooks.clear();
    mIdleList.clear();
    mIdleHold.clear();
    mTickList.clear();
    mTickHold.clear();
    mById.clear();
    while (!mByPriority.empty())
        mByPriority.erase(mByPriority.begin());
}

bool cKWFramework::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWFrameWorkIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWFrameWork*>(this);
    } else if (iid == kIKWFrameWorkW32IID) {
        *out = static_cast<cIKWFrameWorkW32*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32 cKWFramework::AddRef() {
    cJNLock lock(mCS);
    return ++mRefCount;
}

uint32 cKWFramework::Release() {
    cJNLock lock(mCS);
    if (mRefCount < 2)
        return 0;
    return --mRefCount;
}

cIKWCOM* cKWFramework::GetCOMObject() {
    return mCOM.get();
}

// ---- Services ----

bool cKWFramework::AddSystemService(cIKWSystemService* service) {
    if (service == nullptr)
        return false;
    cJNLock lock(mCS);
    // The busy flags are looked at under the lock, so they only refuse calls made from inside a
    // copy or a lookup on this same thread, never a registration from another thread.
    if (mServiceListCopying || mServiceLookup)
        return false;
    const int32 priority = service->GetServicePriority();
    const uint32 id = service->GetServiceID();
    if (mById.count(id) != 0)
        return false;
    mByPriority.emplace(priority, service); // after the services of equal priority
    mById.emplace(id, service);
    return true;
}

bool cKWFramework::EraseService(tServiceList& list, cIKWSystemService* service) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == service) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

bool cKWFramework::RemoveSystemService(cIKWSystemService* service) {
    // Cached accessors must not hand the service out once it is gone; they are dropped after the
    // lock is released.
    struct cDropCachesOnExit {
        ~cDropCachesOnExit() { JNDropServiceCaches(); }
    } dropCaches;
    tServiceRef keep(service); // the last reference goes outside the lock
    cJNLock lock(mCS);
    if (mServiceListCopying || mServiceLookup)
        return false;
    // A pass may be running with plain pointers to the service: keep it alive until it ends.
    if (mTickDepth > 0)
        mTickHold.emplace_back(service);
    if (mIdleDepth > 0)
        mIdleHold.emplace_back(service);
    EraseService(mIdleList, service);
    EraseService(mTickList, service);
    {
        cBusyFlag busy(mServiceListCopying);
        for (auto it = mByPriority.begin(); it != mByPriority.end(); ++it) {
            if (it->second.get() == service) {
                mByPriority.erase(it);
                break;
            }
        }
    }
    {
        cBusyFlag busy(mServiceLookup);
        for (auto it = mById.begin(); it != mById.end(); ++it) {
            if (it->second.get() == service) {
                mById.erase(it);
                break;
            }
        }
    }
    return true;
}

bool cKWFramework::GetSystemService(uint32 serviceId, uint32 iid, void** out) {
    cJNLock lock(mCS);
    auto it = mById.find(serviceId);
    if (it == mById.end())
        return false;
    cBusyFlag busy(mServiceLookup);
    return it->second->QueryInterface(iid, out);
}

void cKWFramework::MakeSystemServiceListCopy(tServiceList& list, bool ascending) {
    cJNLock lock(mCS);
    cBusyFlag busy(mServiceListCopying);
    list.reserve(list.size() + mByPriority.size());
    if (ascending) {
        for (auto& entry : mByPriority)
            list.push_back(entry.second);
    } else {
        for (auto it = mByPriority.rbegin(); it != mByPriority.rend(); ++it)
            list.push_back(it->second);
    }
}

bool cKWFramework::EnumSystemServices(cIKWUnknownEnumerator& e, cIKWUnknown* context, uint32 data) {
    tServiceList services;
    MakeSystemServiceListCopy(services, false);
    for (auto& service : services) {
        cJNAutoRefCount<cIKWUnknown> unknown;
        if (service->QueryInterface(kIKWUnknownIID, unknown.AsPPVoidParam()))
            e.Enumerate(unknown, context, data);
    }
    return true;
}

// ---- Hooks ----

bool cKWFramework::AddHook(cIKWFrameWorkHooks* hook) {
    if (hook == nullptr)
        return false;
    cJNLock lock(mCS);
    if (mHookListCopying)
        return false;
    for (auto& h : mHooks)
        if (h.get() == hook)
            return false;
    mHooks.emplace_back(hook);
    return true;
}

bool cKWFramework::RemoveHook(cIKWFrameWorkHooks* hook) {
    tHookRef keep(hook);
    cJNLock lock(mCS);
    if (mHookListCopying)
        return false;
    for (auto it = mHooks.begin(); it != mHooks.end(); ++it) {
        if (it->get() == hook) {
            mHooks.erase(it);
            return true;
        }
    }
    return false;
}

bool cKWFramework::CallHooks(eHook which) {
    std::vector<tHookRef> hooks;
    bool copied = true;
    {
        cJNLock lock(mCS);
        if (mHookListCopying)
            return false;
        cBusyFlag busy(mHookListCopying);
        try {
            hooks = mHooks;
        } catch (const std::bad_alloc&) {
            copied = false;
        }
    }
    if (copied) {
        for (auto& hook : hooks)
            CallHook(hook.get(), which);
        return true;
    }
    // No memory for the copy (a quit out of memory still tells every hook): the list itself is
    // walked, each hook held for its call; one that removes itself leaves the next in its place.
    for (size_t at = 0;;) {
        tHookRef hook;
        {
            cJNLock lock(mCS);
            if (at >= mHooks.size())
                break;
            hook = mHooks[at];
        }
        CallHook(hook.get(), which);
        cJNLock lock(mCS);
        if (at < mHooks.size() && mHooks[at].get() == hook.get())
            ++at;
    }
    return true;
}

void cKWFramework::CallHook(cIKWFrameWorkHooks* hook, eHook which) {
    switch (which) {
    case eHook::PreFrameWorkInit:
        hook->PreFrameWorkInit();
        break;
    case eHook::PreAppInit:
        hook->PreAppInit();
        break;
    case eHook::PostAppInit:
        hook->PostAppInit();
        break;
    case eHook::PreAppShutdown:
        hook->PreAppShutdown();
        break;
    case eHook::PostAppShutdown:
        hook->PostAppShutdown();
        break;
    case eHook::PostSystemServiceShutdown:
        hook->PostSystemServiceShutdown();
        break;
    }
}

bool cKWFramework::HookPreFrameWorkInit() {
    return CallHooks(eHook::PreFrameWorkInit);
}
bool cKWFramework::HookPreAppInit() {
    return CallHooks(eHook::PreAppInit);
}
bool cKWFramework::HookPostAppInit() {
    return CallHooks(eHook::PostAppInit);
}
bool cKWFramework::HookPreAppShutdown() {
    return CallHooks(eHook::PreAppShutdown);
}
bool cKWFramework::HookPostAppShutdown() {
    return CallHooks(eHook::PostAppShutdown);
}
bool cKWFramework::HookPostSystemServiceShutdown() {
    return CallHooks(eHook::PostSystemServiceShutdown);
}

// ---- Tick and idle ----

bool cKWFramework::AddToTick(cIKWSystemService* service) {
    if (service == nullptr)
        return false;
    cJNLock lock(mCS);
    if (mTickListCopying)
        return false;
    const int32 t = service->GetServiceTickPriority();
    const uint32 id = service->GetServiceID();
    auto place = mTickList.end();
    for (auto it = mTickList.begin(); it != mTickList.end(); ++it) {
        if ((*it)->GetServiceID() == id)
            return true;
        if (place == mTickList.end() && (*it)->GetServiceTickPriority() < t)
            place = it;
    }
    mTickList.emplace(place, service);
    return true;
}

bool cKWFramework::RemoveFromTick(cIKWSystemService* service) {
    tServiceRef keep(service);
    cJNLock lock(mCS);
    if (mTickListCopying)
        return false;
    if (mTickDepth > 0)
        mTickHold.emplace_back(service);
    return EraseService(mTickList, service);
}

bool cKWFramework::AddToOnIdle(cIKWSystemService* service) {
    if (service == nullptr)
        return false;
    cJNLock lock(mCS);
    if (mIdleListCopying)
        return false;
    for (auto& s : mIdleList)
        if (s.get() == service)
            return false;
    mIdleList.emplace_back(service);
    return true;
}

bool cKWFramework::RemoveFromOnIdle(cIKWSystemService* service) {
    tServiceRef keep(service);
    cJNLock lock(mCS);
    if (mIdleListCopying)
        return false;
    if (mIdleDepth > 0)
        mIdleHold.emplace_back(service);
    return EraseService(mIdleList, service);
}

int32 cKWFramework::GetOnIdleInterval() const {
    cJNLock lock(mCS);
    return mIdleInterval;
}

bool cKWFramework::SetOnIdleInterval(int32 n) {
    cJNLock lock(mCS);
    mIdleInterval = n < 1 ? 1 : n;
    return true;
}

bool cKWFramework::ToggleTick(bool enabled) {
    mTickEnabled = enabled;
    return true;
}

void cKWFramework::CopyPassList(const tServiceList& list, bool& copyingFlag,
                                std::vector<cIKWSystemService*>& out) {
    // Plain pointers only: no reference is taken or dropped per service per pass. Services removed
    // during the pass stay alive through the hold lists.
    cBusyFlag busy(copyingFlag);
    out.reserve(list.size());
    for (const auto& service : list)
        out.push_back(service.get());
}

void cKWFramework::EndPass(int32& depth, tServiceList& hold) {
    tServiceList released;
    {
        cJNLock lock(mCS);
        if (depth == 1)
            released.swap(hold);
        --depth;
    }
    // `released` lets go of the held services here, outside the lock.
}

bool cKWFramework::OnTick(uint32 tick) {
    std::vector<cIKWSystemService*> services;
    {
        cJNLock lock(mCS);
        ++mTickDepth;
        CopyPassList(mTickList, mTickListCopying, services);
    }
    // The pass ends even when a service throws out of it.
    const cJNScopeExit end([this] { EndPass(mTickDepth, mTickHold); });
    for (cIKWSystemService* service : services)
        service->OnTick(tick);
    return true;
}

bool cKWFramework::OnIdle() {
    uint32 entry;
    {
        cJNLock lock(mCS);
        entry = mIdleEntries++;
    }
    {
        const platform::FrameWorkTimer logged("ticks");
        static_cast<cIKWFrameWork*>(this)->OnTick(entry);
    }

    std::vector<cIKWSystemService*> services;
    uint32 pass = 0;
    {
        cJNLock lock(mCS);
        ++mIdleDepth;
        if ((entry + 1) % static_cast<uint32>(mIdleInterval) == 0) {
            pass = ++mIdlePasses;
            CopyPassList(mIdleList, mIdleListCopying, services);
        }
    }
    const cJNScopeExit end([this] { EndPass(mIdleDepth, mIdleHold); });
    for (cIKWSystemService* service : services)
        service->OnIdle(pass);
    return true;
}

// ---- Quit, application, debugging ----

bool cKWFramework::Quit(int32 code) {
    mExitCode = code;
    mQuitRequested = true;
    return true;
}

void cKWFramework::AbortiveQuit(int32 code) {
    static_cast<cIKWFrameWork*>(this)->Quit(code);
    std::exit(code);
}

void cKWFramework::SetCommandLine(const cJNCmdLine& cmdLine) {
    cJNLock lock(mCS);
    *mCmdLine = cmdLine;
}

cIKWCmdLine* cKWFramework::CommandLine() {
    return mCmdLine.get();
}

bool cKWFramework::SetDebugStream(cIKWDebugStream* stream) {
    cJNLock lock(mCS);
    mpDebugStream = stream;
    return true;
}

bool cKWFramework::SetDebugLevel(int32 level) {
    mDebugLevel = level;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(level));
    JNSetEnvironmentVariable("KWFRAMEWORK_DEBUG_LEVEL", text);
    return true;
}

bool cKWFramework::SetApplication(cIKWApp* app) {
    cJNLock lock(mCS);
    sSetApplication(app);
    return true;
}

cIKWApp* cKWFramework::Application() const {
    return mpApp;
}

cIKWExceptionNotification* cKWFramework::ExceptionNotificationObj() const {
    return mpExceptionNotification;
}

bool cKWFramework::SetMainHWND(void* handle) {
    mpMainWindow = handle;
    return true;
}

void cKWFramework::sSetFrameWork(cKWFramework* fw) {
    if (fw) {
        fw->AddRef();
        fw->AddRef();
    }
    cKWFramework* old = mpFrameWork;
    if (old != fw)
        JNDropServiceCaches();
    mpFrameWork = fw;
    mpSavedFrameWork = fw;
    if (old && old != fw) {
        old->Release();
        old->Release();
    }
}

void cKWFramework::sSetApplication(cIKWApp* app) {
    if (app != mpApp)
        JNHoldInSlot(mpApp, app);
}

// ---- Start-up bands and shutdown phases ----

bool cKWFramework::StartService(cIKWSystemService* service) {
    if (!service->Init())
        return false;
    service->SetServiceRunning(true);
    return true;
}

bool cKWFramework::StopService(cIKWSystemService* service) {
    // Only what started is shut down: a service whose Init failed, or whose band never ran, has
    // nothing to undo.
    if (!service->IsServiceRunning())
        return true;
    if (!service->Shutdown())
        return false;
    service->SetServiceRunning(false);
    return true;
}

bool cKWFramework::PreAppInit() {
    if (cIKWApp* app = Application()) {
        cJNAutoRefCount<cIKWSystemService> appService;
        if (app->QueryInterface(kIKWSystemServiceIID, appService.AsPPVoidParam()))
            AddSystemService(appService);
    }
    tServiceList services;
    MakeSystemServiceListCopy(services, false);
    for (auto& service : services) {
        if (service->GetServicePriority() <= kKWAppBandTop)
            break;
        StartService(service);
    }
    return true;
}

bool cKWFramework::AppInit() {
    tServiceList services;
    MakeSystemServiceListCopy(services, false);
    for (auto& service : services) {
        const int32 priority = service->GetServicePriority();
        if (priority > kKWAppBandTop)
            continue;
        if (priority <= kKWPostAppBandTop)
            break;
        if (!StartService(service)) {
            cJNAutoRefCount<cIKWUnknown> app;
            if (service->QueryInterface(kIKWAppIID, app.AsPPVoidParam()))
                return false;
        }
    }
    return true;
}

bool cKWFramework::PostAppInit() {
    tServiceList services;
    MakeSystemServiceListCopy(services, false);
    for (auto& service : services)
        if (service->GetServicePriority() <= kKWPostAppBandTop)
            StartService(service);
    return true;
}

bool cKWFramework::StopServices(bool (*inBand)(int32)) {
    tServiceList services;
    bool copied = true;
    try {
        MakeSystemServiceListCopy(services, true);
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    bool ok = true;
    if (copied) {
        for (auto& service : services)
            if (inBand(service->GetServicePriority()))
                ok = StopService(service) && ok;
        return ok;
    }
    // No memory for the copy (a quit out of memory still stops every service): the services are
    // taken from the list itself in the same order, each held for its shutdown; one that removes
    // itself leaves the next in its place.
    for (size_t at = 0;;) {
        tServiceRef service;
        {
            cJNLock lock(mCS);
            if (at >= mByPriority.size())
                break;
            service = std::next(mByPriority.begin(), static_cast<std::ptrdiff_t>(at))->second;
        }
        if (inBand(service->GetServicePriority()))
            ok = StopService(service) && ok;
        cJNLock lock(mCS);
        if (at < mByPriority.size() &&
            std::next(mByPriority.begin(), static_cast<std::ptrdiff_t>(at))->second.get() == service.get())
            ++at;
    }
    return ok;
}

bool cKWFramework::PreAppShutdown() {
    return StopServices([](int32 priority) { return priority <= kKWPostAppBandTop; });
}

bool cKWFramework::AppShutdown() {
    return StopServices(
        [](int32 priority) { return priority > kKWPostAppBandTop && priority <= kKWAppBandTop; });
}

bool cKWFramework::PostAppShutdown() {
    return StopServices([](int32 priority) { return priority > kKWAppBandTop; });
}

// ---- Start-up entry ----

int32 cKWFramework::Main(const cJNCmdLine& cmdLine, bool consoleMode) {
    mnReturnCode = 0;
    if (sInit(cmdLine, consoleMode))
        sRun();
    sShutdown();
    return mnReturnCode;
}

bool cKWFramework::sInit(const cJNCmdLine& cmdLine, bool consoleMode) {
    // Each start-up begins with a clean result: a failure of an earlier run does not stick.
    mnReturnCode = 0;
    cKWFramework* fw = mpFrameWork;
    cIKWApp* app = mpApp;
    if (fw == nullptr || app == nullptr) {
        mnReturnCode = -1;
        return false;
    }
    fw->mPreFrameWorkInitDone = false;
    fw->mServicesStarted = false;
    fw->mQuitRequested = false;
    fw->mExitCode = 0;

    fw->mState = 0;
    fw->SetCommandLine(cmdLine);
    cJNAppCmdLine::FixCommandLine(*fw->mCmdLine, nullptr);
    fw->SetConsoleMode(consoleMode);

    cKWCOM& com = *fw->mCOM;
    if (com.RealInit())
        com.SetServiceRunning(true);
    {
        cJNAutoRefCount<cIKWSystemService> comService;
        if (com.QueryInterface(kIKWSystemServiceIID, comService.AsPPVoidParam()))
            fw->AddSystemService(comService);
    }

    app->AddApplicationServicesHere();
    app->AddCOMDirectorsHere();
    app->AddDynamicLibrariesHere();
    fw->mState = 1;

    if (!app->PreFrameWorkInit()) {
        com.RealShutdown();
        mnReturnCode = -1;
        return false;
    }
    fw->mPreFrameWorkInitDone = true;

    fw->HookPreFrameWorkInit();
    fw->mState = 2;
    fw->mState = 3;
    fw->mServicesStarted = true;
    fw->PreAppInit();
    fw->HookPreAppInit();
    fw->mState = 4;

    if (!fw->AppInit()) {
        mnReturnCode = -1;
        return false;
    }

    fw->ToggleTick(true);
    fw->mState = 5;
    fw->PostAppInit();
    fw->mState = 6;
    app->PostFrameWorkInit();
    fw->HookPostAppInit();
    return mnReturnCode == 0;
}

bool cKWFramework::sRun() {
    cKWFramework* fw = mpFrameWork;
    if (fw == nullptr)
        return false;
    cIKWApp* app = fw->Application();
    fw->mState = 7;
    if (app == nullptr || !app->KWRun())
        fw->Run();
    mnReturnCode = fw->GetExitCode();
    return mnReturnCode == 0;
}

bool cKWFramework::sShutdown() {
    cKWFramework* fw = mpFrameWork;
    if (fw == nullptr)
        return true;
    bool ok = true;
    if (fw->mPreFrameWorkInitDone) {
        if (cIKWApp* app = fw->Application())
            ok = app->PreFrameWorkShutdown() && ok;
        fw->HookPreAppShutdown();
    }
    if (fw->mServicesStarted) {
        fw->ToggleTick(false);
        ok = fw->PreAppShutdown() && ok;
        ok = fw->AppShutdown() && ok;
        fw->HookPostAppShutdown();
        ok = fw->PostAppShutdown() && ok;
        fw->HookPostSystemServiceShutdown();
    }
    if (fw->mPreFrameWorkInitDone)
        fw->mCOM->RealShutdown();
    fw->mPreFrameWorkInitDone = false;
    fw->mServicesStarted = false;
    return ok;
}
