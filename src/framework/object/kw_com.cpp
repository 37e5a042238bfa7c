#include "framework/object/kw_com.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "framework/core/kw_framework_interface.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_library.h"
#include "os/alerts.h"
#include "util/text/jn_app_path.h"

namespace {

// 2 February 1997 00:00 UTC, the origin of the seconds count inside every id.
constexpr int64 kGuidEpochUnixSeconds = 854841600;

int64 SystemWallClock() {
    return static_cast<int64>(std::time(nullptr));
}

uint32 GuidFromSlot(uint64 slot) {
    return (static_cast<uint32>(slot & 7u) << 29) | static_cast<uint32>((slot >> 3) & 0x1fffffffu);
}

} // namespace

cKWCOM::cKWCOM() : cJNSystemService(kKWCOMServiceID, kKWCOMServicePriority), mWallClock(SystemWallClock) {}

cKWCOM::~cKWCOM() {
    // Directors are static and outlive the registry: make sure none keeps pointing at it.
    JNGetCOMDllDirector()->ForgetCOM(this);
    cJNCOMDllDirector::ClassTablesChanged();
}

bool cKWCOM::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWCOMIID) {
        *out = static_cast<cIKWCOM*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cKWCOM::RealInit() {
    if (mInitialised)
        return true;
    mpFrameWork = JNGetFramework();
    cKWCOMDirector* root = JNGetCOMDllDirector();
    mpRootDirector = root;
    cJNCOMDllDirector::ClassTablesChanged();
    cJNString appPath;
    JNGetCurrentAppPath(appPath);
    if (!root->InitializeCOM(this, appPath))
        return false;
    mInitialised = true;
    return true;
}

void cKWCOM::RealShutdown() {
    if (!mInitialised)
        return;
    FreeAllLibraries();
    mpFrameWork = nullptr;
    mInitialised = false;
    cJNCOMDllDirector::ClassTablesChanged();
}

bool cKWCOM::GetClassObject(uint32 clsid, uint32 iid, void** out) {
    cKWCOMLibrary* library = nullptr;
    {
        cJNLock lock(mpCS);
        auto it = mClasses.find(clsid);
        if (it != mClasses.end())
            library = it->second.library;
    }
    if (library) {
        if (!library->IsLoaded() && !library->Load())
            return false;
        cIKWCOMDirector* director = library->GetDirector();
        if (director == nullptr)
            return false;
        // A library's code that throws as it makes an object makes none; the caller sees a class
        // that could not be made.
        try {
            return director->GetClassObject(clsid, iid, out);
        } catch (...) {
            MacDebug::MessageToConsole("The code library \"%s\" failed as it made an object of class 0x%08x.",
                                       platform::ConsoleName(library->Path().ToChar()).c_str(), clsid);
            return false;
        }
    }
    if (clsid == kKWFrameWorkCLSID) {
        cIKWFrameWork* fw = mpFrameWork ? mpFrameWork : JNGetFramework();
        return fw != nullptr && fw->QueryInterface(iid, out);
    }
    cIKWCOMDirector* root = mpRootDirector ? mpRootDirector : JNGetCOMDllDirector();
    return root->GetClassObject(clsid, iid, out);
}

bool cKWCOM::RoutesToRootDirector(uint32 clsid) {
    if (clsid == kKWFrameWorkCLSID)
        return false;
    {
        cJNLock lock(mpCS);
        if (mClasses.count(clsid) != 0)
            return false;
    }
    return mpRootDirector == nullptr || mpRootDirector == static_cast<cIKWCOMDirector*>(JNGetCOMDllDirector());
}

bool cKWCOM::AddLibrary(const cIKWString& path) {
    cKWCOMLibrary* library = nullptr;
    {
        cJNLock lock(mpCS);
        std::string key(path.Data(), path.Strlen());
        auto [it, inserted] = mLibraries.try_emplace(key);
        // A library already added is not loaded again: the answer is whether it offers its classes.
        if (!inserted)
            return it->second->OffersClasses();
        it->second = std::make_unique<cKWCOMLibrary>(path);
        library = it->second.get();
    }
    if (!UpdateClassRegistry(*library))
        return false;
    {
        cJNLock lock(mpCS);
        library->SetOffersClasses();
    }
    if (cIKWCOMDirector* director = library->GetDirector()) {
        // Its result is not asked for; a throw is named and the library stays as it is.
        try {
            director->OnStart(this);
        } catch (...) {
            MacDebug::MessageToConsole("The code library \"%s\" failed as it started.",
                                       platform::ConsoleName(library->Path().ToChar()).c_str());
        }
    }
    return true;
}

bool cKWCOM::UpdateClassRegistry(cKWCOMLibrary& library) {
    if (!library.Load())
        return false;
    // The library's own code runs from here on. A director that refuses to be set up, or throws while
    // being set up or listing its classes, has none of its classes offered: the library counts as not
    // loaded (its code stays mapped, as for any freed library).
    cIKWCOMDirector* director = library.GetDirector();
    const auto refuse = [&](const char* what) {
        MacDebug::MessageToConsole("The code library \"%s\" %s; none of its classes are offered.",
                                   platform::ConsoleName(library.Path().ToChar()).c_str(), what);
        library.Free();
        return false;
    };
    bool initialised = false;
    try {
        initialised = director == nullptr || director->InitializeCOM(this, library.Path());
    } catch (...) {
        return refuse("failed while it was set up");
    }
    if (!initialised)
        return refuse("refused to start");
    bool listed = true;
    {
        cJNLock lock(mpCS);
        const auto before = mClasses;
        mpEnumeratingLibrary = &library;
        try {
            if (director != nullptr)
                director->EnumClassObjects(AddEntryCallback, this);
        } catch (...) {
            listed = false;
            mClasses = before;
        }
        mpEnumeratingLibrary = nullptr;
        cJNCOMDllDirector::ClassTablesChanged();
    }
    return listed || refuse("failed while listing its classes");
}

void cKWCOM::AddEntryCallback(uint32 clsid, uint32 version, void* context) {
    auto* self = static_cast<cKWCOM*>(context);
    auto it = self->mClasses.find(clsid);
    // A class moves to another library only when that library offers a strictly higher version.
    if (it != self->mClasses.end() && it->second.version < version)
        self->mClasses.erase(it);
    self->mClasses.try_emplace(clsid, tClassEntry{version, self->mpEnumeratingLibrary});
}

void cKWCOM::FreeUnusedLibraries() {
    cJNLock lock(mpCS);
    for (auto& [path, library] : mLibraries) {
        if (!library->IsLoaded())
            continue;
        cIKWCOMDirector* director = library->GetDirector();
        // A director that throws when asked is taken to be still in use: its library stays loaded.
        bool unload = director == nullptr;
        if (!unload) {
            try {
                unload = director->CanUnloadNow();
            } catch (...) {
                MacDebug::MessageToConsole("The code library \"%s\" failed when asked whether it is in use.",
                                           platform::ConsoleName(library->Path().ToChar()).c_str());
            }
        }
        if (unload)
            library->Free();
    }
    cJNCOMDllDirector::ClassTablesChanged();
}

void cKWCOM::FreeAllLibraries() {
    cJNLock lock(mpCS);
    for (auto& [path, library] : mLibraries)
        library->Free();
    cJNCOMDllDirector::ClassTablesChanged();
}

uint32 cKWCOM::EnumerateLibraries(cIKWCOMLibrary** array, uint32& count) {
    cJNLock lock(mpCS);
    const auto total = static_cast<uint32>(mLibraries.size());
    if (array == nullptr) {
        count = total;
        return count;
    }
    count = std::min(count, total);
    uint32 i = 0;
    for (auto it = mLibraries.begin(); i < count; ++it, ++i) {
        array[i] = it->second.get();
        array[i]->AddRef();
    }
    return count;
}

void cKWCOM::EnumerateLibraries(tLibraryCallback callback, void* context) {
    if (callback == nullptr)
        return;
    std::vector<cIKWCOMLibrary*> libraries;
    {
        cJNLock lock(mpCS);
        for (auto& [path, library] : mLibraries)
            libraries.push_back(library.get());
    }
    // Libraries are never removed from the set, so the pointers stay valid outside the lock.
    for (cIKWCOMLibrary* library : libraries)
        if (!callback(library, context))
            break;
}

void cKWCOM::SetWallClock(tWallClock clock) {
    cJNLock lock(mpCS);
    mWallClock = clock ? std::move(clock) : tWallClock(SystemWallClock);
}

int64 cKWCOM::GetGuidGenSeconds(int64 unixSeconds) {
    return unixSeconds - kGuidEpochUnixSeconds;
}

uint64 cKWCOM::ReserveGuidSlots(uint32 count, bool alignToSecond) {
    // Ids carry a seconds count in their low 29 bits and three more bits on top, so eight ids fit
    // in each second. Slots are handed out from a counter that never goes back: it follows the
    // wall clock while ids are asked for slowly and runs ahead of it in a burst (or when the
    // clock stands still or is set back), so no id repeats within a run and, as long as the
    // average stays below eight ids a second, none repeats a later run's either. Nothing waits.
    const int64 seconds = std::max<int64>(0, GetGuidGenSeconds(mWallClock()));
    uint64 slot = std::max(mNextGuidSlot, static_cast<uint64>(seconds) * 8u);
    if (alignToSecond)
        slot = (slot + 7u) & ~uint64(7u);
    mNextGuidSlot = slot + count;
    return slot;
}

bool cKWCOM::CreateGuid(uint32* out) {
    if (out == nullptr)
        return false;
    cJNLock lock(mpCS);
    *out = GuidFromSlot(ReserveGuidSlots(1, false));
    return true;
}

bool cKWCOM::CreateGuids(uint32* out, uint32 count) {
    if (count == 0)
        return true;
    if (out == nullptr)
        return false;
    cJNLock lock(mpCS);
    // A batch starts on a fresh second: eight ids per seconds value, top bits 0 to 7.
    const uint64 first = ReserveGuidSlots(count, true);
    for (uint32 i = 0; i < count; ++i)
        out[i] = GuidFromSlot(first + i);
    return true;
}
