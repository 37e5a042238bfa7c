// The factory of image buffer resources (type 0x62B9DA24): makes them for the resource manager,
// reads and writes them through their records, and loads and saves such records as files. It keeps
// the colour type every load from a record asks for (initially the screen's 16-bit type) and a stack
// of write versions, so that a caller can have one save written in another form and then restore
// the default: the stack starts with version 2 and its first entry is never popped.
#pragma once

#include <deque>

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "persist/resources/kw_persist_resource_factory_base.h"

class cIKWBuffer;
class cIKWString;
class cIKWPersistDBSerialRecord;

inline constexpr uint32 kIKWBufferResourceFactoryIID = 0xA2C72982;

class cIKWBufferResourceFactory : public cIKWUnknown {
public:
    // Reads an image buffer record held as a file; on success *out holds the buffer with a
    // reference for the caller. The flags are not used.
    virtual bool LoadFromFile(const cIKWString& path, cIKWBuffer** out, uint32 flag, cKWBufferColorType colorType,
                              uint32 flag2) = 0;
    // Writes the buffer as a record file (replacing the file whole) in the current write version.
    virtual bool SaveToFile(const cIKWString& path, cIKWBuffer* buffer) = 0;
    // Numeric resource ids name nothing here: false.
    virtual bool LoadFromResourceId(uint32 id, cIKWBuffer** out, uint32 flag, cKWBufferColorType colorType,
                                    uint32 flag2) = 0;
    // A bitmap resource of a module; this platform has none: false.
    virtual bool LoadFromResourceId(void* instance, uint32 id, cIKWBuffer** out) = 0;
    virtual bool LoadFromSerialRecord(cIKWBuffer** out, cIKWPersistDBSerialRecord* record, uint32 flag) = 0;
    virtual bool SaveToSerialRecord(cIKWBuffer* buffer, cIKWPersistDBSerialRecord* record) = 0;
    virtual bool SetColorType(cKWBufferColorType colorType) = 0;
    virtual bool PushWriteVersion(uint32 version) = 0;
    // False when only the first entry is left.
    virtual bool PopWriteVersion() = 0;
    // The last entry (2 when the stack is empty).
    virtual uint32 GetWriteVersion() = 0;

protected:
    ~cIKWBufferResourceFactory() = default;
};

class cKWBufferResourceFactory : public cKWPersistResourceFactory, public cIKWBufferResourceFactory {
public:
    cKWBufferResourceFactory();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResourceFactory::AddRef(); }
    uint32 Release() override { return cKWPersistResourceFactory::Release(); }

    using cKWPersistResourceFactory::CreateInstance;
    // Only the resource type 0x62B9DA24 is made.
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;

    bool LoadFromFile(const cIKWString& path, cIKWBuffer** out, uint32 flag, cKWBufferColorType colorType,
                      uint32 flag2) override;
    bool SaveToFile(const cIKWString& path, cIKWBuffer* buffer) override;
    bool LoadFromResourceId(uint32 id, cIKWBuffer** out, uint32 flag, cKWBufferColorType colorType,
                            uint32 flag2) override;
    bool LoadFromResourceId(void* instance, uint32 id, cIKWBuffer** out) override;
    bool LoadFromSerialRecord(cIKWBuffer** out, cIKWPersistDBSerialRecord* record, uint32 flag) override;
    bool SaveToSerialRecord(cIKWBuffer* buffer, cIKWPersistDBSerialRecord* record) override;
    bool SetColorType(cKWBufferColorType colorType) override;
    bool PushWriteVersion(uint32 version) override;
    bool PopWriteVersion() override;
    uint32 GetWriteVersion() override;

protected:
    ~cKWBufferResourceFactory() override = default;

private:
    // Loads a temporary resource from the record and hands out its buffer.
    bool LoadThroughResource(cIKWPersistDBSerialRecord& record, cKWBufferColorType colorType, cIKWBuffer** out);

    cKWBufferColorType mColorType{cKWBufferColorType::kColorTypeDefault16, 16};
    std::deque<uint32> mWriteVersions{2};
};

// The object model's maker of the factory (no reference added).
cIKWUnknown* CreateBufferResourceFactory();
