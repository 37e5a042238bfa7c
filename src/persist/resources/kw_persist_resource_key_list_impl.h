// cKWPersistResourceKeyList: the key list of the system. Appending never moves keys already held.
#pragma once

#include <deque>

#include "persist/resources/kw_persist_resource_key_list.h"

class cKWPersistResourceKeyList : public cIKWPersistResourceKeyList {
public:
    cKWPersistResourceKeyList() = default;
    cKWPersistResourceKeyList(const cKWPersistResourceKeyList&) = delete;
    cKWPersistResourceKeyList& operator=(const cKWPersistResourceKeyList&) = delete;
    virtual ~cKWPersistResourceKeyList() = default;

    // Answers kIKWPersistResourceKeyListIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Destroys the list below a count of 2 and returns 0.
    uint32 Release() override;

    bool Insert(const cKWPersistResourceKey& key) override;
    bool Insert(const cIKWPersistResourceKeyList& other) override;
    bool Erase(const cKWPersistResourceKey& key) override;
    bool EraseAll() override;
    void EnumKeys(EnumCallback callback, void* context) const override;
    bool IsPresent(const cKWPersistResourceKey& key) const override;
    uint32 Size() const override { return static_cast<uint32>(mKeys.size()); }
    // An index at or past Size() gives an all-zero key.
    const cKWPersistResourceKey& GetKey(uint32 index) const override;

private:
    uint32 mRefCount = 0;
    std::deque<cKWPersistResourceKey> mKeys;
};
