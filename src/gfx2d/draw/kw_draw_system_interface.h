// The draw system: the framework service behind all draw contexts. It keeps the engine factories
// and makes an engine for a target, keeps the registry of hardware buffer caches with a tick clock
// that frees copies not used for a while, and makes private buffers (buffers drawn to through
// their own draw context).
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "ground/kw_unknown.h"

class cIKWBuffer;
class cIKWBufferHardwareCache;
class cIKWDrawContextEngine;
class cIKWDrawContextEngineFactory;
class cKWPrivateBufferShare;

inline constexpr uint32 kIKWDrawSystemIID = 0x4b2ea3b3;
inline constexpr uint32 kKWDrawSystemServiceID = 0xeb2ea3cb;
// Started before the graphic system (1500000), whose screen buffer adds its engine factory here.
inline constexpr int32 kKWDrawSystemPriority = 1500001;

class cIKWDrawSystem : public cIKWUnknown {
public:
    // The newest factory is asked first.
    virtual void AddEngine(cIKWDrawContextEngineFactory* factory) = 0;
    virtual bool CreateEngine(cIKWUnknown* target, cIKWDrawContextEngine** engine) = 0;
    virtual bool CreatePrivateBuffer(cIKWBuffer** buffer, int32 width, int32 height,
                                     cKWBufferColorType::eColorType type) = 0;
    // For a buffer of width x height that a window makes itself: `share` gives back what it held
    // and then holds the buffer's part of the private buffers' memory, as CreatePrivateBuffer's
    // buffers do; false, with nothing held, when the buffer would pass the limit.
    virtual bool TakePrivateBufferShare(int32 width, int32 height, cKWPrivateBufferShare& share) = 0;
    virtual void RegisterBufferCache(cIKWBufferHardwareCache* cache) = 0;
    virtual void UnregisterBufferCache(cIKWBufferHardwareCache* cache) = 0;
    virtual void FlushOldBufferCaches(uint32 age) = 0;
    virtual void FlushBufferCaches() = 0;
    virtual uint32 GetBufferCacheClock() = 0;

protected:
    ~cIKWDrawSystem() = default;
};
