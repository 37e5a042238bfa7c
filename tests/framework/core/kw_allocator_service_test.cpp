#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <vector>

#include "framework/core/kw_allocator_service.h"
#include "framework/core/kw_allocator_service_stl_allocator.h"
#include "framework/core/kw_framework.h"

namespace {

struct CountingAllocatorService : cKWAllocatorService {
    void* Allocate(uint32 size) override {
        ++allocations;
        return cKWAllocatorService::Allocate(size);
    }
    void Deallocate(void* block) override {
        ++deallocations;
        cKWAllocatorService::Deallocate(block);
    }
    int allocations = 0;
    int deallocations = 0;
};

template <typename T> using ServiceVector = std::vector<T, cKWAllocatorServiceSTLAllocator<T>>;

} // namespace

TEST(AllocatorService, BlocksComeFromTheHeapAndTheFacesAnswer) {
    cJNAutoRefCount<cKWAllocatorService> service(new cKWAllocatorService);
    void* p = service->Allocate(16);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xab, 16);
    p = service->Reallocate(p, 4096);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(p)[15], 0xab);
    service->Deallocate(p);

    void* face = nullptr;
    ASSERT_TRUE(service->QueryInterface(kIKWAllocatorServiceIID, &face));
    EXPECT_EQ(face, static_cast<cIKWAllocatorService*>(service.get()));
    ASSERT_TRUE(service->QueryInterface(kIKWSystemServiceIID, &face));
    EXPECT_EQ(static_cast<cIKWSystemService*>(face)->GetServiceID(), kKWAllocatorServiceID);
    EXPECT_EQ(static_cast<cIKWSystemService*>(face)->GetServicePriority(), kKWAllocatorServicePriority);
    service->Release();
    service->Release();

    cJNAutoRefCount<cKWDefaultAllocator> plain(new cKWDefaultAllocator);
    EXPECT_TRUE(plain->QueryInterface(kIKWAllocatorIID, &face));
    plain->Release();
    p = plain->Allocate(8);
    p = plain->Reallocate(p, 64);
    ASSERT_NE(p, nullptr);
    plain->Deallocate(p);
}

// Containers go through whichever service is registered, follow it when it is replaced, and fall
// back to the heap when there is none.
TEST(AllocatorService, ContainersFollowTheRegisteredService) {
    ServiceVector<int> early{1, 2, 3}; // no framework yet: plain heap

    for (int round = 0; round < 2; ++round) {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        auto* service = new CountingAllocatorService;
        ASSERT_TRUE(fw->AddSystemService(service));
        {
            ServiceVector<int> v;
            for (int i = 0; i < 100; ++i)
                v.push_back(i);
            std::list<int, cKWAllocatorServiceSTLAllocator<int>> l(5, 7);
            EXPECT_GT(service->allocations, 5) << "round " << round;
        }
        EXPECT_EQ(service->allocations, service->deallocations);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw; // destroys the service; the containers must not keep using it
    }
    early.push_back(4);
    EXPECT_EQ(early.size(), 4u);

    cKWAllocatorServiceSTLAllocator<uint64> a;
    EXPECT_THROW((void)a.allocate(size_t(1) << 61), std::bad_alloc) << "size overflows 32 bits";
}
