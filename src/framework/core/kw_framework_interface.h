// The framework's faces: cIKWFrameWork, through which every part of the system reaches the
// services, hooks, tick and idle lists, standard streams and the application, and
// cIKWFrameWorkW32 for the platform's window handles, with the accessor of the singleton. Code
// that only calls the framework includes this; the class that carries it out is in
// kw_framework.h.
//
// Start-up bands, by service priority: above -2,000,000; from -2,000,000 down to above
// -3,000,000 (the application itself stands at -2,000,000); -3,000,000 and below. Within the
// start-up, higher priorities start first and equal priorities in the reverse order of their
// registration; shutdown runs in exactly the reverse order.
#pragma once

#include "ground/kw_unknown.h"

class cIKWApp;
class cIKWCOM;
class cIKWCmdLine;
class cIKWDebugStream;
class cIKWExceptionNotification;
class cIKWFrameWorkHooks;
class cIKWIStream;
class cIKWOStream;
class cIKWSystemService;

inline constexpr uint32 kIKWFrameWorkIID = 0x65;
inline constexpr uint32 kIKWFrameWorkW32IID = 0x23ea70a1;

// The priority bands of start-up and shutdown.
inline constexpr int32 kKWAppBandTop = -2000000;
inline constexpr int32 kKWPostAppBandTop = -3000000;

class cIKWFrameWork : public cIKWUnknown {
public:
    virtual bool AddSystemService(cIKWSystemService* service) = 0;
    virtual bool RemoveSystemService(cIKWSystemService* service) = 0;
    virtual bool GetSystemService(uint32 serviceId, uint32 iid, void** out) = 0;
    virtual bool EnumSystemServices(cIKWUnknownEnumerator& e, cIKWUnknown* context, uint32 data) = 0;
    virtual bool AddHook(cIKWFrameWorkHooks* hook) = 0;
    virtual bool RemoveHook(cIKWFrameWorkHooks* hook) = 0;
    virtual bool AddToTick(cIKWSystemService* service) = 0;
    virtual bool RemoveFromTick(cIKWSystemService* service) = 0;
    virtual bool AddToOnIdle(cIKWSystemService* service) = 0;
    virtual bool RemoveFromOnIdle(cIKWSystemService* service) = 0;
    virtual int32 GetOnIdleInterval() const = 0;
    virtual bool SetOnIdleInterval(int32 n) = 0;
    virtual bool OnTick(uint32 tick) = 0;
    virtual bool OnIdle() = 0;
    virtual bool IsTickEnabled() const = 0;
    virtual bool ToggleTick(bool enabled) = 0;
    // Asks the frame loop to end; Main then shuts the system down and returns `code`.
    virtual bool Quit(int32 code) = 0;
    // Ends the process at once with `code`, without shutting anything down.
    virtual void AbortiveQuit(int32 code) = 0;
    virtual cIKWCmdLine* CommandLine() = 0;
    virtual bool IsInstall() const = 0;
    virtual cIKWCOM* GetCOMObject() = 0;
    virtual int32 GetState() const = 0;
    virtual cIKWDebugStream* GetDebugStream() = 0;
    virtual cIKWDebugStream* DefaultDebugStream() = 0;
    virtual cIKWDebugStream* DebugStream() = 0;
    virtual bool SetDebugStream(cIKWDebugStream* stream) = 0;
    virtual bool SetDebugLevel(int32 level) = 0;
    virtual int32 GetDebugLevel() const = 0;
    // The standard streams, created as null streams on first use; returned without a reference.
    virtual cIKWOStream* StdOut() = 0;
    virtual cIKWOStream* StdErr() = 0;
    virtual cIKWIStream* StdIn() = 0;
    // Index 0 standard output, 1 standard error, 2 standard input.
    virtual bool GetStream(int32 index, uint32 iid, void** out) = 0;
    // Replaces a standard stream with obj's stream face; null clears the slot.
    virtual bool SetStream(int32 index, cIKWUnknown* obj) = 0;
    virtual bool SetApplication(cIKWApp* app) = 0;
    virtual cIKWApp* Application() const = 0;
    virtual bool ReportException(const char* text) = 0;
    virtual cIKWExceptionNotification* ExceptionNotificationObj() const = 0;

protected:
    ~cIKWFrameWork() = default;
};

// The face for the platform's window handles; the handles are only stored.
class cIKWFrameWorkW32 : public cIKWUnknown {
public:
    virtual cIKWFrameWork* AsIKWFrameWork() = 0;
    virtual void* GetWindowsInstance() = 0;
    virtual void* GetMainHWND() = 0;
    virtual bool SetMainHWND(void* handle) = 0;

protected:
    ~cIKWFrameWorkW32() = default;
};

// The framework singleton (null until the start-up code sets it).
cIKWFrameWork* JNGetFramework();
cIKWFrameWork* JNGetFrameWork();
