// Video modes, opening one, and what the driver says about the card.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "at_scope_end.h"
#include "gdriver/driver_fixture.h"
#include "gdriver/gl/mac_display.h"
#include "os/alerts.h"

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

// The driver version is the last group of two to four dotted numbers in the GL version text;
// numbers too long for 32 bits end a group and are stepped over, not read again and again.
TEST_F(VideoModes, TheDriverVersionComesFromTheLastNumberGroup) {
    struct Case {
        const char* text;
        uint32 high, low;
    };
    const Case cases[] = {
        {"2.1 Recording 1.2.3", 0x10002, 0x30000},
        {"4.6 (Compatibility Profile) Mesa 24.1.0-devel (git-9876543210ab)", 0x180001, 0},
        {"4.5 Mesa 99999999999.2", 0x40005, 0},
        {"3.3 Mesa 1.99999999999", 0x30003, 0},
        {"no numbers", 0, 0},
    };
    for (const Case& c : cases) {
        gl().version = c.text;
        CDirectDraw7* dd = new CDirectDraw7();
        sDDDeviceIdentifier2 id;
        EXPECT_EQ(dd->GetDeviceIdentifier(&id, 0), kD3DOk);
        EXPECT_EQ(id.driverVersionHigh, c.high) << c.text;
        EXPECT_EQ(id.driverVersionLow, c.low) << c.text;
        dd->Release();
    }
}

// The card's ids come from the lowest-numbered card folder whose vendor and device files both hold
// a hexadecimal number; connector folders and unreadable or malformed files are passed over.
TEST_F(VideoModes, TheCardIdsComeFromTheFirstCardThatNamesThem) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const fs::path root = fs::path(tmp ? tmp : "/tmp") / "gdriver_drm";
    fs::remove_all(root);
    const auto write = [&](const std::string& card, const std::string& file, const std::string& text) {
        fs::create_directories(root / card / "device");
        std::ofstream(root / card / "device" / file) << text;
    };
    write("card0", "vendor", "0x8086\n"); // no device file
    write("card1", "vendor", "0x10zz\n");
    write("card1", "device", "0x1234\n");
    write("card1-HDMI-A-1", "vendor", "0x1111\n");
    write("card1-HDMI-A-1", "device", "0x2222\n");
    write("card10", "vendor", "0x1002\n");
    write("card10", "device", "0x5159\n");
    write("card2", "vendor", "0x10de\n");
    write("card2", "device", "0x2184\n");
    write("card2", "subsystem_device", "0x3fff\n");
    write("card2", "revision", "a1");
    CDirectDraw7::SetDrmRoot(root.string());
    const AtScopeEnd undoDrmRoot([] { CDirectDraw7::SetDrmRoot(""); });
    CDirectDraw7* dd = new CDirectDraw7();
    sDDDeviceIdentifier2 id;
    EXPECT_EQ(dd->GetDeviceIdentifier(&id, 0), kD3DOk);
    EXPECT_EQ(id.vendorId, 0x10deu);
    EXPECT_EQ(id.deviceId, 0x2184u);
    EXPECT_EQ(id.subSysId, 0x3fffu);
    EXPECT_EQ(id.revision, 0xa1u);
    // Without any readable card the ids stay 0 rather than naming a vendor.
    fs::remove_all(root);
    EXPECT_EQ(dd->GetDeviceIdentifier(&id, 0), kD3DOk);
    EXPECT_EQ(id.vendorId, 0u);
    EXPECT_EQ(id.deviceId, 0u);
    dd->Release();
}

// A window may have any size that fits on the display: the size the game asks for is listed beside
// the display's modes, so the driver opens a window of it, but not full screen unless the display
// has the size. A size too small for the game's screens or larger than the desktop (1024 x 768
// here) is not listed.
TEST_F(VideoModes, TheWindowSizeAskedForIsAModeWhenItFitsTheDisplay) {
    driver->Shutdown();
    const struct {
        int32 width, height;
        bool window, fullScreen;
    } cases[] = {{1000, 700, true, false},   {1024, 600, true, false},  {1024, 768, true, true},
                 {1025, 700, false, false},  {1000, 769, false, false}, {799, 600, false, false},
                 {800, 599, false, false},   {0, 0, false, false},      {-800, -600, false, false}};
    for (const auto& c : cases) {
        MacDisplay::Reset();
        MacDisplay::SetRequestedWindowSize(c.width, c.height);
        driver->Init();
        const int32 mode = FindMode(*driver, uint32(c.width), uint32(c.height), false);
        EXPECT_EQ(mode >= 0, c.window) << c.width << " x " << c.height;
        EXPECT_EQ(FindMode(*driver, uint32(c.width), uint32(c.height), true) >= 0, c.fullScreen)
            << c.width << " x " << c.height;
        if (mode >= 0) {
            EXPECT_TRUE(driver->SetVideoMode(mode, nullptr, false, true)) << c.width << " x " << c.height;
            EXPECT_EQ(screen.width, c.width);
            EXPECT_EQ(screen.height, c.height);
        }
        // The display's own modes and the standard window sizes stay whatever is asked.
        EXPECT_GE(FindMode(*driver, 800, 600, false), 0);
        EXPECT_GE(FindMode(*driver, 1024, 768, true), 0);
        EXPECT_EQ(driver->CountVideoModes(), c.window && !c.fullScreen ? 5u : 4u);
        driver->Shutdown();
    }
}

// A display that lists only its own size (a virtual or offscreen one): the standard window sizes
// that fit on it are windows, and full screen only at the size it has. A display that lists no
// mode at all keeps them full screen too, having said nothing against them.
TEST_F(VideoModes, AStandardWindowSizeTheDisplayHasNoModeOfIsForAWindowOnly) {
    driver->Shutdown();
    screen.modes = {{1024, 768, 32, 60}};
    MacDisplay::Reset();
    driver->Init();
    EXPECT_GE(FindMode(*driver, 800, 600, false), 0);
    EXPECT_LT(FindMode(*driver, 800, 600, true), 0) << "no full screen at a size the display has no mode of";
    EXPECT_GE(FindMode(*driver, 1024, 768, true), 0);
    EXPECT_GE(FindMode(*driver, 1024, 768, false), 0);
    EXPECT_EQ(driver->CountVideoModes(), 3u);

    driver->Shutdown();
    screen.modes.clear();
    MacDisplay::Reset();
    driver->Init();
    EXPECT_GE(FindMode(*driver, 800, 600, true), 0);
    EXPECT_GE(FindMode(*driver, 1024, 768, true), 0);
    EXPECT_EQ(driver->CountVideoModes(), 4u);
}

// A desktop smaller than the smallest size the game's screens are laid out for still has a window
// of that size (drawn aside, its top left shown), though no full screen at it; a larger one has no
// window larger than itself.
TEST_F(VideoModes, ADesktopBelowTheSmallestSizeHasAWindowOfIt) {
    const struct {
        int32 width, height;
        size_t count; // modes: the display's own (when large enough) twice, then the windows
    } cases[] = {{640, 480, 1}, {1024, 500, 1}, {800, 600, 2}, {900, 700, 3}};
    for (const auto& c : cases) {
        driver->Shutdown();
        screen.desktop = {c.width, c.height, 32, 60};
        screen.modes = {{c.width, c.height, 32, 60}};
        MacDisplay::Reset();
        driver->Init();
        EXPECT_GE(FindMode(*driver, 800, 600, false), 0) << c.width << " x " << c.height;
        EXPECT_EQ(FindMode(*driver, 800, 600, true) >= 0, c.width == 800 && c.height == 600)
            << c.width << " x " << c.height;
        EXPECT_LT(FindMode(*driver, 1024, 768, false), 0) << c.width << " x " << c.height;
        EXPECT_EQ(driver->CountVideoModes(), c.count) << c.width << " x " << c.height;
    }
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

// A full screen the display will not switch to falls back to the window of its size: the mode in use
// says it is a window, and the console says why. Without windows either, the mode fails as before.
TEST_F(VideoModes, AFullScreenTheDisplayRefusesFallsBackToAWindowOfItsSize) {
    driver->SetVideoMode(-1, nullptr, false, true);
    screen.refuseFullScreen = true;
    const std::string console = std::string(std::getenv("VELDRANE_TEST_TMP") ? std::getenv("VELDRANE_TEST_TMP")
                                                                             : "/tmp") +
                                "/video_modes_refused_full_screen_" +
                                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt";
    std::remove(console.c_str());
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    {
        const AtScopeEnd undo([] { platform::SetConsoleLogFile(""); });
        EXPECT_TRUE(driver->SetVideoMode(FindMode(*driver, 800, 600, true), nullptr, false, true));
    }
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    sGDMode mode;
    ASSERT_TRUE(driver->GetVideoModeInfo(mode));
    EXPECT_EQ(mode.index, FindMode(*driver, 800, 600, false));
    EXPECT_EQ(mode.fullScreen, 0);
    EXPECT_EQ(mode.width, 800u);
    EXPECT_EQ(mode.height, 600u);
    EXPECT_TRUE(screen.window);
    EXPECT_EQ(screen.width, 800);
    EXPECT_TRUE(MacDisplay::IsWindowMode());
    std::ifstream in(console);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(console.c_str());
    EXPECT_NE(said.find("The display could not be set to 800 x 600 full screen (the display has no mode of 800 x "
                        "600); the game runs in a window of 800 x 600."),
              std::string::npos)
        << said;

    driver->SetVideoMode(-1, nullptr, false, true);
    screen.refuseWindows = true;
    EXPECT_FALSE(driver->SetVideoMode(FindMode(*driver, 800, 600, true), nullptr, false, true));
    EXPECT_EQ(driver->GetError(), kGDErrorDisplay);
    driver->GetVideoModeInfo(mode);
    EXPECT_EQ(mode.index, -1);
}

// An extension is a whole name of the GL's list: a longer name that begins with it (the sRGB form of
// S3TC, another compression family) does not make the GL offer it.
TEST(GLExtensions, OnlyWholeNamesCount) {
    struct Case {
        const char* list;
        const char* name;
        bool supported;
    };
    const Case cases[] = {
        {"GL_ARB_window_pos GL_SGIS_texture_lod", "GL_SGIS_texture_lod", true},
        {"GL_SGIS_texture_lod", "GL_SGIS_texture_lod", true},
        {"  GL_A   GL_B  ", "GL_B", true},
        {"GL_EXT_texture_compression_s3tc_srgb", "GL_EXT_texture_compression_s3tc", false},
        {"GL_ARB_texture_compression_bptc GL_ARB_texture_compression_rgtc", "GL_ARB_texture_compression",
         false},
        {"XGL_ARB_window_pos", "GL_ARB_window_pos", false},
        {"GL_ARB_window_pos", "", false},
        {"", "GL_ARB_window_pos", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacOpenGL::IsExtensionSupported(c.list, c.name), c.supported) << c.name << " in " << c.list;
    EXPECT_FALSE(MacOpenGL::IsExtensionSupported(nullptr, "GL_ARB_window_pos"));
}

// A GL whose list names only longer relatives of the S3TC extension offers no DXT formats.
TEST_F(VideoModes, NoDxtFormatsFromAnExtensionThatOnlyBeginsLikeS3TC) {
    ASSERT_TRUE(driver->SetVideoMode(-1, nullptr, false, true));
    gl().extensions = "GL_ARB_window_pos GL_ARB_texture_compression GL_EXT_texture_compression_s3tc_srgb";
    ASSERT_TRUE(driver->SetVideoMode(FindMode(*driver, 1024, 768, false), nullptr, false, true));
    sGDMode mode;
    ASSERT_TRUE(driver->GetVideoModeInfo(mode));
    EXPECT_EQ(mode.compressedTextures, 0);

    ASSERT_TRUE(driver->SetVideoMode(-1, nullptr, false, true));
    gl().extensions = "GL_ARB_window_pos GL_ARB_texture_compression GL_EXT_texture_compression_s3tc";
    ASSERT_TRUE(driver->SetVideoMode(FindMode(*driver, 1024, 768, false), nullptr, false, true));
    ASSERT_TRUE(driver->GetVideoModeInfo(mode));
    EXPECT_EQ(mode.compressedTextures, 1);
}

} // namespace
