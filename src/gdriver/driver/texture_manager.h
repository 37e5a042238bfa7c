// The driver's textures: small integer handles, each with its size, levels, requested format,
// priority, hints, sampling parameters and texture surface. For each requested internal format the
// best texture format the device offers is chosen once per device, and texel rectangles are converted
// into a surface level on upload. Handle 0 is a built-in 1 x 1 opaque white texture.
#pragma once

#include <vector>

#include "gdriver/driver/texel_conversion.h"
#include "gdriver/gl/d3d7_interfaces.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

namespace nKGLDX7 {

// One texture format the device accepts.
struct cDXTextureFormatInfo {
    uint32 alphaMask = 0;
    uint32 redMask = 0;
    uint32 greenMask = 0;
    uint32 blueMask = 0;
    uint32 flags = 0; // pixel-format flags
    uint32 fourCC = 0;
    uint32 bitsPerPixel = 0;
    uint32 colorBits = 0;
    uint32 alphaBits = 0;
    uint32 formatIndex = 0; // 0-8 as in kTextureFormatTemplates, 9-13 DXT1-DXT5
};

// The format indices: bits per pixel and alpha, red, green, blue masks.
struct cTextureFormatTemplate {
    uint32 bits, alpha, red, green, blue;
};
inline constexpr cTextureFormatTemplate kTextureFormatTemplates[9] = {
    {24, 0, 0xff0000, 0xff00, 0xff},         {32, 0xff000000, 0xff0000, 0xff00, 0xff},
    {32, 0, 0xff0000, 0xff00, 0xff},         {16, 0, 0xf800, 0x7e0, 0x1f},
    {16, 0, 0x7c00, 0x3e0, 0x1f},            {16, 0x8000, 0x7c00, 0x3e0, 0x1f},
    {16, 0, 0xf00, 0xf0, 0xf},               {16, 0xf000, 0xf00, 0xf0, 0xf},
    {16, 0xff, 0, 0, 0}};

// For each internal format 0-7, the device format it is stored in (all zero when none fits).
void Init_PopulateInternalFormatTable(const std::vector<cDXTextureFormatInfo>& formats,
                                      cDXTextureFormatInfo table[kGDInternalFormatCount]);
// True when the entry names a device format (an entry of the table above may be all zero).
inline bool IsDeviceFormat(const cDXTextureFormatInfo& format) {
    return format.bitsPerPixel != 0 || format.fourCC != 0;
}
// One row of the conversion table: for each internal format, the converter from `source` into the
// device format chosen for it; null where there is none.
void Init_PopulateFormatConversionTable(uint32 source, const cDXTextureFormatInfo table[kGDInternalFormatCount],
                                        tTexelConverter row[kGDInternalFormatCount]);
// Levels of a full mip chain of a texture of that size: 1 + log2 of the longer side.
uint32 FullMipChainLength(uint32 width, uint32 height);

struct cTextureInfo {
    eGDTextureParam magFilter = kGDTexNearest;
    eGDTextureParam minFilter = kGDTexNearest;
    eGDTextureParam wrapS = kGDTexRepeat;
    eGDTextureParam wrapT = kGDTexRepeat;
};

struct cTexHandle {
    bool inUse = false;
    uint32 width = 0;
    uint32 height = 0;
    uint32 levels = 0;
    float priority = 0.5f;
    eGDInternalTextureFormat internalFormat = kGDInternalRGBA8;
    eGDTextureHintFlags hints = kGDTextureHintNone;
    cTextureInfo info;
    IDirectDrawSurface7* surface = nullptr; // one reference
};

class cTextureManager final : public cJNRefCount {
public:
    cTextureManager() = default;
    cTextureManager(const cTextureManager&) = delete;
    cTextureManager& operator=(const cTextureManager&) = delete;

    // Takes the objects (when not yet initialised), chooses the formats and makes handle 0.
    void Init(IDirectDraw7* directDraw, IDirect3DDevice7* device, const std::vector<cDXTextureFormatInfo>& formats);
    void Shutdown();
    // Makes every texture's surface again on a new device; the texels are not restored.
    void InitDevice(IDirect3DDevice7* device);
    void ShutdownDevice();

    // A handle of a texture without a size; never 0, which stays the white texture's even before
    // the device is there.
    uint32 NewTexture();
    void FreeTexture(uint32 handle);
    bool IsValid(uint32 handle) const;
    bool HasTexture(uint32 handle) const;
    bool HasAlpha(uint32 handle) const;
    bool IsResident(uint32 handle) const { return IsValid(handle); }
    const cTexHandle* TextureHandle(uint32 handle) const;
    void SetPriority(uint32 handle, float priority);
    bool SetTextureParam(uint32 handle, eGDTextureParamType type, eGDTextureParam value);
    bool GetTextureParams(uint32 handle, cTextureInfo* out) const;
    // The largest side a texture may have: 4096, or less where the GL takes no more.
    uint32 LargestSide() const;
    // False unless the handle is valid and 1 <= width, height <= 4096; false too for a side larger
    // than the GL takes, once a GL has said how large. A level count of 0 means 1, and one longer
    // than the full mip chain is cut to it.
    bool CreateTexture(uint32 handle, eGDTextureHintFlags hints, eGDInternalTextureFormat format, uint32 width,
                       uint32 height, uint32 levels);
    // Converts a rectangle of caller texels into the level. False for a texture without a surface, a
    // level it lacks, a layout the driver refuses or cannot convert, a rectangle outside the level,
    // a row length shorter than the rectangle, and DXT texels that are not whole blocks (a rectangle
    // of DXT texels starts on a block corner and ends on one or on the level's edge; a compressed
    // level is loaded whole). The caller's data holds `height` rows of `rowLength` (else `width`)
    // texels, or the rectangle's blocks row after row.
    bool LoadTextureLevel(uint32 handle, uint32 level, uint32 x, uint32 y, uint32 width, uint32 height,
                          eGDTextureFormat format, eGDType type, uint32 rowLength, const void* data);
    const cDXTextureFormatInfo& ChooseBestTextureFormat(eGDInternalTextureFormat format) const;
    tTexelConverter GetConverter(eSupportedSourceFormat source, eGDInternalTextureFormat format) const;

private:
    ~cTextureManager() override;
    bool CreateD3DTexture(const cDXTextureFormatInfo& format, eGDTextureHintFlags hints, uint32 width, uint32 height,
                          uint32 levels, IDirectDrawSurface7** out);
    void CreateDefaultTextures();
    // Handle 0 holds one opaque white texel.
    void LoadWhiteTexel();

    IDirectDraw7* mDirectDraw = nullptr;
    IDirect3DDevice7* mDevice = nullptr;
    cDXTextureFormatInfo mFormats[kGDInternalFormatCount];
    tTexelConverter mConverters[kSourceFormatCount][kGDInternalFormatCount] = {};
    std::vector<cTexHandle> mHandles;
    std::vector<uint32> mFree;
};

} // namespace nKGLDX7
