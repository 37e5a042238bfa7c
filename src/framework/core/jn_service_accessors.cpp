#include "framework/core/jn_service_accessors.h"

#include <atomic>
#include <mutex>

#include "framework/core/jn_service_ids.h"
#include "framework/core/kw_file_system.h"
#include "framework/core/kw_framework_interface.h"

namespace {

namespace id = nJNServiceIDs;

enum eSlot { kMS, kMS2, kTS, kRDD, kGS, kWM, kWCM, kSS, kSM, kHM, kFO, kFS, kLM, kSlotCount };

// One cached service: the interface pointer (holding the reference the lookup added), the
// framework it came from and the drop generation it was cached in.
struct sCache {
    void* service;
    cIKWFrameWork* framework;
    uint64 generation;
};

// Plain storage without a destructor: the caches stay valid until the process ends, whatever the
// order in which static objects go away.
sCache gCaches[kSlotCount];
std::atomic<uint64> gGeneration{1};

std::mutex& CacheMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Every interface derives from cIKWUnknown alone, so its pointer is its cIKWUnknown pointer.
void ReleaseService(void* service) {
    static_cast<cIKWUnknown*>(service)->Release();
}

// The framework's lock is never taken while the cache mutex is held, so the framework may drop the
// caches from under its own lock.
void* CachedService(eSlot slot, uint32 serviceId, uint32 iid) {
    cIKWFrameWork* fw = JNGetFramework();
    const uint64 generation = gGeneration.load();
    {
        std::lock_guard<std::mutex> lock(CacheMutex());
        const sCache& cache = gCaches[slot];
        if (cache.service && cache.framework == fw && cache.generation == generation)
            return cache.service;
    }
    if (!fw)
        return nullptr;
    void* found = nullptr;
    if (!fw->GetSystemService(serviceId, iid, &found) || !found)
        return nullptr;
    void* replaced = nullptr;
    bool cached = false;
    {
        std::lock_guard<std::mutex> lock(CacheMutex());
        if (gGeneration.load() == generation) {
            sCache& cache = gCaches[slot];
            replaced = cache.service;
            cache = sCache{found, fw, generation};
            cached = true;
        }
    }
    if (replaced)
        ReleaseService(replaced);
    // Dropped while we looked: hand the service out as the framework's, without keeping it.
    if (!cached)
        ReleaseService(found);
    return found;
}

} // namespace

void JNDropServiceCaches() {
    // Kept on the stack: the caches are dropped from destructors (a service's removal), where a
    // list that found no memory would end the program.
    void* held[kSlotCount] = {};
    {
        std::lock_guard<std::mutex> lock(CacheMutex());
        ++gGeneration;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            held[slot] = gCaches[slot].service;
            gCaches[slot] = sCache{};
        }
    }
    for (void* service : held)
        if (service)
            ReleaseService(service);
}

namespace JN {

cIKWMessageServer* MS() {
    return static_cast<cIKWMessageServer*>(CachedService(kMS, id::kMessageServer, id::kIMessageServer));
}
cIKWMessageServer2* MS2() {
    return static_cast<cIKWMessageServer2*>(CachedService(kMS2, id::kMessageServer2, id::kIMessageServer2));
}
cIKWTestService* TS() {
    return static_cast<cIKWTestService*>(CachedService(kTS, id::kTestService, id::kITestService));
}
cIKWRealtimeDebugDisplay* RDD() {
    return static_cast<cIKWRealtimeDebugDisplay*>(
        CachedService(kRDD, id::kRealtimeDebugDisplay, id::kIRealtimeDebugDisplay));
}
cIKWGraphicSystem* GS() {
    return static_cast<cIKWGraphicSystem*>(CachedService(kGS, id::kGraphicSystem, id::kIGraphicSystem));
}
cIKWWinMgr* WM() {
    return static_cast<cIKWWinMgr*>(CachedService(kWM, id::kWinMgr, id::kIWinMgr));
}
cIKWWinCtrlMgr* WCM() {
    return static_cast<cIKWWinCtrlMgr*>(CachedService(kWCM, id::kWinCtrlMgr, id::kIWinCtrlMgr));
}
cIKWSndSys* SS() {
    return static_cast<cIKWSndSys*>(CachedService(kSS, id::kSndSys, id::kISndSys));
}
cIKWSndMgr* SM() {
    return static_cast<cIKWSndMgr*>(CachedService(kSM, id::kSndMgr, id::kISndMgr));
}
cIQuavMan* HM() {
    return static_cast<cIQuavMan*>(CachedService(kHM, id::kQuavMan, id::kIQuavMan));
}
cIKWFontSys* FO() {
    return static_cast<cIKWFontSys*>(CachedService(kFO, id::kFontSys, id::kIFontSys));
}
cIKWFileSystem* FS() {
    return static_cast<cIKWFileSystem*>(CachedService(kFS, id::kFileSystem, id::kIFileSystem));
}
cIKWLanguageManager* LM() {
    return static_cast<cIKWLanguageManager*>(CachedService(kLM, id::kLanguageManager, id::kILanguageManager));
}

void ADir(cJNString& out) {
    cIKWFileSystem* fs = FS();
    out = fs ? fs->AppDirectory() : "";
}

void DDir(cJNString& out) {
    cIKWFileSystem* fs = FS();
    out = fs ? fs->DataDirectory() : "";
}

} // namespace JN
