// Video modes, opening one, and what the driver says about the card.
#include <gtest/gtest.h>

#include <string>

#include "gdriver/driver/texture_manager.h"
#include "gdriver/driver_fixture.h"

namespace {

using VideoModes = RecordedDriver;

TEST_F(VideoModes, EachDisplayModeGivesAFullScreenAndAWindowMode) {
    // 1024 x 768 and 800 x 600 (640 x 480 is too small); both already include the window sizes.
    EXPECT_EQ(driver->CountVideoModes(), 4u);
    sGDMode mode;
    ASSERT_TRUE(driver->GetVideoModeInfo(2, mode));
    EXPECT_EQ(mode.width, 800u);
    EXPECT_EQ(mode.fullScreen, 1);
    ASSERT_TRUE(driver->GetVideoModeInfo(3, mode));
    EXPECT_EQ(mode.fullScreen, 0);
    EXPECT_FALSE(driver->GetVideoModeInfo(4, mode));
    EXPECT_EQ(driver->GetError(), kGDErrorBadValue);

    // The open mode carries the render target's masks and the device's capabilities.
    ASSERT_TRUE(driver->GetVideoModeInfo(mode));
    EXPECT_EQ(mode.width, 1024u);
    EXPECT_EQ(mode.redMask, 0xff0000u);
    EXPECT_EQ(mode.textureCount, 2u);
    EXPECT_EQ(mode.hardwareAccelerated, 1);
    EXPECT_EQ(mode.vertexFog, 1);
    EXPECT_EQ(screen.title, "Veldrane 4");
    EXPECT_TRUE(screen.shown);
}

TEST_F(VideoModes, TheDescriptionLinesHaveTheirFixedColumns) {
    const std::string info = driver->GetDriverInfo();
    EXPECT_EQ(info.rfind(nKGLDX7::kDriverInfoPrefix, 0), 0u);
    EXPECT_NE(info.find("\nRecording\n1.2.3.0, GUID: "), std::string::npos) << info;
    EXPECT_NE(info.find("\nRecording GL\n"), std::string::npos) << info;
    const size_t card = info.find("Vendor: ");
    ASSERT_NE(card, std::string::npos);
    const std::string line = info.substr(card, info.find('\n', card) - card);
    ASSERT_GT(line.size(), 26u);
    EXPECT_EQ(line.substr(0, 8), "Vendor: ");
    EXPECT_EQ(line.substr(12, 10), ", Device: ");
}

TEST_F(VideoModes, NoWindowIsADisplayErrorAndNoMode) {
    driver->SetVideoMode(-1, nullptr, false, true);
    screen.refuseWindows = true;
    EXPECT_FALSE(driver->SetVideoMode(FindMode(*driver, 800, 600, false), nullptr, false, true));
    EXPECT_EQ(driver->GetError(), kGDErrorDisplay);
    sGDMode mode;
    driver->GetVideoModeInfo(mode);
    EXPECT_EQ(mode.index, -1);
    EXPECT_EQ(driver->SetVideoMode(99, nullptr, false, true), false);
    EXPECT_EQ(driver->GetError(), kGDErrorBadValue);
}

TEST(TextureFormatChoice, TheNearestDeviceFormatWins) {
    using namespace nKGLDX7;
    auto format = [](uint32 index) {
        const cTextureFormatTemplate& t = kTextureFormatTemplates[index];
        cDXTextureFormatInfo f;
        f.bitsPerPixel = t.bits;
        f.alphaMask = t.alpha;
        f.redMask = t.red;
        f.greenMask = t.green;
        f.blueMask = t.blue;
        f.colorBits = uint32(__builtin_popcount(t.red | t.green | t.blue));
        f.alphaBits = uint32(__builtin_popcount(t.alpha));
        f.formatIndex = index;
        return f;
    };
    // RGB 5-6-5, XRGB 1-5-5-5, ARGB 1-5-5-5, ARGB 4-4-4-4, in that order.
    const std::vector<cDXTextureFormatInfo> device = {format(3), format(4), format(5), format(7)};
    cDXTextureFormatInfo table[kGDInternalFormatCount];
    Init_PopulateInternalFormatTable(device, table);
    EXPECT_EQ(table[kGDInternalRGB16].formatIndex, 3u);
    EXPECT_EQ(table[kGDInternalRGB5A1].formatIndex, 5u);
    EXPECT_EQ(table[kGDInternalRGBA4].formatIndex, 7u);
    EXPECT_EQ(table[kGDInternalRGBA8].formatIndex, 7u) << "the closest alpha below 8 beats no alpha";
    EXPECT_EQ(table[kGDInternalDXT1].formatIndex, 5u) << "without DXT, as 1-5-5-5";
}

TEST(TexelConversion, ChannelsNarrowByTheirTopBitsAndWidenByRepeatingThem) {
    using namespace nKGLDX7;
    struct Case {
        uint32 source, dest;
        uint32 in, out;
    };
    const Case cases[] = {
        {kSource4444ARGB, 5, 0xf5a3, 0xaaa6},      {kSource1555ARGB, 1, 0x7fff, 0x00ffffff},
        {kSource1555ARGB, 1, 0x8000, 0xff000000}, {kSource565RGB, 1, 0xffff, 0xffffffff},
        {kSource565RGB, 1, 0x0000, 0xff000000},   {kSource8888ARGB, 5, 0x80ff7f00, 0xfde0},
        {kSource8888ARGB, 7, 0x80ff7f00, 0x8f70},
    };
    for (const Case& c : cases) {
        const tTexelConverter convert = FindTextureConverter(c.source, c.dest);
        ASSERT_NE(convert, nullptr);
        uint32 out = 0;
        convert(&out, &c.in, 4, 4, 1, 1);
        EXPECT_EQ(out, c.out) << std::hex << c.in;
    }
    const uint8 rgb[3] = {0x10, 0x20, 0x30};
    uint32 out = 0;
    FindTextureConverter(kSource888RGB, 1)(&out, rgb, 4, 3, 1, 1);
    EXPECT_EQ(out, 0xff302010u);
    EXPECT_EQ(FindTextureConverter(kSource8888ARGB, 6), nullptr);
}

} // namespace
