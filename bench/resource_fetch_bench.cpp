// Fetching resources by key through the resource manager: 100,000 cached keys against a plain
// std::unordered_map lookup, and 100,000 uncached keys read from a segment against a plain read of the
// same records. The segment is an in-memory one (records in a std::map), so the uncached figures
// measure the manager's and factory's own work over a fast store, not file access.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "persist/kw_persist_db_segment_base.h"
#include "persist/kw_persist_db_serial_record_base.h"
#include "persist/kw_persist_resource_base.h"
#include "persist/kw_persist_resource_factory_base.h"
#include "persist/kw_persist_resource_key_list.h"
#include "persist/kw_persist_resource_manager_impl.h"

namespace {

constexpr uint32 kType = 0x1234;
constexpr uint32 kKeys = 100000;

class cMemRecord : public cKWPersistDBSerialRecord {
public:
    cMemRecord(const std::vector<uint8>& bytes, const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment)
        : cKWPersistDBSerialRecord(key, segment, true), mBytes(bytes) {
        SetAccessFlags(kKWPersistRecordAccessRead);
    }
    bool GetFieldVoid(void* buffer, uint32 n) override {
        if (n > mBytes.size() - mPosition)
            return false;
        std::memcpy(buffer, mBytes.data() + mPosition, n);
        mPosition += n;
        return true;
    }
    bool SetFieldVoid(const void*, uint32) override { return false; }
    uint32 GetSize() override { return static_cast<uint32>(mBytes.size()); }
    bool SetSize(uint32) override { return false; }
    uint32 GetPosition() override { return mPosition; }
    bool SeekAbsolute(uint32 p) override {
        if (p > mBytes.size())
            return false;
        mPosition = p;
        return true;
    }
    bool SeekRelative(int32 d) override { return SeekAbsolute(static_cast<uint32>(int64(mPosition) + d)); }
    void Finish() { ReleaseSegment(); }

private:
    const std::vector<uint8>& mBytes;
    uint32 mPosition = 0;
};

class cMemSegment : public cKWPersistDBSegment {
public:
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool Open(bool, bool) override { return true; }
    bool IsOpen() const override { return true; }
    bool Close() override { return true; }
    bool Flush() override { return true; }
    bool GetPath(cIKWString&) const override { return false; }
    bool SetPath(const cIKWString&) override { return false; }
    uint32 GetSegmentID() const override { return 1; }
    bool SetSegmentID(const uint32&) override { return true; }
    uint32 GetRecordCount(cIKWPersistResourceKeyFilter*) override { return static_cast<uint32>(mRecords.size()); }
    uint32 GetResourceKeyList(cIKWPersistResourceKeyList* list, cIKWPersistResourceKeyFilter*) override {
        if (list)
            for (const auto& entry : mRecords)
                list->Insert(entry.first);
        return static_cast<uint32>(mRecords.size());
    }
    using cKWPersistDBSegment::GetResourceKeyList;
    bool Init(uint32, const cIKWString*, bool) override { return true; }

    std::map<cKWPersistResourceKey, std::vector<uint8>> mRecords;

protected:
    bool DoTestForRecord(const cKWPersistResourceKey& key) override { return mRecords.count(key) != 0; }
    uint32 DoGetRecordSize(const cKWPersistResourceKey& key) override {
        const auto it = mRecords.find(key);
        return it == mRecords.end() ? kJNInvalidSize : static_cast<uint32>(it->second.size());
    }
    bool DoOpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, uint32) override {
        const auto it = mRecords.find(key);
        if (it == mRecords.end())
            return false;
        auto* record = new cMemRecord(it->second, key, this);
        record->AddRef();
        *out = record;
        return true;
    }
    bool DoCreateNewRecord(const cKWPersistResourceKey&, cIKWPersistDBRecord**) override { return false; }
    bool DoCloseRecord(cIKWPersistDBRecord* record) override {
        static_cast<cMemRecord*>(record)->Finish();
        return true;
    }
    bool DoAbortRecord(cIKWPersistDBRecord* record) override { return DoCloseRecord(record); }
    bool DoDeleteRecord(const cKWPersistResourceKey&) override { return false; }
    uint32 DoReadRecord(const cKWPersistResourceKey& key, void* buffer, uint32& size) override {
        const auto it = mRecords.find(key);
        if (it == mRecords.end())
            return kJNInvalidSize;
        size = std::min<uint32>(size, static_cast<uint32>(it->second.size()));
        std::memcpy(buffer, it->second.data(), size);
        return size;
    }
    bool DoWriteRecord(const cKWPersistResourceKey&, const void*, uint32) override { return false; }
};

class cNumber : public cKWPersistResource {
public:
    uint32 mValue = 0;
};

class cNumberFactory : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;
    bool CreateInstance(uint32 type, uint32 iid, void** out) override {
        if (type != kType)
            return false;
        auto* r = new cNumber;
        r->AddRef();
        const bool ok = r->QueryInterface(iid, out);
        r->Release();
        return ok;
    }
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override {
        return record.GetFieldUint32(static_cast<cNumber&>(resource).mValue);
    }
    bool SerialWrite(cIKWPersistResource&, cIKWPersistDBSerialRecord&) override { return false; }
};

cKWPersistResourceKey KeyOf(uint32 i) {
    // Spread over groups so keys are not one dense run.
    return {kType, i % 97, i * 2654435761u};
}

struct World {
    World() {
        segment = new cMemSegment;
        segment->AddRef();
        for (uint32 i = 0; i < kKeys; ++i) {
            const uint32 v = i;
            segment->mRecords[KeyOf(i)] = {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)};
        }
        manager = new cKWPersistResourceManager;
        manager->AddRef();
        manager->RegisterDBSegment(*segment);
        manager->RegisterObjectFactory(1, kType, new cNumberFactory);
        for (uint32 i = 0; i < kKeys; ++i)
            keys.push_back(KeyOf(i));
    }
    ~World() {
        manager->Release();
        segment->Release();
    }
    cMemSegment* segment;
    cKWPersistResourceManager* manager;
    std::vector<cKWPersistResourceKey> keys;
};

World& TheWorld() {
    static World world;
    return world;
}

cIKWPersistResource* Fetch(cKWPersistResourceManager* manager, const cKWPersistResourceKey& key) {
    cIKWPersistResource* r = nullptr;
    manager->GetResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&r), 0, nullptr);
    return r;
}

void BM_GetResourceCached(benchmark::State& state) {
    World& w = TheWorld();
    for (const auto& key : w.keys)
        Fetch(w.manager, key)->Release();
    uint64 sum = 0;
    for (auto _ : state) {
        for (const auto& key : w.keys) {
            cIKWPersistResource* r = Fetch(w.manager, key);
            sum += static_cast<cNumber*>(r)->mValue;
            r->Release();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
    w.manager->ForceGarbageCollection();
}
BENCHMARK(BM_GetResourceCached)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapFind(benchmark::State& state) {
    World& w = TheWorld();
    std::vector<cNumber> values(kKeys);
    std::unordered_map<cKWPersistResourceKey, cNumber*> map;
    for (uint32 i = 0; i < kKeys; ++i) {
        values[i].mValue = i;
        map.emplace(w.keys[i], &values[i]);
    }
    uint64 sum = 0;
    for (auto _ : state)
        for (const auto& key : w.keys)
            sum += map.find(key)->second->mValue;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_UnorderedMapFind)->Unit(benchmark::kMillisecond);

void BM_GetResourceUncached(benchmark::State& state) {
    World& w = TheWorld();
    uint64 sum = 0;
    for (auto _ : state) {
        for (const auto& key : w.keys) {
            cIKWPersistResource* r = Fetch(w.manager, key);
            sum += static_cast<cNumber*>(r)->mValue;
            r->Release();
        }
        state.PauseTiming();
        w.manager->ForceGarbageCollection();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_GetResourceUncached)->Unit(benchmark::kMillisecond);

void BM_SegmentPlainRead(benchmark::State& state) {
    World& w = TheWorld();
    uint64 sum = 0;
    for (auto _ : state) {
        for (const auto& key : w.keys) {
            uint8 bytes[4];
            uint32 size = sizeof(bytes);
            w.segment->ReadRecord(key, bytes, size);
            sum += uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_SegmentPlainRead)->Unit(benchmark::kMillisecond);

} // namespace
