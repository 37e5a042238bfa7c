// Saving and loading a city of 10^4 to 10^6 objects through the object serializer, each object a
// few fields and two references, against the I/O floor: the same number of bytes written with
// fwrite, checked with the same CRC-32 and committed to the disk (and read back with fread plus the
// CRC for loading).
//
// Times and speeds are the wall clock's: a save waits for the disk, as the floor does, and spreads
// its CRCs over helper threads; the calling thread's processor time shows neither.
//
// On a machine that others share, a save timed in one benchmark and its floor in another, seconds
// apart, may see different machines: BM_SaveOverFloor and BM_LoadOverFloor time them in pairs and
// report the median of the pairs' ratios. BM_HandWrittenLoadOverBatchedFloor times, the same way,
// the least that any load of these objects does (written by hand, no serializer), which bounds
// what the serializer can bring the load's ratio down to.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/core/kw_framework.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "ground/auto_ref_count.h"
#include "os/heap.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "util/data/jn_crc.h"
#include "util/data/jn_fast_allocator.h"
#include "util/io/jn_file.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kClassBase = 0x7E5B0000;
constexpr uint32 kPooledClassBase = 0x7E5C0000;
constexpr uint32 kClasses = 10;
constexpr uint32 kRootType = 0x7E5BAAAA;

// Where a bench object lives: the heap, or (for the many-instance classes' case) a pool of its class
// as the game's props, flora and model instances have.
struct cHeapAllocated {};
template <typename T> struct tPoolAllocated {
    static cJNFastAllocator<T>& Pool() {
        static cJNFastAllocator<T> pool;
        return pool;
    }
    JN_FAST_ALLOCATOR_OPERATORS(Pool())
};

template <bool kPooled>
class tBenchObject final
    : public cIKWSerializable,
      public std::conditional_t<kPooled, tPoolAllocated<tBenchObject<kPooled>>, cHeapAllocated> {
public:
    explicit tBenchObject(uint32 classId) : mClassId(classId) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWSerializableIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWSerializable*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        if (mRefs <= 1) {
            delete this;
            return 0;
        }
        return --mRefs;
    }
    uint32 GetKWCLSID() const override { return mClassId; }
    bool Write(cIKWOStream& s) const override {
        s.SetUint16(1);
        s.SetSint32(mValue);
        s.SetFloat32(mX);
        s.SetFloat32(mY);
        s.SetUint32(mFlags);
        VX9WriteKWSerializable(s, static_cast<const cIKWSerializable*>(mNext));
        VX9WriteKWSerializable(s, static_cast<const cIKWSerializable*>(mFar));
        return !s.GetError();
    }
    bool Read(cIKWIStream& s) override {
        uint16 version = 0;
        s.GetUint16(version);
        s.GetSint32(mValue);
        s.GetFloat32(mX);
        s.GetFloat32(mY);
        s.GetUint32(mFlags);
        VX9ReadKWSerializable(s, kIKWSerializableIID, reinterpret_cast<void**>(mNext.AsPPTypeParam()), false);
        VX9ReadKWSerializable(s, kIKWSerializableIID, reinterpret_cast<void**>(mFar.AsPPTypeParam()), false);
        return !s.GetError();
    }

    uint32 mClassId;
    uint32 mRefs = 0;
    int32 mValue = 0;
    float mX = 0, mY = 0;
    uint32 mFlags = 0;
    cJNAutoRefCount<tBenchObject> mNext;
    cJNAutoRefCount<tBenchObject> mFar;
};
using cBenchObject = tBenchObject<false>;
using cPooledBenchObject = tBenchObject<true>;

template <bool kPooled> constexpr uint32 ClassBase() {
    return kPooled ? kPooledClassBase : kClassBase;
}

template <uint32 N, bool kPooled> cIKWUnknown* Make() {
    return static_cast<cIKWSerializable*>(new tBenchObject<kPooled>(ClassBase<kPooled>() + N));
}

template <uint32... N> void AddClasses(cJNCOMDllDirector& d, std::integer_sequence<uint32, N...>) {
    (d.AddCls(kClassBase + N, &Make<N, false>), ...);
    (d.AddCls(kPooledClassBase + N, &Make<N, true>), ...);
}

void SetUp() {
    static const bool done = [] {
        // As the game sets its heap up at start-up.
        JNKeepFreedHeapMemory();
        cKWFramework::sSetFrameWork(new cKWFramework);
        struct cDirector final : cJNCOMDllDirector {
            uint32 GetDirectorID() const override { return 0x7E5BD1EC; }
        };
        static cDirector director;
        AddClasses(director, std::make_integer_sequence<uint32, kClasses>{});
        JNGetCOMDllDirector()->AddDirector(&director);
        return true;
    }();
    (void)done;
}

// A folder of its own for the run's cities (some of them tens of megabytes), removed with them at
// exit.
std::string SavedCityBenchFolder() {
    static std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/saved_city_bench_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/";
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return folder;
}

// A city of n objects, each naming the next in a ring and one far away; the first is the root.
template <bool kPooled>
void MakeCity(std::vector<cJNAutoRefCount<tBenchObject<kPooled>>>& objects, uint32 n) {
    for (uint32 i = 0; i < n; ++i) {
        objects.emplace_back(new tBenchObject<kPooled>(ClassBase<kPooled>() + i % kClasses));
        objects[i]->mValue = int32(i);
        objects[i]->mX = float(i) * 0.25f;
        objects[i]->mFlags = i * 2654435761u;
    }
    for (uint32 i = 0; i < n; ++i) {
        objects[i]->mNext = objects[(i + 1) % n];
        objects[i]->mFar = objects[(uint64(i) * 7919 + 1) % n];
    }
}

// Breaks a loaded or made city's ring from its root, so that it lets go.
template <bool kPooled> void LetGoOfCity(cJNAutoRefCount<tBenchObject<kPooled>>& root) {
    for (cJNAutoRefCount<tBenchObject<kPooled>> o = root; o;) {
        cJNAutoRefCount<tBenchObject<kPooled>> next = o->mNext;
        o->mNext = nullptr;
        o->mFar = nullptr;
        o = next;
    }
    root = nullptr;
}

// The objects of a city of n objects, kept for the run; the first is the root.
std::vector<cJNAutoRefCount<cBenchObject>>& City(uint32 n) {
    static std::map<uint32, std::vector<cJNAutoRefCount<cBenchObject>>> cities;
    auto& objects = cities[n];
    if (objects.empty())
        MakeCity(objects, n);
    return objects;
}

bool Save(const cJNString& path, cIKWSerializable* root, bool compress = true) {
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    if (!segment)
        return false;
    if (!compress) {
        cJNAutoRefCount<cIKWDBSegmentPackedFile> packed;
        segment->QueryInterface(kIKWDBSegmentPackedFileIID, packed.AsPPVoidParam());
        packed->EnableCompressionForAllRecords(false);
    }
    VX9WriteAppLoadSaveVersion(segment);
    {
        cVX9AutoSaveStream stream(segment, kRootType, 0, 0, 1);
        VX9WriteKWSerializable(*stream.GetStream(), root);
    }
    return VX9CommitSaveGame(segment, temporary, path);
}

uint64 FileSize(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return uint64(size);
}

// Cities are saved as the game saves them (records compressed) and, to show the serializer's own
// cost, with compression switched off (range 1 = 0).
std::string CityPath(uint32 n, bool compress = true) {
    return SavedCityBenchFolder() + "City - " + std::to_string(n) + (compress ? "" : " plain") + ".vx9";
}

void BM_SaveCity(benchmark::State& state) {
    SetUp();
    const auto n = static_cast<uint32>(state.range(0));
    const bool compress = state.range(1) != 0;
    auto& objects = City(n);
    const std::string path = CityPath(n, compress);
    for (auto _ : state) {
        if (!Save(cJNString(path.c_str()), objects[0], compress))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * FileSize(path)));
    state.counters["objects"] = n;
}
BENCHMARK(BM_SaveCity)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadCity(benchmark::State& state) {
    SetUp();
    const auto n = static_cast<uint32>(state.range(0));
    const bool compress = state.range(1) != 0;
    const std::string path = CityPath(n, compress);
    if (FileSize(path) == 0)
        Save(cJNString(path.c_str()), City(n)[0], compress);
    for (auto _ : state) {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(path.c_str()), false, true);
        cJNAutoRefCount<cBenchObject> root;
        {
            cJNAutoRefCount<cIVX9DBSegment> city;
            segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
            if (!city->LoadClassObjects())
                state.SkipWithError("load failed");
            cVX9AutoLoadStream stream(segment, kRootType, 0, 0);
            VX9ReadKWSerializable(*stream.GetStream(), kIKWSerializableIID,
                                  reinterpret_cast<void**>(root.AsPPTypeParam()), false);
        }
        VX9CloseSaveGame(segment);
        state.PauseTiming();
        // Break the ring so that the loaded city lets go.
        LetGoOfCity(root);
        // glibc sets small freed blocks aside and merges them only at the next large request,
        // which would be inside the next timed load: make one here, so that freeing the previous
        // city is finished before the clock runs again.
        void* large = std::malloc(64 * 1024);
        benchmark::DoNotOptimize(large);
        std::free(large);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * FileSize(path)));
}
BENCHMARK(BM_LoadCity)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: the saved city's byte count (uncompressed) written in pieces of one object's size with fwrite,
// CRC-checked, flushed and committed to the disk.
class cSaveFloor {
public:
    explicit cSaveFloor(uint32 n) {
        const std::string city = CityPath(n, false);
        if (FileSize(city) == 0)
            Save(cJNString(city.c_str()), City(n)[0], false);
        mSize = FileSize(city);
        mBytes.assign(static_cast<uint32>(mSize / n), 0x5A);
    }
    ~cSaveFloor() { unlink(mPath.c_str()); }
    void Run() const {
        const auto piece = static_cast<uint32>(mBytes.size());
        FILE* f = std::fopen(mPath.c_str(), "wb");
        uint32 crc = 0;
        for (uint64 done = 0; done < mSize; done += piece) {
            std::fwrite(mBytes.data(), 1, piece, f);
            crc ^= nJNHash::CRC32(mBytes.data(), piece);
        }
        std::fflush(f);
        fsync(fileno(f));
        std::fclose(f);
        benchmark::DoNotOptimize(crc);
    }
    uint64 Size() const { return mSize; }

private:
    uint64 mSize = 0;
    std::vector<uint8> mBytes;
    std::string mPath = SavedCityBenchFolder() + "floor.bin";
};

// The floor of loading: the uncompressed saved city read with fread in pieces of one object's size
// and CRC-checked. With `batched` the pieces are read eight at a time and checked with CRC32Each, as
// the load checks its class records' entries: the floor then has the fastest check the load has.
class cLoadFloor {
public:
    explicit cLoadFloor(uint32 n, bool batched = false) : mCity(CityPath(n, false)), mBatched(batched) {
        if (FileSize(mCity) == 0)
            Save(cJNString(mCity.c_str()), City(n)[0], false);
        mSize = FileSize(mCity);
        mBytes.resize(static_cast<uint32>(mSize / n));
    }
    void Run() {
        const auto piece = static_cast<uint32>(mBytes.size());
        FILE* f = std::fopen(mCity.c_str(), "rb");
        uint32 crc = 0;
        if (mBatched) {
            constexpr uint32 kBatch = 8;
            mBatch.resize(size_t(piece) * kBatch);
            const uint8* blocks[kBatch];
            uint32 lengths[kBatch], crcs[kBatch];
            for (uint32 i = 0; i < kBatch; ++i)
                blocks[i] = mBatch.data() + size_t(i) * piece, lengths[i] = piece;
            size_t got;
            while ((got = std::fread(mBatch.data(), piece, kBatch, f)) > 0) {
                nJNHash::CRC32Each(blocks, lengths, crcs, static_cast<uint32>(got));
                for (size_t i = 0; i < got; ++i)
                    crc ^= crcs[i];
            }
        } else {
            while (std::fread(mBytes.data(), 1, piece, f) == piece)
                crc ^= nJNHash::CRC32(mBytes.data(), piece);
        }
        std::fclose(f);
        benchmark::DoNotOptimize(crc);
    }
    uint64 Size() const { return mSize; }

private:
    std::string mCity;
    bool mBatched;
    uint64 mSize = 0;
    std::vector<uint8> mBytes;
    std::vector<uint8> mBatch;
};

void BM_SaveFloor(benchmark::State& state) {
    SetUp();
    const cSaveFloor floor(static_cast<uint32>(state.range(0)));
    for (auto _ : state)
        floor.Run();
    state.SetBytesProcessed(int64_t(state.iterations() * floor.Size()));
}
BENCHMARK(BM_SaveFloor)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFloor(benchmark::State& state) {
    SetUp();
    cLoadFloor floor(static_cast<uint32>(state.range(0)));
    for (auto _ : state)
        floor.Run();
    state.SetBytesProcessed(int64_t(state.iterations() * floor.Size()));
}
BENCHMARK(BM_LoadFloor)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------------------------
// Paired: each iteration times a compressed save (or a load of the compressed city) and its floor
// one right after the other, in turn which goes first, so that both see the machine as it is at
// that moment. The figure to read is `ratio`, the median of the pairs' ratios; the iteration time is
// the save's (or load's) own, and `floor_ms` the median floor.

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Page faults of the whole process (every thread) so far: memory new to the process costs far more
// to touch the first time than the work done in it, so saves and loads report how many they cause.
double PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void ReportPairs(benchmark::State& state, const std::vector<double>& ratios, const std::vector<double>& floors,
                 const std::vector<double>& faults) {
    state.counters["ratio"] = Median(ratios);
    state.counters["floor_ms"] = Median(floors) * 1000;
    state.counters["objects"] = double(state.range(0));
    // Page faults of the timed save or load alone (its floor not counted), median.
    state.counters["faults"] = Median(faults);
}

void BM_SaveOverFloor(benchmark::State& state) {
    SetUp();
    const auto n = static_cast<uint32>(state.range(0));
    auto& objects = City(n);
    const cSaveFloor floor(n);
    const cJNString path(CityPath(n).c_str());
    // One save first, so that the first pair does not time memory the process has not used yet.
    Save(path, objects[0]);
    std::vector<double> ratios, floors, faults;
    bool saveFirst = true;
    for (auto _ : state) {
        double save = 0, base = 0;
        const auto saveOnce = [&] {
            const double before = PageFaults();
            save = Seconds([&] {
                if (!Save(path, objects[0]))
                    state.SkipWithError("save failed");
            });
            faults.push_back(PageFaults() - before);
        };
        if (saveFirst)
            saveOnce();
        base = Seconds([&] { floor.Run(); });
        if (!saveFirst)
            saveOnce();
        saveFirst = !saveFirst;
        ratios.push_back(save / base);
        floors.push_back(base);
        state.SetIterationTime(save);
    }
    ReportPairs(state, ratios, floors, faults);
    // The compressed city's size, to weigh a faster compressor against the disk it takes.
    state.counters["file_bytes"] = double(FileSize(CityPath(n)));
}
BENCHMARK(BM_SaveOverFloor)->Arg(10000)->Iterations(41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SaveOverFloor)->Arg(100000)->Iterations(21)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SaveOverFloor)->Arg(1000000)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();

// Loads one city: the saved city at `path` read into objects and let go of again (letting go is not
// timed).
template <bool kPooled> class tCityLoad {
public:
    explicit tCityLoad(std::string path) : mPath(std::move(path)) {}
    bool Load() {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(mPath.c_str()), false, true);
        if (!segment)
            return false;
        bool ok = true;
        {
            cJNAutoRefCount<cIVX9DBSegment> city;
            segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
            ok = city && city->LoadClassObjects();
            cVX9AutoLoadStream stream(segment, kRootType, 0, 0);
            VX9ReadKWSerializable(*stream.GetStream(), kIKWSerializableIID,
                                  reinterpret_cast<void**>(mRoot.AsPPTypeParam()), false);
        }
        VX9CloseSaveGame(segment);
        return ok && mRoot;
    }
    // Breaks the ring so that the loaded city lets go, as BM_LoadCity does between loads.
    void LetGo() {
        LetGoOfCity(mRoot);
        void* large = std::malloc(64 * 1024);
        benchmark::DoNotOptimize(large);
        std::free(large);
    }
    const tBenchObject<kPooled>* Root() const { return mRoot.get(); }

private:
    std::string mPath;
    cJNAutoRefCount<tBenchObject<kPooled>> mRoot;
};

// Times loads of `city` (a tCityLoad, or anything with its Load and LetGo) paired with its floor, in
// turn which goes first; `beforePair` (not timed) runs before each pair.
template <typename City, typename BeforePair>
void TimeLoadPairs(benchmark::State& state, cLoadFloor& floor, City& city, BeforePair beforePair) {
    std::vector<double> ratios, floors, faults;
    bool loadFirst = true;
    for (auto _ : state) {
        beforePair();
        double load = 0, base = 0;
        const auto loadOnce = [&] {
            const double before = PageFaults();
            load = Seconds([&] {
                if (!city.Load())
                    state.SkipWithError("load failed");
            });
            faults.push_back(PageFaults() - before);
            city.LetGo();
        };
        if (loadFirst)
            loadOnce();
        base = Seconds([&] { floor.Run(); });
        if (!loadFirst)
            loadOnce();
        loadFirst = !loadFirst;
        ratios.push_back(load / base);
        floors.push_back(base);
        state.SetIterationTime(load);
    }
    ReportPairs(state, ratios, floors, faults);
}

// Loads of the city of n objects paired with the floor (with `batched`, the floor that checks its
// pieces eight at a time).
void LoadOverFloor(benchmark::State& state, bool batched) {
    SetUp();
    const auto n = static_cast<uint32>(state.range(0));
    const std::string path = CityPath(n);
    if (FileSize(path) == 0)
        Save(cJNString(path.c_str()), City(n)[0]);
    cLoadFloor floor(n, batched);
    tCityLoad<false> city(path);
    if (!city.Load())
        state.SkipWithError("load failed");
    city.LetGo();
    TimeLoadPairs(state, floor, city, [] {});
}

void BM_LoadOverFloor(benchmark::State& state) { LoadOverFloor(state, false); }
BENCHMARK(BM_LoadOverFloor)->Arg(10000)->Iterations(41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadOverFloor)->Arg(100000)->Iterations(21)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadOverFloor)->Arg(1000000)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same loads over the floor that checks its pieces eight at a time with CRC32Each: the load's
// own work beside the fastest check of the same bytes that the project has.
void BM_LoadOverBatchedFloor(benchmark::State& state) { LoadOverFloor(state, true); }
BENCHMARK(BM_LoadOverBatchedFloor)->Arg(10000)->Iterations(41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadOverBatchedFloor)->Arg(100000)->Iterations(21)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadOverBatchedFloor)->Arg(1000000)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---------------------------------------------------------------------------------------------
// The least that any load of the city does, written by hand: the batched floor's read and check of
// the uncompressed saved city, then its n objects made with new (as their class makes them), each
// object's five fields and two references filled in from bytes in memory laid out as its entry's
// data, and the load's own reference to every object let go. A reference is found in a flat table
// of the objects by index and taken through the object's interface, as a loaded object takes it
// (QueryInterface, which adds a reference); the objects a reference names are asked for a few
// objects ahead. No serializer, no checks of the bytes: the load's time over this is the
// serializer's own, and `ratio` here is the lowest that BM_LoadOverBatchedFloor can come to with
// objects of this kind.
class cHandWrittenLoad {
public:
    explicit cHandWrittenLoad(uint32 n) : mFloor(n, true), mData(std::size_t(n) * kDataSize) {
        for (uint32 i = 0; i < n; ++i) {
            uint8* p = mData.data() + std::size_t(i) * kDataSize;
            const float x = float(i) * 0.25f;
            const uint32 flags = i * 2654435761u;
            const uint32 next = (i + 1) % n + 1;
            const auto far = static_cast<uint32>((uint64(i) * 7919 + 1) % n + 1);
            const uint32 classId = kClassBase + i % kClasses;
            std::memcpy(p + 2, &i, 4);
            std::memcpy(p + 6, &x, 4);
            std::memcpy(p + 14, &flags, 4);
            std::memcpy(p + 18, &next, 4);
            std::memcpy(p + 22, &classId, 4);
            std::memcpy(p + 26, &far, 4);
            std::memcpy(p + 30, &classId, 4);
        }
        mObjects.reserve(n);
    }
    bool Load() {
        mFloor.Run();
        const auto n = static_cast<uint32>(mData.size() / kDataSize);
        mObjects.clear();
        for (uint32 i = 0; i < n; ++i)
            mObjects.push_back(new cBenchObject(kClassBase + i % kClasses));
        for (cBenchObject* object : mObjects)
            object->AddRef();
        constexpr uint32 kAhead = 8;
        for (uint32 i = 0; i < n; ++i) {
            const uint8* p = mData.data() + std::size_t(i) * kDataSize;
            if (i + kAhead < n)
                __builtin_prefetch(mObjects[Load32(p + kAhead * kDataSize + 26) - 1]);
            cBenchObject& object = *mObjects[i];
            std::memcpy(&object.mValue, p + 2, 4);
            std::memcpy(&object.mX, p + 6, 4);
            std::memcpy(&object.mY, p + 10, 4);
            std::memcpy(&object.mFlags, p + 14, 4);
            Take(object.mNext, Load32(p + 18));
            Take(object.mFar, Load32(p + 26));
        }
        mRoot = mObjects[0];
        for (cBenchObject* object : mObjects)
            object->Release();
        return mRoot != nullptr;
    }
    void LetGo() {
        LetGoOfCity(mRoot);
        void* large = std::malloc(64 * 1024);
        benchmark::DoNotOptimize(large);
        std::free(large);
    }

private:
    // What an entry's data holds: u16 version, s32 value, f32 x and y, u32 flags, then two
    // references of u32 id (the object's index + 1 here) and u32 class id.
    static constexpr uint32 kDataSize = 34;
    static uint32 Load32(const uint8* p) {
        uint32 value;
        std::memcpy(&value, p, 4);
        return value;
    }
    void Take(cJNAutoRefCount<cBenchObject>& field, uint32 id) {
        cIKWSerializable* named = mObjects[id - 1];
        named->QueryInterface(kIKWSerializableIID, reinterpret_cast<void**>(field.AsPPTypeParam()));
    }

    cLoadFloor mFloor;
    std::vector<uint8> mData;
    std::vector<cBenchObject*> mObjects;
    cJNAutoRefCount<cBenchObject> mRoot;
};

void BM_HandWrittenLoadOverBatchedFloor(benchmark::State& state) {
    SetUp();
    const auto n = static_cast<uint32>(state.range(0));
    cLoadFloor floor(n, true);
    cHandWrittenLoad city(n);
    city.Load();
    city.LetGo();
    TimeLoadPairs(state, floor, city, [] {});
}
BENCHMARK(BM_HandWrittenLoadOverBatchedFloor)
    ->Arg(10000)
    ->Iterations(41)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_HandWrittenLoadOverBatchedFloor)
    ->Arg(100000)
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_HandWrittenLoadOverBatchedFloor)
    ->Arg(1000000)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// ---------------------------------------------------------------------------------------------
// Reloading a city of pooled objects (as the game's props, flora and model instances are) after a
// long play, against the same floor. Before each pair as many objects as the city has are made and
// let go of again in random order. With range 1 = 0 they are all that the pool holds then, as when
// the city is closed before the next is loaded; with range 1 = 1 one object outlives every city, so
// the pool never empties and the load takes the slots in the order they were let go.

// The pooled city of n objects, saved once; the objects it was saved from are let go, so that the
// pool holds none of them.
std::string PooledCityPath(uint32 n) {
    const std::string path = SavedCityBenchFolder() + "City - " + std::to_string(n) + " pooled.vx9";
    if (FileSize(path) == 0) {
        std::vector<cJNAutoRefCount<cPooledBenchObject>> objects;
        MakeCity(objects, n);
        cJNAutoRefCount<cPooledBenchObject> root = objects[0];
        Save(cJNString(path.c_str()), root);
        objects.clear();
        LetGoOfCity(root);
    }
    return path;
}

void BM_PooledCityReload(benchmark::State& state) {
    SetUp();
    const auto n = static_cast<uint32>(state.range(0));
    const bool oneKept = state.range(1) != 0;
    const std::string path = PooledCityPath(n);
    cLoadFloor floor(n);
    cJNAutoRefCount<cPooledBenchObject> survivor;
    if (oneKept)
        survivor = new cPooledBenchObject(kPooledClassBase);
    tCityLoad<true> city(path);
    if (!city.Load())
        state.SkipWithError("load failed");
    else if (!cPooledBenchObject::Pool().Pooled(city.Root()))
        state.SkipWithError("the objects are not pooled in this build");
    city.LetGo();
    std::mt19937 random(n);
    std::vector<cPooledBenchObject*> played(n);
    TimeLoadPairs(state, floor, city, [&] {
        for (auto& object : played)
            object = new cPooledBenchObject(kPooledClassBase);
        std::shuffle(played.begin(), played.end(), random);
        for (cPooledBenchObject* object : played)
            delete object;
    });
}
BENCHMARK(BM_PooledCityReload)
    ->ArgsProduct({{10000}, {0, 1}})
    ->Iterations(41)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PooledCityReload)
    ->ArgsProduct({{100000}, {0, 1}})
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PooledCityReload)
    ->ArgsProduct({{1000000}, {0, 1}})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
