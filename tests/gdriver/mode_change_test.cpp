// A mode changed while the game runs, and the desktop mode with no device at all: what callers still
// hold from the old device (a vertex lock, buffer regions, textures, a vertex array) is refused or
// forgotten without reaching freed memory, and the new mode draws; a mode in a window that takes
// another size in place.
#include <gtest/gtest.h>

#include <utility>

#include "gdriver/driver_fixture.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"

namespace {

using ModeChange = RecordedDriver;

TEST_F(ModeChange, WhatCallersHoldFromTheOldModeIsRefusedAndTheNewModeDraws) {
    cIKWGDriverVertexBufferExtension* vb = nullptr;
    cIKWGBufferRegionExtension* regions = nullptr;
    cIKWGSnapshotExtension* snapshot = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGDriverVertexBufferExtensionIID, reinterpret_cast<void**>(&vb)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGSnapshotExtensionIID, reinterpret_cast<void**>(&snapshot)));
    driver->Flush();
    void* held = vb->GetVertices(0, 12);
    ASSERT_NE(held, nullptr);
    const uint32 region = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    ASSERT_NE(region, 0u);
    const uint32 texture = driver->CreateTexture(kGDInternalRGBA8, 8, 8, 1, kGDTextureHintNone);
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, texture);
    const sVF_V3F tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    driver->InterleavedArrays(kGDVertexFormatV3F, 0, tri);
    driver->DrawArrays(kGDPrimTriangleList, 0, 3); // queued in the old buffer

    // Back to the desktop: no device.
    ASSERT_TRUE(driver->SetVideoMode(-1, nullptr, false, true));
    sGDMode mode;
    driver->GetVideoModeInfo(mode);
    EXPECT_EQ(mode.index, -1);
    gl().Clear();
    vb->ReleaseVertices(0);
    EXPECT_EQ(vb->ContinueVertices(0, 4), nullptr);
    EXPECT_EQ(vb->GetVertices(0, 4), nullptr);
    EXPECT_FALSE(vb->DrawPrims(0, kGDPrimTriangleList, held, 12 * 32));
    EXPECT_FALSE(regions->ReadBufferRegion(region, 0, 0, 4, 4, 0, 0));
    EXPECT_FALSE(regions->DrawBufferRegion(region, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(snapshot->CopyColorBuffer(0, 0, 4, 4, nullptr), nullptr);
    const uint32 texel = 0xffffffff;
    EXPECT_FALSE(
        driver->LoadTextureLevel(texture, 0, 0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, &texel));
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->Clear(kGDClearColor);
    driver->SetViewport(0, 0, 10, 10);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawArrays") + gl().Count("DrawElements"), 0u);
    driver->GetError();

    // Another mode: it draws again, from a fresh buffer.
    const int32 other = FindMode(*driver, 800, 600, false);
    ASSERT_GE(other, 0);
    ASSERT_TRUE(driver->SetVideoMode(other, nullptr, false, true));
    ASSERT_EQ(driver->GetError(), kGDErrorNone);
    driver->Flush();
    EXPECT_EQ(vb->MaxVertices(0), 8192u);
    EXPECT_FALSE(regions->ReadBufferRegion(region + 100, 0, 0, 4, 4, 0, 0));
    gl().Clear();
    driver->InterleavedArrays(kGDVertexFormatV3F, 0, tri);
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawArrays"), 1u);

    // And straight from one mode to another, with a lock open.
    held = vb->GetVertices(0, 12);
    ASSERT_NE(held, nullptr);
    const int32 first = FindMode(*driver, 1024, 768, false);
    ASSERT_TRUE(driver->SetVideoMode(first, nullptr, false, true));
    vb->ReleaseVertices(0);
    gl().Clear();
    vb->DrawPrims(0, kGDPrimTriangleList, held, 12 * 32);
    for (const GLCall& draw : gl().Named("DrawArrays"))
        EXPECT_EQ(draw.Arg(2), 0) << "the new buffer holds none of the old lock's vertices";
    driver->Flush();
    void* fresh = vb->GetVertices(0, 3);
    EXPECT_NE(fresh, nullptr);
    vb->ReleaseVertices(0);

    snapshot->Release();
    regions->Release();
    vb->Release();
}

// The mode in a window takes the size its window was given from outside, in place: the device and
// its textures stay; the viewport, the mode list and the picture the platform places the mouse on
// take the size; regions of the old size go. A size below the smallest mode keeps the smallest, a
// size listed already takes its entry, and full screen is left alone.
TEST_F(ModeChange, AModeInAWindowTakesAnotherSizeInPlace) {
    cIKWGWindowModeSizeExtension* sizer = nullptr;
    cIKWGBufferRegionExtension* regions = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGWindowModeSizeExtensionIID, reinterpret_cast<void**>(&sizer)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
    const uint32 texture = driver->CreateTexture(kGDInternalRGBA8, 8, 8, 1, kGDTextureHintNone);
    const uint32 region = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    ASSERT_NE(region, 0u);
    const uint32 modes = driver->CountVideoModes();
    const auto modeSize = [this] {
        sGDMode mode;
        driver->GetVideoModeInfo(mode);
        return std::make_pair(mode.width, mode.height);
    };

    ASSERT_TRUE(sizer->ResizeWindowMode(900, 700));
    EXPECT_EQ(modeSize(), std::make_pair(900u, 700u));
    const sGDRect viewport = driver->GetViewport();
    EXPECT_EQ(std::make_pair(viewport.Width(), viewport.Height()), std::make_pair(900, 700));
    EXPECT_EQ(driver->CountVideoModes(), modes + 1) << "the size joins the list";
    sGDMode mode;
    driver->GetVideoModeInfo(mode);
    EXPECT_EQ(mode.index, FindMode(*driver, 900, 700, false));
    EXPECT_TRUE(driver->IsTexture(texture)) << "the device and its textures stay";
    EXPECT_FALSE(regions->ReadBufferRegion(region, 0, 0, 4, 4, 0, 0)) << "a region of the old size";
    EXPECT_EQ(std::make_pair(screen.pictureWidth, screen.pictureHeight), std::make_pair(900, 700));
    const uint32 fresh = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    EXPECT_TRUE(regions->ReadBufferRegion(fresh, 0, 0, 900, 700, 0, 0)) << "a region of the new size";

    ASSERT_TRUE(sizer->ResizeWindowMode(640, 480));
    EXPECT_EQ(modeSize(), std::make_pair(800u, 600u)) << "no smaller than the smallest mode";
    driver->GetVideoModeInfo(mode);
    EXPECT_EQ(mode.index, FindMode(*driver, 800, 600, false));
    EXPECT_EQ(driver->CountVideoModes(), modes + 1) << "800 x 600 was listed";
    EXPECT_TRUE(sizer->ResizeWindowMode(700, 500)) << "the size it has";

    ASSERT_TRUE(driver->SetVideoMode(FindMode(*driver, 1024, 768, true), nullptr, false, true));
    EXPECT_FALSE(sizer->ResizeWindowMode(900, 700));
    EXPECT_EQ(modeSize(), std::make_pair(1024u, 768u));
    ASSERT_TRUE(driver->SetVideoMode(-1, nullptr, false, true));
    EXPECT_FALSE(sizer->ResizeWindowMode(900, 700)) << "no mode";
    regions->Release();
    sizer->Release();
}

// Extensions a caller still holds when the driver is shut down and let go: each stays safe to call
// and to release, whatever object answers it.
TEST_F(ModeChange, ExtensionsOutliveTheDriverSafely) {
    cIKWGDriverVertexBufferExtension* vb = nullptr;
    cIKWGBufferRegionExtension* regions = nullptr;
    cIKWGSnapshotExtension* snapshot = nullptr;
    cIKWGDriverLightingExtension* lighting = nullptr;
    ASSERT_TRUE(driver->QueryInterface(kIKWGDriverVertexBufferExtensionIID, reinterpret_cast<void**>(&vb)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGSnapshotExtensionIID, reinterpret_cast<void**>(&snapshot)));
    ASSERT_TRUE(driver->QueryInterface(kIKWGDriverLightingExtensionIID, reinterpret_cast<void**>(&lighting)));
    driver->Flush();
    const uint32 region = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    void* held = vb->GetVertices(0, 6);
    ASSERT_NE(held, nullptr);

    // Shut down twice, flushed and drawn into after.
    EXPECT_TRUE(driver->Shutdown());
    driver->Shutdown();
    driver->Flush();
    const sVF_V3F tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    driver->InterleavedArrays(kGDVertexFormatV3F, 0, tri);
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->Release();
    driver = nullptr;

    vb->ReleaseVertices(0);
    EXPECT_EQ(vb->GetVertices(0, 3), nullptr);
    EXPECT_FALSE(vb->DrawPrims(0, kGDPrimTriangleList, held, 6 * 32));
    uint16 indices[3] = {0, 1, 2};
    EXPECT_FALSE(vb->DrawPrimsIndexed(0, kGDPrimTriangleList, 3, indices, held, 6 * 32));
    vb->Reset();
    EXPECT_FALSE(regions->ReadBufferRegion(region, 0, 0, 4, 4, 0, 0));
    EXPECT_FALSE(regions->DrawBufferRegion(region, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(snapshot->CopyColorBuffer(0, 0, 4, 4, nullptr), nullptr);
    const float colour[4] = {1, 1, 1, 1};
    lighting->EnableLighting(true);
    lighting->LightColor(0, 1, colour);
    lighting->MaterialColor(1, colour);
    lighting->Release();
    snapshot->Release();
    regions->Release();
    vb->Release();
}

} // namespace
