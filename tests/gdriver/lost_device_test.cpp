// The protocol for a display that goes away and comes back, with a display that says it is lost.
#include <gtest/gtest.h>

#include "gdriver/driver_fixture.h"

namespace {

using LostDevice = RecordedDriver;

TEST_F(LostDevice, TheLossIsPostedOnceAndTheReturnTwice) {
    uint32 level = kD3DOk;
    CDirectDraw7::SetCooperativeLevelProbe([&level] { return level; });
    driver->Enable(kGDStateDepthTest);
    EXPECT_TRUE(driver->IsEnabled(kGDStateDepthTest));
    driver->Flush();
    EXPECT_TRUE(messages.empty());
    const int32 swaps = screen.swaps;
    EXPECT_EQ(swaps, 1) << "an ordinary frame is presented";

    level = kDDErrSurfaceLost;
    driver->Flush();
    driver->Flush();
    driver->Flush();
    EXPECT_EQ(messages, (std::vector<uint32>{kGDMessageDeviceLost}));
    EXPECT_FALSE(driver->IsDeviceReady());
    EXPECT_FALSE(driver->IsEnabled(kGDStateDepthTest)) << "nothing is enabled while lost";
    // Draws go nowhere, without errors.
    gl().Clear();
    const sVF_V3F v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    driver->InterleavedArrays(kGDVertexFormatV3F, 0, v);
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->DepthFunc(kGDTestLess);
    EXPECT_EQ(gl().Count("DrawArrays") + gl().Count("DepthFunc"), 0u);
    EXPECT_EQ(screen.swaps, swaps);
    EXPECT_FALSE(screen.context) << "the context is given up";

    level = kD3DOk;
    driver->Flush();
    EXPECT_EQ(messages, (std::vector<uint32>{kGDMessageDeviceLost, kGDMessageDeviceRecreateTextures,
                                             kGDMessageDeviceRestored}));
    EXPECT_TRUE(driver->IsDeviceReady());
    EXPECT_TRUE(screen.context);
    // The next frame draws again.
    gl().Clear();
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawArrays"), 1u);
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
}

} // namespace
