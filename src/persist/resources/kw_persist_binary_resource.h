// cKWPersistBinaryResource: the raw bytes of one record, held in memory. Script records (type
// 0xCA63E2A3) are served this way: the script loader fetches them from the resource manager with
// the binary interface and hands the bytes to the script engine.
#pragma once

#include <memory>

#include "persist/resources/kw_persist_resource_base.h"

inline constexpr uint32 kIKWPersistBinaryResourceIID = 0xCA63D8E9;
// The one resource type the binary resource factory serves: script records.
inline constexpr uint32 kKWPersistScriptResourceType = 0xCA63E2A3;

class cIKWPersistBinaryResource : public cIKWUnknown {
public:
    // Copies `length` bytes; null bytes or a length of 0 empty the resource. Always true.
    virtual bool SetData(const void* bytes, uint32 length) = 0;
    // The bytes, owned by the resource, or null when it is empty.
    virtual const uint8* GetData() const = 0;
    virtual uint32 GetDataLength() const = 0;

protected:
    ~cIKWPersistBinaryResource() = default;
};

class cKWPersistBinaryResource : public cKWPersistResource, public cIKWPersistBinaryResource {
public:
    cKWPersistBinaryResource() = default;
    ~cKWPersistBinaryResource() override;

    // kIKWPersistBinaryResourceIID gives the binary face; other ids are answered by the resource.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    // A shorter copy keeps the larger buffer; a longer one replaces it with one of exactly that size.
    bool SetData(const void* bytes, uint32 length) override;
    const uint8* GetData() const override { return mData.get(); }
    uint32 GetDataLength() const override { return mLength; }
    uint32 GetCapacity() const { return mCapacity; }

private:
    std::unique_ptr<uint8[]> mData;
    uint32 mCapacity = 0;
    uint32 mLength = 0;
};
