// The image buffer resource (type 0x62B9DA24): one pixel buffer read from and written to an image
// buffer record (see image_buffer_record.h). The resource answers for every interface of its buffer
// too, so asking it for the buffer interface gives the buffer.
//
// Loads read versions 0, 1 and 2 and the bitmap form (uncompressed, 4, 8 or 24 bits); saves write
// version 2 or, with the write version 0x55D4FB53, a 24-bit bitmap from a 16-bit buffer. Versions 1
// and 2 keep their stored colour type unless the caller asks for another concrete type (2, 4 to
// 9), into which the pixels are converted.
#pragma once

#include <vector>

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "persist/resources/kw_persist_resource_base.h"

class cIKWBuffer;
class cIKWPersistDBSerialRecord;

inline constexpr uint32 kIKWBufferResourceIID = 0x22B9DA52;
inline constexpr uint32 kKWBufferResourceType = 0x62B9DA24;
// Write versions: the version 2 record, or a 24-bit Windows bitmap.
inline constexpr uint32 kKWBufferResourceWriteVersion2 = 2;
inline constexpr uint32 kKWBufferResourceWriteBitmap24 = 0x55D4FB53;

class cIKWBufferResource : public cIKWUnknown {
public:
    // Holds the buffer (a reference added; may be null) and lets go of the previous one.
    virtual bool SetBuffer(cIKWBuffer* buffer) = 0;
    virtual bool GetBuffer(cIKWBuffer** out) = 0;
    // The held buffer asked for `iid`; false without a buffer.
    virtual bool GetBufferAs(uint32 iid, void** out) = 0;
    virtual bool LoadFromSerialRecord(cIKWPersistDBSerialRecord* record, cKWBufferColorType colorType) = 0;
    virtual bool SaveToSerialRecord(cIKWPersistDBSerialRecord* record, uint32 version) = 0;

protected:
    ~cIKWBufferResource() = default;
};

class cKWBufferResource : public cKWPersistResource, public cIKWBufferResource {
public:
    // Holds a new empty buffer made through the object model (or directly when it has none).
    cKWBufferResource();
    ~cKWBufferResource() override;

    // The buffer's interfaces first, then kIKWBufferResourceIID, then the resource's.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    bool SetBuffer(cIKWBuffer* buffer) override;
    bool GetBuffer(cIKWBuffer** out) override;
    bool GetBufferAs(uint32 iid, void** out) override;
    bool LoadFromSerialRecord(cIKWPersistDBSerialRecord* record, cKWBufferColorType colorType) override;
    bool SaveToSerialRecord(cIKWPersistDBSerialRecord* record, uint32 version) override;

    bool DebugClassTag(cIKWString&) const { return false; }

private:
    bool LoadBitmap(cIKWPersistDBSerialRecord& record, cKWBufferColorType colorType);

    cIKWBuffer* mpBuffer = nullptr;
    std::vector<uint32> mErrors;
};

// A new pixel buffer through the object model, or the plain buffer when the object model has no
// buffer class; one reference for the caller.
cIKWBuffer* MakeImageBuffer();
