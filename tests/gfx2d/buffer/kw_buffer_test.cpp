#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/core/framework_fixture.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/buffer/screen_format_seam.h"
#include "gfx2d/kw_draw_classes.h"
#include "ground/auto_ref_count.h"

namespace {

using CT = cKWBufferColorType;

// A buffer of the given type, cleared to 0, with one reference held by the caller's holder.
cJNAutoRefCount<cKWBuffer> NewBuffer(uint32 w, uint32 h, uint32 type) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(type)));
    return b;
}

// Restores "no graphic system" after a test that installs a screen format.
struct ScreenFormat {
    explicit ScreenFormat(const gfx2d::tScreenFormatSource& source) { gfx2d::SetScreenFormatSource(source); }
    ~ScreenFormat() { gfx2d::SetScreenFormatSource({}); }
};

TEST(KWBuffer, InitRefusesZeroSizesOversizeSidesAndASecondInit) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    EXPECT_FALSE(b->IsReady());
    EXPECT_FALSE(b->Init(0, 10, MakeColorType(5)));
    EXPECT_FALSE(b->Init(10, 0, MakeColorType(5)));
    EXPECT_FALSE(b->Init(cKWBuffer::kMaxSide + 1, 1, MakeColorType(9)));
    EXPECT_FALSE(b->Init(4, 4, CT(CT::kColorTypeNone, 0))); // no pixel size: nothing could be drawn
    EXPECT_EQ(b->GetColorSurfaceBits(), nullptr);
    ASSERT_TRUE(b->Init(5, 3, MakeColorType(5)));
    EXPECT_FALSE(b->Init(5, 3, MakeColorType(5)));
    EXPECT_TRUE(b->IsReady());
    // Width 5 at 2 bytes: rows of 12 bytes; memory usage counts 8 pixels a row.
    EXPECT_EQ(b->GetColorSurfaceStride(), 12);
    EXPECT_EQ(b->GetMemoryUsage(), 8u * 2u * 3u);
    EXPECT_EQ(b->GetChangeCounter(), 1u);
    // New pixels are cleared.
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 5; ++x)
            EXPECT_EQ(b->GetPixel(x, y), 0u);
    EXPECT_TRUE(b->Shutdown());
    EXPECT_FALSE(b->IsReady());
    EXPECT_EQ(b->GetMemoryUsage(), 0u);
    EXPECT_TRUE(b->Init(2, 2, MakeColorType(9)));
}

TEST(KWBuffer, ScreenTypesResolveFromTheGraphicSystem) {
    struct Case {
        gfx2d::tScreenFormatSource source;
        CT expected;
    };
    const Case cases[] = {
        {{}, CT(CT::kColorTypeRGB565, 16)}, // no graphic system
        {{[](uint32& w) { return (w = (32u * 4) << 24), true; }, nullptr}, CT(CT::kColorTypeARGB8888, 32)},
        {{[](uint32& w) { return (w = ((24u * 4) << 24) | 0x02000000), true; }, nullptr},
         CT(CT::kColorTypeARGB8888, 32)},
        {{[](uint32& w) { return (w = (16u * 4) << 24), true; }, nullptr}, CT(CT::kColorTypeARGB4444, 16)},
        {{nullptr, [](CT& t) { return (t = CT(CT::kColorTypeRGB555, 16)), true; }},
         CT(CT::kColorTypeRGB555, 16)},
    };
    for (const Case& c : cases) {
        ScreenFormat screen(c.source);
        for (CT asked : {CT(CT::kColorTypeDefault16, 16), CT(CT::kColorTypeUnspecified, 0)}) {
            cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
            ASSERT_TRUE(b->Init(4, 4, asked));
            EXPECT_EQ(b->GetColorType(), c.expected);
            EXPECT_EQ(b->GetBytesPerPixel(), c.expected.bitsPerPixel / 8);
        }
    }
    // Other types are kept as given.
    ScreenFormat screen({[](uint32& w) { return (w = (32u * 4) << 24), true; }, nullptr});
    EXPECT_EQ(NewBuffer(2, 2, 4)->GetColorType(), CT(CT::kColorTypeRGB555, 16));
}

TEST(KWBuffer, LocksCountWritesAndNeverGoNegative) {
    auto b = NewBuffer(4, 4, 5);
    const uint32 start = b->GetChangeCounter();
    EXPECT_TRUE(b->Lock(0x8040));
    EXPECT_EQ(b->GetChangeCounter(), start + 1);
    EXPECT_TRUE(b->Lock(0x40));
    EXPECT_EQ(b->GetChangeCounter(), start + 1);
    EXPECT_EQ(b->GetLockFlags(), 0x8040u);
    EXPECT_TRUE(b->Unlock(0x8000));
    EXPECT_TRUE(b->IsLocked());
    EXPECT_TRUE(b->Unlock(0x40));
    EXPECT_FALSE(b->IsLocked());
    EXPECT_FALSE(b->Unlock(0x40)); // no lock left to give back
    EXPECT_EQ(b->GetLockCount(), 0);
    EXPECT_TRUE(b->Lock(0x1));
    EXPECT_EQ(b->GetLockCount(), 1);

    cJNAutoRefCount<cKWBuffer> empty(new cKWBuffer);
    EXPECT_FALSE(empty->Lock(0x8000)); // no pixels
}

TEST(KWBuffer, FillsClipAndWriteEveryPixelSize) {
    auto b = NewBuffer(6, 4, 5);
    EXPECT_FALSE(b->Fill(0x1234, cJNRect(-10, 0, -2, 4), nullptr)); // wholly left
    const uint32 counter = b->GetChangeCounter();
    const cJNRect clip(1, 1, 4, 3);
    EXPECT_TRUE(b->Fill(0xF800, cJNRect(-5, -5, 50, 50), &clip));
    EXPECT_EQ(b->GetChangeCounter(), counter + 1);
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 6; ++x)
            EXPECT_EQ(b->GetPixel(x, y), (x >= 1 && x < 4 && y >= 1 && y < 3) ? 0xF800u : 0u)
                << x << "," << y;

    // 8, 24 and 32 bits: the low bits of the colour, three bytes low first for 24.
    for (uint32 bits : {8u, 24u, 32u}) {
        cJNAutoRefCount<cKWBuffer> c(new cKWBuffer);
        ASSERT_TRUE(c->Init(3, 2, CT(bits == 8 ? CT::kColorType8Bit : CT::kColorTypeNone, bits)));
        EXPECT_TRUE(c->Fill(0xAABBCCDD, nullptr));
        const uint32 mask = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
        EXPECT_EQ(c->GetPixel(2, 1), 0xAABBCCDD & mask) << bits;
        if (bits == 24) {
            const uint8* p = c->GetColorSurfaceBits();
            EXPECT_EQ(p[0], 0xDD);
            EXPECT_EQ(p[1], 0xCC);
            EXPECT_EQ(p[2], 0xBB);
            EXPECT_EQ(p[3], 0xDD);
        }
    }
}

TEST(KWBuffer, PixelsOutsideTheAreaReadZeroAndWriteNothing) {
    auto b = NewBuffer(3, 3, 9);
    b->SetPixel(2, 2, 0xFF00FF00);
    b->SetPixel(3, 0, 0xFFFFFFFF);
    b->SetPixel(-1, 0, 0xFFFFFFFF);
    EXPECT_EQ(b->GetPixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(b->GetPixel(3, 0), 0u);
    EXPECT_EQ(b->GetPixel(0, -1), 0u);
    EXPECT_EQ(b->GetPixel(0, 1), 0u); // the row after the written one is untouched
}

TEST(KWBuffer, ConversionsFollowEachLayout) {
    struct Case {
        uint32 type;
        uint8 r, g, b, a;
        uint32 rgb, rgba;
    };
    const Case cases[] = {
        {4, 255, 255, 255, 255, 0xFFFF, 0xFFFF},
        {5, 255, 255, 255, 255, 0xFFFF, 0xFFFF},
        {6, 255, 255, 255, 255, 0xFFFF, 0xFFFF},
        {7, 255, 255, 255, 255, 0xFFFF, 0xFFFF},
        {8, 255, 255, 255, 255, 0xFFFFFFFF, 0xFFFFFFFF},
        {9, 255, 255, 255, 255, 0xFFFFFFFF, 0xFFFFFFFF},
        {4, 0, 0, 0, 0, 0x8000, 0x0000},
        {6, 0, 0, 0, 127, 0x8000, 0x0000},
        {5, 0, 0, 0, 0, 0x0000, 0x0000},
        {7, 0x12, 0x34, 0x56, 0x78, 0xF135, 0x7135},
        {8, 1, 2, 3, 4, 0xFF010203, 0x04010203},
        {2, 255, 255, 255, 255, 0, 0},
    };
    for (const Case& c : cases) {
        auto b = NewBuffer(1, 1, c.type);
        EXPECT_EQ(b->ConvertRGBValueToNative(c.r, c.g, c.b), c.rgb) << c.type;
        EXPECT_EQ(b->ConvertRGBAValueToNative(c.r, c.g, c.b, c.a), c.rgba) << c.type;
    }
    struct Back {
        uint32 type, value;
        uint8 r, g, b, a;
    };
    const Back backs[] = {
        {4, 0x7C00, 255, 0, 0, 0},
        {6, 0x8000, 0, 0, 0, 255},
        {5, 0x07E0, 0, 255, 0, 255},
        {5, 0x8410, 132, 130, 132, 255},
        {7, 0x8F00, 255, 0, 0, 128},
        {7, 0xF00F, 0, 0, 255, 255},
        {8, 0x7F102030, 0x10, 0x20, 0x30, 0x7F},
    };
    for (const Back& c : backs) {
        auto b = NewBuffer(1, 1, c.type);
        uint8 r = 1, g = 1, bl = 1, a = 1;
        ASSERT_TRUE(b->ConvertNativeValueToRGBA(c.value, r, g, bl, a));
        EXPECT_EQ((std::vector<int>{r, g, bl, a}), (std::vector<int>{c.r, c.g, c.b, c.a})) << c.type;
    }
    auto eight = NewBuffer(1, 1, 2);
    uint8 r = 7, g = 7, bl = 7;
    EXPECT_FALSE(eight->ConvertNativeValueToRGB(0x12, r, g, bl));
    EXPECT_EQ(r, 7);
}

TEST(KWBuffer, ColourKeyComparesOnlyColourBitsAndTellsTheCache) {
    struct Cache : cIKWBufferHardwareCache, cJNRefCount {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return cJNRefCount::AddRef(); }
        uint32 Release() override { return cJNRefCount::Release(); }
        bool Init(cIKWBuffer* b) override { return (attached = b) != nullptr && accept; }
        void Invalidate() override { ++invalidated; }
        bool IsAllocated() override { return false; }
        uint32 GetLastAccess() override { return 0; }
        void ShutdownCache() override {}
        void Shutdown() override {}
        bool InitCache(uint32) override { return false; }
        bool IsDirty() override { return false; }
        bool Refresh(uint32) override { return false; }
        cIKWBuffer* attached = nullptr;
        bool accept = true;
        int invalidated = 0;
    };
    auto b = NewBuffer(4, 4, 6);
    cJNAutoRefCount<Cache> refused(new Cache);
    refused->accept = false;
    EXPECT_FALSE(b->SetHardwareCache(refused));
    EXPECT_EQ(b->GetHardwareCache(), nullptr);
    cJNAutoRefCount<Cache> cache(new Cache);
    ASSERT_TRUE(b->SetHardwareCache(cache));
    EXPECT_EQ(cache->attached, static_cast<cIKWBuffer*>(b.get()));
    EXPECT_EQ(cache->RefCount(), 2u);

    uint32 key = 0xDEAD;
    EXPECT_FALSE(b->GetTransparentColor(key));
    EXPECT_EQ(key, 0xDEADu);
    b->SetPixel(1, 1, 0x001F);                 // alpha bit clear
    EXPECT_FALSE(b->IsPixelTransparent(1, 1)); // key off
    EXPECT_TRUE(b->SetTransparency(0x801F));
    EXPECT_EQ(cache->invalidated, 1);
    EXPECT_TRUE(b->IsPixelTransparent(1, 1)); // alpha differs, colour agrees
    EXPECT_FALSE(b->IsPixelTransparent(4, 1));
    EXPECT_FALSE(b->IsPixelTransparent(1, 4));
    EXPECT_TRUE(b->RemoveTransparency());
    EXPECT_EQ(cache->invalidated, 2);
    EXPECT_FALSE(b->GetTransparency());
    EXPECT_TRUE(b->SetHardwareCache(nullptr));
    EXPECT_EQ(cache->RefCount(), 1u);

    // Just outside the buffer nothing is transparent, not even for the key that a pixel outside
    // reads as (0).
    b->SetPixel(0, 0, 0);
    EXPECT_TRUE(b->SetTransparency(0));
    EXPECT_TRUE(b->IsPixelTransparent(0, 0));
    for (const auto& [x, y] : {std::pair{4, 1}, {1, 4}, {-1, 1}, {1, -1}})
        EXPECT_FALSE(b->IsPixelTransparent(x, y)) << x << "," << y;
}

TEST(KWBuffer, ShadeColourIsStoredAndReportedThroughItsFace) {
    auto b = NewBuffer(1, 1, 5);
    cJNAutoRefCount<cIKWBufferShader> shader;
    ASSERT_TRUE(b->QueryInterface(kIKWBufferShaderIID, shader.AsPPVoidParam()));
    uint8 r = 0, g = 0, bl = 0, a = 0;
    EXPECT_FALSE(shader->GetShadeColor(r, g, bl, a));
    EXPECT_TRUE(shader->SetShadeColor(1, 2, 3, 4));
    ASSERT_TRUE(shader->GetShadeColor(r, g, bl, a));
    EXPECT_EQ((std::vector<int>{r, g, bl, a}), (std::vector<int>{1, 2, 3, 4}));
    void* other = nullptr;
    EXPECT_FALSE(b->QueryInterface(0x12345678, &other));
}

class KWBufferObjectModel : public fwtest::FrameworkTest {};

TEST_F(KWBufferObjectModel, TheBufferClassIsMadeByItsClassId) {
    JNGetCOMDllDirector()->AddDirector(GetKWDrawCOMDllDirector());
    ASSERT_TRUE(KWRegisterDrawClasses());
    cJNAutoRefCount<cIKWBuffer> b;
    ASSERT_TRUE(KWCOM()->GetClassObject(KWCOM_cKWBufferCLSID(), kIKWBufferIID, b.AsPPVoidParam()));
    ASSERT_NE(b.get(), nullptr);
    EXPECT_TRUE(b->Init(2, 2, MakeColorType(9)));
    EXPECT_EQ(KWCOM_cKWBufferCLSID(), 0xC470D325u);
}

} // namespace
