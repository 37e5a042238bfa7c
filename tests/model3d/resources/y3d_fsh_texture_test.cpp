// Textures from shape records: the entry code's driver format, the sizes and level pointers of
// every frame, and refusal of records whose codes, sizes or offsets do not hold.
#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "model3d/resources/shape_fixtures.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "persist/ram_record.h"

namespace model3dtest {
namespace {

// The record read as a texture of the type; null when refused.
cJNAutoRefCount<cY3DFSHTexture> ReadTexture(const std::vector<uint8>& bytes, uint32 type = kY3DFSHTextureType,
                                            uint32 creationWord = 0) {
    cJNAutoRefCount<cY3DFSHTextureFactory> factory(new cY3DFSHTextureFactory);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
    void* face = nullptr;
    cJNAutoRefCount<cY3DFSHTexture> texture;
    if (!factory->CreateInstance(kY3DFSHTextureType, kIY3DResTextureIID, &face, creationWord, nullptr))
        return texture;
    auto* t = dynamic_cast<cY3DFSHTexture*>(static_cast<cIY3DResTexture*>(face));
    t->SetType(type);
    if (factory->SerialRead(*t, *record))
        texture = t;
    t->Release();
    return texture;
}

// Byte offsets of every level pointer from the first frame's first pixel.
std::vector<long> LevelOffsets(const cY3DFSHTexture& t) {
    const cY3DTextureBufferInfo* info = t.GetBufInfo();
    std::vector<long> out;
    for (uint32 i = 0; i < info->frameCount * info->levelCount; ++i)
        out.push_back(static_cast<long>(info->pixels[i] - info->pixels[0]));
    return out;
}

TEST(Y3DFSHTexture, EntryCodesGiveTheDriversFormats) {
    struct Case {
        uint8 code;
        uint16 offsetWord;
        int palette;
        bool made;
        uint32 format, type;
    };
    const Case cases[] = {
        {0x60, 0, -1, true, kGDTexFormatDXT1, kGDTypeByte},
        {0x60, 0x0001, -1, true, kGDTexFormatDXT1A, kGDTypeByte},
        {0x60, 0xF000, -1, true, kGDTexFormatDXT1, kGDTypeByte}, // only the low 12 bits count
        {0x61, 0, -1, true, kGDTexFormatDXT3, kGDTypeByte},
        {0x62, 0, -1, true, kGDTexFormatDXT5, kGDTypeByte},
        {0x6D, 0, -1, true, kGDTexFormatBGRA, kGDTypeUnsignedShort4444Rev},
        {0x78, 0, -1, true, kGDTexFormatBGR, kGDTypeUnsignedShort565Rev},
        {0x7D, 0, -1, true, kGDTexFormatBGRA, kGDTypeUnsignedByte},
        {0x7E, 0, -1, true, kGDTexFormatBGRA, kGDTypeUnsignedShort1555Rev},
        {0x7F, 0, -1, true, kGDTexFormatBGR, kGDTypeUnsignedByte},
        {0x7B, 0, 256, true, 5, kGDTypeByte},
        {0x7B, 0, 16, false, 0, 0},
        {0x7B, 0, -1, false, 0, 0},
        {0x7A, 0, 256, false, 0, 0},
        {0x42, 0, -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.code) << " " << c.offsetWord << " " << std::dec << c.palette);
        ShapeEntry e;
        e.code = c.code;
        e.offsetWord = c.offsetWord;
        e.paletteColours = c.palette;
        auto texture = ReadTexture(ShapeRecord({e}));
        ASSERT_EQ(bool(texture), c.made);
        if (c.made) {
            EXPECT_EQ(texture->GetBufInfo()->format, c.format);
            EXPECT_EQ(texture->GetBufInfo()->dataType, c.type);
        }
    }
}

TEST(Y3DFSHTexture, LevelsLieOnSixteenByteBoundariesAndSmallDxtIsRaised) {
    ShapeEntry big{0x7D, 64, 32, 3, 10752 + 32 * 4};
    auto texture = ReadTexture(ShapeRecord({big}));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetBufInfo()->levelCount, 4u);
    EXPECT_EQ(LevelOffsets(*texture), (std::vector<long>{0, 8192, 10240, 10752}));

    ShapeEntry dxt{0x60, 2, 2, 1, 32};
    texture = ReadTexture(ShapeRecord({dxt}));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetBufInfo()->width, 4u);
    EXPECT_EQ(texture->GetBufInfo()->height, 4u);
    EXPECT_EQ(LevelOffsets(*texture), (std::vector<long>{0, 16}));

    // Two frames: each frame's levels start at its own first pixel.
    ShapeEntry frame{0x7D, 4, 4, 1, 80};
    frame.pixels = {0xAB};
    ShapeEntry second = frame;
    second.pixels = {0xCD};
    texture = ReadTexture(ShapeRecord({frame, second}));
    ASSERT_TRUE(texture);
    const cY3DTextureBufferInfo* info = texture->GetBufInfo();
    ASSERT_EQ(info->frameCount, 2u);
    EXPECT_EQ(info->pixels[0][0], 0xAB);
    EXPECT_EQ(info->pixels[2][0], 0xCD);
    EXPECT_EQ(info->pixels[3] - info->pixels[2], 64);
}

TEST(Y3DFSHTexture, FramesMustShareHeightCodeAndMipCount) {
    const ShapeEntry base{0x7D, 8, 8, 1, 8 * 8 * 4 + 4 * 4 * 4};
    struct Case {
        const char* what;
        ShapeEntry second;
        bool made;
    };
    ShapeEntry wider = base;
    wider.width = 16;
    wider.pixelBytes = 16 * 8 * 4 + 8 * 4 * 4;
    ShapeEntry mips = base;
    mips.mips = 0;
    ShapeEntry code = base;
    code.code = 0x7F;
    ShapeEntry taller = base;
    taller.height = 16;
    taller.pixelBytes = 8 * 16 * 4 + 4 * 8 * 4;
    for (const Case& c : {Case{"another width", wider, true}, Case{"another mip count", mips, false},
                          Case{"another code", code, false}, Case{"another height", taller, false}})
        EXPECT_EQ(bool(ReadTexture(ShapeRecord({base, c.second}))), c.made) << c.what;

    EXPECT_FALSE(ReadTexture(ShapeRecord({{0x7D, 64, 48, 0, 64 * 48 * 4}}))) << "a height of 48";
    EXPECT_TRUE(ReadTexture(ShapeRecord({{0x7D, 48, 64, 0, 64 * 48 * 4}}))) << "a width of 48";
    EXPECT_FALSE(ReadTexture(ShapeRecord({{0x7D, 0, 4, 0, 64}}))) << "no width";
    EXPECT_FALSE(ReadTexture(ShapeRecord({{0x7D, 4, -4, 0, 64}}))) << "a negative height";
    EXPECT_FALSE(ReadTexture(ShapeRecord({}))) << "no entries";
}

// Records that claim more than they hold are refused, never read past.
TEST(Y3DFSHTexture, TruncatedAndOversizedRecordsAreRefused) {
    ShapeEntry e{0x7B, 4, 4, 0, 16};
    e.paletteColours = 256;
    const std::vector<uint8> good = ShapeRecord({e});
    ASSERT_TRUE(ReadTexture(good));
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(ReadTexture(std::vector<uint8>(good.begin(), good.begin() + n))) << n << " bytes";

    struct Patch {
        const char* what;
        size_t offset;
        uint32 value;
    };
    const Patch patches[] = {
        {"a size past the record", 4, uint32(good.size() + 1)},
        {"a size below the header", 4, 8},
        {"more entries than the directory has room for", 8, 0x20000000},
        {"an entry past the record", 20, uint32(good.size() - 8)},
        {"an attached block past the record", 24, 0x7B | (0x10000u << 8)},
    };
    for (const Patch& p : patches) {
        std::vector<uint8> bytes = good;
        store_le32(bytes.data() + p.offset, p.value);
        EXPECT_FALSE(ReadTexture(bytes)) << p.what;
    }
    EXPECT_FALSE(ReadTexture(ShapeRecord({{0x7D, 4, 4, 2, 64}}))) << "mip levels past the record";
    EXPECT_FALSE(ReadTexture(ShapeRecord({{0x7D, 4, 4, 0, 63}}))) << "pixels past the record";
    EXPECT_TRUE(ReadTexture(ShapeRecord({{0x7D, 4, 4, 0, 64}})));
}

// Every frame becomes a driver texture, so entries that all point at one picture would turn a
// small record into any number of full-size textures: frames that share pixels may hold more than
// the record only up to a bound (32 MiB), enough for a frame shown twice in an animation.
TEST(Y3DFSHTexture, FramesSharingOnePictureAreRefused) {
    const ShapeEntry e{0x7D, 64, 64, 2, 64 * 64 * 4 + 32 * 32 * 4 + 16 * 16 * 4};
    // `count` directory entries, all naming the one entry after the directory.
    auto sharing = [&](uint32 count) {
        const std::vector<uint8> one = ShapeRecord({e});
        std::vector<uint8> r(16 + size_t(count) * 8, 0);
        std::memcpy(r.data(), one.data(), 16);
        for (uint32 i = 0; i < count; ++i) {
            std::memcpy(r.data() + 16 + i * 8, "ent0", 4);
            store_le32(r.data() + 16 + i * 8 + 4, uint32(r.size()));
        }
        r.insert(r.end(), one.begin() + 24, one.end());
        store_le32(r.data() + 4, uint32(r.size()));
        store_le32(r.data() + 8, count);
        return r;
    };
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
        uint32 frames; // 0: refused
    };
    const Case cases[] = {
        {"one entry", sharing(1), 1},
        {"three entries of their own", ShapeRecord({e, e, e}), 3},
        {"two entries naming one picture", sharing(2), 2},
        {"thousands naming one picture (about 100 MiB of textures)", sharing(5000), 0},
    };
    for (const Case& c : cases) {
        auto texture = ReadTexture(c.bytes);
        ASSERT_EQ(bool(texture), c.frames != 0) << c.what;
        if (texture)
            EXPECT_EQ(texture->GetBufInfo()->frameCount, c.frames) << c.what;
    }
}

TEST(Y3DFSHTexture, TheFactoryMakesOnlyTheMainTypeAndReadsBoth) {
    cJNAutoRefCount<cY3DFSHTextureFactory> factory(new cY3DFSHTextureFactory);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(factory->CreateInstance(kY3DFSHTextureAltType, kIY3DResTextureIID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(factory->CreateInstance(kY3DFSHTextureType, kIKWUnknownIID, &out));

    const std::vector<uint8> bytes = ShapeRecord({{0x7D, 4, 4, 0, 64}});
    EXPECT_TRUE(ReadTexture(bytes, kY3DFSHTextureAltType));
    EXPECT_FALSE(ReadTexture(bytes, 0x12345678));
    auto info = ReadTexture(bytes, kY3DFSHTextureType, 1);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->IsInfoOnly());
    EXPECT_EQ(info->GetBufInfo()->width, 4u);
    EXPECT_EQ(info->GetBufInfo()->pixels, nullptr);

    cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
    auto texture = ReadTexture(bytes);
    EXPECT_FALSE(factory->SerialWrite(*texture, *record));
}

TEST(Y3DShapeFile, EntriesTheirPalettesAndSelection) {
    ShapeEntry plain{0x7D, 4, 4, 0, 64};
    plain.offsetWord = 0x0FFF; // -1 as a signed 12-bit number
    ShapeEntry paletted{0x7B, 4, 4, 0, 16};
    paletted.paletteColours = 256;
    const std::vector<uint8> bytes = ShapeRecord({plain, paletted});
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
    cY3DShapeFile shape;
    ASSERT_TRUE(shape.Open(record.get()));
    EXPECT_FALSE(shape.Open(record.get())); // already open
    EXPECT_EQ(shape.GetNumFrames(), 2u);
    cY3DShapeFile::cFrameInfo info;
    ASSERT_TRUE(shape.GetCurrentFrameInfo(info));
    EXPECT_EQ(info.offsetField, -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&info.name), 4), "ent0");
    cY3DShapeFile::cPaletteInfo palette;
    EXPECT_FALSE(shape.GetCurrentFramePaletteInfo(palette));
    EXPECT_FALSE(shape.SetCurrentFrameByIndex(2));
    ASSERT_TRUE(shape.SetCurrentFrameByIndex(1));
    ASSERT_TRUE(shape.GetCurrentFramePaletteInfo(palette));
    EXPECT_EQ(palette.code, 0x2Au);
    EXPECT_EQ(palette.width, 256u);
    // Entry 0's pixels, entry 1's header and pixels, then the palette block's header.
    EXPECT_EQ(palette.colors, info.pixels + 64 + 16 + 16 + 16);
    EXPECT_TRUE(shape.Close());
    EXPECT_FALSE(shape.GetCurrentFrameInfo(info));
    EXPECT_TRUE(shape.Close());
}

// Many entries sharing one long chain of attached blocks: each entry's walk along it is taken once,
// not once per entry, and every entry still finds the palette at the chain's end.
TEST(Y3DShapeFile, EntriesSharingALongBlockChainOpenAtOnce) {
    constexpr uint32 kEntries = 65536;
    constexpr uint32 kBlocks = 65536;
    const uint32 chain = 16 + kEntries * 8;
    const uint32 palette = chain + kBlocks * 4;
    std::vector<uint8> bytes(palette + 16 + 256 * 4, 0);
    std::memcpy(bytes.data(), "SHPI", 4);
    store_le32(bytes.data() + 4, uint32(bytes.size()));
    store_le32(bytes.data() + 8, kEntries);
    for (uint32 b = 0; b < kBlocks; ++b)
        store_le32(bytes.data() + chain + b * 4, 0x7B | (4u << 8));
    for (uint32 i = 0; i < kEntries; ++i)
        store_le32(bytes.data() + 16 + i * 8 + 4, chain + (i * 7 % kBlocks) * 4);
    store_le32(bytes.data() + palette, 0x2A);
    store_le16(bytes.data() + palette + 4, 256);
    store_le16(bytes.data() + palette + 6, 1);

    cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
    cY3DShapeFile shape;
    ASSERT_TRUE(shape.Open(record.get()));
    for (uint32 i : {0u, 1u, kEntries / 2, kEntries - 1}) {
        ASSERT_TRUE(shape.SetCurrentFrameByIndex(i));
        cY3DShapeFile::cPaletteInfo info;
        ASSERT_TRUE(shape.GetCurrentFramePaletteInfo(info)) << i;
        EXPECT_EQ(info.width, 256u);
    }
    // A block past the record anywhere along the shared chain still refuses the record.
    store_le32(bytes.data() + palette - 4, 0x7B | (0x100000u << 8));
    cJNAutoRefCount<cRamRecord> broken(new cRamRecord(bytes));
    cY3DShapeFile other;
    EXPECT_FALSE(other.Open(broken.get()));
}

} // namespace
} // namespace model3dtest
