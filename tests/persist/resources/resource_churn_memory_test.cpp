// Resources fetched and dropped through the manager for hours, from a packed file opened and
// closed again and again, leave no heap blocks alive: once collected, the cache keeps only what
// someone else still holds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "live_heap.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/persist_test_folder.h"
#include "persist/resource_manager_support.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "persist/write_packed.h"

using namespace rmtest;

namespace {

TEST(ResourceChurnMemory, FetchingDroppingAndReopeningKeepsNothing) {
    PersistTestFolder folder;
    const std::string path = folder.Path() + "pack.dat";
    std::map<Key, std::vector<uint8>> records;
    for (uint32 i = 1; i <= 40; ++i)
        records[{kNumberType, 1, i}] = U32(1000 + i);
    WritePacked(path, records);

    auto* rm = new cKWPersistResourceManager;
    rm->AddRef();
    auto* numbers = new cNumberFactory;
    numbers->AddRef();
    ASSERT_TRUE(rm->RegisterObjectFactory(kNumberFactoryClass, kNumberType, numbers));
    cNumberResource* kept = nullptr; // held by the caller across every round
    const auto round = [&] {
        auto* segment = new cKWDBSegmentPackedFile;
        segment->AddRef();
        const cJNString name(path.c_str());
        ASSERT_TRUE(segment->Init(10, &name, false));
        ASSERT_TRUE(segment->Open(true, false));
        ASSERT_TRUE(rm->RegisterDBSegment(*segment));
        for (const auto& [key, bytes] : records) {
            cIKWPersistResource* r = nullptr;
            ASSERT_TRUE(rm->GetResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&r), 0, nullptr));
            if (kept == nullptr)
                kept = static_cast<cNumberResource*>(r);
            else
                r->Release();
        }
        rm->ForceGarbageCollection();
        EXPECT_EQ(numbers->live, 1) << "only the resource a caller holds stays";
        EXPECT_TRUE(rm->UnregisterDBSegment(*segment));
        segment->Shutdown();
        segment->Release();
    };
    const int times = 30;
    const int64_t growth = LiveBlocksAddedBy(round, 2, times);
    if (growth >= 0)
        EXPECT_LT(growth, times / 5);
    kept->Release();
    rm->Release();
    EXPECT_EQ(numbers->live, 0);
    numbers->Release();
}

} // namespace
