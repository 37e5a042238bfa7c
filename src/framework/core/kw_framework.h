// The framework object: the process-wide singleton that owns the class registry, keeps every
// system service by id and by priority, starts them in three priority bands, ticks and idles them
// from the frame loop, tells the framework hooks about start-up and shutdown, and runs the
// application object. Its faces, and the bands of start-up, are in kw_framework_interface.h.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "framework/core/kw_framework_hooks.h"
#include "framework/core/kw_framework_interface.h"
#include "ground/auto_ref_count.h"
#include "util/system/threads/jn_critical_section.h"

class cJNCmdLine;
class cKWCOM;

class cKWFramework : public cIKWFrameWork, public cIKWFrameWorkW32 {
public:
    cKWFramework();
    virtual ~cKWFramework();
    cKWFramework(const cKWFramework&) = delete;
    cKWFramework& operator=(const cKWFramework&) = delete;

    // Object operations. The framework is never destroyed through Release.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    uint32 Release() override;

    // Services.
    bool AddSystemService(cIKWSystemService* service) override;
    bool RemoveSystemService(cIKWSystemService* service) override;
    bool GetSystemService(uint32 serviceId, uint32 iid, void** out) override;
    bool EnumSystemServices(cIKWUnknownEnumerator& e, cIKWUnknown* context, uint32 data) override;

    // Hooks.
    bool AddHook(cIKWFrameWorkHooks* hook) override;
    bool RemoveHook(cIKWFrameWorkHooks* hook) override;

    // Tick and idle.
    bool AddToTick(cIKWSystemService* service) override;
    bool RemoveFromTick(cIKWSystemService* service) override;
    bool AddToOnIdle(cIKWSystemService* service) override;
    bool RemoveFromOnIdle(cIKWSystemService* service) override;
    int32 GetOnIdleInterval() const override;
    bool SetOnIdleInterval(int32 n) override;
    bool OnTick(uint32 tick) override;
    // The frame loop's idle entry: ticks every ticking service, and every interval-th call runs
    // the idle services.
    bool OnIdle() override;
    bool IsTickEnabled() const override { return mTickEnabled.load(); }
    bool ToggleTick(bool enabled) override;

    bool Quit(int32 code) override;
    [[noreturn]] void AbortiveQuit(int32 code) override;
    cIKWCmdLine* CommandLine() override;
    bool IsInstall() const override { return mInstall; }
    cIKWCOM* GetCOMObject() override;
    int32 GetState() const override { return mState.load(); }

    // Debugging. The debug stream is held without a reference.
    cIKWDebugStream* GetDebugStream() override { return mpDebugStream; }
    cIKWDebugStream* DefaultDebugStream() override { return mpDebugStream; }
    cIKWDebugStream* DebugStream() override { return mpDebugStream; }
    bool SetDebugStream(cIKWDebugStream* stream) override;
    bool SetDebugLevel(int32 level) override;
    int32 GetDebugLevel() const override { return mDebugLevel.load(); }
    cIKWOStream* StdOut() override;
    cIKWOStream* StdErr() override;
    cIKWIStream* StdIn() override;
    bool GetStream(int32 index, uint32 iid, void** out) override;
    bool SetStream(int32 index, cIKWUnknown* obj) override;
    // Lets go of the standard streams (destruction).
    void ReleaseStandardStreams();

    bool SetApplication(cIKWApp* app) override;
    cIKWApp* Application() const override;
    bool ReportException(const char*) override { return true; }
    cIKWExceptionNotification* ExceptionNotificationObj() const override;

    // Start-up and shutdown phases.
    virtual bool PreAppInit();
    virtual bool AppInit();
    virtual bool PostAppInit();
    virtual bool PreAppShutdown();
    virtual bool AppShutdown();
    virtual bool PostAppShutdown();
    virtual bool OnInstall() { return true; }

    // Window-handle face.
    cIKWFrameWork* AsIKWFrameWork() override { return this; }
    // The platform run loop: runs the frame loop, calling OnIdle once a pass, until Quit.
    virtual void Run();
    void* GetWindowsInstance() override { return nullptr; }
    void* GetMainHWND() override { return mpMainWindow; }
    bool SetMainHWND(void* handle) override;

    // The command line is copied; console mode is only stored.
    void SetCommandLine(const cJNCmdLine& cmdLine);
    void SetConsoleMode(bool consoleMode) { mConsoleMode = consoleMode; }
    bool IsQuitRequested() const { return mQuitRequested.load(); }
    int32 GetExitCode() const { return mExitCode.load(); }

    // Calls the registered hooks, in registration order, from a copy of the list.
    bool HookPreFrameWorkInit();
    bool HookPreAppInit();
    bool HookPostAppInit();
    bool HookPreAppShutdown();
    bool HookPostAppShutdown();
    bool HookPostSystemServiceShutdown();

    // The singleton and the application.
    static cKWFramework* FrameWork() { return mpFrameWork; }
    static void sSetFrameWork(cKWFramework* fw);
    static void sSetApplication(cIKWApp* app);

    // Start-up entry: start-up, then (when it succeeded) the run loop, then shutdown. Returns the
    // code given to Quit, or -1 when start-up failed.
    static int32 Main(const cJNCmdLine& cmdLine, bool consoleMode);
    static bool sInit(const cJNCmdLine& cmdLine, bool consoleMode);
    static bool sRun();
    // Shuts down what start-up started, in the reverse order; false when a service's Shutdown
    // failed.
    static bool sShutdown();

private:
    using tServiceRef = cJNAutoRefCount<cIKWSystemService>;
    using tServiceList = std::vector<tServiceRef>;
    using tHookRef = cJNAutoRefCount<cIKWFrameWorkHooks>;

    enum class eHook {
        PreFrameWorkInit,
        PreAppInit,
        PostAppInit,
        PreAppShutdown,
        PostAppShutdown,
        PostSystemServiceShutdown
    };

    void MakeSystemServiceListCopy(tServiceList& list, bool ascending);
    bool CallHooks(eHook which);
    static void CallHook(cIKWFrameWorkHooks* hook, eHook which);
    static bool StartService(cIKWSystemService* service);
    static bool StopService(cIKWSystemService* service);
    // Stops the running services whose priority `inBand` takes, lowest priority first.
    bool StopServices(bool (*inBand)(int32));
    // Copies a tick or idle list as plain pointers under the lock.
    void CopyPassList(const tServiceList& list, bool& copyingFlag, std::vector<cIKWSystemService*>& out);
    // Leaves a tick or idle pass; the outermost pass lets go of the services removed meanwhile.
    void EndPass(int32& depth, tServiceList& hold);
    static bool EraseService(tServiceList& list, cIKWSystemService* service);

    // The registry lives as long as the framework (made first, gone last); held by pointer so that
    // this header needs only the registry's name.
    std::unique_ptr<cKWCOM> mCOM;
    uint32 mRefCount = 0;
    std::vector<tHookRef> mHooks;
    std::multimap<int32, tServiceRef> mByPriority;
    std::map<uint32, tServiceRef> mById;
    tServiceList mIdleList;
    tServiceList mIdleHold;
    tServiceList mTickList;
    tServiceList mTickHold;
    std::atomic<bool> mTickEnabled{false};
    int32 mIdleInterval = 4;
    uint32 mIdleEntries = 0;
    uint32 mIdlePasses = 0;
    bool mInstall = false;
    std::atomic<int32> mState{0};
    bool mServiceListCopying = false;
    bool mServiceLookup = false;
    bool mIdleListCopying = false;
    bool mTickListCopying = false;
    bool mHookListCopying = false;
    int32 mIdleDepth = 0;
    int32 mTickDepth = 0;
    mutable cJNCriticalSection mCS;
    std::unique_ptr<cJNCmdLine> mCmdLine;
    bool mConsoleMode = false;
    cIKWDebugStream* mpDebugStream = nullptr;
    std::atomic<int32> mDebugLevel{2};
    // Standard output, standard error (each holding one reference), standard input.
    cIKWOStream* mpStdOut[2] = {nullptr, nullptr};
    cIKWIStream* mpStdIn = nullptr;
    cIKWExceptionNotification* mpExceptionNotification = nullptr;
    std::atomic<bool> mQuitRequested{false};
    std::atomic<int32> mExitCode{0};
    void* mpMainWindow = nullptr;
    // How far start-up got, so that shutdown undoes exactly that much.
    bool mPreFrameWorkInitDone = false;
    bool mServicesStarted = false;

    static cKWFramework* mpFrameWork;
    static cKWFramework* mpSavedFrameWork;
    static cIKWApp* mpApp;
    static int32 mnReturnCode;
};
