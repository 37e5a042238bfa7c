// cKWPersistResource: the base of every resource object. Its reference count changes atomically, so
// resources may be shared between threads.
#pragma once

#include <atomic>

#include "persist/resources/kw_persist_resource.h"

class cIKWString;

class cKWPersistResource : public cIKWPersistResource {
public:
    cKWPersistResource() = default;
    cKWPersistResource(const cKWPersistResource&) = delete;
    cKWPersistResource& operator=(const cKWPersistResource&) = delete;
    virtual ~cKWPersistResource() = default;

    // Answers kIKWPersistResourceIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    // Deletes the resource when the count reaches 0.
    uint32 Release() override;

    cKWPersistResourceKey GetKey() const override { return mKey; }
    bool SetKey(const cKWPersistResourceKey& key) override;
    uint32 GetType() const override { return mKey.mType; }
    uint32 GetGroup() const override { return mKey.mGroup; }
    uint32 GetInstance() const override { return mKey.mInstance; }
    bool SetType(uint32 type) override;
    bool SetGroup(uint32 group) override;
    bool SetInstance(uint32 instance) override;
    uint32 GetRefCount() const override { return mRefCount.load(std::memory_order_acquire); }

    // Debug tags for resource classes without their own: leave the text unchanged, false.
    bool DebugInstanceTag(cIKWString& text) const;
    bool DebugTypeTag(cIKWString& text) const;

protected:
    std::atomic<uint32> mRefCount{0};
    cKWPersistResourceKey mKey;
};
