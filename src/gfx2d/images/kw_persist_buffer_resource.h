// The image resource (type 0x856DDBAC): the resource object of every picture of the game, holding
// one pixel buffer and the colour type its pictures are loaded in. The image library's factory is
// the one registered for the type and fills the buffer with any image format; the resource itself
// reads Windows bitmap files, and bitmap and Targa images held in records:
//   bitmaps  uncompressed or RLE8, 4, 8 or 24 bits per pixel, with their palette
//   Targa    true colour (types 2 and 10), 16, 24 or 32 bits per pixel, any row order
// True-colour pictures go to ARGB4444 through error diffusion when the resource's colour type is
// the unspecified one (1) and the buffer resolves to ARGB4444.
#pragma once

#include <vector>

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "persist/resources/kw_persist_resource_base.h"

class cIKWBuffer;
class cIKWPersistDBSerialRecord;

inline constexpr uint32 kIKWPersistBufferResourceIID = 0x06F1568E;
// The buffer class a code plug-in may register for the pictures of image resources; without one a
// resource holds the plain pixel buffer.
inline constexpr uint32 kKWPlugInImageBufferCLSID = 0xC470D326;

class cIKWPersistBufferResource : public cIKWUnknown {
public:
    // The buffer asked for `iid`; false without a buffer.
    virtual bool GetBuffer(uint32 iid, void** out) = 0;
    // The buffer with a reference for the caller, or null.
    virtual cIKWBuffer* GetBuffer() = 0;
    // Holds the buffer (a reference added; may be null) and lets go of the previous one.
    virtual void SetBuffer(cIKWBuffer* buffer) = 0;
    // The colour type loads into this resource's buffer are asked for.
    virtual cKWBufferColorType GetColorType() = 0;

protected:
    ~cIKWPersistBufferResource() = default;
};

class cKWPersistBufferResource : public cKWPersistResource, public cIKWPersistBufferResource {
public:
    // Holds a new empty buffer (through the object model, else the plain buffer).
    explicit cKWPersistBufferResource(cKWBufferColorType colorType);
    ~cKWPersistBufferResource() override;

    // kIKWPersistBufferResourceIID, then the resource's interfaces, then the buffer's.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    bool GetBuffer(uint32 iid, void** out) override;
    cIKWBuffer* GetBuffer() override;
    void SetBuffer(cIKWBuffer* buffer) override;
    cKWBufferColorType GetColorType() override { return mColorType; }

    // "cPQ3Buffer : "
    bool DebugClassTag(cIKWString& text) const;

    // Reads a Windows bitmap file into the buffer, initialised in `colorType`. The flags are not used.
    bool LoadFromFile(const cIKWString& path, uint32 flag, cKWBufferColorType colorType, uint32 flag2);
    // Reads a bitmap, else a Targa image, from the record into the buffer, initialised in the
    // resource's own colour type.
    bool LoadFromRecord(cIKWPersistDBSerialRecord& record, uint32 flag);

private:
    bool LoadBMPFromRecord(cIKWPersistDBSerialRecord& record);
    bool LoadTGAFromRecord(cIKWPersistDBSerialRecord& record);
    // Initialises the buffer in `colorType` for the bitmap and converts its rows into it.
    bool PutBitmap(const uint8* header40, const uint8 (*palette)[4], const uint8* rows, cKWBufferColorType colorType);

    cIKWBuffer* mpBuffer = nullptr;
    cKWBufferColorType mColorType;
    std::vector<uint32> mErrors;
};
