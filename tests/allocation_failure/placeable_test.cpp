// A placeable object with no memory to hold one more model: the failure goes out to the model maker
// (whose walk stops there), and the model it could not hold keeps no reference from it, where it
// had one that nothing would ever give back.
#include <gtest/gtest.h>

#include <new>

#include "allocation_failure/failing_allocations.h"
#include "ground/kw_unknown.h"
#include "render/placeable/vx9_3d_placeable_object.h"

using namespace allocfail;

namespace {

struct CountedModel final : cIKWUnknown {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    uint32 refs = 1;
};

TEST(PlaceableUnderFailingAllocations, AModelItHasNoRoomForKeepsNoReference) {
    cIVX93DPlaceableObject* placeable = cVX93DPlaceableObject::Make();
    CountedModel first, second;
    ASSERT_TRUE(placeable->AddModel(&first));
    bool threw = false;
    {
        const FailingAllocation failing(1);
        try {
            placeable->AddModel(&second);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        ASSERT_TRUE(failing.Failed()) << "holding a second model made no allocation to fail";
    }
    ASSERT_TRUE(threw);
    EXPECT_EQ(second.refs, 1u);
    EXPECT_EQ(placeable->GetModelCount(), 1u);
    ASSERT_TRUE(placeable->AddModel(&second)); // memory back: held as any other
    EXPECT_EQ(second.refs, 2u);
    placeable->Release();
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 1u);
}

} // namespace
