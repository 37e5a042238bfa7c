// The draw system service: the engine factories (the newest asked first, the software factory
// last), the registry of hardware buffer caches with the tick clock that ages them, and private
// buffers drawn through their own draw context.
//
// Private buffers are sized by windows, and window sizes come from UI scripts, which plug-ins
// bring: the buffers alive together hold at most a limit of memory (counted at four bytes a
// pixel), and a buffer that would pass it is refused, so that its window draws into its parent's.
// A buffer a window makes and sizes itself (a tree view's drawing buffer) takes its part of the
// same limit (TakePrivateBufferShare).
//
// It starts just before the graphic system, whose screen buffer adds the hardware engine factory
// to it while the graphic system starts.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

#include "framework/core/jn_system_service.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "ground/auto_ref_count.h"

class cKWDrawSystem : public cIKWDrawSystem, public cJNSystemService {
public:
    // Caches not used for this many ticks give their hardware copies up, every this many ticks.
    static constexpr uint32 kCacheAge = 5;
    // What the private buffers alive together may hold, as much as the largest picture decoded:
    // eight buffers of a whole 3840 x 2160 screen, where the game's own windows hold well under
    // a megabyte (and each buffer drawn through the 3D driver has its texture copies besides).
    static constexpr uint64 kDefaultPrivateBufferLimit = uint64(256) << 20;

    cKWDrawSystem();
    ~cKWDrawSystem() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32 tick) override;

    void AddEngine(cIKWDrawContextEngineFactory* factory) override;
    bool CreateEngine(cIKWUnknown* target, cIKWDrawContextEngine** engine) override;
    bool CreatePrivateBuffer(cIKWBuffer** buffer, int32 width, int32 height,
                             cKWBufferColorType::eColorType type) override;
    bool TakePrivateBufferShare(int32 width, int32 height, cKWPrivateBufferShare& share) override;
    void RegisterBufferCache(cIKWBufferHardwareCache* cache) override;
    void UnregisterBufferCache(cIKWBufferHardwareCache* cache) override;
    void FlushOldBufferCaches(uint32 age) override;
    void FlushBufferCaches() override;
    uint32 GetBufferCacheClock() override { return mClock; }

    // The memory the private buffers alive together may hold, and what they hold now.
    void SetPrivateBufferLimit(uint64 bytes) { mPrivateBufferLimit = bytes; }
    uint64 GetPrivateBufferLimit() const { return mPrivateBufferLimit; }
    uint64 GetPrivateBufferBytes() const { return mPrivateBufferBytes->load(); }

private:
    // True when a buffer of `bytes` fits beside what the private buffers hold; else false, and the
    // first refusal is named on the console (`without`: what the window does instead).
    bool PrivateBufferFits(int32 width, int32 height, uint64 bytes, const char* without);

    std::list<cJNAutoRefCount<cIKWDrawContextEngineFactory>> mFactories;
    std::list<cIKWBufferHardwareCache*> mCaches; // no references held
    uint32 mClock = 0;
    std::recursive_mutex mCacheLock;
    uint64 mPrivateBufferLimit = kDefaultPrivateBufferLimit;
    // Shared with the buffers, which give their share back when they go, also after this service.
    std::shared_ptr<std::atomic<uint64>> mPrivateBufferBytes = std::make_shared<std::atomic<uint64>>(0);
    bool mRefusalNamed = false;
};

cIKWUnknown* KWCOM_CreatecKWDrawSystem();
