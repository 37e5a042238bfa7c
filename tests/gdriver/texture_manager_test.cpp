// The texture manager: the device format chosen for each internal format on a few devices, handles
// and their reuse, and the checks an upload passes before any texel is converted.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "gdriver/driver/texture_manager.h"
#include "gdriver/driver_fixture.h"
#include "gdriver/gl/gl_surface.h"

namespace {

using namespace nKGLDX7;

cDXTextureFormatInfo Format(uint32 index) {
    cDXTextureFormatInfo f;
    f.formatIndex = index;
    if (index >= kDestDXT1) {
        static constexpr uint32 kCodes[5] = {kFourCCDXT1, kFourCCDXT2, kFourCCDXT3, MakeFourCC('D', 'X', 'T', '4'),
                                             kFourCCDXT5};
        f.flags = kDDPFFourCC;
        f.fourCC = kCodes[index - kDestDXT1];
        return f;
    }
    const cTextureFormatTemplate& t = kTextureFormatTemplates[index];
    f.flags = kDDPFRGB | (t.alpha ? kDDPFAlphaPixels : 0);
    f.bitsPerPixel = t.bits;
    f.alphaMask = t.alpha;
    f.redMask = t.red;
    f.greenMask = t.green;
    f.blueMask = t.blue;
    f.colorBits = uint32(__builtin_popcount(t.red | t.green | t.blue));
    f.alphaBits = uint32(__builtin_popcount(t.alpha));
    return f;
}

std::vector<cDXTextureFormatInfo> Device(std::initializer_list<uint32> indices) {
    std::vector<cDXTextureFormatInfo> formats;
    for (uint32 i : indices)
        formats.push_back(Format(i));
    return formats;
}

TEST(TextureFormatChoice, EachInternalFormatTakesTheNearestDeviceFormat) {
    constexpr int kNone = -1;
    struct Case {
        const char* device;
        std::vector<cDXTextureFormatInfo> formats;
        int expected[kGDInternalFormatCount]; // internal formats 0 to 7
    };
    const Case cases[] = {
        // An exact colour-and-alpha match beats an exact alpha match, which beats any alpha, which
        // beats colour alone; the closest alpha below 8 beats no alpha for 8-8-8-8.
        {"RGB 5-6-5, XRGB 1-5-5-5, ARGB 1-5-5-5, ARGB 4-4-4-4",
         Device({kDestRGB565, kDestXRGB1555, kDestARGB1555, kDestARGB4444}),
         {kDestRGB565, kDestRGB565, kDestARGB4444, kDestARGB1555, kDestARGB4444, kDestARGB1555, kDestARGB4444,
          kDestARGB4444}},
        // The formats the device over Mesa lists in a 32-bit mode with S3TC: 16 colour bits go up to
        // the first 24-bit format; the DXT preferences take their blocks.
        {"Mesa, 32-bit, S3TC",
         Device({kDestARGB4444, kDestARGB1555, kDestXRGB8, kDestARGB8, kDestDXT1, kDestDXT2, kDestDXT3, kDestDXT5}),
         {kDestXRGB8, kDestXRGB8, kDestARGB4444, kDestARGB1555, kDestARGB8, kDestDXT1, kDestDXT3, kDestDXT5}},
        // The same without S3TC: the DXT preferences fall back on 1-5-5-5 and 4-4-4-4 alpha, into
        // which the driver decodes the blocks.
        {"Mesa, 32-bit, no S3TC", Device({kDestARGB4444, kDestARGB1555, kDestXRGB8, kDestARGB8}),
         {kDestXRGB8, kDestXRGB8, kDestARGB4444, kDestARGB1555, kDestARGB8, kDestARGB1555, kDestARGB4444,
          kDestARGB4444}},
        // A 16-bit mode without compression: everything fits into the two 16-bit formats.
        {"16-bit, no S3TC", Device({kDestARGB4444, kDestARGB1555}),
         {kDestARGB1555, kDestARGB1555, kDestARGB4444, kDestARGB1555, kDestARGB4444, kDestARGB1555, kDestARGB4444,
          kDestARGB4444}},
        // Among equals the format listed first wins.
        {"XRGB 8-8-8-8 before RGB 8-8-8", Device({kDestXRGB8, kDestRGB8}),
         {kDestXRGB8, kDestXRGB8, kDestXRGB8, kDestXRGB8, kDestXRGB8, kDestXRGB8, kDestXRGB8, kDestXRGB8}},
        {"no formats", {}, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    };
    for (const Case& c : cases) {
        cDXTextureFormatInfo table[kGDInternalFormatCount];
        Init_PopulateInternalFormatTable(c.formats, table);
        for (uint32 i = 0; i < kGDInternalFormatCount; ++i) {
            const int got = IsDeviceFormat(table[i]) ? int(table[i].formatIndex) : kNone;
            EXPECT_EQ(got, c.expected[i]) << c.device << ", internal format " << i;
        }
    }
}

// A manager of its own on the recording device, with the formats of the Mesa device without S3TC.
class TextureManager : public RecordedDriver {
protected:
    void SetUp() override {
        RecordedDriver::SetUp();
        ASSERT_EQ(DirectDrawCreateEx(&directDraw), kD3DOk);
        manager = new cTextureManager;
        manager->AddRef();
        manager->Init(directDraw, impl()->Device(), Device({kDestARGB4444, kDestARGB1555, kDestXRGB8, kDestARGB8}));
    }
    void TearDown() override {
        manager->Release();
        directDraw->Release();
        RecordedDriver::TearDown();
    }
    // The texels of level `level` as the surface holds them, row after row.
    std::vector<uint32> Texels32(uint32 handle, uint32 level = 0) {
        IDirectDrawSurface7* surface = manager->TextureHandle(handle)->surface;
        for (uint32 i = 0; i < level; ++i) {
            IDirectDrawSurface7* next = nullptr;
            surface->GetAttachedSurface(kDDSCapsTexture | kDDSCapsMipMap, &next);
            next->Release();
        }
        sDDSurfaceDesc desc;
        surface->Lock(nullptr, &desc, 0);
        std::vector<uint32> texels(size_t(desc.width) * desc.height);
        for (uint32 y = 0; y < desc.height; ++y)
            std::memcpy(texels.data() + size_t(y) * desc.width, static_cast<uint8*>(desc.surface) + y * desc.pitch,
                        desc.width * 4);
        surface->Unlock(nullptr);
        return texels;
    }

    IDirectDraw7* directDraw = nullptr;
    cTextureManager* manager = nullptr;
};

TEST_F(TextureManager, HandlesAreReusedAndTheWhiteTextureStays) {
    ASSERT_TRUE(manager->HasTexture(0));
    EXPECT_EQ(Texels32(0), std::vector<uint32>{0xffffffff});
    std::vector<uint32> handles;
    for (int i = 0; i < 8; ++i)
        handles.push_back(manager->NewTexture());
    EXPECT_EQ(handles.front(), 1u);
    manager->FreeTexture(7);
    EXPECT_FALSE(manager->IsValid(7));
    EXPECT_EQ(manager->NewTexture(), 7u) << "the most recently freed handle comes back";

    // A priority of exactly 0.95 asks for a dynamic surface from then on.
    manager->SetPriority(3, 0.95f);
    EXPECT_NE(manager->TextureHandle(3)->hints & kGDTextureHintDynamic, 0u);
    manager->SetPriority(4, 0.9f);
    EXPECT_EQ(manager->TextureHandle(4)->hints & kGDTextureHintDynamic, 0u);

    // Through the driver: deleting id 0 leaves the white texture alone; residency follows validity.
    uint32 ids[3];
    driver->GenTextures(3, ids);
    driver->DeleteTextures(1, &ids[1]);
    const uint32 zero = 0;
    driver->DeleteTextures(1, &zero);
    EXPECT_TRUE(driver->IsTexture(0));
    bool resident[3] = {false, true, false};
    EXPECT_TRUE(driver->AreTexturesResident(3, ids, resident));
    EXPECT_TRUE(resident[0]);
    EXPECT_FALSE(resident[1]);
    EXPECT_TRUE(resident[2]);
}

// A handle deleted twice, or one never made, is freed at most once: later textures never share a
// handle, so deleting one cannot take another's surface.
TEST_F(TextureManager, AHandleDeletedTwiceIsHandedOutOnce) {
    uint32 ids[2];
    driver->GenTextures(2, ids);
    const uint32 twice[4] = {ids[0], ids[0], 9999, 0xffffffffu};
    driver->DeleteTextures(4, twice);
    manager->FreeTexture(ids[0]);
    uint32 again[3];
    driver->GenTextures(3, again);
    EXPECT_NE(again[0], again[1]);
    EXPECT_NE(again[1], again[2]);
    EXPECT_NE(again[0], again[2]);
    for (const uint32 id : again)
        EXPECT_NE(id, ids[1]) << "still in use";
}

// Every caller layout the driver takes, into every internal format, at every level of textures of
// odd and extreme sizes, with the caller's data exactly as long as the level needs: on a device with
// and without DXT surfaces, no upload reads past the caller's texels or writes past a level, and the
// plain layouts go into every plain surface and blocks into a surface of their own layout.
using DriverTextures = RecordedDriver;

TEST_F(DriverTextures, EveryLayoutIntoEveryFormatAtEveryLevelOfOddSizes) {
    struct Layout {
        eGDTextureFormat format;
        eGDType type;
        uint32 bits;  // per texel; 0 for blocks
        uint32 block; // bytes per 4 x 4 block
    };
    const Layout layouts[] = {
        {kGDTexFormatRGB, kGDTypeUnsignedByte, 24, 0},
        {kGDTexFormatRGBA, kGDTypeUnsignedByte, 32, 0},
        {kGDTexFormatBGR, kGDTypeByte, 24, 0},
        {kGDTexFormatBGRA, kGDTypeUnsignedByte, 32, 0},
        {kGDTexFormatRGBA, kGDTypeUnsignedShort1555Rev, 16, 0},
        {kGDTexFormatBGRA, kGDTypeUnsignedShort1555Rev, 16, 0},
        {kGDTexFormatRGBA, kGDTypeUnsignedShort4444Rev, 16, 0},
        {kGDTexFormatBGRA, kGDTypeUnsignedShort4444Rev, 16, 0},
        {kGDTexFormatRGB, kGDTypeUnsignedShort565Rev, 16, 0},
        {kGDTexFormatBGR, kGDTypeUnsignedShort565Rev, 16, 0},
        {kGDTexFormatDXT1, kGDTypeUnsignedByte, 0, 8},
        {kGDTexFormatDXT1A, kGDTypeUnsignedByte, 0, 8},
        {kGDTexFormatDXT3, kGDTypeUnsignedByte, 0, 16},
        {kGDTexFormatDXT5, kGDTypeUnsignedByte, 0, 16},
    };
    struct Size {
        uint32 w, h;
    };
    const Size sizes[] = {{1, 1}, {5, 3}, {7, 1}, {1, 9}, {6, 6}, {4096, 2}, {2, 4096}};
    for (const char* extensions :
         {"GL_ARB_window_pos", "GL_ARB_texture_compression GL_EXT_texture_compression_s3tc"}) {
        ASSERT_TRUE(driver->SetVideoMode(-1, nullptr, false, true));
        gl().extensions = extensions;
        ASSERT_TRUE(driver->SetVideoMode(FindMode(*driver, 1024, 768, false), nullptr, false, true));
        sGDMode mode;
        ASSERT_TRUE(driver->GetVideoModeInfo(mode));
        for (uint32 internal = 0; internal < kGDInternalFormatCount; ++internal) {
            const bool compressedTarget = mode.compressedTextures && internal >= kGDInternalDXT1;
            for (const Size& size : sizes) {
                const uint32 id = driver->CreateTexture(eGDInternalTextureFormat(internal), size.w, size.h,
                                                        20, kGDTextureHintNone);
                ASSERT_EQ(driver->GetError(), kGDErrorNone) << internal;
                uint32 levels = 1;
                while (levels < 20 && ((size.w >> levels) | (size.h >> levels)) != 0)
                    ++levels;
                for (uint32 level = 0; level < levels; ++level) {
                    const uint32 w = std::max<uint32>(size.w >> level, 1);
                    const uint32 h = std::max<uint32>(size.h >> level, 1);
                    for (const Layout& l : layouts) {
                        const size_t bytes = l.block ? size_t((w + 3) / 4) * ((h + 3) / 4) * l.block
                                                     : size_t(w) * h * l.bits / 8;
                        std::vector<uint8> data(bytes, 0x5a);
                        const bool loaded =
                            driver->LoadTextureLevel(id, level, 0, 0, w, h, l.format, l.type, 0, data.data());
                        driver->GetError();
                        // Plain texels into plain surfaces, and blocks into a surface of their own layout.
                        const bool ownBlocks =
                            compressedTarget &&
                            ((internal == kGDInternalDXT1 &&
                              (l.format == kGDTexFormatDXT1 || l.format == kGDTexFormatDXT1A)) ||
                             (internal == kGDInternalDXT3 && l.format == kGDTexFormatDXT3) ||
                             (internal == kGDInternalDXT5 && l.format == kGDTexFormatDXT5));
                        if ((l.bits && !compressedTarget) || ownBlocks)
                            EXPECT_TRUE(loaded)
                                << "internal " << internal << " layout " << l.format << "/" << l.type
                                << " level " << level << " of " << size.w << "x" << size.h;
                    }
                }
                driver->DeleteTextures(1, &id);
            }
        }
    }
}

// Owners reload their textures after a restore; the white texture has no owner but the manager.
TEST_F(TextureManager, TheWhiteTextureIsWhiteAgainAfterTheDeviceComesBack) {
    const uint32 h = manager->NewTexture();
    ASSERT_TRUE(manager->CreateTexture(h, kGDTextureHintNone, kGDInternalRGBA8, 1, 1, 1));
    manager->ShutdownDevice();
    EXPECT_FALSE(manager->HasTexture(0));
    manager->InitDevice(impl()->Device());
    ASSERT_TRUE(manager->HasTexture(0));
    EXPECT_EQ(Texels32(0), std::vector<uint32>{0xffffffff});
    EXPECT_TRUE(manager->HasTexture(h)) << "other textures get their surfaces back, empty";
}

// Handle 0 is the white texture and "no texture" to the callers: a handle asked for before the
// manager has a device is another one, and the white texture still takes 0 when the device comes.
TEST_F(TextureManager, AHandleMadeBeforeTheDeviceLeavesZeroToTheWhiteTexture) {
    manager->Release();
    manager = new cTextureManager;
    manager->AddRef();
    const uint32 early = manager->NewTexture();
    EXPECT_NE(early, 0u);
    EXPECT_TRUE(manager->CreateTexture(early, kGDTextureHintNone, kGDInternalRGBA8, 4, 4, 1));
    manager->Init(directDraw, impl()->Device(),
                  Device({kDestARGB4444, kDestARGB1555, kDestXRGB8, kDestARGB8}));
    ASSERT_TRUE(manager->HasTexture(0));
    EXPECT_EQ(Texels32(0), std::vector<uint32>{0xffffffff});
    EXPECT_TRUE(manager->IsValid(early));
    const uint32 later = manager->NewTexture();
    EXPECT_NE(later, 0u);
    EXPECT_NE(later, early);
}

// The same through the driver, on the desktop between two modes: the caller's textures are its own
// to fill and delete, and none of them is taken for "no texture".
TEST_F(DriverTextures, TexturesMadeWithoutAModeAreTheCallersOwn) {
    ASSERT_TRUE(driver->SetVideoMode(-1, nullptr, false, true));
    uint32 early[2] = {};
    driver->GenTextures(1, &early[0]);
    early[1] = driver->CreateTexture(kGDInternalRGBA8, 8, 8, 1, kGDTextureHintNone);
    EXPECT_NE(early[0], 0u);
    EXPECT_NE(early[1], 0u);
    EXPECT_NE(early[0], early[1]);
    ASSERT_TRUE(driver->SetVideoMode(FindMode(*driver, 1024, 768, false), nullptr, false, true));
    ASSERT_EQ(driver->GetError(), kGDErrorNone);
    const uint32 later = driver->CreateTexture(kGDInternalRGBA8, 8, 8, 1, kGDTextureHintNone);
    EXPECT_NE(later, 0u);
    EXPECT_NE(later, early[0]);
    EXPECT_NE(later, early[1]);
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, early[0]);
    const uint32 texel = 0xff00ff00u;
    driver->TexImage2D(kGDTexture2D, 0, kGDInternalRGBA8, 1, 1, 0, kGDTexFormatBGRA, kGDTypeUnsignedByte,
                       &texel);
    EXPECT_EQ(driver->GetError(), kGDErrorNone) << "the stage holds the caller's texture, not none";
    driver->DeleteTextures(2, early);
    EXPECT_FALSE(driver->IsTexture(early[0]));
    EXPECT_FALSE(driver->IsTexture(early[1]));
    EXPECT_TRUE(driver->IsTexture(0));
}

// A texture given its size while no mode is open gets its surface when one opens, and takes texels
// at every level like any other.
TEST_F(DriverTextures, ATextureSizedBeforeTheModeIsFilledOnceItIsOpen) {
    ASSERT_TRUE(driver->SetVideoMode(-1, nullptr, false, true));
    const uint32 early = driver->CreateTexture(kGDInternalRGBA8, 4, 2, 2, kGDTextureHintNone);
    ASSERT_EQ(driver->GetError(), kGDErrorNone);
    ASSERT_TRUE(driver->SetVideoMode(FindMode(*driver, 1024, 768, false), nullptr, false, true));
    ASSERT_EQ(driver->GetError(), kGDErrorNone);
    const std::vector<uint32> texels(8, 0xff102030u);
    EXPECT_TRUE(driver->LoadTextureLevel(early, 0, 0, 0, 4, 2, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0,
                                         texels.data()));
    EXPECT_TRUE(driver->LoadTextureLevel(early, 1, 0, 0, 2, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0,
                                         texels.data()));
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
}

// The caller's rows may lie more than 2^31 bytes apart: each row is read at its own place (the
// second row here is 2^32 + 16 bytes behind the first, in a mapping that reserves no memory).
TEST_F(TextureManager, RowsFarApartAreReadWhereTheyAre) {
    const uint32 h = manager->NewTexture();
    ASSERT_TRUE(manager->CreateTexture(h, kGDTextureHintNone, kGDInternalRGBA8, 2, 2, 1));
    const uint32 rowLength = (1u << 30) + 4;
    const size_t pitch = size_t(rowLength) * 4;
    const size_t bytes = pitch + 8;
    void* mapped =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* data = static_cast<uint8*>(mapped);
    const uint32 first[2] = {0xff000001u, 0xff000002u};
    const uint32 second[2] = {0xff000003u, 0xff000004u};
    const uint32 elsewhere[2] = {0xffbad000u, 0xffbad001u}; // 16 bytes in: not a row
    std::memcpy(data, first, sizeof first);
    std::memcpy(data + 16, elsewhere, sizeof elsewhere);
    std::memcpy(data + pitch, second, sizeof second);
    EXPECT_TRUE(
        manager->LoadTextureLevel(h, 0, 0, 0, 2, 2, kGDTexFormatBGRA, kGDTypeUnsignedByte, rowLength, data));
    EXPECT_EQ(Texels32(h), (std::vector<uint32>{0xff000001u, 0xff000002u, 0xff000003u, 0xff000004u}));
    munmap(mapped, bytes);
}

TEST_F(TextureManager, SizesAndLevelCountsAreBounded) {
    const uint32 h = manager->NewTexture();
    EXPECT_FALSE(manager->CreateTexture(h, kGDTextureHintNone, kGDInternalRGBA8, 4097, 4, 1));
    EXPECT_FALSE(manager->CreateTexture(h, kGDTextureHintNone, kGDInternalRGBA8, 0, 4, 1));
    EXPECT_TRUE(manager->CreateTexture(h, kGDTextureHintNone, kGDInternalRGBA8, 4096, 4, 1));
    // More levels than the chain of a 4 x 2 texture holds (4 x 2, 2 x 1, 1 x 1): cut to three.
    EXPECT_TRUE(manager->CreateTexture(h, kGDTextureHintNone, kGDInternalRGBA8, 4, 2, 40));
    EXPECT_EQ(manager->TextureHandle(h)->levels, 3u);
    const uint32 texel = 0xff123456;
    EXPECT_TRUE(manager->LoadTextureLevel(h, 2, 0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, &texel));
    EXPECT_EQ(Texels32(h, 2), std::vector<uint32>{0xff123456});
    EXPECT_FALSE(manager->LoadTextureLevel(h, 3, 0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, &texel));
    EXPECT_FALSE(manager->LoadTextureLevel(h, 39, 0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, &texel));

    // A one-level texture refuses level 2; level 0 is always there.
    const uint32 single = manager->NewTexture();
    ASSERT_TRUE(manager->CreateTexture(single, kGDTextureHintNone, kGDInternalRGBA8, 4, 4, 1));
    EXPECT_FALSE(manager->LoadTextureLevel(single, 2, 0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, &texel));
    EXPECT_TRUE(manager->LoadTextureLevel(single, 0, 0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, &texel));
}

// A GL that takes smaller textures than the driver's own bound: a larger texture is refused when it
// is made, not left to fail at every upload.
TEST_F(TextureManager, ATextureLargerThanTheGLTakesIsRefused) {
    gl().maxTextureSize = 1024;
    const int32 mode = FindMode(*driver, 800, 600, false);
    ASSERT_GE(mode, 0);
    ASSERT_TRUE(driver->SetVideoMode(mode, nullptr, false, true)); // the GL is asked again
    ASSERT_EQ(driver->GetError(), kGDErrorNone);
    driver->CreateTexture(kGDInternalRGBA8, 1024, 16, 1, kGDTextureHintNone);
    EXPECT_EQ(driver->GetError(), kGDErrorNone) << "as large as the GL takes";
    for (const auto& [w, h] : {std::pair<uint32, uint32>{1025, 16}, {16, 2048}}) {
        driver->CreateTexture(kGDInternalRGBA8, w, h, 1, kGDTextureHintNone);
        EXPECT_EQ(driver->GetError(), kGDErrorResource) << w << " x " << h;
    }
    // The limit is the callers' to ask, so that they can fit a texture to it; a GL that takes more
    // than the driver's own bound answers that bound.
    int32 largest = 0;
    driver->GetInteger(kGDMaxTextureSize, &largest);
    EXPECT_EQ(largest, 1024);
    gl().maxTextureSize = 16384;
    ASSERT_TRUE(driver->SetVideoMode(mode, nullptr, false, true));
    driver->GetInteger(kGDMaxTextureSize, &largest);
    EXPECT_EQ(largest, 4096);
}

TEST_F(TextureManager, AnUploadStaysInsideTheLevelAndTheCallersRows) {
    const uint32 h = manager->NewTexture();
    ASSERT_TRUE(manager->CreateTexture(h, kGDTextureHintNone, kGDInternalRGBA8, 8, 8, 1));
    std::vector<uint32> texels(64);
    for (uint32 i = 0; i < texels.size(); ++i)
        texels[i] = 0xff000000 | i;
    struct Case {
        uint32 x, y, w, h, rowLength;
        eGDTextureFormat format;
        bool accepted;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, 8, 8, 0, kGDTexFormatBGRA, true, "the whole level"},
        {6, 5, 2, 3, 0, kGDTexFormatBGRA, true, "a corner up to the edges"},
        {7, 0, 2, 1, 0, kGDTexFormatBGRA, false, "one column past the right edge"},
        {0, 6, 1, 3, 0, kGDTexFormatBGRA, false, "one row past the bottom"},
        {0, 0, 0, 1, 0, kGDTexFormatBGRA, false, "an empty rectangle"},
        {0, 0, 4, 2, 3, kGDTexFormatBGRA, false, "rows shorter than the rectangle"},
        {0, 0, 4, 2, 8, kGDTexFormatBGRA, true, "rows longer than the rectangle"},
        {4, 4, 4, 4, 0, kGDTexFormatDXT1, true, "whole DXT blocks"},
        {2, 0, 4, 4, 0, kGDTexFormatDXT1, false, "DXT blocks off the block corners"},
        {0, 0, 6, 4, 0, kGDTexFormatDXT1, false, "a part of a DXT block inside the level"},
        {0, 0, 4, 4, 0, kGDTexFormatDXT5, true, "DXT5 decoded into plain texels"},
        {0, 0, 4, 4, 0, eGDTextureFormat(4), false, "a format the driver refuses"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->LoadTextureLevel(h, 0, c.x, c.y, c.w, c.h, c.format, kGDTypeUnsignedByte, c.rowLength,
                                            texels.data()),
                  c.accepted)
            << c.what;
    EXPECT_FALSE(manager->LoadTextureLevel(h, 0, 0, 0, 1, 1, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, nullptr));

    // A rectangle lands at its place, read with the caller's row length.
    std::vector<uint32> clear(64, 0);
    ASSERT_TRUE(manager->LoadTextureLevel(h, 0, 0, 0, 8, 8, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, clear.data()));
    ASSERT_TRUE(manager->LoadTextureLevel(h, 0, 5, 6, 2, 2, kGDTexFormatBGRA, kGDTypeUnsignedByte, 8, texels.data()));
    const std::vector<uint32> got = Texels32(h);
    for (uint32 y = 0; y < 8; ++y)
        for (uint32 x = 0; x < 8; ++x) {
            const bool inside = x >= 5 && x < 7 && y >= 6;
            EXPECT_EQ(got[y * 8 + x], inside ? texels[(y - 6) * 8 + (x - 5)] : 0u) << x << "," << y;
        }
}

TEST_F(TextureManager, TheDriversTexImageNeedsATextureOnTheStage) {
    driver->TexStage(0);
    driver->BindTexture(kGDTexture2D, 0);
    const uint32 texel = 0xffffffff;
    driver->TexImage2D(kGDTexture2D, 0, kGDInternalRGBA8, 1, 1, 0, kGDTexFormatBGRA, kGDTypeUnsignedByte, &texel);
    EXPECT_EQ(driver->GetError(), kGDErrorBadValue) << "no texture of the caller's on the stage";
    uint32 id = 0;
    driver->GenTextures(1, &id);
    driver->BindTexture(kGDTexture2D, id);
    driver->TexImage2D(kGDTexture2D, 0, kGDInternalRGBA8, 1, 1, 0, kGDTexFormatBGRA, kGDTypeUnsignedByte, &texel);
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    driver->TexImage2D(kGDTexture2D, 0, kGDInternalRGBA8, 0, 1, 0, kGDTexFormatBGRA, kGDTypeUnsignedByte, &texel);
    EXPECT_EQ(driver->GetError(), kGDErrorBadValue);
    driver->DeleteTextures(1, &id);
}

// A surface's private block: a read copies no more than the caller has room for and reports the
// stored size, and with no block nothing is copied.
TEST(SurfacePrivateData, AReadCopiesNoMoreThanTheCallersRoom) {
    sDDSurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
    desc.width = desc.height = 1;
    desc.caps = kDDSCapsOffscreenPlain | kDDSCapsSystemMemory;
    IDirectDrawSurface7* surface = new CDirectDrawSurface7(desc);
    const uint8 stored[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(surface->SetPrivateData(stored, sizeof stored), kD3DOk);
    uint8 room[8];
    std::memset(room, 0xEE, sizeof room);
    uint32 size = 4;
    EXPECT_EQ(surface->GetPrivateData(room, &size), kD3DOk);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::vector<uint8>(room, room + 8), (std::vector<uint8>{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}));
    surface->FreePrivateData();
    std::memset(room, 0xEE, sizeof room);
    size = 8;
    EXPECT_EQ(surface->GetPrivateData(room, &size), kD3DOk);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(room[0], 0xEE);
    // An empty write with no block leaves none (and copies nothing into it).
    EXPECT_EQ(surface->SetPrivateData(stored, 0), kD3DOk);
    size = 8;
    EXPECT_EQ(surface->GetPrivateData(room, &size), kD3DOk);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(room[0], 0xEE);
    surface->Release();
}

} // namespace
