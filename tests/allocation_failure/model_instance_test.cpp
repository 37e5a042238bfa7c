// A model instance made with no memory left for its frame (the meshes and materials it copies from
// its model): the model answers that it made none, as with no memory for the instance itself, and
// nothing is left behind. The instance had been leaked and the failure let out to the model maker.
#include <gtest/gtest.h>

#include "allocation_failure/allocation_walk.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "render/maker/maker_world.h"

using namespace allocfail;
using namespace makertest;

namespace {

class ModelInstancesUnderFailingAllocations : public StarterModelWorld {};

TEST_F(ModelInstancesUnderFailingAllocations, AnInstanceWithNoMemoryForItsFrameIsRefusedWhole) {
    cJNAutoRefCount<cIY3DResModel> house;
    ASSERT_TRUE(rm->GetResource(cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, kHouse),
                                kIY3DResModelIID, house.AsPPVoidParam(), 0, nullptr));
    ASSERT_TRUE(house);
    cIY3DModelInstance* made = nullptr;
    const Tally tally = WalkAllocations([&] { return house->GetModelInstance(0, &made); },
                                        [&](Outcome outcome) {
                                            EXPECT_NE(outcome, Outcome::kThrew);
                                            EXPECT_EQ(made != nullptr, outcome == Outcome::kSucceeded);
                                            if (made)
                                                made->Release();
                                            made = nullptr;
                                        });
    EXPECT_GT(tally.failed, 1u) << tally;
}

} // namespace
