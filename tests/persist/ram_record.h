// Test doubles: a serial record over a byte vector in memory, and a segment of such records keyed in
// a map. Both follow the rules concrete records and segments follow: reads past the end fail without
// moving the position, writes grow the record, closing hands the record back to its segment.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "persist/records/kw_persist_db_segment_base.h"
#include "persist/records/vector_record.h"
#include "persist/resources/kw_persist_resource_key_filter.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "util/text/jn_string.h"

// The record in memory, with the bytes open to the tests and a switch that makes writes fail.
class cRamRecord : public cVXVectorRecord {
public:
    explicit cRamRecord(std::vector<uint8> bytes = {}, bool littleEndian = true,
                        const cKWPersistResourceKey& key = {}, cIKWPersistDBSegment* segment = nullptr)
        : cVXVectorRecord(std::move(bytes), key, segment, littleEndian) {}

    bool SetFieldVoid(const void* buffer, uint32 n) override {
        return !mReadOnly && cVXVectorRecord::SetFieldVoid(buffer, n);
    }

    void Finish() { ReleaseSegment(); }

    using cVXVectorRecord::mBytes;
    bool mReadOnly = false;
};

class cRamSegment : public cKWPersistDBSegment {
public:
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool Open(bool, bool) override { return true; }
    bool IsOpen() const override { return true; }
    bool Close() override { return true; }
    bool Flush() override { return true; }
    bool GetPath(cIKWString&) const override { return false; }
    bool SetPath(const cIKWString&) override { return false; }
    uint32 GetSegmentID() const override { return mId; }
    bool SetSegmentID(const uint32& id) override {
        mId = id;
        return true;
    }
    uint32 GetRecordCount(cIKWPersistResourceKeyFilter* filter) override {
        return GetResourceKeyList(nullptr, filter);
    }
    uint32 GetResourceKeyList(cIKWPersistResourceKeyList* list,
                              cIKWPersistResourceKeyFilter* filter) override {
        uint32 count = 0;
        for (const auto& [key, bytes] : mRecords) {
            if (filter && !filter->IsKeyIncluded(key))
                continue;
            ++count;
            if (list)
                list->Insert(key);
        }
        return count;
    }
    using cKWPersistDBSegment::GetResourceKeyList;
    bool Init(uint32 id, const cIKWString*, bool) override { return SetSegmentID(id); }

    std::map<cKWPersistResourceKey, std::vector<uint8>> mRecords;
    uint32 mId = 0;
    bool mFailCloses = false;
    int mCloses = 0;
    int mAborts = 0;
    bool* mDestroyedFlag = nullptr;

    ~cRamSegment() override {
        if (mDestroyedFlag)
            *mDestroyedFlag = true;
    }

protected:
    bool DoTestForRecord(const cKWPersistResourceKey& key) override { return mRecords.count(key) != 0; }
    uint32 DoGetRecordSize(const cKWPersistResourceKey& key) override {
        const auto it = mRecords.find(key);
        return it == mRecords.end() ? kJNInvalidSize : static_cast<uint32>(it->second.size());
    }
    bool DoOpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, uint32 mode) override {
        const auto it = mRecords.find(key);
        if (it == mRecords.end() || !(mode & (kKWPersistOpenModeRead | kKWPersistOpenModeWrite)))
            return false;
        return Hand(new cRamRecord(it->second, true, key, this), out);
    }
    bool DoCreateNewRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out) override {
        return Hand(new cRamRecord({}, true, key, this), out);
    }
    bool DoCloseRecord(cIKWPersistDBRecord* record) override {
        ++mCloses;
        if (mFailCloses)
            return false;
        auto* ram = static_cast<cRamRecord*>(record);
        mRecords[ram->GetKey()] = ram->mBytes;
        ram->Finish();
        return true;
    }
    bool DoAbortRecord(cIKWPersistDBRecord* record) override {
        ++mAborts;
        static_cast<cRamRecord*>(record)->Finish();
        return true;
    }
    bool DoDeleteRecord(const cKWPersistResourceKey& key) override { return mRecords.erase(key) != 0; }
    uint32 DoReadRecord(const cKWPersistResourceKey& key, void* buffer, uint32& size) override {
        const auto it = mRecords.find(key);
        if (it == mRecords.end())
            return kJNInvalidSize;
        if (!buffer) {
            size = 0;
            return static_cast<uint32>(it->second.size());
        }
        size = std::min<uint32>(size, static_cast<uint32>(it->second.size()));
        std::memcpy(buffer, it->second.data(), size);
        return size;
    }
    bool DoWriteRecord(const cKWPersistResourceKey& key, const void* buffer, uint32 size) override {
        const auto* p = static_cast<const uint8*>(buffer);
        mRecords[key].assign(p, p + size);
        return true;
    }

private:
    static bool Hand(cRamRecord* record, cIKWPersistDBRecord** out) {
        record->AddRef();
        *out = record;
        return true;
    }
};
