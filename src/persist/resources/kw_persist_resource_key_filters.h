// The kinds of key filter: everything, by type, by group, by type and group.
#pragma once

#include "persist/resources/kw_persist_resource_key_filter.h"

// Includes every key; the base of the other kinds.
class cKWPersistResourceKeyFilter : public cIKWPersistResourceKeyFilter {
public:
    cKWPersistResourceKeyFilter() = default;
    cKWPersistResourceKeyFilter(const cKWPersistResourceKeyFilter&) = delete;
    cKWPersistResourceKeyFilter& operator=(const cKWPersistResourceKeyFilter&) = delete;
    virtual ~cKWPersistResourceKeyFilter() = default;

    // Answers kIKWPersistResourceKeyFilterIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Destroys the filter below a count of 2 and returns 0.
    uint32 Release() override;
    bool IsKeyIncluded(const cKWPersistResourceKey&) override { return true; }

private:
    uint32 mRefCount = 0;
};

class cKWPersistResourceKeyFilterByType : public cKWPersistResourceKeyFilter {
public:
    explicit cKWPersistResourceKeyFilterByType(uint32 type) : mType(type) {}
    bool IsKeyIncluded(const cKWPersistResourceKey& key) override { return key.mType == mType; }

private:
    uint32 mType;
};

class cKWPersistResourceKeyFilterByGroup : public cKWPersistResourceKeyFilter {
public:
    explicit cKWPersistResourceKeyFilterByGroup(uint32 group) : mGroup(group) {}
    bool IsKeyIncluded(const cKWPersistResourceKey& key) override { return key.mGroup == mGroup; }

private:
    uint32 mGroup;
};

class cKWPersistResourceKeyFilterByTypeAndGroup : public cKWPersistResourceKeyFilter {
public:
    cKWPersistResourceKeyFilterByTypeAndGroup(uint32 type, uint32 group) : mType(type), mGroup(group) {}
    bool IsKeyIncluded(const cKWPersistResourceKey& key) override {
        return key.mType == mType && key.mGroup == mGroup;
    }

private:
    uint32 mType;
    uint32 mGroup;
};
