// Exemplar lookups and loading: a property found by id through a three-level chain (exemplar,
// cohort, parent cohort) against a std::unordered_map lookup of the same ids, reading 10,000
// exemplars (binary records, each under a shared cohort) from a packed file through the resource
// manager, and reading one exemplar of 30,000 properties from it, listed in ascending id order as the
// game writes them and in descending order as another tool may; and linking an exemplar of 30,000
// properties to a cohort of 30,000 others, the two sets of ids interleaved.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "paired_timing.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record_base.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/exemplar_binary_form.h"
#include "props/vx_property.h"
#include "props/vx_res_exemplar.h"
#include "props/vx_res_exemplar_cohort.h"
#include "props/vx_res_exemplar_factory.h"

namespace {

using Key = cKWPersistResourceKey;
constexpr uint32 kIdsPerLevel = 40;

// Ids spread over the 32-bit range, as the game's are.
uint32 IdOf(uint32 level, uint32 i) {
    return (level * kIdsPerLevel + i) * 0x9E3779B1u;
}

// Each level sets 40 ids of its own; the levels are linked once filled (as a load links a record to
// its loaded parent), so the exemplar's view holds all 120.
struct Chain {
    Chain() {
        top->SetKey(Key(kExemplarCohortTypeID, 1, 1));
        mid->SetKey(Key(kExemplarCohortTypeID, 1, 2));
        exemplar->SetKey(Key(kExemplarTypeID, 1, 3));
        cVXExemplarResource* levels[] = {top.get(), mid.get(), exemplar.get()};
        for (uint32 level = 0; level < 3; ++level)
            for (uint32 i = 0; i < kIdsPerLevel; ++i) {
                levels[level]->AddProperty(IdOf(level, i), level * 1000 + i, false);
                map[IdOf(level, i)] = level * 1000 + i;
                ids.push_back(IdOf(level, i));
            }
        mid->SetParent(top.get(), false);
        exemplar->SetCohort(mid.get(), false);
        std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    }
    cJNAutoRefCount<cVXResExemplarCohort> top{new cVXResExemplarCohort}, mid{new cVXResExemplarCohort};
    cJNAutoRefCount<cVXResExemplar> exemplar{new cVXResExemplar};
    std::unordered_map<uint32, uint32> map;
    std::vector<uint32> ids;
};

void BM_LookupThroughThreeLevels(benchmark::State& state) {
    Chain chain;
    const cIVXPropertyHolder& holder = *chain.exemplar->AsIVXPropertyHolder();
    for (uint32 id : chain.ids) {
        uint32 value = 0;
        if (!holder.GetProperty(id, value) || value != chain.map[id]) {
            state.SkipWithError("the chain does not answer every id");
            return;
        }
    }
    size_t i = 0;
    for (auto _ : state) {
        uint32 value = 0;
        holder.GetProperty(chain.ids[i], value);
        benchmark::DoNotOptimize(value);
        i = (i + 1) % chain.ids.size();
    }
}
BENCHMARK(BM_LookupThroughThreeLevels);

void BM_LookupUnorderedMap(benchmark::State& state) {
    Chain chain;
    size_t i = 0;
    for (auto _ : state) {
        auto it = chain.map.find(chain.ids[i]);
        benchmark::DoNotOptimize(it->second);
        i = (i + 1) % chain.ids.size();
    }
}
BENCHMARK(BM_LookupUnorderedMap);

// The chain and the map in pairs: each iteration times a batch of lookups through each, one right
// after the other and in turn which goes first, so that both see the machine (and the other
// programs sharing its caches) as it is at that moment. The figure to read is `ratio`, the median of
// the pairs' ratios; `map_ns` is the map's median time per lookup.
void BM_LookupOverMapPaired(benchmark::State& state) {
    Chain chain;
    const cIVXPropertyHolder& holder = *chain.exemplar->AsIVXPropertyHolder();
    constexpr size_t kBatch = 4096;
    const auto throughChain = [&] {
        uint32 sum = 0;
        for (size_t i = 0; i < kBatch; ++i) {
            uint32 value = 0;
            holder.GetProperty(chain.ids[i % chain.ids.size()], value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
        return sum;
    };
    const auto throughMap = [&] {
        uint32 sum = 0;
        for (size_t i = 0; i < kBatch; ++i)
            sum += chain.map.find(chain.ids[i % chain.ids.size()])->second;
        benchmark::DoNotOptimize(sum);
        return sum;
    };
    if (throughChain() != throughMap()) {
        state.SkipWithError("the chain does not answer every id");
        return;
    }
    std::vector<double> ratios, maps;
    bool chainFirst = true;
    for (auto _ : state) {
        double viaChain = 0, viaMap = 0;
        if (chainFirst)
            viaChain = benchtiming::Seconds(throughChain);
        viaMap = benchtiming::Seconds(throughMap);
        if (!chainFirst)
            viaChain = benchtiming::Seconds(throughChain);
        chainFirst = !chainFirst;
        ratios.push_back(viaChain / viaMap);
        maps.push_back(viaMap);
        state.SetIterationTime(viaChain);
    }
    state.counters["ratio"] = benchtiming::Median(ratios);
    state.counters["map_ns"] = benchtiming::Median(maps) * 1e9 / double(kBatch);
}
BENCHMARK(BM_LookupOverMapPaired)->Iterations(401)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A serial record that appends to a byte vector, to make the records of the packed file.
class VectorRecord : public cKWPersistDBSerialRecord {
public:
    VectorRecord() : cKWPersistDBSerialRecord(Key(), nullptr, true) {
        SetAccessFlags(kKWPersistRecordAccessRead | kKWPersistRecordAccessWrite);
    }
    bool GetFieldVoid(void*, uint32) override { return false; }
    bool SetFieldVoid(const void* buffer, uint32 n) override {
        const auto* p = static_cast<const uint8*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        return true;
    }
    uint32 GetSize() override { return uint32(bytes.size()); }
    bool SetSize(uint32 size) override {
        bytes.resize(size);
        return true;
    }
    uint32 GetPosition() override { return uint32(bytes.size()); }
    bool SeekAbsolute(uint32) override { return false; }
    bool SeekRelative(int32) override { return false; }
    std::vector<uint8> bytes;
};

std::vector<uint8> BinaryOf(cVXExemplarResource& resource) {
    cJNAutoRefCount<VectorRecord> record(new VectorRecord);
    VXWriteExemplarBinaryRecord(resource, *record);
    return record->bytes;
}

constexpr uint32 kExemplars = 10000;
constexpr uint32 kLargeProperties = 30000;
constexpr size_t kHeadBytes = 24;    // signature, parent key, property count
constexpr size_t kPropertyBytes = 13; // id, kind, value code, unsigned 32-bit value

struct PackedExemplars {
    PackedExemplars() {
        std::string pattern = (std::filesystem::temp_directory_path() / "veldrane_exemplars_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        const cJNString name((folder + "/exemplars.dat").c_str());
        segment = new cKWDBSegmentPackedFile;
        segment->AddRef();
        bool ok = segment->Init(1, &name, false) && segment->Open(true, true);
        cJNAutoRefCount<cVXResExemplarCohort> cohort(new cVXResExemplarCohort);
        cohort->SetKey(Key(kExemplarCohortTypeID, 2, 1));
        cohort->AddProperty(0x10, 1u, false);
        std::vector<uint8> bytes = BinaryOf(*cohort);
        ok = ok && segment->WriteRecord(cohort->GetKey(), bytes.data(), uint32(bytes.size()));
        for (uint32 n = 0; ok && n < kExemplars; ++n) {
            cJNAutoRefCount<cVXResExemplar> e(new cVXResExemplar);
            e->SetKey(Key(kExemplarTypeID, 2, n + 1));
            e->SetCohort(cohort.get(), false);
            for (uint32 i = 0; i < 10; ++i)
                e->AddProperty(0x1000 + i, n + i, false);
            e->AddProperty(0x20, cJNString("an exemplar of the bench"), false);
            bytes = BinaryOf(*e);
            ok = segment->WriteRecord(e->GetKey(), bytes.data(), uint32(bytes.size()));
            keys.push_back(e->GetKey());
        }
        // One exemplar of many properties, as a tuning record of a whole city may hold.
        cJNAutoRefCount<cVXResExemplar> large(new cVXResExemplar);
        large->SetKey(Key(kExemplarTypeID, 3, 1));
        large->SetCohort(cohort.get(), false);
        for (uint32 i = 0; i < kLargeProperties; ++i)
            large->AddProperty(0x100000 + i * 7, i, false);
        bytes = BinaryOf(*large);
        ok = ok && segment->WriteRecord(large->GetKey(), bytes.data(), uint32(bytes.size()));
        largeKey = large->GetKey();
        // The same properties listed from the highest id down: the fixed head (signature, parent
        // key, count) and then each property's 13 bytes (id, kind, value code, value) reversed.
        std::vector<uint8> reversed(bytes.begin(), bytes.begin() + kHeadBytes);
        for (size_t at = bytes.size(); at > kHeadBytes; at -= kPropertyBytes)
            reversed.insert(reversed.end(), bytes.begin() + ptrdiff_t(at - kPropertyBytes), bytes.begin() + ptrdiff_t(at));
        descendingKey = Key(kExemplarTypeID, 3, 2);
        ok = ok && bytes.size() == kHeadBytes + size_t(kLargeProperties) * kPropertyBytes &&
             segment->WriteRecord(descendingKey, reversed.data(), uint32(reversed.size()));
        ok = ok && segment->Close() && segment->Open(true, false);
        if (!ok) {
            std::fprintf(stderr, "cannot write the packed exemplars\n");
            std::exit(1);
        }
        rm = new cKWPersistResourceManager;
        rm->AddRef();
        rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, new cVXResExemplarFactory);
        rm->RegisterObjectFactory(0x053429C8, kExemplarCohortTypeID, new cVXResExemplarCohortFactory);
        rm->RegisterDBSegment(*segment);
        QP::spRM = rm;
    }
    ~PackedExemplars() {
        QP::spRM = nullptr;
        rm->UnregisterDBSegment(*segment);
        rm->Release();
        segment->Close();
        segment->Release();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    cKWDBSegmentPackedFile* segment;
    cKWPersistResourceManager* rm;
    std::vector<Key> keys;
    Key largeKey;
    Key descendingKey;
};

void BM_Read10000ExemplarsFromAPackedFile(benchmark::State& state) {
    PackedExemplars packed;
    for (auto _ : state) {
        for (const Key& key : packed.keys) {
            cJNAutoRefCount<cIVXResExemplar> e;
            if (!packed.rm->GetPrivateResource(key, kIVXResExemplarIID, e.AsPPVoidParam(), 0, nullptr)) {
                state.SkipWithError("an exemplar did not read");
                return;
            }
            benchmark::DoNotOptimize(e.get());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kExemplars);
}
BENCHMARK(BM_Read10000ExemplarsFromAPackedFile)->Unit(benchmark::kMillisecond);

void BM_ReadAnExemplarOf30000Properties(benchmark::State& state) {
    PackedExemplars packed;
    for (auto _ : state) {
        cJNAutoRefCount<cIVXResExemplar> e;
        if (!packed.rm->GetPrivateResource(packed.largeKey, kIVXResExemplarIID, e.AsPPVoidParam(), 0,
                                           nullptr)) {
            state.SkipWithError("the exemplar did not read");
            return;
        }
        benchmark::DoNotOptimize(e.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLargeProperties);
}
BENCHMARK(BM_ReadAnExemplarOf30000Properties)->Unit(benchmark::kMillisecond);

void BM_ReadAnExemplarOf30000PropertiesListedDescending(benchmark::State& state) {
    PackedExemplars packed;
    for (auto _ : state) {
        cJNAutoRefCount<cIVXResExemplar> e;
        if (!packed.rm->GetPrivateResource(packed.descendingKey, kIVXResExemplarIID, e.AsPPVoidParam(), 0,
                                           nullptr)) {
            state.SkipWithError("the exemplar did not read");
            return;
        }
        uint32 value = 0;
        if (!e->AsIVXPropertyHolder()->GetProperty(0x100000 + 7 * 5, value) || value != 5) {
            state.SkipWithError("the exemplar lost a property");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLargeProperties);
}
BENCHMARK(BM_ReadAnExemplarOf30000PropertiesListedDescending)->Unit(benchmark::kMillisecond);

void BM_LinkAnExemplarOf30000PropertiesToACohortOf30000(benchmark::State& state) {
    cJNAutoRefCount<cVXResExemplarCohort> cohort(new cVXResExemplarCohort);
    cJNAutoRefCount<cVXResExemplar> exemplar(new cVXResExemplar);
    for (uint32 i = 0; i < kLargeProperties; ++i) {
        cohort->AddProperty(2 * i, i, false);
        exemplar->AddProperty(2 * i + 1, i, false);
    }
    for (auto _ : state) {
        exemplar->SetCohort(cohort.get(), false);
        uint32 value = 0;
        if (!exemplar->AsIVXPropertyHolder()->GetProperty(2 * 77, value) || value != 77) {
            state.SkipWithError("the inherited view lacks a property of the cohort");
            return;
        }
        exemplar->SetCohort(nullptr, false);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kLargeProperties);
}
BENCHMARK(BM_LinkAnExemplarOf30000PropertiesToACohortOf30000)->Unit(benchmark::kMillisecond);

} // namespace
