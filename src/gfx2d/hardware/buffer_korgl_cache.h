// The texture copy of one pixel buffer that the engine over the 3D driver draws images from: the
// buffer cut into power-of-two textures (gfx2d/hardware/tile_setup.h), uploaded again whenever the
// buffer's change counter has moved, and given up by the draw system when it was not used for a few
// of its ticks (the next use makes and uploads the textures again).
//
// The buffer holds the cache; the cache holds no reference to the buffer. A buffer with a colour
// key is uploaded through one scratch tile in which the key's pixels get alpha 0, so that the alpha
// test drops them. The driver is the graphic system's current one, asked for at each use.
#pragma once

#include <vector>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "gfx2d/hardware/tile_setup.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/kw_unknown.h"

class cIKWGDriver;

inline constexpr uint32 kIKWBufferKorGLCacheIID = 0xeb4d101f;

// The texture side of a buffer cache: the tiles and their pieces, brought up to date by Refresh.
class cIKWBufferKorGLCache : public cIKWUnknown {
public:
    virtual uint32 GetTileCount() = 0;
    virtual uint32 GetMaxFragments() = 0;
    // The texture handle, size and pieces of tile `index`; false past the end.
    virtual bool GetTile(uint32 index, uint32& handle, cJNSize& size, const cJNSubTile*& subTiles,
                         uint32& count) = 0;
    // Makes the textures when there are none and uploads the buffer when it changed; records the
    // draw system's clock as the last use. False when no textures could be made.
    virtual bool Refresh(uint32 clock) = 0;
    // The textures do not hold the buffer's current pixels.
    virtual bool IsDirty() = 0;
    // Detaches from the buffer and the draw system and frees the textures.
    virtual void Shutdown() = 0;

protected:
    ~cIKWBufferKorGLCache() = default;
};

class cKWBufferKorGLCache final : public cIKWBufferHardwareCache, public cIKWBufferKorGLCache {
public:
    static constexpr uint32 kMinTile = 16;
    static constexpr uint32 kMaxTile = 256;

    cKWBufferKorGLCache() = default;
    ~cKWBufferKorGLCache();
    cKWBufferKorGLCache(const cKWBufferKorGLCache&) = delete;
    cKWBufferKorGLCache& operator=(const cKWBufferKorGLCache&) = delete;

    // Ids 1 and the hardware cache's give the first face, kIKWBufferKorGLCacheIID the second.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // cIKWBufferHardwareCache
    bool Init(cIKWBuffer* buffer) override;
    void Invalidate() override { mDirty = true; }
    bool IsAllocated() override { return !mHandles.empty(); }
    uint32 GetLastAccess() override { return mLastAccess; }
    void ShutdownCache() override;

    // cIKWBufferKorGLCache
    uint32 GetTileCount() override { return uint32(mTiles.GetTileCount()); }
    uint32 GetMaxFragments() override { return mTiles.GetMaxFragmentsPerTile(); }
    bool GetTile(uint32 index, uint32& handle, cJNSize& size, const cJNSubTile*& subTiles,
                 uint32& count) override;
    bool Refresh(uint32 clock) override;
    bool IsDirty() override;
    void Shutdown() override;

    // Lays the buffer out in tiles and makes their textures; false without a driver, or when the
    // driver could not make one of them (none is then kept).
    bool InitCache(uint32 unused = 0) override;

    // The driver's texture format for a buffer colour type, and the (format, type) its pixels are
    // uploaded with; false for a type that cannot be uploaded.
    static eGDInternalTextureFormat InternalFormatFor(uint32 colorType, bool keyed);
    static bool UploadFormatFor(uint32 colorType, eGDTextureFormat& format, eGDType& type);

private:
    void Upload(cIKWGDriver& driver);

    uint32 mRefCount = 0;
    cIKWBuffer* mpBuffer = nullptr;
    std::vector<uint32> mHandles;
    eGDInternalTextureFormat mFormat = kGDInternalRGBA8;
    cJNTileSetup mTiles;
    // The buffer's area when the textures were made: a buffer made again in another size (it keeps
    // its cache) has its textures made again for its new pixels, as one that now needs another
    // texture format (another colour type, or a key on a buffer without alpha) has.
    cJNRect mLaidOutArea;
    bool mDirty = true;
    bool mRegistered = false;
    uint32 mChangeCounter = 0;
    uint32 mLastAccess = 0;
    std::vector<uint8> mScratch;
};
