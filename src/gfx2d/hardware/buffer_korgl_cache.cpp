#include "gfx2d/hardware/buffer_korgl_cache.h"

#include <algorithm>
#include <cstring>

#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "gfx2d/hardware/graphics_services.h"
#include "gfx2d/texture/korgl_texture_format.h"

cKWBufferKorGLCache::~cKWBufferKorGLCache() {
    Shutdown();
}

bool cKWBufferKorGLCache::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kIKWBufferHardwareCacheIID || iid == kIKWUnknownIID)
        *out = static_cast<cIKWBufferHardwareCache*>(this);
    else if (iid == kIKWBufferKorGLCacheIID)
        *out = static_cast<cIKWBufferKorGLCache*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cKWBufferKorGLCache::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWBufferKorGLCache::Init(cIKWBuffer* buffer) {
    if (buffer == nullptr)
        return false;
    mpBuffer = buffer;
    mDirty = true;
    if (!mRegistered) {
        if (auto drawSystem = gfx2d::FindDrawSystem()) {
            drawSystem->RegisterBufferCache(this);
            mRegistered = true;
        }
    }
    return true;
}

void cKWBufferKorGLCache::Shutdown() {
    if (mRegistered) {
        if (auto drawSystem = gfx2d::FindDrawSystem())
            drawSystem->UnregisterBufferCache(this);
        mRegistered = false;
    }
    ShutdownCache();
    mpBuffer = nullptr;
}

void cKWBufferKorGLCache::ShutdownCache() {
    if (mHandles.empty())
        return;
    auto driver = gfx2d::FindGDriver();
    if (!driver)
        return; // kept until a driver can free them
    driver->DeleteTextures(int32(mHandles.size()), mHandles.data());
    mHandles.clear();
}

bool cKWBufferKorGLCache::GetTile(uint32 index, uint32& handle, cJNSize& size, const cJNSubTile*& subTiles,
                                  uint32& count) {
    const cJNTile* tile = mTiles.GetTile(int32(index));
    if (tile == nullptr || index >= mHandles.size())
        return false;
    handle = mHandles[index];
    size = {tile->width, tile->height};
    subTiles = tile->subTiles.data();
    count = uint32(tile->subTiles.size());
    return true;
}

eGDInternalTextureFormat cKWBufferKorGLCache::InternalFormatFor(uint32 colorType, bool keyed) {
    switch (colorType) {
    case cKWBufferColorType::kColorTypeRGB555:
    case cKWBufferColorType::kColorTypeARGB1555:
        return kGDInternalRGB5A1;
    case cKWBufferColorType::kColorTypeARGB4444:
        return kGDInternalRGBA4;
    case cKWBufferColorType::kColorTypeRGB565:
        return kGDInternalRGB16;
    // A keyed XRGB buffer needs alpha for the pixels of its key.
    case cKWBufferColorType::kColorTypeXRGB8888:
        return keyed ? kGDInternalRGBA8 : kGDInternalRGB24;
    default:
        return kGDInternalRGBA8;
    }
}

bool cKWBufferKorGLCache::UploadFormatFor(uint32 colorType, eGDTextureFormat& format, eGDType& type) {
    switch (colorType) {
    case cKWBufferColorType::kColorTypeARGB4444:
        format = kGDTexFormatBGRA;
        type = kGDTypeUnsignedShort4444Rev;
        return true;
    case cKWBufferColorType::kColorTypeRGB555:
    case cKWBufferColorType::kColorTypeARGB1555:
        format = kGDTexFormatBGRA;
        type = kGDTypeUnsignedShort1555Rev;
        return true;
    case cKWBufferColorType::kColorTypeRGB565:
        format = kGDTexFormatBGR;
        type = kGDTypeUnsignedShort565Rev;
        return true;
    // Both 32-bit types are words 0xAARRGGBB; the driver ignores the alpha of an XRGB texture.
    case cKWBufferColorType::kColorTypeXRGB8888:
    case cKWBufferColorType::kColorTypeARGB8888:
        format = kGDTexFormatBGRA;
        type = kGDTypeUnsignedByte;
        return true;
    default:
        return false;
    }
}

bool cKWBufferKorGLCache::InitCache(uint32) {
    ShutdownCache();
    if (mpBuffer == nullptr)
        return false;
    cJNRect area;
    mpBuffer->GetBufferArea(area);
    mTiles.Init({area.Width(), area.Height()}, kMinTile, kMaxTile, 1);
    auto driver = gfx2d::FindGDriver();
    if (!driver)
        return false;
    if (mHandles.empty()) {
        uint32 key = 0;
        const bool keyed = mpBuffer->GetTransparentColor(key);
        mFormat = InternalFormatFor(mpBuffer->GetColorType().type, keyed);
    }
    // A texture the driver could not make would draw as a blank: the ones made go again and the
    // cache stays without textures, so that the next use tries again, as it does without a driver.
    driver->GetError();
    mHandles.resize(size_t(mTiles.GetTileCount()));
    for (int32 i = 0; i < mTiles.GetTileCount(); ++i) {
        const cJNTile* tile = mTiles.GetTile(i);
        mHandles[size_t(i)] = driver->CreateTexture(mFormat, uint32(tile->width), uint32(tile->height), 1,
                                                    kGDTextureHintDynamic);
        if (driver->GetError() != kGDErrorNone) {
            driver->DeleteTextures(i + 1, mHandles.data());
            mHandles.clear();
            return false;
        }
    }
    mLaidOutArea = area;
    mDirty = true;
    return true;
}

bool cKWBufferKorGLCache::IsDirty() {
    if (!mDirty && mpBuffer != nullptr && mpBuffer->GetChangeCounter() != mChangeCounter)
        mDirty = true;
    return mDirty;
}

bool cKWBufferKorGLCache::Refresh(uint32 clock) {
    mLastAccess = clock;
    if (mpBuffer == nullptr)
        return false;
    cJNRect area;
    mpBuffer->GetBufferArea(area);
    uint32 key = 0;
    const bool laidOut =
        !mHandles.empty() && area == mLaidOutArea &&
        InternalFormatFor(mpBuffer->GetColorType().type, mpBuffer->GetTransparentColor(key)) == mFormat;
    if (!laidOut && !InitCache())
        return false;
    if (IsDirty()) {
        if (auto driver = gfx2d::FindGDriver())
            Upload(*driver);
    }
    return !mHandles.empty() || mTiles.GetTileCount() == 0;
}

void cKWBufferKorGLCache::Upload(cIKWGDriver& driver) {
    const uint32 colorType = mpBuffer->GetColorType().type;
    eGDTextureFormat format;
    eGDType type;
    const uint8* bits = mpBuffer->GetColorSurfaceBits();
    const int32 stride = mpBuffer->GetColorSurfaceStride();
    const uint32 bpp = mpBuffer->GetBytesPerPixel();
    // Pixels of another size than the type's (a bit count given with the type that disagrees with
    // it) are not what the texture format reads.
    if (!UploadFormatFor(colorType, format, type) || bits == nullptr || bpp == 0 || stride <= 0 ||
        bpp != GetBPPFixed(mpBuffer->GetColorType())) {
        mDirty = false; // nothing this cache can upload: drawn as it is
        mChangeCounter = mpBuffer->GetChangeCounter();
        return;
    }
    uint32 key = 0;
    const bool keyed = mpBuffer->GetTransparentColor(key);
    const uint32 rowLength = uint32(stride) / bpp;
    if (!keyed) {
        for (int32 t = 0; t < mTiles.GetTileCount(); ++t) {
            for (const cJNSubTile& s : mTiles.GetTile(t)->subTiles)
                driver.LoadTextureLevel(mHandles[size_t(t)], 0, uint32(s.textureX), uint32(s.textureY),
                                        uint32(s.width), uint32(s.height), format, type, rowLength,
                                        bits + size_t(stride) * size_t(s.imageY) +
                                            size_t(bpp) * size_t(s.imageX));
        }
    } else {
        int32 largest = 0;
        for (int32 t = 0; t < mTiles.GetTileCount(); ++t)
            largest = std::max(largest, mTiles.GetTile(t)->width * mTiles.GetTile(t)->height);
        mScratch.resize(size_t(largest) * bpp);
        for (int32 t = 0; t < mTiles.GetTileCount(); ++t) {
            const cJNTile& tile = *mTiles.GetTile(t);
            const int32 pitch = tile.width * int32(bpp);
            // Cleared for each tile, so that no texel of another tile lingers where filtering
            // could reach it.
            std::memset(mScratch.data(), 0, size_t(tile.width) * size_t(tile.height) * bpp);
            for (const cJNSubTile& s : tile.subTiles) {
                uint8* dst =
                    mScratch.data() + (size_t(s.textureX) + size_t(s.textureY) * size_t(tile.width)) * bpp;
                const uint8* src = bits + size_t(stride) * size_t(s.imageY) + size_t(bpp) * size_t(s.imageX);
                switch (colorType) {
                case cKWBufferColorType::kColorTypeARGB4444:
                    nJNKorGL::BltColorkeyToAlpha_ARGB4444(dst, pitch, src, stride, uint32(s.width),
                                                          uint32(s.height), key);
                    break;
                case cKWBufferColorType::kColorTypeRGB555:
                case cKWBufferColorType::kColorTypeARGB1555:
                    nJNKorGL::BltColorkeyToAlpha_ARGB1555(dst, pitch, src, stride, uint32(s.width),
                                                          uint32(s.height), key);
                    break;
                case cKWBufferColorType::kColorTypeARGB8888:
                    nJNKorGL::BltColorkeyToAlpha_ARGB8888(dst, pitch, src, stride, uint32(s.width),
                                                          uint32(s.height), key);
                    break;
                case cKWBufferColorType::kColorTypeXRGB8888:
                    // The top byte carries no alpha: opaque, and 0 where the key is.
                    for (int32 y = 0; y < s.height; ++y) {
                        const uint32* in = reinterpret_cast<const uint32*>(src + size_t(stride) * size_t(y));
                        uint32* o = reinterpret_cast<uint32*>(dst + size_t(pitch) * size_t(y));
                        for (int32 x = 0; x < s.width; ++x) {
                            const uint32 p = in[x] & 0x00FFFFFFu;
                            o[x] = p == (key & 0x00FFFFFFu) ? p : (p | 0xFF000000u);
                        }
                    }
                    break;
                default: // 565 has no alpha to carry the key
                    for (int32 y = 0; y < s.height; ++y)
                        std::memcpy(dst + size_t(pitch) * size_t(y), src + size_t(stride) * size_t(y),
                                    size_t(s.width) * bpp);
                    break;
                }
            }
            driver.LoadTextureLevel(mHandles[size_t(t)], 0, 0, 0, uint32(tile.width), uint32(tile.height),
                                    format, type, uint32(tile.width), mScratch.data());
        }
    }
    mDirty = false;
    mChangeCounter = mpBuffer->GetChangeCounter();
}
