// Shared pieces of the resource manager tests: a number resource and its factory, a RAM segment that
// counts the questions it is asked, and record bytes.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "persist/resources/kw_persist_resource_base.h"
#include "persist/resources/kw_persist_resource_factory_base.h"
#include "persist/ram_record.h"

namespace rmtest {

using Key = cKWPersistResourceKey;

inline constexpr uint32 kNumberType = 0x1234;
inline constexpr uint32 kNumberFactoryClass = 0x7E570001;
inline constexpr uint32 kStringFactoryClass = 0x00436EB4;

// A resource holding one number; it may hold another resource, released when it goes.
class cNumberResource : public cKWPersistResource {
public:
    explicit cNumberResource(std::atomic<int>* live) : mLive(live) { ++*mLive; }
    ~cNumberResource() override {
        if (mHeld)
            mHeld->Release();
        if (mDeaths)
            mDeaths->push_back(mValue);
        --*mLive;
    }
    uint32 mValue = 0;
    cIKWPersistResource* mHeld = nullptr;
    std::vector<uint32>* mDeaths = nullptr; // the values of resources as they go
    std::atomic<int>* mLive;
};

class cNumberFactory : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;
    bool CreateInstance(uint32 type, uint32 iid, void** out) override {
        if (type != kNumberType)
            return false;
        auto* r = new cNumberResource(&live);
        r->AddRef();
        const bool ok = r->QueryInterface(iid, out);
        r->Release();
        return ok;
    }
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override {
        ++serialReads;
        if (onRead)
            onRead();
        return record.GetFieldUint32(static_cast<cNumberResource&>(resource).mValue);
    }
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override {
        return !failWrites && record.SetFieldUint32(static_cast<cNumberResource&>(resource).mValue);
    }
    std::atomic<int> live{0};
    std::atomic<int> serialReads{0};
    bool failWrites = false;
    std::function<void()> onRead;
};

// A RAM segment that counts TestForRecord questions and can run a hook while it is asked.
class cCountingSegment : public cRamSegment {
public:
    std::atomic<int> tests{0};
    std::function<void()> onTest;

protected:
    bool DoTestForRecord(const cKWPersistResourceKey& key) override {
        ++tests;
        if (onTest)
            onTest();
        return cRamSegment::DoTestForRecord(key);
    }
};

inline std::vector<uint8> U32(uint32 v) {
    return {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)};
}

} // namespace rmtest
