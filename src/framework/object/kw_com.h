// The class registry: makes objects by class id under a requested interface id, records the
// classes of code libraries, passes every other class id to the root director, answers class id
// 1000 with the framework itself and makes new unique 32-bit ids. It lives inside the framework
// and is reached through KWCOM(). Its face, cIKWCOM, and its ids are in kw_com_interface.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/core/jn_system_service.h"
#include "framework/object/kw_com_interface.h"
#include "util/system/threads/jn_critical_section.h"

class cIKWCOMDirector;
class cKWCOMLibrary;

class cKWCOM : public cIKWCOM, public cJNThreadSafeObject, public cJNSystemService {
public:
    // Wall-clock seconds since the Unix epoch; replaceable so tests can steer the id maker.
    using tWallClock = std::function<int64()>;

    cKWCOM();
    ~cKWCOM() override;
    cKWCOM(const cKWCOM&) = delete;
    cKWCOM& operator=(const cKWCOM&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    // The registry is embedded in the framework: Release never destroys it.
    uint32 Release() override { return RemoveRef(); }

    bool GetClassObject(uint32 clsid, uint32 iid, void** out) override;
    cIKWFrameWork* FrameWork() override { return mpFrameWork; }
    bool AddLibrary(const cIKWString& path) override;
    void FreeUnusedLibraries() override;
    bool CreateGuid(uint32* out) override;
    bool CreateGuids(uint32* out, uint32 count) override;
    bool RealInit() override;
    void RealShutdown() override;
    bool SetServiceRunning(bool running) override { return cJNSystemService::SetServiceRunning(running); }
    uint32 EnumerateLibraries(cIKWCOMLibrary** array, uint32& count) override;
    void EnumerateLibraries(tLibraryCallback callback, void* context) override;

    bool IsInitialised() const { return mInitialised; }
    // True when GetClassObject passes `clsid` to the root director JNGetCOMDllDirector() gives
    // (not to a code library's director, nor to the framework): its objects are that director's to
    // make (cKWClassMaker).
    bool RoutesToRootDirector(uint32 clsid);
    void SetWallClock(tWallClock clock);

    // Seconds from 2 February 1997 00:00 UTC to the given wall-clock time.
    static int64 GetGuidGenSeconds(int64 unixSeconds);

private:
    static void AddEntryCallback(uint32 clsid, uint32 version, void* context);
    bool UpdateClassRegistry(cKWCOMLibrary& library);
    void FreeAllLibraries();
    // Reserves `count` consecutive id slots (eight per second of the clock) and returns the first.
    uint64 ReserveGuidSlots(uint32 count, bool alignToSecond);

    struct tClassEntry {
        uint32 version;
        cKWCOMLibrary* library;
    };

    bool mInitialised = false;
    std::map<uint32, tClassEntry> mClasses;
    // Ordered by the path's bytes.
    std::map<std::string, std::unique_ptr<cKWCOMLibrary>> mLibraries;
    cKWCOMLibrary* mpEnumeratingLibrary = nullptr;
    cIKWFrameWork* mpFrameWork = nullptr;
    cIKWCOMDirector* mpRootDirector = nullptr;
    tWallClock mWallClock;
    // The next free id slot: seconds since the id epoch times eight plus the three top bits.
    uint64 mNextGuidSlot = 0;
};
