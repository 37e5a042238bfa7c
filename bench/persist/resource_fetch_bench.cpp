// Fetching resources by key through the resource manager, over a real packed file of 100,000 small
// string records (a temporary file, removed at exit):
//
//   cached:   100,000 GetResource calls for keys the cache holds, against std::unordered_map::find
//             of the same keys, in the order they were cached and in a random order (apart, and in
//             pairs for a ratio that holds on a busy machine);
//   uncached: 100,000 resources read from the packed file through the manager and the string
//             factory (GetPrivateResource, and GetResource with the cache emptied between
//             iterations), against plain reads of the same records: the segment's ReadRecordRaw,
//             and pread of the bytes at offsets looked up beforehand.
//
// An in-memory segment (records in a std::map) repeats the uncached pair without file access, so the
// manager's and factory's own share of an uncached fetch can be told apart from the file's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "paired_timing.h"
#include "persist/resources/jn_string_resource.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/records/kw_persist_db_segment_base.h"
#include "persist/records/kw_persist_db_serial_record_base.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "persist/packed/packed_file_segment.h"

namespace {

constexpr uint32 kKeys = 100000;

cKWPersistResourceKey KeyOf(uint32 i) {
    // Spread over groups so keys are not one dense run.
    return {kJNStringResourceType, i % 97, i * 2654435761u};
}

// A string record as stored: u32 length (8-bit text), then the text.
std::vector<uint8> RecordOf(uint32 i) {
    char text[32];
    const int n = std::snprintf(text, sizeof(text), "Lot %u, zoned", i);
    std::vector<uint8> bytes(4 + std::size_t(n), 0);
    bytes[0] = uint8(n);
    std::memcpy(bytes.data() + 4, text, std::size_t(n));
    return bytes;
}

// The text of a stored record (what the factory makes of it), or empty when it does not fit.
std::string TextOf(const uint8* bytes, uint32 size) {
    if (size < 4)
        return {};
    const uint32 length = uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16;
    if (length > size - 4)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes + 4), length);
}

// ---------------------------------------------------------------------------------------------
// The in-memory segment

class cMemRecord : public cKWPersistDBSerialRecord {
public:
    cMemRecord(const std::vector<uint8>& bytes, const cKWPersistResourceKey& key,
               cIKWPersistDBSegment* segment)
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
    uint32 GetRecordCount(cIKWPersistResourceKeyFilter*) override {
        return static_cast<uint32>(mRecords.size());
    }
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

// ---------------------------------------------------------------------------------------------
// The two worlds

// A manager with the string factory and one segment holding the 100,000 records.
struct World {
    explicit World(cIKWPersistDBSegment* segment) : segment(segment) {
        manager = new cKWPersistResourceManager;
        manager->AddRef();
        manager->RegisterDBSegment(*segment);
        manager->RegisterObjectFactory(kJNStringResourceFactoryClassID, kJNStringResourceType,
                                       new cJNStringResourceFactory);
        for (uint32 i = 0; i < kKeys; ++i)
            keys.push_back(KeyOf(i));
        shuffled = keys;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(12345));
    }
    ~World() {
        manager->Release();
        segment->Release();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    cIKWPersistDBSegment* segment;
    cKWPersistResourceManager* manager;
    std::vector<cKWPersistResourceKey> keys;     // in the order the records were written
    std::vector<cKWPersistResourceKey> shuffled; // the same keys in a fixed random order
};

// The packed file, written into a folder of its own under the system's temporary folder; the folder
// goes with the object.
struct PackedFile {
    PackedFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "veldrane_fetch_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        path = folder + "/records.dat";
        segment = new cKWDBSegmentPackedFile;
        segment->AddRef();
        const cJNString name(path.c_str());
        bool ok = segment->Init(1, &name, false) && segment->Open(true, true);
        for (uint32 i = 0; ok && i < kKeys; ++i) {
            const std::vector<uint8> bytes = RecordOf(i);
            ok = segment->WriteRecord(KeyOf(i), bytes.data(), uint32(bytes.size()));
        }
        // Reopened for reading, as the game opens its data files.
        ok = ok && segment->Close() && segment->Open(true, false);
        if (!ok) {
            std::fprintf(stderr, "cannot write the packed file %s\n", path.c_str());
            std::exit(1);
        }
    }
    ~PackedFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    PackedFile(const PackedFile&) = delete;
    PackedFile& operator=(const PackedFile&) = delete;

    std::string folder;
    std::string path;
    cKWDBSegmentPackedFile* segment = nullptr; // its reference goes to the world
};

// Destroyed in reverse: the file's descriptor, the manager and the segment (closing the file), then
// the folder.
struct PackedFileWorld : PackedFile, World {
    PackedFileWorld() : World(PackedFile::segment), packed(PackedFile::segment) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        for (const cKWPersistResourceKey& key : keys)
            spans.push_back({packed->GetFileStartingOffset() + packed->GetRecordPosition(key),
                             packed->GetRecordSizeRaw(key)});
    }
    ~PackedFileWorld() { ::close(fd); }

    struct Span {
        uint32 position;
        uint32 size;
    };
    cKWDBSegmentPackedFile* packed;
    int fd = -1;
    std::vector<Span> spans;
};

PackedFileWorld& ThePackedFile() {
    static PackedFileWorld world;
    return world;
}

World& TheMemory() {
    static World world([] {
        auto* segment = new cMemSegment;
        segment->AddRef();
        for (uint32 i = 0; i < kKeys; ++i)
            segment->mRecords[KeyOf(i)] = RecordOf(i);
        return segment;
    }());
    return world;
}

cIKWPersistResource* Fetch(cKWPersistResourceManager* manager, const cKWPersistResourceKey& key) {
    cIKWPersistResource* r = nullptr;
    manager->GetResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&r), 0, nullptr);
    return r;
}

cIKWPersistResource* FetchPrivate(cKWPersistResourceManager* manager, const cKWPersistResourceKey& key) {
    cIKWPersistResource* r = nullptr;
    manager->GetPrivateResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&r), 0, nullptr);
    return r;
}

uint64 LengthOf(cIKWPersistResource* r) {
    return static_cast<cJNStringResource*>(r)->str().size();
}

// Every fetch must have found its record: the sum of the text lengths read is known.
void Count(benchmark::State& state, const uint64& sum, uint64 expected) {
    if (sum != expected * uint64(state.iterations()))
        state.SkipWithError("a fetch failed or read the wrong record");
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}

uint64 TotalLength() {
    uint64 total = 0;
    for (uint32 i = 0; i < kKeys; ++i)
        total += RecordOf(i).size() - 4;
    return total;
}

// ---------------------------------------------------------------------------------------------
// Cached

// Argument 0: keys asked in the order they were cached (and their table entries allocated), which
// flatters tables whose entries are allocated one by one; 1: in a random order.
void BM_Cached_GetResource(benchmark::State& state) {
    World& w = ThePackedFile();
    for (const auto& key : w.keys)
        Fetch(w.manager, key)->Release();
    const std::vector<cKWPersistResourceKey>& keys = state.range(0) ? w.shuffled : w.keys;
    uint64 sum = 0;
    for (auto _ : state) {
        for (const auto& key : keys) {
            cIKWPersistResource* r = Fetch(w.manager, key);
            sum += LengthOf(r);
            r->Release();
        }
    }
    Count(state, sum, TotalLength());
    w.manager->ForceGarbageCollection();
}
BENCHMARK(BM_Cached_GetResource)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Cached_UnorderedMapFind(benchmark::State& state) {
    World& w = ThePackedFile();
    std::vector<cJNString> values(kKeys);
    std::unordered_map<cKWPersistResourceKey, cJNString*> map;
    for (uint32 i = 0; i < kKeys; ++i) {
        const std::vector<uint8> bytes = RecordOf(i);
        values[i] = cJNString(TextOf(bytes.data(), uint32(bytes.size())).c_str());
        map.emplace(w.keys[i], &values[i]);
    }
    const std::vector<cKWPersistResourceKey>& keys = state.range(0) ? w.shuffled : w.keys;
    uint64 sum = 0;
    for (auto _ : state)
        for (const auto& key : keys)
            sum += map.find(key)->second->str().size();
    Count(state, sum, TotalLength());
}
BENCHMARK(BM_Cached_UnorderedMapFind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both of the above in pairs: each iteration makes one pass of fetches and one of map look-ups over
// the same keys, in turn which goes first, so that both see the machine as it is at that moment (a
// machine others share may change between two benchmarks). The figure to read is `ratio`, the
// median of the pairs' ratios; the iteration time is the fetches' own, `map_ms` the median map pass.
void BM_Cached_FetchOverMap(benchmark::State& state) {
    World& w = ThePackedFile();
    for (const auto& key : w.keys)
        Fetch(w.manager, key)->Release();
    std::vector<cJNString> values(kKeys);
    std::unordered_map<cKWPersistResourceKey, cJNString*> map;
    for (uint32 i = 0; i < kKeys; ++i) {
        const std::vector<uint8> bytes = RecordOf(i);
        values[i] = cJNString(TextOf(bytes.data(), uint32(bytes.size())).c_str());
        map.emplace(w.keys[i], &values[i]);
    }
    const std::vector<cKWPersistResourceKey>& keys = state.range(0) ? w.shuffled : w.keys;
    uint64 fetched = 0, found = 0;
    std::vector<double> ratios, maps;
    bool fetchFirst = true;
    for (auto _ : state) {
        double fetch = 0, find = 0;
        const auto fetchPass = [&] {
            fetch = benchtiming::Seconds([&] {
                for (const auto& key : keys) {
                    cIKWPersistResource* r = Fetch(w.manager, key);
                    fetched += LengthOf(r);
                    r->Release();
                }
            });
        };
        if (fetchFirst)
            fetchPass();
        find = benchtiming::Seconds([&] {
            for (const auto& key : keys)
                found += map.find(key)->second->str().size();
        });
        if (!fetchFirst)
            fetchPass();
        fetchFirst = !fetchFirst;
        ratios.push_back(fetch / find);
        maps.push_back(find);
        state.SetIterationTime(fetch);
    }
    Count(state, fetched, TotalLength());
    if (found != fetched)
        state.SkipWithError("the map found other records than the cache");
    state.counters["ratio"] = benchtiming::Median(ratios);
    state.counters["map_ms"] = benchtiming::Median(maps) * 1000;
    w.manager->ForceGarbageCollection();
}
BENCHMARK(BM_Cached_FetchOverMap)->Arg(0)->Arg(1)->Iterations(61)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---------------------------------------------------------------------------------------------
// Uncached, from the packed file

// Every key read afresh through the manager and the factory, never cached.
void FetchAllPrivate(benchmark::State& state, World& w) {
    uint64 sum = 0;
    for (auto _ : state) {
        for (const auto& key : w.keys) {
            cIKWPersistResource* r = FetchPrivate(w.manager, key);
            sum += r ? LengthOf(r) : 0;
            if (r)
                r->Release();
        }
    }
    Count(state, sum, TotalLength());
}

// Every key's record read straight into a small buffer by `read` (a segment's own read, with no
// resource made), its text measured as the fetches measure theirs.
template <typename Read>
void ReadAllRecords(benchmark::State& state, const std::vector<cKWPersistResourceKey>& keys, Read read) {
    uint64 sum = 0;
    for (auto _ : state) {
        for (const auto& key : keys) {
            uint8 bytes[64];
            uint32 size = sizeof(bytes);
            if (read(key, bytes, size) != kJNInvalidSize)
                sum += TextOf(bytes, size).size();
        }
    }
    Count(state, sum, TotalLength());
}

void BM_PackedFile_GetPrivateResource(benchmark::State& state) {
    FetchAllPrivate(state, ThePackedFile());
}
BENCHMARK(BM_PackedFile_GetPrivateResource)->Unit(benchmark::kMillisecond);

// Each fetch reads and caches; the cache is emptied between iterations, outside the timing.
void BM_PackedFile_GetResourceUncached(benchmark::State& state) {
    World& w = ThePackedFile();
    w.manager->ForceGarbageCollection();
    uint64 sum = 0;
    for (auto _ : state) {
        for (const auto& key : w.keys) {
            cIKWPersistResource* r = Fetch(w.manager, key);
            sum += r ? LengthOf(r) : 0;
            if (r)
                r->Release();
        }
        state.PauseTiming();
        w.manager->ForceGarbageCollection();
        state.ResumeTiming();
    }
    Count(state, sum, TotalLength());
}
BENCHMARK(BM_PackedFile_GetResourceUncached)->Unit(benchmark::kMillisecond);

void BM_PackedFile_ReadRecordRaw(benchmark::State& state) {
    PackedFileWorld& w = ThePackedFile();
    ReadAllRecords(state, w.keys, [&](const cKWPersistResourceKey& key, uint8* bytes, uint32& size) {
        return w.packed->ReadRecordRaw(key, bytes, size);
    });
}
BENCHMARK(BM_PackedFile_ReadRecordRaw)->Unit(benchmark::kMillisecond);

void BM_PackedFile_Pread(benchmark::State& state) {
    PackedFileWorld& w = ThePackedFile();
    uint64 sum = 0;
    for (auto _ : state) {
        for (const auto& span : w.spans) {
            uint8 bytes[64];
            const ssize_t got =
                ::pread(w.fd, bytes, std::min<uint32>(span.size, sizeof(bytes)), span.position);
            if (got > 0)
                sum += TextOf(bytes, uint32(got)).size();
        }
    }
    Count(state, sum, TotalLength());
}
BENCHMARK(BM_PackedFile_Pread)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Uncached, from memory

void BM_InMemory_GetPrivateResource(benchmark::State& state) {
    FetchAllPrivate(state, TheMemory());
}
BENCHMARK(BM_InMemory_GetPrivateResource)->Unit(benchmark::kMillisecond);

void BM_InMemory_ReadRecord(benchmark::State& state) {
    World& w = TheMemory();
    ReadAllRecords(state, w.keys, [&](const cKWPersistResourceKey& key, uint8* bytes, uint32& size) {
        return w.segment->ReadRecord(key, bytes, size);
    });
}
BENCHMARK(BM_InMemory_ReadRecord)->Unit(benchmark::kMillisecond);

} // namespace
