// The protocol for a display that goes away and comes back, with a display that says it is lost.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gdriver/driver_fixture.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"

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

// Textures made, loaded, bound and deleted while the display is lost: nothing reaches a surface that
// is not there, and after the return a texture made during the loss has its surface and takes texels.
TEST_F(LostDevice, TexturesTouchedWhileLostAreSafeAndUsableAfterTheReturn) {
    uint32 level = kD3DOk;
    CDirectDraw7::SetCooperativeLevelProbe([&level] { return level; });
    const uint32 before = driver->CreateTexture(kGDInternalRGBA8, 4, 4, 3, kGDTextureHintNone);
    driver->TexStage(1);
    driver->SetTexture(before, 1);
    driver->Flush();
    level = kDDErrSurfaceLost;
    driver->Flush();
    ASSERT_FALSE(driver->IsDeviceReady());

    const uint32 texels[16] = {};
    const uint32 during = driver->CreateTexture(kGDInternalRGB5A1, 8, 8, 1, kGDTextureHintNone);
    EXPECT_FALSE(
        driver->LoadTextureLevel(during, 0, 0, 0, 4, 4, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, texels));
    EXPECT_FALSE(
        driver->LoadTextureLevel(before, 1, 0, 0, 2, 2, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, texels));
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, before);
    driver->TexImage2D(kGDTexture2D, 0, kGDInternalRGBA8, 4, 4, 0, kGDTexFormatBGRA, kGDTypeUnsignedByte,
                       texels);
    driver->DeleteTextures(1, &before);
    driver->Flush();
    driver->GetError();

    level = kD3DOk;
    driver->Flush();
    ASSERT_TRUE(driver->IsDeviceReady());
    EXPECT_TRUE(driver->LoadTextureLevel(during, 0, 0, 0, 8, 8, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0,
                                         std::vector<uint32>(64, 0xff00ff00).data()));
    driver->TexStage(1);
    driver->SetTexture(before, 1);
    const sVF_V3F v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    driver->InterleavedArrays(kGDVertexFormatV3F, 0, v);
    gl().Clear();
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawArrays"), 1u);
}

// A mode opened while the display is away has a device of its own, ready at once: the next frame
// end does not take it for the lost one and make another in its place (which left the queue drawing
// through the device it had let go of).
TEST_F(LostDevice, AModeOpenedWhileTheDisplayIsAwayIsReadyAndDrawsThroughItsOwnDevice) {
    uint32 level = kDDErrSurfaceLost;
    CDirectDraw7::SetCooperativeLevelProbe([&level] { return level; });
    driver->Flush();
    ASSERT_FALSE(driver->IsDeviceReady());
    ASSERT_TRUE(driver->SetVideoMode(FindMode(*driver, 800, 600, false), nullptr, false, true));
    EXPECT_TRUE(driver->IsDeviceReady());

    level = kD3DOk;
    driver->Flush();
    EXPECT_EQ(messages, (std::vector<uint32>{kGDMessageDeviceLost})) << "nothing came back: nothing was lost";
    const sVF_V3F v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    driver->InterleavedArrays(kGDVertexFormatV3F, 0, v);
    gl().Clear();
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawArrays"), 1u);
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
}

} // namespace

namespace {

// A mode in a window that took another size from its window, then lost and got back: the device is
// made again at the size the mode has, with its viewport, snapshots and regions of that size.
TEST_F(LostDevice, AModeResizedInPlaceComesBackAtItsNewSize) {
    uint32 level = kD3DOk;
    CDirectDraw7::SetCooperativeLevelProbe([&level] { return level; });
    cIKWGWindowModeSizeExtension* sizer = nullptr;
    cIKWGBufferRegionExtension* regions = nullptr;
    cIKWGSnapshotExtension* snapshot = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGWindowModeSizeExtensionIID, reinterpret_cast<void**>(&sizer)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGSnapshotExtensionIID, reinterpret_cast<void**>(&snapshot)));
    screen.width = 900; // the window manager's size
    screen.height = 700;
    ASSERT_TRUE(sizer->ResizeWindowMode(900, 700));
    driver->Flush();
    level = kDDErrSurfaceLost;
    driver->Flush();
    level = kD3DOk;
    driver->Flush();
    ASSERT_TRUE(driver->IsDeviceReady());

    sGDMode mode;
    driver->GetVideoModeInfo(mode);
    EXPECT_EQ(std::make_pair(mode.width, mode.height), std::make_pair(900u, 700u));
    EXPECT_EQ(std::make_pair(screen.width, screen.height), std::make_pair(900, 700)) << "the window kept";
    const sGDRect viewport = driver->GetViewport();
    EXPECT_EQ(std::make_pair(viewport.Width(), viewport.Height()), std::make_pair(900, 700));
    const uint32 region = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    EXPECT_TRUE(regions->ReadBufferRegion(region, 0, 0, 900, 700, 0, 0));
    EXPECT_FALSE(regions->ReadBufferRegion(region, 0, 0, 901, 700, 0, 0));
    cIKWBuffer* copy = snapshot->CopyColorBuffer(0, 0, 900, 700, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::make_pair(copy->Width(), copy->Height()), std::make_pair(900u, 700u));
    copy->Release();

    snapshot->Release();
    regions->Release();
    sizer->Release();
}

} // namespace
