#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/buffer/screen_format_seam.h"
#include "gfx2d/holders/qp_buffer.h"
#include "gfx2d/images/kw_persist_buffer_resource_factory.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/rules/vx9_name_only_render_properties.h"

namespace {

// A 2 x 2 bitmap of 24 bits a pixel: red, green / blue, magenta (rows bottom first in the file).
std::vector<uint8> TinyBitmap() {
    std::vector<uint8> f;
    const auto u16 = [&](uint32 v) { f.insert(f.end(), {uint8(v), uint8(v >> 8)}); };
    const auto u32 = [&](uint32 v) {
        f.insert(f.end(), {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)});
    };
    f.insert(f.end(), {'B', 'M'});
    u32(54 + 16);
    u32(0);
    u32(54);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(24);
    for (int i = 0; i < 6; ++i)
        u32(0);
    // Bottom row: blue, magenta (bytes blue, green, red), padded to 4 bytes.
    f.insert(f.end(), {255, 0, 0, 255, 0, 255, 0, 0});
    // Top row: red, green.
    f.insert(f.end(), {0, 0, 255, 0, 255, 0, 0, 0});
    return f;
}

// A 2 x 2 bitmap of 8 bits a pixel (palette indices 1 to 4, entry i grey i x 40).
std::vector<uint8> TinyIndexedBitmap() {
    std::vector<uint8> f;
    const auto u16 = [&](uint32 v) { f.insert(f.end(), {uint8(v), uint8(v >> 8)}); };
    const auto u32 = [&](uint32 v) {
        f.insert(f.end(), {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)});
    };
    f.insert(f.end(), {'B', 'M'});
    u32(54 + 1024 + 8);
    u32(0);
    u32(54 + 1024);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(8);
    for (int i = 0; i < 6; ++i)
        u32(0);
    for (uint32 i = 0; i < 256; ++i)
        f.insert(f.end(), {uint8(i * 40), uint8(i * 40), uint8(i * 40), 0});
    f.insert(f.end(), {3, 4, 0, 0, 1, 2, 0, 0});
    return f;
}

class ImageHolders : public ::testing::Test {
protected:
    void SetUp() override {
        rm = new cKWPersistResourceManager;
        segment = new cRamSegment;
        segment->mRecords[cKWPersistResourceKey(kQPImageResourceType, 5, 1)] = TinyBitmap();
        segment->mRecords[cKWPersistResourceKey(kQPImageResourceType, 5, 2)] = TinyIndexedBitmap();
        rm->RegisterDBSegment(*segment);
        rm->RegisterObjectFactory(0x656ddc30, kQPImageResourceType, new cKWPersistBufferResourceFactory);
        QP::spRM = rm;
    }
    void TearDown() override { QP::spRM = nullptr; }

    cJNAutoRefCount<cKWPersistResourceManager> rm;
    cJNAutoRefCount<cRamSegment> segment;
};

TEST_F(ImageHolders, SharedAndPrivateHoldersAndConvertedCopies) {
    // The first load makes the shared resource in its holder's type.
    cQPBuffer argb(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeARGB8888);
    ASSERT_NE(argb.Buffer(), nullptr);
    cQPBuffer any(0, 5, 1, cKWBufferColorType::kColorTypeUnspecified);
    EXPECT_EQ(any.Buffer(), argb.Buffer()) << "type 1 takes the resource's buffer whatever its type";
    EXPECT_EQ(argb.Buffer()->GetColorType().type, cKWBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(argb.Buffer()->GetPixel(0, 0) & 0xFFFFFF, 0xFF0000u) << "the top row comes first";

    // Two shared holders of one key and type hold one buffer; a private holder its own.
    cQPBuffer again(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(again.Buffer(), argb.Buffer());
    cQPBuffer own(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeARGB8888, true);
    ASSERT_NE(own.Buffer(), nullptr);
    EXPECT_NE(own.Buffer(), argb.Buffer());
    cQPBuffer copy(argb);
    EXPECT_EQ(copy.Buffer(), argb.Buffer());

    // Another type than the shared buffer's: a converted copy without key; the shared buffer keeps
    // its key.
    ASSERT_TRUE(argb.Buffer()->SetTransparency(argb.Buffer()->GetPixel(1, 1)));
    cQPBuffer small(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeARGB4444);
    ASSERT_NE(small.Buffer(), nullptr);
    EXPECT_NE(small.Buffer(), argb.Buffer());
    EXPECT_EQ(small.Buffer()->GetColorType().type, cKWBufferColorType::kColorTypeARGB4444);
    EXPECT_FALSE(small.Buffer()->GetTransparency());
    EXPECT_EQ(small.Buffer()->GetPixel(1, 1) & 0x0FFF, 0x0F0Fu) << "the key's pixel was copied too";
    EXPECT_TRUE(argb.Buffer()->GetTransparency());
    // Any 16-bit type serves the default 16-bit type; the 32-bit buffer does not.
    cQPBuffer sixteen(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeDefault16);
    ASSERT_NE(sixteen.Buffer(), nullptr);
    EXPECT_EQ(sixteen.Buffer()->GetBitsPerPixel(), 16u);

    // Missing keys, files the image library cannot read: empty holders.
    cQPBuffer missing(kQPImageResourceType, 5, 99, cKWBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(missing.Buffer(), nullptr);
    cQPBuffer file(cJNString("/no/such/picture.png"), cKWBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(file.Buffer(), nullptr);
    EXPECT_FALSE(file.Load());
    QP::spRM = nullptr;
    cQPBuffer noManager(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(noManager.Buffer(), nullptr);
}

// On a 32-bit screen the default 16-bit type resolves to 32 bits: a holder asking for it keeps the
// shared 32-bit buffer, colour key and all, instead of a copy of the same type without the key.
TEST_F(ImageHolders, TheDefaultTypeOnA32BitScreenKeepsTheSharedBufferAndItsKey) {
    struct ThirtyTwoBitScreen {
        ThirtyTwoBitScreen() {
            gfx2d::SetScreenFormatSource({[](uint32& w) { return (w = (32u * 4) << 24), true; }, nullptr});
        }
        ~ThirtyTwoBitScreen() { gfx2d::SetScreenFormatSource({}); }
    } screen;
    cQPBuffer any(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeUnspecified);
    ASSERT_NE(any.Buffer(), nullptr);
    EXPECT_EQ(any.Buffer()->GetColorType().type, cKWBufferColorType::kColorTypeARGB8888);
    const uint32 magenta = any.Buffer()->GetPixel(1, 1);
    ASSERT_TRUE(any.Buffer()->SetTransparency(magenta));
    cQPBuffer sixteen(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeDefault16);
    EXPECT_EQ(sixteen.Buffer(), any.Buffer());
    uint32 key = 0;
    EXPECT_TRUE(sixteen.Buffer() && sixteen.Buffer()->GetTransparentColor(key) && key == magenta);
    // A type the screen does not resolve to is still converted.
    cQPBuffer small(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeARGB4444);
    ASSERT_NE(small.Buffer(), nullptr);
    EXPECT_NE(small.Buffer(), any.Buffer());
}

// A private holder loads afresh each time: when the fresh copy cannot be had (its key names no
// record, its record is gone, there is no resource manager, its file cannot be read) the holder is
// left empty and says so, rather than keeping the copy it had and answering true.
TEST_F(ImageHolders, APrivateReloadThatFailsLeavesTheHolderEmpty) {
    const cKWPersistResourceKey key(kQPImageResourceType, 5, 1);
    const struct {
        const char* what;
        std::function<void(cQPBuffer&)> spoil;
    } cases[] = {
        {"a key without a record", [](cQPBuffer& h) { h.SetResKey(kQPImageResourceType, 5, 99); }},
        {"its record gone", [&](cQPBuffer&) { segment->mRecords.erase(key); }},
        {"no resource manager", [](cQPBuffer&) { QP::spRM = nullptr; }},
        {"an unreadable file", [](cQPBuffer& h) { h.SetPath(cJNString("/no/such/picture.png")); }},
    };
    const std::vector<uint8> record = segment->mRecords[key];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        segment->mRecords[key] = record;
        QP::spRM = rm;
        cQPBuffer holder(key, cKWBufferColorType::kColorTypeARGB8888, true);
        ASSERT_NE(holder.Buffer(), nullptr);
        ASSERT_TRUE(holder.Load()) << "a fresh copy while the picture is there";
        c.spoil(holder);
        EXPECT_FALSE(holder.Load());
        EXPECT_EQ(holder.Buffer(), nullptr);
    }
    // A shared holder keeps what it loaded until it is unloaded, whatever its key says later.
    QP::spRM = rm;
    segment->mRecords[key] = record;
    cQPBuffer shared(key, cKWBufferColorType::kColorTypeARGB8888);
    cIKWBuffer* first = shared.Buffer();
    ASSERT_NE(first, nullptr);
    shared.SetResKey(kQPImageResourceType, 5, 99);
    EXPECT_TRUE(shared.Load());
    EXPECT_EQ(shared.Buffer(), first);
}

TEST_F(ImageHolders, ACopyThatCannotTakeThePixelsLeavesTheHolderEmptyNotBlank) {
    // The shared buffer holds palette indices (8 bits, no colour channels).
    cQPBuffer indices(kQPImageResourceType, 5, 2, cKWBufferColorType::kColorType8Bit);
    ASSERT_NE(indices.Buffer(), nullptr);
    EXPECT_EQ(indices.Buffer()->GetColorType().type, cKWBufferColorType::kColorType8Bit);
    EXPECT_EQ(indices.Buffer()->GetPixel(0, 0), 1u);
    // No blit turns indices into ARGB8888: the holder has no picture rather than a black one.
    cQPBuffer argb(kQPImageResourceType, 5, 2, cKWBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(argb.Buffer(), nullptr);
    EXPECT_EQ(indices.Buffer()->GetPixel(1, 1), 4u) << "the shared buffer is left as it was";
}

// Render properties that know one switch, "kPreferOpaque".
class cPreferOpaqueProperties : public cVX9NameOnlyRenderProperties {
public:
    bool BoolValue(uint32 id) const override { return id == 7 && on; }
    int BoolPropertyIDFromName(const char* name) override {
        return std::string(name) == "PreferOpaque" ? 7 : -1;
    }
    bool on = false;
};

// With "kPreferOpaque" on, an image that has an opaque variant (group 1) is loaded from there; an
// image without one, or with the switch off, from its own group.
TEST_F(ImageHolders, PreferOpaqueTakesTheOpaqueVariantWhereThereIsOne) {
    std::vector<uint8> opaque = TinyBitmap();
    opaque[opaque.size() - 6] = 0; // top-left pixel: blue and green 0, red 0 (black, not red)
    opaque[opaque.size() - 8] = 0;
    opaque[opaque.size() - 7] = 0;
    segment->mRecords[cKWPersistResourceKey(kQPImageResourceType, 1, 1)] = opaque;
    cJNAutoRefCount<cPreferOpaqueProperties> properties(new cPreferOpaqueProperties);
    QP::spRenderProperties = properties;
    const auto topLeft = [](const cQPBuffer& holder) {
        return holder.Buffer() ? holder.Buffer()->GetPixel(0, 0) & 0xFFFFFF : 0xDEADu;
    };
    cQPBuffer plain(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeARGB8888, true);
    EXPECT_EQ(topLeft(plain), 0xFF0000u) << "the switch is off";
    properties->on = true;
    cQPBuffer preferred(kQPImageResourceType, 5, 1, cKWBufferColorType::kColorTypeARGB8888, true);
    EXPECT_EQ(topLeft(preferred), 0u) << "the group 1 variant";
    segment->mRecords[cKWPersistResourceKey(kQPImageResourceType, 5, 2)] = TinyBitmap();
    cQPBuffer without(kQPImageResourceType, 5, 2, cKWBufferColorType::kColorTypeARGB8888, true);
    EXPECT_EQ(topLeft(without), 0xFF0000u) << "no variant: its own group";
    QP::spRenderProperties = nullptr;
}

} // namespace
