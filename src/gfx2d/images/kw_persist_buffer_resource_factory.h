// The bitmap and Targa image-resource factory (class 0x656DDC30): makes image resources of a
// colour type, fills a resource from a bitmap or Targa record, loads bitmap files into buffers, and
// reads and writes the image buffer record format (versions 1 and 2, and a version 0 marked with
// the image resource type 0x856DDBAC). The image library's factory is the one the application
// registers for the type; this one is made by class id.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "persist/resources/kw_persist_resource_factory_base.h"

class cIKWBuffer;
class cIKWString;
class cIKWPersistDBSerialRecord;

inline constexpr uint32 kIKWPersistBufferResourceFactoryIID = 0x656DDC26;

class cIKWPersistBufferResourceFactory : public cIKWUnknown {
public:
    // A bitmap file into a new buffer of `colorType`; *out holds it with a reference for the caller.
    virtual bool LoadFromFile(const cIKWString& path, cIKWBuffer** out, uint32 flag, cKWBufferColorType colorType,
                              uint32 flag2) = 0;
    // Not offered: false.
    virtual bool SaveToFile(const cIKWString& path, cIKWBuffer* buffer) = 0;
    virtual bool LoadFromResourceId(uint32 id, cIKWBuffer** out) = 0;
    // An image buffer record into a new buffer.
    virtual bool LoadFromSerialRecord(cIKWBuffer** out, cIKWPersistDBSerialRecord* record, uint32 flag) = 0;
    // The buffer as version 2 (compressed) or version 1.
    virtual bool SaveToSerialRecord(cIKWBuffer* buffer, cIKWPersistDBSerialRecord* record, bool compress) = 0;
    virtual bool SetColorType(cKWBufferColorType colorType) = 0;

protected:
    ~cIKWPersistBufferResourceFactory() = default;
};

class cKWPersistBufferResourceFactory : public cKWPersistResourceFactory, public cIKWPersistBufferResourceFactory {
public:
    cKWPersistBufferResourceFactory() = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResourceFactory::AddRef(); }
    uint32 Release() override { return cKWPersistResourceFactory::Release(); }

    using cKWPersistResourceFactory::CreateInstance;
    // Only type 0x856DDBAC, with the factory's colour type.
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    // The low 16 bits of the creation word are the resource's colour type.
    bool CreateInstance(uint32 type, uint32 iid, void** out, uint32 creationWord,
                        cIKWUnknown* creationObject) override;
    // Loads the record (bitmap, else Targa) and puts the picture into the resource's own buffer,
    // which keeps its object and takes the picture's size, colour type and pixels.
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    bool SerialWrite(cIKWPersistResource&, cIKWPersistDBSerialRecord&) override { return false; }

    bool LoadFromFile(const cIKWString& path, cIKWBuffer** out, uint32 flag, cKWBufferColorType colorType,
                      uint32 flag2) override;
    bool SaveToFile(const cIKWString&, cIKWBuffer*) override { return false; }
    bool LoadFromResourceId(uint32, cIKWBuffer**) override { return false; }
    bool LoadFromSerialRecord(cIKWBuffer** out, cIKWPersistDBSerialRecord* record, uint32 flag) override;
    bool SaveToSerialRecord(cIKWBuffer* buffer, cIKWPersistDBSerialRecord* record, bool compress) override;
    bool SetColorType(cKWBufferColorType colorType) override;

    // The colour-type record of a colour type: 8 bits for type 2, 16 for 3 to 7, 32 for 8 and 9.
    static cKWBufferColorType ColorTypeOf(uint32 type);

protected:
    ~cKWPersistBufferResourceFactory() override = default;

private:
    cKWBufferColorType mColorType{cKWBufferColorType::kColorTypeUnspecified, 0};
};

// The image resource type.
inline constexpr uint32 kKWPersistBufferResourceType = 0x856DDBAC;

// The object model's maker of the factory (no reference added).
cIKWUnknown* CreatePersistBufferResourceFactory();
