// The texture binding factory over a recording driver: driver texture shapes and sizes, bindings
// shared by resource key, the free pool (reuse, its budget, its order), driver failures, flushing
// while users still hold bindings, uploads that read no more than the image has, re-uploads after a
// device restore, and the statistics line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "gfx2d/system/recording_gdriver.h"
#include "ground/auto_ref_count.h"
#include "model3d/resources/shape_fixtures.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/textures/y3d_texture_binding_factory.h"
#include "model3d/textures/y3d_texture_from_buffer.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "util/text/jn_string.h"

namespace model3dtest {
namespace {

// A driver whose texture creation fails from a chosen call on, and that refuses the uploads of one
// chosen level.
class FailingDriver final : public gfx2dtest::RecordingDriver {
public:
    uint32 CreateTexture(eGDInternalTextureFormat format, uint32 w, uint32 h, uint32 levels,
                         eGDTextureHintFlags hints) override {
        const uint32 id = RecordingDriver::CreateTexture(format, w, h, levels, hints);
        if (++created >= failFrom)
            error = kGDErrorResource;
        return id;
    }
    bool LoadTextureLevel(uint32 id, uint32 level, uint32 x, uint32 y, uint32 w, uint32 h,
                          eGDTextureFormat format, eGDType type, uint32 rowLength,
                          const void* data) override {
        RecordingDriver::LoadTextureLevel(id, level, x, y, w, h, format, type, rowLength, data);
        if (level != refusedLevel)
            return true;
        error = kGDErrorResource;
        return false;
    }
    // The largest side is asked before every texture made: answered without a call recorded.
    void GetInteger(eGDParameter parameter, int32* out) override {
        if (parameter == kGDMaxTextureSize)
            *out = largestSide;
        else
            RecordingDriver::GetInteger(parameter, out);
    }
    uint32 created = 0;
    uint32 failFrom = 1000;
    uint32 refusedLevel = 1000;
    int32 largestSide = 0; // what the driver answers for its largest texture side; 0 says nothing
};

// An image of ARGB texels described for the factory: `levels` levels halving from w × h.
struct Image {
    Image(uint32 w, uint32 h, uint32 levels = 1, uint32 frames = 1) {
        info.frameCount = frames;
        info.levelCount = levels;
        info.width = w;
        info.height = h;
        info.format = kGDTexFormatBGRA;
        info.dataType = kGDTypeUnsignedByte;
        texels.assign(size_t(w) * h * 2, 0xFF00FF00u); // room for every level
        for (uint32 i = 0; i < frames * levels; ++i)
            pointers.push_back(reinterpret_cast<const uint8*>(texels.data()));
        info.pixels = pointers.data();
    }
    cY3DTextureBufferInfo info;
    std::vector<uint32> texels;
    std::vector<const uint8*> pointers;
};

class BindingFactory : public testing::Test {
protected:
    BindingFactory()
        : factory(new cY3DTextureBindingFactory), rm(new cKWPersistResourceManager),
          segment(new cRamSegment) {
        driver.AddRef(); // the fixture's own: the driver lives in it
        factory->SetGDriver(&driver);
        rm->RegisterDBSegment(*segment);
        rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
        factory->SetResourceManager(rm.get());
    }
    ~BindingFactory() override { factory->Shutdown(); }

    void PutTexture(uint32 group, uint32 instance, const std::vector<ShapeEntry>& entries) {
        segment->mRecords[cKWPersistResourceKey(kY3DFSHTextureType, group, instance)] = ShapeRecord(entries);
    }
    cY3DTextureBinding* Bind(const Image& image) {
        cY3DTextureBinding* b = nullptr;
        EXPECT_TRUE(factory->GetBinding(&image.info, &b));
        return b;
    }
    std::string Stats() {
        cJNString text;
        factory->GetStatsString(text);
        return text.str();
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : driver.calls)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }

    FailingDriver driver;
    cJNAutoRefCount<cY3DTextureBindingFactory> factory;
    cJNAutoRefCount<cKWPersistResourceManager> rm;
    cJNAutoRefCount<cRamSegment> segment;
};

TEST(Y3DTextureBindingParams, SidesArePowersOfTwoAndTheLevelOffsetDropsLevels) {
    struct Case {
        uint32 offset, levels, w, h;
        uint32 keptLevels, keptW, keptH;
    };
    for (const Case& c :
         {Case{0, 1, 300, 200, 1, 512, 256}, Case{2, 5, 256, 256, 3, 64, 64},
          Case{2, 2, 256, 256, 1, 128, 128}, Case{0, 3, 4, 4, 3, 4, 4}, Case{4, 3, 1, 8, 1, 1, 2}}) {
        const auto p = cY3DTextureBindingFactory::FindBindingParams(c.offset, c.levels, c.w, c.h);
        EXPECT_EQ(p.levels, c.keptLevels) << c.w << "x" << c.h << " offset " << c.offset;
        EXPECT_EQ(p.width, c.keptW);
        EXPECT_EQ(p.height, c.keptH);
    }
    EXPECT_EQ(nY3D::CeilPow2(0), 1u);
    EXPECT_EQ(nY3D::CeilPow2(1), 1u);
    EXPECT_EQ(nY3D::CeilPow2(3), 4u);
    EXPECT_EQ(nY3D::CeilPow2(64), 64u);
    EXPECT_EQ(nY3D::CeilPow2(65), 128u);
    EXPECT_EQ(nY3D::CeilPow2(-5), 1u);
}

// An image larger than the driver's largest texture: one with the levels to spare is made from its
// largest level that fits, on top of the level offset's, where the driver refused it and the model
// drew untextured; one without them is left for the driver to refuse.
TEST_F(BindingFactory, AnImageLargerThanTheDriverTakesStartsAtALevelThatFits) {
    driver.largestSide = 256;
    struct Case {
        uint32 offset, w, h, levels;
        const char* made;
        uint32 firstUploadWidth;
    };
    for (const Case& c : {Case{0, 1024, 1024, 11, "CreateTexture 4 256x256 9 2", 256},
                          Case{1, 1024, 256, 11, "CreateTexture 4 256x64 9 2", 256},
                          Case{2, 512, 512, 10, "CreateTexture 4 128x128 8 2", 128},
                          Case{0, 1024, 1024, 1, "CreateTexture 4 1024x1024 1 2", 1024}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " offset " + std::to_string(c.offset));
        factory->FlushAll();
        driver.calls.clear();
        driver.uploads.clear();
        factory->SetLodOffset(c.offset);
        Image image(c.w, c.h, c.levels);
        cY3DTextureBinding* b = Bind(image);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(driver.calls.front(), c.made);
        ASSERT_FALSE(driver.uploads.empty());
        EXPECT_EQ(driver.uploads[0].w, c.firstUploadWidth) << "the image's own level of that size";
        b->Release();
    }
}

TEST_F(BindingFactory, ImagesMakeDriverTexturesOfTheirShapeAndSize) {
    Image image(256, 256, 9);
    cY3DTextureBinding* b = Bind(image);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(driver.calls.front(), "CreateTexture 4 256x256 9 2"); // 32 bits with alpha
    EXPECT_EQ(factory->InUseBytes(), 349524u);
    cY3DTextureBindingInfo info;
    ASSERT_TRUE(factory->GetBindingInfo(b, &info));
    EXPECT_EQ(info.levelCount, 9u);
    EXPECT_EQ(info.alphaBits, 8);
    EXPECT_EQ(info.bitsPerTexel, 32);
    EXPECT_TRUE(info.hasAlpha);
    EXPECT_EQ(factory->GetBindingSortValue(b), driver.lastTexture);
    EXPECT_EQ(Count("LoadTextureLevel"), 9);
    b->Release();
}

// A non-power-of-two image goes into a larger texture, but only its own texels are read.
TEST_F(BindingFactory, UploadsReadNoMoreThanTheImageHas) {
    Image image(48, 16);
    cY3DTextureBinding* b = Bind(image);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(driver.calls.front(), "CreateTexture 4 64x16 1 2");
    ASSERT_EQ(driver.uploads.size(), 1u);
    EXPECT_EQ(driver.uploads[0].w, 48u);
    EXPECT_EQ(driver.uploads[0].rowLength, 48u);
    b->Release();
}

// Blocks go into a texture a whole level at a time, and the driver refuses a level filled in part:
// a DXT image of sides that are not powers of two, in its larger power-of-two texture, would stay
// blank. Such an image gets no binding, from a shape record or handed in; one that fills its
// texture is made.
TEST_F(BindingFactory, DxtImagesThatDoNotFillTheirTextureAreRefused) {
    PutTexture(0x1ABE787D, 9, {{0x60, 48, 64, 0, 48 * 64 / 2}});
    PutTexture(0x1ABE787D, 10, {{0x60, 64, 64, 0, 64 * 64 / 2}});
    cY3DTextureBinding* b = nullptr;
    EXPECT_FALSE(factory->GetBinding(9u, &b)) << "48 x 64 DXT1";
    EXPECT_EQ(b, nullptr);
    ASSERT_TRUE(factory->GetBinding(10u, &b)) << "64 x 64 DXT1";
    b->Release();
    for (const auto& [w, h, made] : {std::tuple{uint32(12), uint32(16), false},
                                     {uint32(16), uint32(12), false},
                                     {uint32(16), uint32(16), true}}) {
        Image image(w, h);
        image.info.format = kGDTexFormatDXT3;
        image.info.dataType = kGDTypeByte;
        b = nullptr;
        EXPECT_EQ(factory->GetBinding(&image.info, &b), made) << w << " x " << h << " DXT3";
        if (b)
            b->Release();
    }
    EXPECT_EQ(Count("CreateTexture"), 2) << "textures only for the two images that fill them";
}

TEST_F(BindingFactory, ATextureKeyIsSharedAndComesBackFromTheFreePool) {
    PutTexture(0x1ABE787D, 7, {{0x7D, 8, 8, 1, 8 * 8 * 4 + 4 * 4 * 4}});
    cY3DTextureBinding* first = nullptr;
    ASSERT_TRUE(factory->GetBinding(7u, &first));
    cY3DTextureBinding* second = nullptr;
    ASSERT_TRUE(factory->GetBinding(cKWPersistResourceKey(kY3DFSHTextureType, 0x1ABE787D, 7), &second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(Count("CreateTexture"), 1);
    EXPECT_EQ(Count("LoadTextureLevel"), 2);
    first->Release();
    second->Release();
    EXPECT_EQ(factory->InUseCount(), 0u);
    EXPECT_EQ(factory->FreeCount(), 1u);

    cY3DTextureBinding* again = nullptr;
    ASSERT_TRUE(factory->GetBinding(7u, &again));
    EXPECT_EQ(again, first); // the very same binding, nothing loaded again
    EXPECT_EQ(Count("CreateTexture"), 1);
    EXPECT_EQ(Count("LoadTextureLevel"), 2);
    EXPECT_EQ(factory->InUseCount(), 1u);
    cY3DTextureBindingInfo info;
    ASSERT_TRUE(factory->GetBindingInfo(again, &info));
    EXPECT_EQ(info.instance, 7u);
    again->Release();

    cY3DTextureBinding* missing = nullptr;
    EXPECT_FALSE(factory->GetBinding(8u, &missing));
    EXPECT_EQ(missing, nullptr);
}

// Binding into a place that keeps a binding: the texture it holds already costs no reference; any
// other lets go of the one held, which waits in the free pool once its last user has gone.
TEST_F(BindingFactory, BindingIntoAPlaceKeepsWhatItHoldsAndLetsGoOfTheRest) {
    PutTexture(0x1ABE787D, 7, {{0x7D, 4, 4, 0, 64}});
    PutTexture(0x1ABE787D, 8, {{0x7D, 4, 4, 0, 64}});
    const cKWPersistResourceKey seven(kY3DFSHTextureType, 0x1ABE787D, 7),
        eight(kY3DFSHTextureType, 0x1ABE787D, 8);
    cIY3DTextureBindingFactory& bindings = *factory;
    cY3DTextureBinding* place = nullptr;
    ASSERT_TRUE(bindings.BindInto(seven, &place));
    ASSERT_NE(place, nullptr);
    cY3DTextureBinding* const first = place;
    EXPECT_EQ(factory->InUseCount(), 1u);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(bindings.BindInto(seven, &place));
    EXPECT_EQ(place, first);
    EXPECT_EQ(first->AddRef(), 3u) << "the factory's, the place's and this one";
    first->Release();
    EXPECT_EQ(Count("CreateTexture"), 1);

    ASSERT_TRUE(bindings.BindInto(eight, &place));
    EXPECT_NE(place, first);
    EXPECT_EQ(factory->InUseCount(), 1u);
    EXPECT_EQ(factory->FreeCount(), 1u) << "the first went back to the pool with its last user";
    cY3DTextureBindingInfo info;
    ASSERT_TRUE(factory->GetBindingInfo(place, &info));
    EXPECT_EQ(info.instance, 8u);

    EXPECT_FALSE(bindings.BindInto(cKWPersistResourceKey(kY3DFSHTextureType, 0x1ABE787D, 9), &place));
    EXPECT_EQ(place, nullptr);
    EXPECT_EQ(factory->InUseCount(), 0u);
    EXPECT_EQ(factory->FreeCount(), 2u);
}

// A binding held in a place is never freed under it: not by the pool's budget, and after a flush
// the place gets a new binding while the old one is deleted by its last Release (the sanitizer sees
// any use after). Textures a display-mode change took are made again when it is bound again.
TEST_F(BindingFactory, ABindingHeldInAPlaceLivesAsLongAsThePlaceHoldsIt) {
    PutTexture(0x1ABE787D, 7, {{0x7D, 4, 4, 0, 64}});
    const cKWPersistResourceKey seven(kY3DFSHTextureType, 0x1ABE787D, 7);
    cY3DTextureBinding* place = nullptr;
    ASSERT_TRUE(factory->BindInto(seven, &place));
    ASSERT_TRUE(factory->BindInto(seven, &place));
    factory->SetFreePoolMax(0);
    factory->FlushFreePool();
    EXPECT_NE(factory->GetBindingSortValue(place), 0u);
    EXPECT_EQ(driver.liveTextures, 1);

    cJNAutoRefCount<cKWCanvasMessage> gone(new cKWCanvasMessage);
    gone->Initialize(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
    factory->DoMessage(gone.get());
    ASSERT_EQ(factory->GetBindingSortValue(place), 0u);
    driver.liveTextures = 0; // the mode change took the driver's textures with it
    cY3DTextureBinding* const before = place;
    driver.uploads.clear();
    ASSERT_TRUE(factory->BindInto(seven, &place));
    EXPECT_EQ(place, before);
    EXPECT_NE(factory->GetBindingSortValue(place), 0u) << "made again, not left drawing nothing";
    ASSERT_EQ(driver.uploads.size(), 1u);
    EXPECT_EQ(driver.uploads[0].id, factory->GetBindingSortValue(place));
    EXPECT_EQ(place->AddRef(), 3u);
    place->Release();

    factory->FlushAll();
    ASSERT_TRUE(factory->BindInto(seven, &place));
    EXPECT_NE(factory->GetBindingSortValue(place), 0u);
    EXPECT_EQ(factory->InUseCount(), 1u);
    place->Release();
    EXPECT_EQ(factory->FreeCount(), 0u) << "a budget of 0 keeps none waiting";
    EXPECT_EQ(driver.liveTextures, 0);
}

TEST_F(BindingFactory, TheFreePoolReusesAndEvictsTheLongestWaitingFirst) {
    Image a(64, 64), b(64, 64);
    cY3DTextureBinding* first = Bind(a);
    cY3DTextureBinding* second = Bind(b);
    first->Release();
    second->Release();
    ASSERT_EQ(factory->FreeCount(), 2u);
    // A new image of the same shape takes over the one freed first.
    Image c(64, 64);
    cY3DTextureBinding* third = Bind(c);
    EXPECT_EQ(third, first);
    EXPECT_EQ(Count("CreateTexture"), 2);
    third->Release();
    // Now `second` waited longest: a budget of one texture evicts it.
    factory->SetFreePoolMax(64 * 64 * 4);
    EXPECT_EQ(factory->FreeCount(), 1u);
    cY3DTextureBindingInfo info;
    EXPECT_FALSE(factory->GetBindingInfo(second, &info));
    EXPECT_TRUE(factory->GetBindingInfo(first, &info));

    factory->SetFreePoolMax(0);
    Image d(32, 32);
    cY3DTextureBinding* once = Bind(d);
    once->Release();
    EXPECT_EQ(factory->FreeCount(), 0u);
    EXPECT_EQ(driver.liveTextures, 0);
}

TEST_F(BindingFactory, ADriverFailureUndoesTheFramesMadeBefore) {
    driver.failFrom = 2;
    Image image(16, 16, 1, 3);
    cY3DTextureBinding* b = nullptr;
    EXPECT_FALSE(factory->GetBinding(&image.info, &b));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(driver.liveTextures, 0);
    EXPECT_EQ(factory->InUseCount(), 0u);
}

// A binding whose texels the driver refused is not handed out, from an image or a texture
// resource, made new or taken from the free pool: it would draw a texture never filled, or the
// texels of the image it held before. Nothing of it is kept, so a later request tries again. While
// the device is lost every upload fails; those bindings are kept, to be filled when it is back.
TEST_F(BindingFactory, ABindingWhoseUploadFailsIsNotHandedOut) {
    driver.refusedLevel = 1;
    cY3DTextureBinding* b = nullptr;
    Image image(16, 16, 3);
    EXPECT_FALSE(factory->GetBinding(&image.info, &b));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(Count("LoadTextureLevel"), 3) << "every level is still tried";

    PutTexture(0x1ABE787D, 7, {{0x7D, 8, 8, 1, 8 * 8 * 4 + 4 * 4 * 4}});
    EXPECT_FALSE(factory->GetBinding(7u, &b));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(driver.liveTextures, 0);
    EXPECT_EQ(factory->InUseCount() + factory->FreeCount(), 0u);
    EXPECT_EQ(factory->InUseBytes() + factory->FreeBytes(), 0u);

    driver.refusedLevel = 1000;
    ASSERT_TRUE(factory->GetBinding(7u, &b)) << "the resource is read again";
    b->Release();
    Image pooled(16, 16, 3);
    Bind(pooled)->Release();
    ASSERT_EQ(factory->FreeCount(), 2u);
    driver.refusedLevel = 2;
    EXPECT_FALSE(factory->GetBinding(&image.info, &b)) << "a binding from the free pool";
    EXPECT_EQ(factory->FreeCount(), 1u);
    EXPECT_EQ(factory->InUseCount(), 0u);

    driver.deviceReady = false;
    b = Bind(image);
    ASSERT_NE(b, nullptr);
    b->Release();
}

// Bindings users still hold when the factory flushes stay safe to use and release.
TEST_F(BindingFactory, FlushingLeavesHeldBindingsHarmless) {
    Image image(16, 16);
    cY3DTextureBinding* held = Bind(image);
    factory->FlushAll();
    EXPECT_EQ(driver.liveTextures, 0);
    EXPECT_EQ(factory->GetBindingSortValue(held), 0u);
    held->AddRef();
    EXPECT_EQ(held->Release(), 1u);
    EXPECT_EQ(held->Release(), 0u); // deleted here; the sanitizer checks nothing touches it after
}

TEST_F(BindingFactory, ARestoredDeviceGetsItsResourceTexturesAgain) {
    PutTexture(0x1ABE787D, 9, {{0x7D, 4, 4, 0, 64}});
    cY3DTextureBinding* b = nullptr;
    ASSERT_TRUE(factory->GetBinding(9u, &b));
    Image image(16, 16);
    cY3DTextureBinding* picture = Bind(image);
    driver.uploads.clear();
    cJNAutoRefCount<cJNMessage2Standard> other(new cJNMessage2Standard);
    other->SetType(0x12345678);
    factory->DoMessage(other.get());
    EXPECT_TRUE(driver.uploads.empty());
    cJNAutoRefCount<cJNMessage2Standard> restored(new cJNMessage2Standard);
    restored->SetType(kGDMessageDeviceRecreateTextures);
    factory->DoMessage(restored.get());
    ASSERT_EQ(driver.uploads.size(), 1u);
    EXPECT_EQ(driver.uploads[0].id, factory->GetBindingSortValue(b));
    b->Release();
    picture->Release();
}

// A display-mode change drops every driver texture, and the driver numbers the textures made after
// it from the first again: a binding must neither draw with, fill nor free a handle that may now be
// another owner's texture. When the new mode is up each binding gets textures of its own again, and
// one of a resource its texels.
TEST_F(BindingFactory, ADisplayModeChangeGivesTheBindingsNewTexturesOfTheirOwn) {
    PutTexture(0x1ABE787D, 9, {{0x7D, 4, 4, 0, 64}});
    cY3DTextureBinding* keyed = nullptr;
    ASSERT_TRUE(factory->GetBinding(9u, &keyed));
    Image image(16, 16);
    cY3DTextureBinding* picture = Bind(image);
    const auto announce = [&](cIKWCanvasMessage::CanvasEvent event) {
        cJNAutoRefCount<cKWCanvasMessage> message(new cKWCanvasMessage);
        message->Initialize(event);
        factory->DoMessage(message.get());
    };

    announce(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
    EXPECT_EQ(factory->GetBindingSortValue(keyed), 0u);
    EXPECT_EQ(factory->GetBindingFrameTexture(picture, 0), 0u);
    driver.lastTexture = 0;
    driver.liveTextures = 0;
    driver.uploads.clear();
    const uint32 others = driver.CreateTexture(kGDInternalRGBA8, 8, 8, 1, kGDTextureHintNone);

    announce(cIKWCanvasMessage::kCanvasEventWindowCreated);
    const uint32 keyedNow = factory->GetBindingSortValue(keyed);
    const uint32 pictureNow = factory->GetBindingSortValue(picture);
    EXPECT_NE(keyedNow, 0u);
    EXPECT_NE(pictureNow, 0u);
    EXPECT_NE(keyedNow, others);
    EXPECT_NE(pictureNow, others);
    EXPECT_NE(keyedNow, pictureNow);
    ASSERT_EQ(driver.uploads.size(), 1u) << "the resource's texels again; the image's owner fills its own";
    EXPECT_EQ(driver.uploads[0].id, keyedNow);
    // Fills and frees reach the new textures only.
    factory->SetBindingImageData(picture, &image.info);
    ASSERT_EQ(driver.uploads.size(), 2u);
    EXPECT_EQ(driver.uploads[1].id, pictureNow);
    keyed->Release();
    picture->Release();
    factory->FlushAll();
    EXPECT_EQ(driver.liveTextures, 1) << "the other owner's texture stays";
}

// Textures the driver could not make in the new mode are made when the binding is handed out or
// filled next: a freed binding of the image's shape, a resource's binding asked for again, or an
// image's binding its owner fills again does not stay without textures, its texels skipped.
TEST_F(BindingFactory, ABindingLeftWithoutTexturesByTheModeChangeGetsThemWhenHandedOut) {
    PutTexture(0x1ABE787D, 9, {{0x7D, 4, 4, 0, 64}});
    cY3DTextureBinding* keyed = nullptr;
    ASSERT_TRUE(factory->GetBinding(9u, &keyed));
    Image old(16, 16), held(8, 8);
    Bind(old)->Release();
    ASSERT_EQ(factory->FreeCount(), 1u);
    cY3DTextureBinding* refilled = Bind(held);
    const auto announce = [&](cIKWCanvasMessage::CanvasEvent event) {
        cJNAutoRefCount<cKWCanvasMessage> message(new cKWCanvasMessage);
        message->Initialize(event);
        factory->DoMessage(message.get());
    };
    announce(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
    driver.failFrom = driver.created + 1;
    announce(cIKWCanvasMessage::kCanvasEventWindowCreated);
    ASSERT_EQ(factory->GetBindingSortValue(keyed), 0u) << "the driver made none in the new mode";
    driver.failFrom = 1000;
    driver.uploads.clear();

    Image image(16, 16);
    cY3DTextureBinding* picture = Bind(image);
    ASSERT_NE(picture, nullptr);
    const uint32 pictureNow = factory->GetBindingFrameTexture(picture, 0);
    EXPECT_NE(pictureNow, 0u);
    ASSERT_EQ(driver.uploads.size(), 1u) << "the new image is uploaded";
    EXPECT_EQ(driver.uploads[0].id, pictureNow);

    cY3DTextureBinding* again = nullptr;
    ASSERT_TRUE(factory->GetBinding(9u, &again));
    EXPECT_EQ(again, keyed);
    const uint32 keyedNow = factory->GetBindingSortValue(keyed);
    EXPECT_NE(keyedNow, 0u);
    EXPECT_NE(keyedNow, pictureNow);
    ASSERT_EQ(driver.uploads.size(), 2u) << "the resource's texels again";
    EXPECT_EQ(driver.uploads[1].id, keyedNow);
    // The owner of an image filling it again, as after a device restore.
    factory->SetBindingImageData(refilled, &held.info);
    const uint32 refilledNow = factory->GetBindingFrameTexture(refilled, 0);
    EXPECT_NE(refilledNow, 0u);
    ASSERT_EQ(driver.uploads.size(), 3u);
    EXPECT_EQ(driver.uploads[2].id, refilledNow);
    refilled->Release();
    again->Release();
    keyed->Release();
    picture->Release();
}

// A resource's binding whose texels the driver refuses when its textures are made again after a
// display-mode change does not keep textures never filled: they go again, the binding draws
// nothing, and the next time it is handed out its textures are made and filled once more.
TEST_F(BindingFactory, ARefillRefusedAfterTheModeChangeIsTriedAgain) {
    PutTexture(0x1ABE787D, 9, {{0x7D, 4, 4, 0, 64}});
    cY3DTextureBinding* keyed = nullptr;
    ASSERT_TRUE(factory->GetBinding(9u, &keyed));
    const auto announce = [&](cIKWCanvasMessage::CanvasEvent event) {
        cJNAutoRefCount<cKWCanvasMessage> message(new cKWCanvasMessage);
        message->Initialize(event);
        factory->DoMessage(message.get());
    };
    announce(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
    driver.liveTextures = 0;
    driver.refusedLevel = 0;
    announce(cIKWCanvasMessage::kCanvasEventWindowCreated);
    EXPECT_EQ(factory->GetBindingSortValue(keyed), 0u) << "made, refused its texels, and let go";
    EXPECT_EQ(driver.liveTextures, 0);
    // Handed out again while the driver still refuses: the same, and still a binding to hold.
    cY3DTextureBinding* again = nullptr;
    ASSERT_TRUE(factory->GetBinding(9u, &again));
    EXPECT_EQ(again, keyed);
    EXPECT_EQ(factory->GetBindingSortValue(keyed), 0u);
    EXPECT_EQ(driver.liveTextures, 0);
    again->Release();

    driver.refusedLevel = 1000;
    driver.uploads.clear();
    ASSERT_TRUE(factory->GetBinding(9u, &again));
    const uint32 now = factory->GetBindingSortValue(keyed);
    EXPECT_NE(now, 0u);
    EXPECT_EQ(driver.liveTextures, 1);
    ASSERT_EQ(driver.uploads.size(), 1u);
    EXPECT_EQ(driver.uploads[0].id, now);
    again->Release();
    keyed->Release();
}

// A binding handed out by key again and again lives while anyone holds it, whatever the pool's
// budget; once the last holder lets go under a budget of 0 it is destroyed and its key forgotten,
// so the next look-up binds the texture afresh rather than handing out what was freed (the sanitizer
// sees any use after).
TEST_F(BindingFactory, AKeyHandedOutAgainAndAgainIsNeverFreedUnderItsHolder) {
    PutTexture(0x1ABE787D, 9, {{0x7D, 4, 4, 0, 64}});
    cY3DTextureBinding* held = nullptr;
    ASSERT_TRUE(factory->GetBinding(9u, &held));
    for (int i = 0; i < 3; ++i) {
        cY3DTextureBinding* again = nullptr;
        ASSERT_TRUE(factory->GetBinding(9u, &again));
        ASSERT_EQ(again, held);
        again->Release();
    }
    factory->SetFreePoolMax(0);
    factory->FlushFreePool();
    EXPECT_NE(factory->GetBindingSortValue(held), 0u);
    EXPECT_EQ(driver.liveTextures, 1);
    EXPECT_EQ(factory->InUseCount(), 1u);

    held->Release();
    EXPECT_EQ(factory->InUseCount() + factory->FreeCount(), 0u);
    EXPECT_EQ(driver.liveTextures, 0);
    cY3DTextureBinding* fresh = nullptr;
    ASSERT_TRUE(factory->GetBinding(9u, &fresh));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(factory->GetBindingSortValue(fresh), 0u);
    EXPECT_EQ(driver.liveTextures, 1);
    EXPECT_EQ(factory->InUseCount(), 1u);
    fresh->Release();
}

// A binding handed out by key many times (so that a look-up knows it as whole) and then left without
// textures by a mode change, because the driver could not make them or refused their texels, gets
// them the next time it is handed out, and while it has none, every look-up tries again.
TEST_F(BindingFactory, ABindingHandedOutBeforeTheModeChangeIsMadeWholeWhenHandedOutAfter) {
    PutTexture(0x1ABE787D, 9, {{0x7D, 4, 4, 0, 64}});
    const auto announce = [&](cIKWCanvasMessage::CanvasEvent event) {
        cJNAutoRefCount<cKWCanvasMessage> message(new cKWCanvasMessage);
        message->Initialize(event);
        factory->DoMessage(message.get());
    };
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "texels refused" : "textures not made");
        cY3DTextureBinding* keyed = nullptr;
        ASSERT_TRUE(factory->GetBinding(9u, &keyed));
        for (int i = 0; i < 3; ++i) {
            cY3DTextureBinding* again = nullptr;
            ASSERT_TRUE(factory->GetBinding(9u, &again));
            again->Release();
        }
        announce(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
        driver.liveTextures = 0;
        if (refused)
            driver.refusedLevel = 0;
        else
            driver.failFrom = driver.created + 1;
        announce(cIKWCanvasMessage::kCanvasEventWindowCreated);
        ASSERT_EQ(factory->GetBindingSortValue(keyed), 0u);
        for (int i = 0; i < 2; ++i) {
            cY3DTextureBinding* again = nullptr;
            ASSERT_TRUE(factory->GetBinding(9u, &again));
            EXPECT_EQ(factory->GetBindingSortValue(again), 0u) << "the driver still cannot";
            again->Release();
        }

        driver.failFrom = 1000;
        driver.refusedLevel = 1000;
        driver.uploads.clear();
        cY3DTextureBinding* again = nullptr;
        ASSERT_TRUE(factory->GetBinding(9u, &again));
        EXPECT_EQ(again, keyed);
        const uint32 now = factory->GetBindingSortValue(keyed);
        EXPECT_NE(now, 0u);
        EXPECT_EQ(driver.liveTextures, 1);
        ASSERT_EQ(driver.uploads.size(), 1u) << "filled from the resource again";
        EXPECT_EQ(driver.uploads[0].id, now);
        again->Release();
        keyed->Release();
        factory->FlushAll();
    }
}

// While the driver still cannot make them, a new image gets no binding rather than one that shows
// nothing, and the freed binding is let go.
TEST_F(BindingFactory, ABindingWhoseTexturesCannotBeMadeAgainIsNotHandedOut) {
    Image old(16, 16);
    Bind(old)->Release();
    cJNAutoRefCount<cKWCanvasMessage> gone(new cKWCanvasMessage);
    gone->Initialize(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
    factory->DoMessage(gone.get());
    driver.failFrom = driver.created + 1;
    cJNAutoRefCount<cKWCanvasMessage> made(new cKWCanvasMessage);
    made->Initialize(cIKWCanvasMessage::kCanvasEventWindowCreated);
    factory->DoMessage(made.get());
    Image image(16, 16);
    cY3DTextureBinding* b = nullptr;
    EXPECT_FALSE(factory->GetBinding(&image.info, &b));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(factory->FreeCount() + factory->InUseCount(), 0u);
}

// The faces other parts ask the factory for by id: the object itself, the binding factory, the
// texture-density debug switch and the system service.
TEST_F(BindingFactory, AnswersItsInterfacesById) {
    for (uint32 iid : {kIKWUnknownIID, kIY3DTextureBindingFactoryIID, kIY3DTextureDensityDebugIID,
                       kIKWSystemServiceIID}) {
        void* face = nullptr;
        ASSERT_TRUE(factory->QueryInterface(iid, &face)) << std::hex << iid;
        EXPECT_NE(face, nullptr);
        static_cast<cIKWUnknown*>(face)->Release();
    }
    cJNAutoRefCount<cIY3DTextureDensityDebug> debug;
    ASSERT_TRUE(factory->QueryInterface(kIY3DTextureDensityDebugIID, debug.AsPPVoidParam()));
    debug->TextureDensityDebug(true);
}

TEST_F(BindingFactory, TheStatisticsLine) {
    Image a(256, 256), b(256, 256), c(512, 256);
    cY3DTextureBinding* x = Bind(a);
    cY3DTextureBinding* y = Bind(b);
    cY3DTextureBinding* z = Bind(c);
    EXPECT_EQ(Stats(), "Textures: 3 (1.0 MB) in use, 0 (0.0 MB) awaiting reuse, 3 (1.0 MB) total\n");
    z->Release();
    EXPECT_EQ(Stats(), "Textures: 2 (0.5 MB) in use, 1 (0.5 MB) awaiting reuse, 3 (1.0 MB) total\n");
    x->Release();
    y->Release();
}

// Buffers bound through the factory in QP::spTextureBindingFactory.
TEST_F(BindingFactory, BuffersAndRectanglesOfThemBecomeTextures) {
    QP::spTextureBindingFactory = factory.get();
    cJNAutoRefCount<cKWBuffer> buffer(new cKWBuffer);
    ASSERT_TRUE(buffer->Init(40, 20, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    cY3DTextureBinding* b = nullptr;
    const cJNRect rect(8, 4, 30, 20);
    ASSERT_TRUE(nY3D::CreateTextureFromBuffer(buffer.get(), &b, &rect));
    EXPECT_FALSE(buffer->IsLocked());
    EXPECT_EQ(driver.calls.front(), "CreateTexture 4 32x16 1 2");
    ASSERT_EQ(driver.uploads.size(), 1u);
    EXPECT_EQ(driver.uploads[0].w, 22u);
    EXPECT_EQ(driver.uploads[0].h, 16u);
    EXPECT_EQ(driver.uploads[0].rowLength, uint32(buffer->GetColorSurfaceStride()) / 4);
    b->Release();
    for (const cJNRect& outside :
         {cJNRect(-1, 0, 4, 4), cJNRect(0, 0, 41, 4), cJNRect(0, 0, 4, 21), cJNRect(5, 5, 5, 9)}) {
        EXPECT_FALSE(nY3D::CreateTextureFromBuffer(buffer.get(), &b, &outside));
        EXPECT_EQ(b, nullptr);
    }
    QP::spTextureBindingFactory = nullptr;
}

TEST_F(BindingFactory, TextBuffersBecomeCompressedTexturesOfWholeBlocksOnly) {
    QP::spTextureBindingFactory = factory.get();
    const cKWBufferColorType argb(cKWBufferColorType::kColorTypeARGB8888, 32);
    struct Case {
        uint32 w, h;
        cKWBufferColorType type;
        bool made;
    };
    for (const Case& c : {Case{8, 4, argb, true}, Case{10, 8, argb, false}, Case{8, 6, argb, false},
                          Case{12, 4, argb, false}, // whole blocks, but a texture 16 wide: left blank
                          Case{8, 8, cKWBufferColorType(cKWBufferColorType::kColorTypeRGB565, 16), false}}) {
        cJNAutoRefCount<cKWBuffer> buffer(new cKWBuffer);
        ASSERT_TRUE(buffer->Init(c.w, c.h, c.type));
        cY3DTextureBinding* b = nullptr;
        EXPECT_EQ(nY3D::CreateCompressedTextureFromTextBuffer(buffer.get(), &b), c.made) << c.w << "x" << c.h;
        if (b)
            b->Release();
    }
    EXPECT_NE(std::find(driver.calls.begin(), driver.calls.end(), "LoadTextureLevel 1 0 0,0 8x4 9/0 row 8"),
              driver.calls.end());
    QP::spTextureBindingFactory = nullptr;
}

TEST(Y3DTextureFromBuffer, DriverFormatsOfBufferColourTypes) {
    struct Case {
        uint32 type;
        bool mapped;
        uint32 format, dataType;
    };
    for (const Case& c : {Case{0, true, kGDTexFormatBGR, kGDTypeUnsignedShort565Rev}, Case{1, false, 0, 0},
                          Case{2, false, 0, 0}, Case{4, true, kGDTexFormatBGRA, kGDTypeUnsignedShort1555Rev},
                          Case{5, true, kGDTexFormatBGR, kGDTypeUnsignedShort565Rev},
                          Case{7, true, kGDTexFormatBGRA, kGDTypeUnsignedShort4444Rev},
                          Case{9, true, kGDTexFormatBGRA, kGDTypeUnsignedByte}, Case{10, false, 0, 0}}) {
        uint32 format = 99, dataType = 99;
        EXPECT_EQ(nY3D::TranslateBufferToDriverFormat(c.type, &format, &dataType), c.mapped) << c.type;
        EXPECT_EQ(format, c.mapped ? c.format : 99u) << c.type;
        EXPECT_EQ(dataType, c.mapped ? c.dataType : 99u) << c.type;
        // The form that takes the colour type record and answers in the driver's enumerations.
        auto typedFormat = eGDTextureFormat(99);
        auto typedDataType = eGDType(99);
        EXPECT_EQ(nY3D::TranslateBufferToDriverFormat(MakeColorType(c.type), &typedFormat, &typedDataType),
                  c.mapped)
            << c.type;
        EXPECT_EQ(uint32(typedFormat), c.mapped ? c.format : 99u) << c.type;
        EXPECT_EQ(uint32(typedDataType), c.mapped ? c.dataType : 99u) << c.type;
    }
}

TEST(Y3DTextureFromBuffer, TextBecomesWhiteDXT3BlocksCarryingItsAlpha) {
    // 8 × 4: two blocks; the first row of the first block has alphas 0x10, 0x20, 0x30, 0xF0.
    std::vector<uint32> argb(8 * 4, 0x00FFFFFF);
    argb[0] = 0x10FFFFFF;
    argb[1] = 0x20FFFFFF;
    argb[2] = 0x30FFFFFF;
    argb[3] = 0xF0FFFFFF;
    argb[4 + 8 * 3] = 0xFF000000;
    std::vector<uint8> blocks;
    ASSERT_TRUE(nY3D::BuildAlphaOnlyDXT3(reinterpret_cast<const uint8*>(argb.data()), 8, 4, 32, blocks));
    ASSERT_EQ(blocks.size(), 32u);
    EXPECT_EQ(blocks[0], 0x21);
    EXPECT_EQ(blocks[1], 0xF3);
    EXPECT_EQ(load_le16(&blocks[8]), 0x0000);
    EXPECT_EQ(load_le16(&blocks[10]), 0xFFFF);
    EXPECT_EQ(load_le32(&blocks[12]), 0x55555555u);
    EXPECT_EQ(load_le16(&blocks[16 + 6]), 0x000F); // second block, last row, first pixel
    EXPECT_FALSE(nY3D::BuildAlphaOnlyDXT3(reinterpret_cast<const uint8*>(argb.data()), 10, 8, 40, blocks));
    EXPECT_FALSE(nY3D::BuildAlphaOnlyDXT3(reinterpret_cast<const uint8*>(argb.data()), 8, 6, 32, blocks));
}

} // namespace
} // namespace model3dtest
