#include "gdriver/driver/texture_manager.h"

#include <bit>
#include <cstring>
#include <utility>

namespace nKGLDX7 {
namespace {

constexpr uint32 kMaxTextureSide = 4096;

// Colour and alpha bits each internal format asks for.
constexpr uint32 kWantedColorBits[kGDInternalFormatCount] = {16, 24, 16, 16, 32, 16, 16, 16};
constexpr uint32 kWantedAlphaBits[kGDInternalFormatCount] = {0, 0, 4, 1, 8, 1, 4, 4};

struct ARGB {
    uint32 a, r, g, b;
};

uint32 Widen4(uint32 x) {
    return x * 17;
}
uint32 Widen5(uint32 x) {
    return (x << 3) | (x >> 2);
}
uint32 Widen6(uint32 x) {
    return (x << 2) | (x >> 4);
}

// One source texel as four 8-bit channels, widening by repeating the top bits.
template <uint32 S>
ARGB Decode(const uint8* p) {
    uint32 w = 0;
    if constexpr (S <= kSource8888ABGR) {
        std::memcpy(&w, p, 4);
    } else if constexpr (S >= kSource4444ARGB) {
        uint16 h;
        std::memcpy(&h, p, 2);
        w = h;
    }
    if constexpr (S == kSource8888ARGB)
        return {w >> 24, (w >> 16) & 255, (w >> 8) & 255, w & 255};
    else if constexpr (S == kSource8888ABGR)
        return {w >> 24, w & 255, (w >> 8) & 255, (w >> 16) & 255};
    else if constexpr (S == kSource888RGB)
        return {255, p[2], p[1], p[0]};
    else if constexpr (S == kSource888BGR)
        return {255, p[0], p[1], p[2]};
    else if constexpr (S == kSource4444ARGB)
        return {Widen4(w >> 12), Widen4((w >> 8) & 15), Widen4((w >> 4) & 15), Widen4(w & 15)};
    else if constexpr (S == kSource4444ABGR)
        return {Widen4(w >> 12), Widen4(w & 15), Widen4((w >> 4) & 15), Widen4((w >> 8) & 15)};
    else if constexpr (S == kSource1555ARGB)
        return {(w >> 15) ? 255u : 0u, Widen5((w >> 10) & 31), Widen5((w >> 5) & 31), Widen5(w & 31)};
    else if constexpr (S == kSource1555ABGR)
        return {(w >> 15) ? 255u : 0u, Widen5(w & 31), Widen5((w >> 5) & 31), Widen5((w >> 10) & 31)};
    else if constexpr (S == kSource565RGB)
        return {255, Widen5(w >> 11), Widen6((w >> 5) & 63), Widen5(w & 31)};
    else
        return {255, Widen5(w & 31), Widen6((w >> 5) & 63), Widen5(w >> 11)};
}

constexpr uint32 SourceBytes(uint32 s) {
    return s <= kSource8888ABGR ? 4 : s <= kSource888BGR ? 3 : 2;
}

constexpr uint32 DestBytes(uint32 d) {
    return d == 0 ? 3 : d <= 2 ? 4 : 2;
}

// One destination texel from four 8-bit channels, keeping the top bits.
template <uint32 D>
void Encode(const ARGB& c, uint8* p) {
    if constexpr (D == 0) {
        p[0] = uint8(c.b);
        p[1] = uint8(c.g);
        p[2] = uint8(c.r);
    } else if constexpr (D == 1 || D == 2) {
        const uint32 w = c.a << 24 | c.r << 16 | c.g << 8 | c.b;
        std::memcpy(p, &w, 4);
    } else {
        uint16 h = 0;
        if constexpr (D == 3)
            h = uint16((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
        else if constexpr (D == 4 || D == 5)
            h = uint16((c.a >> 7) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
        else
            h = uint16((c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
        std::memcpy(p, &h, 2);
    }
}

template <uint32 S, uint32 D>
void Convert(void* dest, const void* source, int32 destPitch, int32 sourcePitch, int32 width, int32 height) {
    for (int32 row = height - 1; row >= 0; --row) {
        const auto* in = static_cast<const uint8*>(source) + ptrdiff_t(row) * sourcePitch;
        auto* out = static_cast<uint8*>(dest) + ptrdiff_t(row) * destPitch;
        for (int32 i = 0; i < width; ++i, in += SourceBytes(S), out += DestBytes(D))
            Encode<D>(Decode<S>(in), out);
    }
}

// Compressed blocks copied as they are: `width` bytes of one row.
void CopyBytes(void* dest, const void* source, int32 destPitch, int32 sourcePitch, int32 width, int32 height) {
    for (int32 row = 0; row < height; ++row)
        std::memcpy(static_cast<uint8*>(dest) + ptrdiff_t(row) * destPitch,
                    static_cast<const uint8*>(source) + ptrdiff_t(row) * sourcePitch, size_t(width));
}

template <uint32 S>
tTexelConverter FromSource(uint32 dest) {
    switch (dest) {
    case 0: return &Convert<S, 0>;
    case 1: return &Convert<S, 1>;
    case 2: return &Convert<S, 2>;
    case 3: return &Convert<S, 3>;
    case 4: return &Convert<S, 4>;
    case 5: return &Convert<S, 5>;
    case 7: return &Convert<S, 7>;
    default: return nullptr;
    }
}

} // namespace

bool TranslateGDFormatToSourceFormat(eGDTextureFormat format, eGDType type, eSupportedSourceFormat* out) {
    eSupportedSourceFormat s;
    if (type == kGDTypeByte || type == kGDTypeUnsignedByte) {
        switch (format) {
        case kGDTexFormatRGB: s = kSource888BGR; break;
        case kGDTexFormatRGBA: s = kSource8888ABGR; break;
        case kGDTexFormatBGR: s = kSource888RGB; break;
        case kGDTexFormatBGRA: s = kSource8888ARGB; break;
        case kGDTexFormatDXT1:
        case kGDTexFormatDXT1A: s = kSourceDXT1; break;
        case kGDTexFormatDXT3: s = kSourceDXT3; break;
        case kGDTexFormatDXT5: s = kSourceDXT5; break;
        default: return false;
        }
    } else if (type == kGDTypeUnsignedShort1555Rev && (format == kGDTexFormatRGBA || format == kGDTexFormatBGRA)) {
        s = format == kGDTexFormatRGBA ? kSource1555ABGR : kSource1555ARGB;
    } else if (type == kGDTypeUnsignedShort4444Rev && (format == kGDTexFormatRGBA || format == kGDTexFormatBGRA)) {
        s = format == kGDTexFormatRGBA ? kSource4444ABGR : kSource4444ARGB;
    } else if (type == kGDTypeUnsignedShort565Rev && (format == kGDTexFormatRGB || format == kGDTexFormatBGR)) {
        s = format == kGDTexFormatRGB ? kSource565BGR : kSource565RGB;
    } else {
        return false;
    }
    if (out)
        *out = s;
    return true;
}

uint32 GetSourceFormatNumBits(uint32 source) {
    static constexpr uint32 kBits[kSourceFormatCount] = {32, 32, 24, 24, 16, 16, 16, 16, 16, 16, 4, 0, 8, 0, 8};
    return source < kSourceFormatCount ? kBits[source] : 0;
}

tTexelConverter FindTextureConverter(uint32 source, uint32 dest) {
    switch (source) {
    case kSource8888ARGB: return FromSource<kSource8888ARGB>(dest);
    case kSource8888ABGR: return FromSource<kSource8888ABGR>(dest);
    case kSource888RGB: return FromSource<kSource888RGB>(dest);
    case kSource888BGR: return FromSource<kSource888BGR>(dest);
    case kSource4444ARGB: return FromSource<kSource4444ARGB>(dest);
    case kSource4444ABGR: return FromSource<kSource4444ABGR>(dest);
    case kSource1555ARGB: return FromSource<kSource1555ARGB>(dest);
    case kSource1555ABGR: return FromSource<kSource1555ABGR>(dest);
    case kSource565RGB: return FromSource<kSource565RGB>(dest);
    case kSource565BGR: return FromSource<kSource565BGR>(dest);
    // Compressed texels only go into a surface of the same compression.
    case kSourceDXT1: return dest == 9 ? &CopyBytes : nullptr;
    case kSourceDXT3: return dest == 11 ? &CopyBytes : nullptr;
    case kSourceDXT2:
    case kSourceDXT4:
    case kSourceDXT5: return dest >= 10 && dest <= 13 ? &CopyBytes : nullptr;
    default: return nullptr;
    }
}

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
    CreateDefaultTextures();
}

void cTextureManager::Shutdown() {
    if (!mHandles.empty())
        FreeTexture(0);
    for (cTexHandle& h : mHandles)
        if (h.surface)
            h.surface->Release();
    mHandles.clear();
    mFree.clear();
    if (mDevice) {
        mDevice->Release();
        mDevice = nullptr;
    }
    if (mDirectDraw) {
        mDirectDraw->Release();
        mDirectDraw = nullptr;
    }
}

void cTextureManager::InitDevice(IDirect3DDevice7* device) {
    if (mDevice)
        mDevice->Release();
    mDevice = device;
    if (mDevice)
        mDevice->AddRef();
    for (cTexHandle& h : mHandles) {
        if (!h.inUse || h.width == 0)
            continue;
        if (h.surface) {
            h.surface->Release();
            h.surface = nullptr;
        }
        CreateD3DTexture(mFormats[h.internalFormat < kGDInternalFormatCount ? h.internalFormat : 0], h.hints, h.width,
                         h.height, h.levels, &h.surface);
    }
}

void cTextureManager::ShutdownDevice() {
    for (cTexHandle& h : mHandles) {
        if (h.surface) {
            h.surface->Release();
            h.surface = nullptr;
        }
    }
    if (mDevice) {
        mDevice->Release();
        mDevice = nullptr;
    }
}

uint32 cTextureManager::NewTexture() {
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
    if (h.surface) {
        h.surface->Release();
        h.surface = nullptr;
    }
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

bool cTextureManager::CreateD3DTexture(const cDXTextureFormatInfo& format, eGDTextureHintFlags hints, uint32 width,
                                       uint32 height, uint32 levels, IDirectDrawSurface7** out) {
    *out = nullptr;
    if (!mDirectDraw || (format.bitsPerPixel == 0 && format.fourCC == 0))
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

bool cTextureManager::CreateTexture(uint32 handle, eGDTextureHintFlags hints, eGDInternalTextureFormat format,
                                    uint32 width, uint32 height, uint32 levels) {
    if (!IsValid(handle) || width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide)
        return false;
    cTexHandle& h = mHandles[handle];
    h.hints = hints;
    h.width = width;
    h.height = height;
    h.levels = levels;
    h.internalFormat = format;
    if (h.surface) {
        h.surface->Release();
        h.surface = nullptr;
    }
    if (!mDevice)
        return true; // the surface is made when the device is
    return CreateD3DTexture(ChooseBestTextureFormat(format), hints, width, height, levels, &h.surface);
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
    const cDXTextureFormatInfo& device = ChooseBestTextureFormat(h.internalFormat);
    const tTexelConverter converter = FindTextureConverter(source, device.formatIndex);
    if (!converter)
        return false;
    // The rectangle must lie in the level, and the caller's rows must hold it.
    const uint32 levelWidth = std::max<uint32>(h.width >> level, 1);
    const uint32 levelHeight = std::max<uint32>(h.height >> level, 1);
    if (width == 0 || height == 0 || uint64(x) + width > levelWidth || uint64(y) + height > levelHeight ||
        (rowLength != 0 && rowLength < width))
        return false;
    const int32 sourcePitch = int32((uint64(rowLength ? rowLength : width) * GetSourceFormatNumBits(source)) / 8);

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
        // Compressed levels are loaded whole.
        if (x != 0 || y != 0 || width != levelWidth || height != levelHeight)
            ok = false;
        else
            converter(desc.surface, data, int32(desc.pitch), int32(desc.pitch), int32(desc.pitch), 1);
    } else {
        const uint32 bits = desc.pixelFormat.bitCount;
        auto* target = static_cast<uint8*>(desc.surface) + size_t(y) * desc.pitch + size_t(x) * bits / 8;
        converter(target, data, int32(desc.pitch), sourcePitch, int32(width), int32(height));
    }
    surface->Unlock(nullptr);
    return ok;
}

void cTextureManager::CreateDefaultTextures() {
    const uint32 white = 0xffffffffu;
    const uint32 handle = NewTexture();
    CreateTexture(handle, kGDTextureHintNone, kGDInternalRGBA8, 1, 1, 1);
    LoadTextureLevel(handle, 0, 0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 1, &white);
}

} // namespace nKGLDX7
