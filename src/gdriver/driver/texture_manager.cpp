#include "gdriver/driver/texture_manager.h"

#include <bit>
#include <cstring>
#include <utility>

#include "framework/object/ref_slot.h"
#include "gdriver/gl/mac_opengl.h"

namespace nKGLDX7 {
namespace {

constexpr uint32 kMaxTextureSide = 4096;

// Colour and alpha bits each internal format asks for.
constexpr uint32 kWantedColorBits[kGDInternalFormatCount] = {16, 24, 16, 16, 32, 16, 16, 16};
constexpr uint32 kWantedAlphaBits[kGDInternalFormatCount] = {0, 0, 4, 1, 8, 1, 4, 4};

} // namespace

void Init_PopulateInternalFormatTable(const std::vector<cDXTextureFormatInfo>& formats,
                                      cDXTextureFormatInfo table[kGDInternalFormatCount]) {
    for (uint32 i = 0; i < kGDInternalFormatCount; ++i) {
        uint32 wanted = i;
        if (i >= 5) {
            const uint32 dxt = i == 5 ? 9 : i == 6 ? 11 : 13;
            bool found = false;
            for (const cDXTextureFormatInfo& f : formats) {
                if (f.formatIndex == dxt) {
                    table[i] = f;
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
            wanted = i == 5 ? 3 : 2;
        }
        const uint32 c = kWantedColorBits[wanted];
        const uint32 a = kWantedAlphaBits[wanted];
        uint32 level = 0;
        uint32 bestColor = 0;
        uint32 bestAlpha = 0;
        std::vector<const cDXTextureFormatInfo*> candidates;
        for (const cDXTextureFormatInfo& format : formats) {
            const uint32 f = format.colorBits;
            const uint32 g = format.alphaBits;
            for (uint32 check = level; check <= 7; ++check) {
                bool passes = false;
                bool improves = false;
                switch (check) {
                case 0: passes = level == 0; break;
                case 1: passes = f < c && (level < 1 || f >= bestColor), improves = f > bestColor; break;
                case 2: passes = f > c && (level < 2 || f <= bestColor), improves = f < bestColor; break;
                case 3: passes = f == c; break;
                case 4: passes = a > 0 && g > 0 && g < a && (level < 4 || g >= bestAlpha), improves = g > bestAlpha; break;
                case 5: passes = a > 0 && g > a && (level < 5 || g <= bestAlpha), improves = g < bestAlpha; break;
                case 6: passes = a > 0 && g == a; break;
                default: passes = g == a && f == c; break;
                }
                if (!passes)
                    continue;
                const bool better = check == 1 || check == 2 || check == 4 || check == 5 ? improves : false;
                if (check > level || better)
                    candidates.clear();
                level = check;
                bestColor = f;
                bestAlpha = g;
                candidates.push_back(&format);
            }
        }
        table[i] = candidates.empty() ? cDXTextureFormatInfo{} : *candidates.front();
    }
}

void Init_PopulateFormatConversionTable(uint32 source, const cDXTextureFormatInfo table[kGDInternalFormatCount],
                                        tTexelConverter row[kGDInternalFormatCount]) {
    for (uint32 i = 0; i < kGDInternalFormatCount; ++i)
        row[i] = IsDeviceFormat(table[i]) ? Init_FindTextureConverter(source, table[i].formatIndex) : nullptr;
}

uint32 FullMipChainLength(uint32 width, uint32 height) {
    const uint32 side = std::max<uint32>(std::max(width, height), 1);
    return uint32(std::bit_width(side));
}

// ---- The manager ----

cTextureManager::~cTextureManager() {
    Shutdown();
}

void cTextureManager::Init(IDirectDraw7* directDraw, IDirect3DDevice7* device,
                           const std::vector<cDXTextureFormatInfo>& formats) {
    if (!directDraw || !device || mDirectDraw)
        return;
    mDirectDraw = directDraw;
    mDirectDraw->AddRef();
    mDevice = device;
    mDevice->AddRef();
    Init_PopulateInternalFormatTable(formats, mFormats);
    for (uint32 source = 0; source < kSourceFormatCount; ++source)
        Init_PopulateFormatConversionTable(source, mFormats, mConverters[source]);
    CreateDefaultTextures();
    // Textures given their size before there was a device get their surfaces now; their owners
    // fill them as usual.
    for (uint32 handle = 1; handle < mHandles.size(); ++handle) {
        cTexHandle& h = mHandles[handle];
        if (h.inUse && h.width != 0 && !h.surface)
            CreateD3DTexture(ChooseBestTextureFormat(h.internalFormat), h.hints, h.width, h.height, h.levels,
                             &h.surface);
    }
}

void cTextureManager::Shutdown() {
    // Every surface goes, handle 0's among them, with nothing put on the free list that is
    // emptied next (which would need memory).
    for (cTexHandle& h : mHandles)
        if (h.surface)
            h.surface->Release();
    mHandles.clear();
    mFree.clear();
    JNReleaseSlot(mDevice);
    JNReleaseSlot(mDirectDraw);
}

void cTextureManager::InitDevice(IDirect3DDevice7* device) {
    JNHoldInSlot(mDevice, device);
    for (cTexHandle& h : mHandles) {
        if (!h.inUse || h.width == 0)
            continue;
        JNReleaseSlot(h.surface);
        CreateD3DTexture(mFormats[h.internalFormat < kGDInternalFormatCount ? h.internalFormat : 0], h.hints, h.width,
                         h.height, h.levels, &h.surface);
    }
    // The owners of the other textures reload them; the white one is the manager's own.
    LoadWhiteTexel();
}

void cTextureManager::ShutdownDevice() {
    for (cTexHandle& h : mHandles)
        JNReleaseSlot(h.surface);
    JNReleaseSlot(mDevice);
}

uint32 cTextureManager::NewTexture() {
    // Handle 0 is the white texture's, and "no texture" to the callers: a handle asked for before
    // the device (and the white texture with it) is there is never 0.
    if (mHandles.empty())
        mHandles.emplace_back().inUse = true;
    uint32 handle;
    if (!mFree.empty()) {
        handle = mFree.back();
        mFree.pop_back();
    } else {
        handle = uint32(mHandles.size());
        mHandles.emplace_back();
    }
    cTexHandle& h = mHandles[handle];
    h.inUse = true;
    h.width = 0;
    h.height = 0;
    return handle;
}

void cTextureManager::FreeTexture(uint32 handle) {
    if (!IsValid(handle))
        return;
    cTexHandle& h = mHandles[handle];
    JNReleaseSlot(h.surface);
    h.inUse = false;
    mFree.push_back(handle);
}

bool cTextureManager::IsValid(uint32 handle) const {
    return handle < mHandles.size() && mHandles[handle].inUse;
}

bool cTextureManager::HasTexture(uint32 handle) const {
    return IsValid(handle) && mHandles[handle].surface != nullptr;
}

bool cTextureManager::HasAlpha(uint32 handle) const {
    return IsValid(handle) && mHandles[handle].internalFormat != kGDInternalRGB16 &&
           mHandles[handle].internalFormat != kGDInternalRGB24;
}

const cTexHandle* cTextureManager::TextureHandle(uint32 handle) const {
    return IsValid(handle) ? &mHandles[handle] : nullptr;
}

void cTextureManager::SetPriority(uint32 handle, float priority) {
    if (!IsValid(handle))
        return;
    mHandles[handle].priority = priority;
    if (priority == 0.95f)
        mHandles[handle].hints = eGDTextureHintFlags(mHandles[handle].hints | kGDTextureHintDynamic);
}

bool cTextureManager::SetTextureParam(uint32 handle, eGDTextureParamType type, eGDTextureParam value) {
    if (!IsValid(handle) || type > kGDTexParamWrapT)
        return false;
    cTextureInfo& info = mHandles[handle].info;
    eGDTextureParam* fields[4] = {&info.magFilter, &info.minFilter, &info.wrapS, &info.wrapT};
    *fields[type] = value;
    return true;
}

bool cTextureManager::GetTextureParams(uint32 handle, cTextureInfo* out) const {
    if (!IsValid(handle))
        return false;
    if (out)
        *out = mHandles[handle].info;
    return true;
}

const cDXTextureFormatInfo& cTextureManager::ChooseBestTextureFormat(eGDInternalTextureFormat format) const {
    return mFormats[format < kGDInternalFormatCount ? format : 0];
}

tTexelConverter cTextureManager::GetConverter(eSupportedSourceFormat source, eGDInternalTextureFormat format) const {
    return source < kSourceFormatCount && format < kGDInternalFormatCount ? mConverters[source][format] : nullptr;
}

bool cTextureManager::CreateD3DTexture(const cDXTextureFormatInfo& format, eGDTextureHintFlags hints, uint32 width,
                                       uint32 height, uint32 levels, IDirectDrawSurface7** out) {
    *out = nullptr;
    if (!mDirectDraw || !IsDeviceFormat(format))
        return false;
    // A side beyond what the GL takes would make a surface whose every upload the GL refuses
    // without a word; the texture is refused here instead.
    const uint32 largest = LargestSide();
    if (width > largest || height > largest)
        return false;
    sDDSurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDHeight | kDDSDWidth | kDDSDPixelFormat | kDDSDMipMapCount;
    desc.width = width;
    desc.height = height;
    desc.mipMapCount = levels ? levels : 1;
    desc.caps = kDDSCapsComplex | kDDSCapsTexture | kDDSCapsMipMap;
    desc.caps2 = (hints & kGDTextureHintDynamic) ? 0x20004 : (hints & kGDTextureHintOpaque) ? 0x20080 : 0x20000;
    desc.pixelFormat.flags = format.flags;
    desc.pixelFormat.fourCC = format.fourCC;
    desc.pixelFormat.bitCount = format.bitsPerPixel;
    desc.pixelFormat.redMask = format.redMask;
    desc.pixelFormat.greenMask = format.greenMask;
    desc.pixelFormat.blueMask = format.blueMask;
    desc.pixelFormat.alphaMask = format.alphaMask;
    mDirectDraw->CreateSurface(&desc, out);
    return *out != nullptr;
}

uint32 cTextureManager::LargestSide() const {
    const uint32 gl = MacOpenGL::MaxTextureSize();
    return gl != 0 ? std::min(gl, kMaxTextureSide) : kMaxTextureSide;
}

bool cTextureManager::CreateTexture(uint32 handle, eGDTextureHintFlags hints, eGDInternalTextureFormat format,
                                    uint32 width, uint32 height, uint32 levels) {
    if (!IsValid(handle) || width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide)
        return false;
    cTexHandle& h = mHandles[handle];
    h.hints = hints;
    h.width = width;
    h.height = height;
    h.levels = std::min(std::max<uint32>(levels, 1), FullMipChainLength(width, height));
    h.internalFormat = format;
    JNReleaseSlot(h.surface);
    if (!mDevice)
        return true; // the surface is made when the device is
    return CreateD3DTexture(ChooseBestTextureFormat(format), hints, width, height, h.levels, &h.surface);
}

bool cTextureManager::LoadTextureLevel(uint32 handle, uint32 level, uint32 x, uint32 y, uint32 width, uint32 height,
                                       eGDTextureFormat format, eGDType type, uint32 rowLength, const void* data) {
    if (!HasTexture(handle) || !data)
        return false;
    const cTexHandle& h = mHandles[handle];
    if (level != 0 && level >= h.levels)
        return false;
    eSupportedSourceFormat source;
    if (!TranslateGDFormatToSourceFormat(format, type, &source))
        return false;
    const tTexelConverter converter = GetConverter(source, h.internalFormat);
    if (!converter)
        return false;
    // The rectangle must lie in the level, and the caller's rows must hold it.
    const uint32 levelWidth = std::max<uint32>(h.width >> level, 1);
    const uint32 levelHeight = std::max<uint32>(h.height >> level, 1);
    if (width == 0 || height == 0 || uint64(x) + width > levelWidth || uint64(y) + height > levelHeight ||
        (rowLength != 0 && rowLength < width))
        return false;
    const bool blocks = IsCompressedSource(source);
    // DXT texels come in 4 x 4 blocks: a rectangle starts on a block corner and ends on one or on the
    // level's edge.
    if (blocks && (x % 4 != 0 || y % 4 != 0 || (width % 4 != 0 && x + width != levelWidth) ||
                   (height % 4 != 0 && y + height != levelHeight)))
        return false;
    // Counted wide: a row of the caller's may be longer than 2^31 bytes.
    const ptrdiff_t sourcePitch =
        ptrdiff_t((uint64(rowLength ? rowLength : width) * GetSourceFormatNumBits(source)) / 8);

    IDirectDrawSurface7* surface = h.surface;
    for (uint32 i = 0; i < level; ++i) {
        IDirectDrawSurface7* next = nullptr;
        surface->GetAttachedSurface(kDDSCapsTexture | kDDSCapsMipMap, &next);
        if (!next)
            return false;
        next->Release();
    }
    sDDSurfaceDesc desc;
    if (surface->Lock(nullptr, &desc, 0x2821) != kD3DOk || !desc.surface) {
        surface->Unlock(nullptr);
        return false;
    }
    bool ok = true;
    if (desc.flags & kDDSDLinearSize) {
        // Compressed levels are loaded whole, as the blocks they are.
        const uint32 bytes = ((levelWidth + 3) / 4) * ((levelHeight + 3) / 4) * GetSourceBlockBytes(source);
        if (x != 0 || y != 0 || width != levelWidth || height != levelHeight || bytes != desc.pitch)
            ok = false;
        else
            converter(desc.surface, data, int32(desc.pitch), int32(desc.pitch), int32(desc.pitch), 1);
    } else {
        const uint32 bits = desc.pixelFormat.bitCount;
        // The surface's own level size bounds the write, whatever the record says.
        if (uint64(x) + width > desc.width || uint64(y) + height > desc.height) {
            ok = false;
        } else {
            auto* target = static_cast<uint8*>(desc.surface) + size_t(y) * desc.pitch + size_t(x) * bits / 8;
            converter(target, data, int32(desc.pitch), sourcePitch, int32(width), int32(height));
        }
    }
    surface->Unlock(nullptr);
    return ok;
}

void cTextureManager::CreateDefaultTextures() {
    // Record 0 is there already when a handle was asked for before the device.
    if (mHandles.empty())
        mHandles.emplace_back();
    mHandles[0].inUse = true;
    CreateTexture(0, kGDTextureHintNone, kGDInternalRGBA8, 1, 1, 1);
    LoadWhiteTexel();
}

void cTextureManager::LoadWhiteTexel() {
    const uint32 white = 0xffffffffu;
    if (HasTexture(0))
        LoadTextureLevel(0, 0, 0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 1, &white);
}

} // namespace nKGLDX7
