// Textures read from shape records (resource type 0x7AB50E44): the texture resource, which keeps
// its record open and describes it as frames of mip levels for the texture-binding factory, and its
// resource factory.
//
// Every entry of the record is a frame; all must share the first entry's code, height and mip
// count. The code decides the driver's texel format and data type; a code the table does not know,
// a height that is not a power of two, or levels reaching past the record refuse the texture.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "model3d/resources/y3d_shape_file.h"
#include "model3d/resources/y3d_texture_buffer_info.h"
#include "persist/resources/kw_persist_resource_base.h"
#include "persist/resources/kw_persist_resource_factory_base.h"

inline constexpr uint32 kIY3DResTextureIID = 0x1AB50C3F;
inline constexpr uint32 kY3DFSHTextureType = 0x7AB50E44;
inline constexpr uint32 kY3DFSHTextureAltType = 0x7AB50E45;

class cIY3DResTexture : public cIKWUnknown {
public:
    virtual const cY3DTextureBufferInfo* GetBufInfo() const = 0;

protected:
    ~cIY3DResTexture() = default;
};

// The texel format and data type of an entry code; false for a code no texture is made from. A
// paletted code (0x7B) also needs its palette: false without one or with one that is not 256 × 1.
bool Y3DShapeCodeToTextureFormat(uint32 code, int16 offsetField, const cY3DShapeFile::cPaletteInfo* palette,
                                 uint32* format, uint32* dataType);

class cY3DFSHTexture final : public cKWPersistResource, public cIY3DResTexture {
public:
    explicit cY3DFSHTexture(bool infoOnly = false) : mInfoOnly(infoOnly) {}

    // 0x1AB50C3F and the resource base only.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    const cY3DTextureBufferInfo* GetBufInfo() const override { return &mInfo; }

    // Fills the description from the record; false leaves the texture empty. An info-only texture
    // describes the record without level pointers.
    bool Read(cIKWPersistDBSerialRecord& record);
    bool IsInfoOnly() const { return mInfoOnly; }

private:
    cY3DShapeFile mShape; // stays open: the level pointers point into its copy
    cY3DTextureBufferInfo mInfo;
    std::vector<const uint8*> mPixels;
    bool mInfoOnly;
};

class cY3DFSHTextureFactory final : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;

    // Only type 0x7AB50E44; a non-zero creation word makes an info-only texture.
    bool CreateInstance(uint32 type, uint32 iid, void** out, uint32 creationWord,
                        cIKWUnknown* creationObject) override;
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    // Types 0x7AB50E44 and 0x7AB50E45.
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
};

cIKWUnknown* KWCOM_CreatecY3DFSHTextureFactory();
uint32 KWCOM_cY3DFSHTextureFactoryCLSID();
