#include "gfx2d/draw/kw_draw_system.h"

#include "framework/core/kw_framework_interface.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_private_buffer_share.h"
#include "gfx2d/draw/software_engine_factory.h"
#include "os/alerts.h"

cKWDrawSystem::cKWDrawSystem() : cJNSystemService(kKWDrawSystemServiceID, kKWDrawSystemPriority) {}

cKWDrawSystem::~cKWDrawSystem() {
    std::lock_guard guard(mCacheLock);
    mCaches.clear();
    mFactories.clear();
}

bool cKWDrawSystem::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWDrawSystemIID) {
        *out = static_cast<cIKWDrawSystem*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cKWDrawSystem::Init() {
    if (cIKWDrawContextEngineFactory* software = gfx2d::NewSoftwareEngineFactory())
        mFactories.emplace_back(software);
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->AddToTick(this);
    return true;
}

bool cKWDrawSystem::Shutdown() {
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->RemoveFromTick(this);
    return true;
}

bool cKWDrawSystem::OnTick(uint32) {
    if (mClock % kCacheAge == 0)
        FlushOldBufferCaches(kCacheAge);
    ++mClock;
    return true;
}

void cKWDrawSystem::AddEngine(cIKWDrawContextEngineFactory* factory) {
    if (factory)
        mFactories.emplace_front(factory);
}

bool cKWDrawSystem::CreateEngine(cIKWUnknown* target, cIKWDrawContextEngine** engine) {
    for (const auto& factory : mFactories)
        if (factory->CreateEngine(target, engine))
            return true;
    return false;
}

bool cKWDrawSystem::CreatePrivateBuffer(cIKWBuffer** out, int32 width, int32 height,
                                        cKWBufferColorType::eColorType type) {
    if (out == nullptr || width <= 0 || height <= 0)
        return false;
    const uint64 bytes = uint64(width) * uint64(height) * 4;
    if (!PrivateBufferFits(width, height, bytes, "the window draws into its parent's"))
        return false;
    // The buffer the graphic system would make: the object model's buffer class.
    cJNAutoRefCount<cIKWBuffer> buffer;
    cIKWCOM* com = KWCOM();
    if (com == nullptr || !com->GetClassObject(kKWBufferCLSID, kIKWBufferIID, buffer.AsPPVoidParam()) ||
        !buffer)
        return false;
    if (!buffer->Init(uint32(width), uint32(height), MakeColorType(type)))
        return false;
    cJNAutoRefCount<cKWDrawContextAsBuffer> asBuffer(new cKWDrawContextAsBuffer);
    cJNAutoRefCount<cKWDrawContext> context(new cKWDrawContext);
    context->SetTarget(buffer);
    asBuffer->Init(context, buffer);
    asBuffer->HoldShare(mPrivateBufferBytes, bytes);
    *out = asBuffer->AsIKWBuffer();
    (*out)->AddRef();
    return true;
}

bool cKWDrawSystem::TakePrivateBufferShare(int32 width, int32 height, cKWPrivateBufferShare& share) {
    // What the share held is the buffer being replaced: it is given back before the new one counts.
    share.Release();
    if (width <= 0 || height <= 0)
        return false;
    const uint64 bytes = uint64(width) * uint64(height) * 4;
    if (!PrivateBufferFits(width, height, bytes, "the window goes without it"))
        return false;
    share.Hold(mPrivateBufferBytes, bytes);
    return true;
}

bool cKWDrawSystem::PrivateBufferFits(int32 width, int32 height, uint64 bytes, const char* without) {
    const uint64 held = mPrivateBufferBytes->load();
    if (bytes <= mPrivateBufferLimit && held <= mPrivateBufferLimit - bytes)
        return true;
    if (!mRefusalNamed) {
        mRefusalNamed = true;
        MacDebug::MessageToConsole("A window's private buffer of %d x %d (%llu KiB) was refused: the private "
                                   "buffers hold %llu KiB of the %llu KiB they may hold together, and %s "
                                   "(further refusals are not named)",
                                   width, height, static_cast<unsigned long long>(bytes >> 10),
                                   static_cast<unsigned long long>(held >> 10),
                                   static_cast<unsigned long long>(mPrivateBufferLimit >> 10), without);
    }
    return false;
}

void cKWDrawSystem::RegisterBufferCache(cIKWBufferHardwareCache* cache) {
    std::lock_guard guard(mCacheLock);
    mCaches.push_front(cache);
}

void cKWDrawSystem::UnregisterBufferCache(cIKWBufferHardwareCache* cache) {
    std::lock_guard guard(mCacheLock);
    for (auto it = mCaches.begin(); it != mCaches.end(); ++it)
        if (*it == cache) {
            mCaches.erase(it);
            return;
        }
}

void cKWDrawSystem::FlushOldBufferCaches(uint32 age) {
    std::lock_guard guard(mCacheLock);
    for (cIKWBufferHardwareCache* cache : mCaches)
        if (cache->IsAllocated() && mClock - cache->GetLastAccess() >= age)
            cache->ShutdownCache();
}

void cKWDrawSystem::FlushBufferCaches() {
    std::lock_guard guard(mCacheLock);
    for (cIKWBufferHardwareCache* cache : mCaches)
        cache->ShutdownCache();
}

cIKWUnknown* KWCOM_CreatecKWDrawSystem() {
    return static_cast<cIKWSystemService*>(new cKWDrawSystem);
}
