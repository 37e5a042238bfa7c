#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/hardware/buffer_korgl_cache.h"
#include "gfx2d/hardware/draw_context_render_to_korgl.h"
#include "gfx2d/system/graphic_world.h"
#include "gfx2d/system/kw_screen_buffer.h"

namespace {

using namespace gfx2dtest;

// The engine with its device operations opened to the test.
class OpenKorGL : public cKWDrawContextRenderToKorGL {
public:
    using cKWDrawContextRenderToKorGL::HWDrawQuadList;
    using cKWDrawContextRenderToKorGL::HWDrawTriangleList;
    using cKWDrawContextRenderToKorGL::HWSetImage;
    using cKWDrawContextRenderToKorGL::HWSetViewport;
};

class KorGLEngine : public GraphicWorld {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start(800, 600));
        screen = static_cast<cKWScreenBuffer*>(gs->ScreenBuffer());
        engine = new OpenKorGL;
        ASSERT_TRUE(engine->Init(static_cast<cIKWBuffer*>(screen)));
        driver().Forget();
    }
    void TearDown() override {
        if (engine)
            engine->Shutdown();
    }
    cJNAutoRefCount<cKWBuffer> Image(uint32 w, uint32 h, uint32 type = 9) {
        cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
        EXPECT_TRUE(b->Init(w, h, MakeColorType(type)));
        return b;
    }

    cKWScreenBuffer* screen = nullptr;
    cJNAutoRefCount<OpenKorGL> engine;
};

TEST_F(KorGLEngine, TheFactoryMakesEnginesForTheScreenOnly) {
    cJNAutoRefCount<cKWDrawContextRenderToKorGLFactory> factory(new cKWDrawContextRenderToKorGLFactory);
    cIKWDrawContextEngine* made = nullptr;
    auto plain = Image(4, 4);
    EXPECT_FALSE(factory->CreateEngine(static_cast<cIKWBuffer*>(plain.get()), &made));
    EXPECT_EQ(made, nullptr);
    ASSERT_TRUE(factory->CreateEngine(static_cast<cIKWBuffer*>(screen), &made));
    ASSERT_NE(made, nullptr);
    made->Release();
    // The screen buffer put the factory in front of the software one: its draw context draws
    // through the driver.
    cIKWDrawContextEngine* chosen = nullptr;
    ASSERT_TRUE(draw->CreateEngine(static_cast<cIKWBuffer*>(screen), &chosen));
    EXPECT_NE(dynamic_cast<cKWDrawContextRenderToKorGL*>(chosen), nullptr);
    chosen->Release();
}

TEST_F(KorGLEngine, VerticesGoOutInBatchesAndTheViewportCountsFromTheBottom) {
    std::vector<cKWDrawContextRenderToHardware::cVertex> v(4100);
    engine->HWDrawTriangleList(v.data(), 4100);
    EXPECT_EQ(driver().Calls("DrawArrays"),
              (std::vector<std::string>{"DrawArrays 0 0 2046", "DrawArrays 0 0 2046", "DrawArrays 0 0 8"}));
    EXPECT_EQ(driver().Calls("InterleavedArrays"), std::vector<std::string>(3, "InterleavedArrays 10 24"))
        << "position, colour, one texture pair";
    driver().Forget();
    engine->HWDrawQuadList(v.data(), 4100);
    EXPECT_EQ(driver().Calls("DrawArrays"),
              (std::vector<std::string>{"DrawArrays 6 0 2048", "DrawArrays 6 0 2048", "DrawArrays 6 0 4"}));
    engine->HWSetViewport(cJNRect(10, 20, 110, 70));
    EXPECT_EQ(driver().Calls("SetViewport"), std::vector<std::string>{"SetViewport 10 530 100 50"});

    // Handing the driver back asks the graphic system for its 2D state and for a present.
    EXPECT_TRUE(engine->IsFlushPending());
    engine->Suspend();
    EXPECT_FALSE(engine->IsFlushPending());
    EXPECT_FALSE(engine->IsUIModeChanged());
    EXPECT_TRUE(gs->IsFramePending());
}

TEST_F(KorGLEngine, AnImageIsUploadedWhenItChangedAndItsKeyBecomesAlpha) {
    auto image = Image(24, 16);
    image->Fill(0xFF112233, nullptr);
    image->SetPixel(3, 2, 0xFFFF00FF);
    ASSERT_TRUE(image->SetTransparency(0xFFFF00FF));
    cJNRect placed;
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
    const float rect[4] = {0, 0, 24, 16};
    engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
    RecordingDriver& d = driver();
    // One 32 x 16 texture of 32-bit texels with alpha, uploaded whole from the keyed scratch tile.
    EXPECT_EQ(d.Calls("CreateTexture"), std::vector<std::string>{"CreateTexture 4 32x16 1 1"});
    ASSERT_EQ(d.uploads.size(), 1u);
    EXPECT_EQ(d.Calls("LoadTextureLevel"),
              std::vector<std::string>{"LoadTextureLevel 1 0 0,0 32x16 3/1 row 32"});
    const auto texel = [&](uint32 x, uint32 y) {
        uint32 t;
        std::memcpy(&t, d.uploads[0].data + (y * 32 + x) * 4, 4);
        return t;
    };
    EXPECT_EQ(texel(0, 0), 0xFF112233u);
    EXPECT_EQ(texel(3, 2) >> 24, 0u) << "the key's pixel is transparent";
    EXPECT_EQ(texel(28, 12), 0u) << "texels outside the image are cleared";
    EXPECT_FALSE(d.Calls("Enable 0").empty()) << "the alpha test drops the key's texels";

    // Unchanged: drawn again without an upload. Written to, or invalidated: uploaded again.
    d.Forget();
    engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
    EXPECT_TRUE(d.uploads.empty());
    ASSERT_TRUE(image->Lock(cIKWBuffer::kLockWrite));
    image->Unlock(cIKWBuffer::kLockWrite);
    engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
    EXPECT_EQ(d.uploads.size(), 1u);
    image->GetHardwareCache()->Invalidate();
    engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
    EXPECT_EQ(d.uploads.size(), 2u);

    // The draw system takes idle copies back; the next use makes them again.
    EXPECT_EQ(d.liveTextures, 1);
    draw->FlushBufferCaches();
    EXPECT_EQ(d.liveTextures, 0);
    engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
    EXPECT_EQ(d.liveTextures, 1);
}

// The cache as the buffer hands it out: whoever holds only that face makes the copy, sees it go
// stale, brings it up to date with the draw system's clock and gives it up.
TEST_F(KorGLEngine, TheBuffersCacheFaceMakesRefreshesAndDropsTheCopy) {
    auto image = Image(24, 16);
    image->Fill(0xFF112233, nullptr);
    cJNRect placed;
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
    cIKWBufferHardwareCache* cache = image->GetHardwareCache();
    ASSERT_NE(cache, nullptr);
    RecordingDriver& d = driver();
    d.Forget();

    ASSERT_TRUE(cache->InitCache());
    EXPECT_TRUE(cache->IsAllocated());
    EXPECT_EQ(d.liveTextures, 1);
    EXPECT_TRUE(cache->IsDirty()) << "made, not yet uploaded";
    ASSERT_TRUE(cache->Refresh(7));
    EXPECT_EQ(d.uploads.size(), 1u);
    EXPECT_FALSE(cache->IsDirty());
    EXPECT_EQ(cache->GetLastAccess(), 7u);

    ASSERT_TRUE(image->Lock(cIKWBuffer::kLockWrite));
    image->Unlock(cIKWBuffer::kLockWrite);
    EXPECT_TRUE(cache->IsDirty()) << "the buffer was written to";
    ASSERT_TRUE(cache->Refresh(8));
    EXPECT_EQ(d.uploads.size(), 2u);

    cache->ShutdownCache();
    EXPECT_EQ(d.liveTextures, 0);
    ASSERT_TRUE(cache->Refresh(9)) << "a copy given up is made again at the next use";
    EXPECT_EQ(d.liveTextures, 1);
    EXPECT_EQ(d.uploads.size(), 3u);

    engine->SetBltSource(nullptr, 0, 0, 1, 1, placed);
    cache->Shutdown();
    EXPECT_EQ(d.liveTextures, 0);
    EXPECT_FALSE(cache->Refresh(10)) << "detached from its buffer";
}

// Whoever still holds a buffer's cache after the buffer let go of it (the buffer destroyed, or
// given another cache) holds a cache detached from it: its copy is given up, and making or
// refreshing one answers false without reaching for the buffer's pixels.
TEST_F(KorGLEngine, ACacheHeldPastItsBufferIsDetachedFromIt) {
    RecordingDriver& d = driver();
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "given another cache" : "destroyed");
        cJNAutoRefCount<cIKWBufferHardwareCache> kept;
        auto image = Image(24, 16);
        {
            cJNRect placed;
            ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
            kept = image->GetHardwareCache();
            ASSERT_TRUE(kept && kept->Refresh(1));
            engine->SetBltSource(nullptr, 0, 0, 1, 1, placed);
        }
        EXPECT_EQ(d.liveTextures, 1);
        if (replaced) {
            cJNAutoRefCount<cKWBufferKorGLCache> other(new cKWBufferKorGLCache);
            ASSERT_TRUE(image->SetHardwareCache(other));
        } else {
            image = nullptr;
        }
        EXPECT_EQ(d.liveTextures, 0) << "the copy of a buffer let go of is given up";
        EXPECT_FALSE(kept->Refresh(2));
        EXPECT_FALSE(kept->InitCache());
        EXPECT_EQ(d.liveTextures, 0);
    }
}

// A buffer made again at another size or in another type keeps its cache (a tree view's rows, a
// resource loaded again into its own buffer): its textures are laid out again for the new pixels,
// so that no upload reads past the smaller pixels or leaves part of the larger ones out, and made
// in the format the pixels now need (an XRGB buffer given a key needs alpha for it).
TEST_F(KorGLEngine, ABufferMadeAgainInAnotherSizeOrFormatIsLaidOutAgain) {
    const struct {
        uint32 w, h, type;
        bool keyed;
        const char* format; // the textures' internal format
    } steps[] = {
        {40, 300, 9, false, "CreateTexture 4 "}, {8, 8, 9, false, "CreateTexture 4 "},  // smaller
        {40, 300, 9, true, "CreateTexture 4 "},  {8, 8, 9, true, "CreateTexture 4 "},   // larger, smaller
        {8, 8, 7, true, "CreateTexture 2 "},     {8, 8, 7, false, nullptr},            // another type; as it was
        {8, 8, 8, false, "CreateTexture 1 "},    {8, 8, 8, true, "CreateTexture 4 "},   // XRGB keyed: alpha
    };
    auto image = Image(steps[0].w, steps[0].h, steps[0].type);
    RecordingDriver& d = driver();
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.w) + "x" + std::to_string(step.h) + " type " + std::to_string(step.type));
        if (image->Width() != step.w || image->GetColorType().type != step.type) {
            image->Shutdown();
            ASSERT_TRUE(image->Init(step.w, step.h, MakeColorType(step.type)));
        }
        image->Fill(0, nullptr);
        if (step.keyed)
            image->SetTransparency(image->ConvertRGBValueToNative(255, 0, 255));
        else
            image->RemoveTransparency();
        d.Forget();
        cJNRect placed;
        ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
        const float rect[4] = {0, 0, float(step.w), float(step.h)};
        engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
        const auto made = d.Calls("CreateTexture");
        if (step.format == nullptr) {
            EXPECT_TRUE(made.empty()) << "an unchanged layout keeps its textures";
        } else {
            ASSERT_FALSE(made.empty());
            for (const std::string& m : made)
                EXPECT_EQ(m.rfind(step.format, 0), 0u) << m;
        }
        // Unkeyed uploads come straight from the rows: they cover the picture once and read
        // inside its pixels. Keyed ones go through the scratch tile (the sanitizer watches those).
        const uint8* bits = image->GetColorSurfaceBits();
        const size_t bytes = size_t(image->GetColorSurfaceStride()) * step.h;
        const uint32 bpp = image->GetBytesPerPixel();
        ASSERT_FALSE(d.uploads.empty());
        if (!step.keyed) {
            size_t area = 0;
            for (const auto& u : d.uploads) {
                ASSERT_GE(u.data, bits);
                EXPECT_LE(size_t(u.data - bits) + (size_t(u.h - 1) * u.rowLength + u.w) * bpp, bytes);
                area += size_t(u.w) * u.h;
            }
            EXPECT_EQ(area, size_t(step.w) * step.h);
        }
        engine->SetBltSource(nullptr, 0, 0, 1, 1, placed);
    }
}

// Textures the driver could not make are not drawn with: the image is left out, the handles go,
// and the next use makes them again, once the driver can.
TEST_F(KorGLEngine, TexturesTheDriverCouldNotMakeAreMadeAgainAtTheNextUse) {
    auto image = Image(300, 40);
    image->Fill(0xFF112233, nullptr);
    cJNRect placed;
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
    const float rect[4] = {0, 0, 300, 40};
    RecordingDriver& d = driver();
    d.refuseTextures = true;
    engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
    EXPECT_EQ(d.liveTextures, 0) << "the one made goes again";
    EXPECT_TRUE(d.uploads.empty());
    EXPECT_EQ(d.Calls("DrawArrays").size(), 0u) << "nothing drawn from textures that are not there";
    EXPECT_FALSE(image->GetHardwareCache()->IsAllocated());

    d.refuseTextures = false;
    d.Forget();
    engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
    EXPECT_GT(d.liveTextures, 0);
    EXPECT_EQ(d.Calls("CreateTexture").size(), size_t(d.liveTextures));
    EXPECT_FALSE(d.uploads.empty());
    EXPECT_TRUE(image->GetHardwareCache()->IsAllocated());
}

TEST_F(KorGLEngine, KeyedBuffersOfEveryTypeTurnTheirKeyIntoAlpha) {
    // Pixel (3, 2) holds the key, pixel (5, 1) a raw value, the others the fill. 565 has no alpha to
    // carry the key and goes up as it is; an XRGB pixel is opaque whatever its top byte.
    const struct {
        uint32 type, fill, key, raw;
        uint32 keyTexel, rawTexel;
    } cases[] = {
        {7, 0xF123, 0xFF0F, 0x7456, 0x0F0F, 0x7456},
        {6, 0x8421, 0xFC1F, 0x0C63, 0x7C1F, 0x0C63},
        {4, 0x8421, 0xFC1F, 0x8C63, 0x7C1F, 0x8C63},
        {8, 0xFF112233u, 0xFFFF00FFu, 0x00445566u, 0x00FF00FFu, 0xFF445566u},
        {5, 0x1234, 0xF81F, 0x4321, 0xF81F, 0x4321},
    };
    for (const auto& c : cases) {
        driver().Forget();
        auto image = Image(24, 16, c.type);
        image->Fill(c.fill, nullptr);
        image->SetPixel(3, 2, c.key);
        image->SetPixel(5, 1, c.raw);
        ASSERT_TRUE(image->SetTransparency(c.key));
        cJNRect placed;
        ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
        const float rect[4] = {0, 0, 24, 16};
        engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
        RecordingDriver& d = driver();
        ASSERT_EQ(d.uploads.size(), 1u) << c.type;
        const uint32 bytes = c.type >= 8 ? 4 : 2;
        const auto texel = [&](uint32 x, uint32 y) {
            uint32 t = 0;
            std::memcpy(&t, d.uploads[0].data + (y * 32 + x) * bytes, bytes);
            return t;
        };
        EXPECT_EQ(texel(0, 0), c.fill) << "type " << c.type;
        EXPECT_EQ(texel(3, 2), c.keyTexel) << "type " << c.type;
        EXPECT_EQ(texel(5, 1), c.rawTexel) << "type " << c.type;
        EXPECT_EQ(texel(28, 12), 0u) << "type " << c.type << ": texels outside the image are cleared";
        engine->SetBltSource(nullptr, 0, 0, 1, 1, placed);
    }
}

// With translucency switched off in the graphic system, a blended fill is alpha tested at its
// threshold instead of blended, unless the blend is forced; with it on, it blends.
TEST_F(KorGLEngine, BlendingGivesWayToAnAlphaTestWhenTranslucencyIsOff) {
    const struct {
        bool translucencyOff;
        int32 alpha;
        const char* blending;
        const char* alphaFunc;
    } cases[] = {
        {true, 1, "Disable 4", "AlphaFunc 4 0.300"},
        {true, 2, "Enable 4", "AlphaFunc 4 0.000"},
        {false, 1, "Enable 4", "AlphaFunc 4 0.000"},
    };
    for (const auto& c : cases) {
        gs->SetForceNoTranslucency(c.translucencyOff, 0.3f);
        engine->Suspend();
        engine->Resume();
        engine->SetAlphaBlend(c.alpha);
        driver().Forget();
        const float rect[4] = {0, 0, 8, 8};
        engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
        const auto& calls = driver().calls;
        std::string blending, alphaFunc;
        for (const std::string& call : calls) {
            if (call == "Enable 4" || call == "Disable 4")
                blending = call;
            if (call.rfind("AlphaFunc", 0) == 0)
                alphaFunc = call;
        }
        EXPECT_EQ(blending, c.blending) << c.translucencyOff << " " << c.alpha;
        EXPECT_EQ(alphaFunc, c.alphaFunc) << c.translucencyOff << " " << c.alpha;
        EXPECT_FALSE(driver().Calls("Enable 0").empty()) << "the alpha test is on";
    }
    gs->SetForceNoTranslucency(false, 0.0f);
}

TEST_F(KorGLEngine, UnkeyedBuffersAreUploadedStraightFromTheirRows) {
    const struct {
        uint32 type;
        const char* create;
        const char* load;
    } cases[] = {
        {9, "CreateTexture 4 32x16 1 1", "LoadTextureLevel 1 0 0,0 24x16 3/1 row 24"},
        {8, "CreateTexture 1 32x16 1 1", "LoadTextureLevel 1 0 0,0 24x16 3/1 row 24"},
        {7, "CreateTexture 2 32x16 1 1", "LoadTextureLevel 1 0 0,0 24x16 3/13 row 24"},
        {6, "CreateTexture 3 32x16 1 1", "LoadTextureLevel 1 0 0,0 24x16 3/10 row 24"},
        {5, "CreateTexture 0 32x16 1 1", "LoadTextureLevel 1 0 0,0 24x16 2/14 row 24"},
    };
    for (const auto& c : cases) {
        driver().Forget();
        driver().lastTexture = 0;
        auto image = Image(24, 16, c.type);
        cJNRect placed;
        ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
        const float rect[4] = {0, 0, 24, 16};
        engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
        EXPECT_EQ(driver().Calls("CreateTexture"), std::vector<std::string>{c.create}) << c.type;
        EXPECT_EQ(driver().Calls("LoadTextureLevel"), std::vector<std::string>{c.load}) << c.type;
        ASSERT_EQ(driver().uploads.size(), 1u);
        EXPECT_EQ(driver().uploads[0].data, image->GetColorSurfaceBits()) << "no copy";
        engine->SetBltSource(nullptr, 0, 0, 1, 1, placed);
    }
}

TEST_F(KorGLEngine, ABufferWhosePixelsAreNotItsTypesSizeIsNotUploaded) {
    // ARGB8888 given 16 bits a pixel: its rows hold half of what the texture format reads, and
    // the keyed copy would write twice the scratch tile's rows.
    for (const bool keyed : {false, true}) {
        driver().Forget();
        cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
        ASSERT_TRUE(image->Init(24, 16, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 16)));
        if (keyed)
            ASSERT_TRUE(image->SetTransparency(0xFFFF00FF));
        cJNRect placed;
        ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
        const float rect[4] = {0, 0, 24, 16};
        engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
        EXPECT_TRUE(driver().uploads.empty()) << keyed;
        engine->SetBltSource(nullptr, 0, 0, 1, 1, placed);
    }
}

TEST_F(KorGLEngine, ABufferWithAnotherKindOfCacheIsNoImage) {
    class ForeignCache : public cIKWBufferHardwareCache, public cJNRefCount {
    public:
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return cJNRefCount::AddRef(); }
        uint32 Release() override { return cJNRefCount::Release(); }
        bool Init(cIKWBuffer*) override { return true; }
        void Invalidate() override {}
        bool IsAllocated() override { return false; }
        uint32 GetLastAccess() override { return 0; }
        void ShutdownCache() override {}
        void Shutdown() override {}
        bool InitCache(uint32) override { return false; }
        bool IsDirty() override { return false; }
        bool Refresh(uint32) override { return false; }
    };
    auto image = Image(4, 4);
    cJNAutoRefCount<ForeignCache> foreign(new ForeignCache);
    ASSERT_TRUE(image->SetHardwareCache(foreign));
    EXPECT_FALSE(engine->HWSetImage(image));
    cJNRect placed;
    EXPECT_FALSE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
    EXPECT_FALSE(engine->HasImage());
}

TEST_F(KorGLEngine, TheScreenBufferFillsThroughTheDriverWithinItsClip) {
    RecordingDriver& d = driver();
    EXPECT_FALSE(screen->Fill(0xFF0000FF, cJNRect(900, 0, 950, 10), nullptr)) << "off the screen";
    EXPECT_TRUE(d.calls.empty());
    const cJNRect clip(0, 0, 100, 100);
    EXPECT_TRUE(screen->Fill(0xFF0000FF, cJNRect(50, 80, 150, 120), &clip));
    EXPECT_EQ(d.Calls("SetViewport").front(), "SetViewport 50 500 50 20")
        << "the clipped rectangle, y from the bottom";
    EXPECT_EQ(d.Calls("Clear"), (std::vector<std::string>{"ClearColor", "Clear 16384"}));
    // A blit of nothing draws nothing and succeeds.
    d.Forget();
    auto image = Image(4, 4);
    EXPECT_TRUE(screen->Blt(image, cJNRect(2, 2, 2, 4), cJNRect(0, 0, 4, 4), nullptr));
    EXPECT_TRUE(d.vertices.empty());
    EXPECT_TRUE(screen->Blt(image, cJNRect(0, 0, 4, 4), cJNRect(10, 10, 14, 14), nullptr));
    EXPECT_EQ(d.vertices.size(), 6u);
}

// The picture an engine drew from last goes (a window closed, a resource let go) while the engine
// still holds its copy on the device: the draw system's idle sweep, a draw without an image and a
// draw from another picture made where the old one lay work on, and the copy is freed.
TEST_F(KorGLEngine, TheLastImageGoesWhileTheEngineHoldsItsCopy) {
    const float rect[4] = {0, 0, 24, 16};
    cJNRect placed;
    {
        auto image = Image(24, 16);
        image->Fill(0xFF112233, nullptr);
        ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
        engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
        ASSERT_EQ(driver().liveTextures, 1);
    }
    draw->FlushBufferCaches();
    for (int i = 0; i < 8; ++i)
        draw->OnTick(uint32(i));
    engine->SetBltSource(nullptr, 0, 0, 1, 1, placed);
    engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
    auto next = Image(24, 16);
    next->Fill(0xFF445566, nullptr);
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(next.get()), 0, 0, 1, 1, placed));
    engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
    engine->Flush();
    engine->Shutdown();
    engine = nullptr;
    next = nullptr;
    EXPECT_EQ(driver().liveTextures, 0);
}

} // namespace

namespace korgl_switch {

using namespace gfx2dtest;

class KorGLDriverSwitch : public GraphicWorld {};

// The player picks the other 3D driver while a draw context on the screen stays attached: its
// drawing, and the textures of its images, go to the driver now in use, not the one let go.
TEST_F(KorGLDriverSwitch, DrawingFollowsTheDriverNowInUse) {
    DriverClasses::SoftwareToo() = true;
    ASSERT_TRUE(Start(800, 600));
    ASSERT_EQ(gs->GetGDriverCount(), 2u);
    auto* first = static_cast<RecordingDriver*>(gs->GetGDriver());
    auto* second = static_cast<RecordingDriver*>(gs->GetGDriverByIndex(0) == first ? gs->GetGDriverByIndex(1)
                                                                                     : gs->GetGDriverByIndex(0));
    ASSERT_NE(second, nullptr);
    cJNAutoRefCount<cKWDrawContext> context(new cKWDrawContext);
    context->SetTarget(static_cast<cIKWBuffer*>(static_cast<cKWScreenBuffer*>(gs->ScreenBuffer())));
    ASSERT_NE(dynamic_cast<cKWDrawContextRenderToKorGL*>(context->GetEngine()), nullptr);
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    ASSERT_TRUE(image->Init(8, 8, MakeColorType(9)));
    context->SetColor(0xFF102030u);
    context->Fill(cJNRect(0, 0, 20, 20));
    ASSERT_FALSE(first->Calls("DrawArrays").empty());

    ASSERT_TRUE(gs->SetGDriver(second));
    first->Forget();
    second->Forget();
    context->Suspend();
    context->Resume();
    context->Fill(cJNRect(0, 0, 20, 20));
    context->Blt(image, cJNRect(0, 0, 8, 8), cJNRect(30, 30, 38, 38));
    EXPECT_TRUE(first->Calls("DrawArrays").empty()) << "the driver let go";
    EXPECT_TRUE(first->Calls("SetTexture").empty());
    EXPECT_EQ(second->Calls("DrawArrays").size(), 2u);
    EXPECT_EQ(second->Calls("CreateTexture").size(), 1u);
    EXPECT_EQ(second->Calls("SetTexture").size(), 1u);
    // No driver at all (the graphic system shutting down): nothing is sent to either.
    ASSERT_TRUE(gs->SetGDriver(nullptr));
    first->Forget();
    second->Forget();
    context->Fill(cJNRect(0, 0, 20, 20));
    EXPECT_TRUE(first->calls.empty());
    EXPECT_TRUE(second->calls.empty());
    // A driver taken again after none (a mode switch puts the driver back) is followed as well:
    // the context on the screen draws again without being attached anew.
    ASSERT_TRUE(gs->SetGDriver(second));
    second->Forget();
    context->Fill(cJNRect(0, 0, 20, 20));
    EXPECT_EQ(second->Calls("DrawArrays").size(), 1u);
    context->SetTarget(nullptr);
}

} // namespace korgl_switch
