// Image buffer records (versions 0, 1 and 2 and the bitmap form) and the bitmap and Targa image
// resources: round trips whatever the buffer's stride, the write-version stack, RLE8 and Targa
// packets cut at the picture's end, error diffusion into ARGB4444, and damaged records refused.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/buffer/screen_format_seam.h"
#include "gfx2d/images/image_buffer_record.h"
#include "gfx2d/images/kw_buffer_resource.h"
#include "gfx2d/images/kw_buffer_resource_factory.h"
#include "gfx2d/images/kw_db_record_bitmap_res.h"
#include "gfx2d/images/kw_persist_buffer_resource.h"
#include "gfx2d/images/kw_persist_buffer_resource_factory.h"
#include "ground/auto_ref_count.h"
#include "largest_allocation.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource.h"
#include "util/data/ref_compression.h"

namespace {

template <typename T> struct Ref {
    T* p;
    explicit Ref(T* object) : p(object) { p->AddRef(); }
    ~Ref() { p->Release(); }
    Ref(const Ref&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
};

void Put16(std::vector<uint8>& v, uint32 x) {
    v.push_back(uint8(x));
    v.push_back(uint8(x >> 8));
}
void Put32(std::vector<uint8>& v, uint32 x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// A buffer of the type with a pattern in it.
cKWBuffer* Patterned(uint32 width, uint32 height, uint32 type, uint32 bits) {
    auto* buffer = new cKWBuffer;
    EXPECT_TRUE(buffer->Init(width, height, cKWBufferColorType(static_cast<cKWBufferColorType::eColorType>(type), bits)));
    for (uint32 y = 0; y < height; ++y)
        for (uint32 x = 0; x < width; ++x)
            buffer->SetPixel(int32(x), int32(y), (x * 0x1357 + y * 0x2468 + 0x11) * 0x10001u);
    return buffer;
}

std::string Differ(cIKWBuffer* a, cIKWBuffer* b) {
    if (a->Width() != b->Width() || a->Height() != b->Height() || a->GetColorType() != b->GetColorType())
        return "size or type";
    for (uint32 y = 0; y < a->Height(); ++y)
        for (uint32 x = 0; x < a->Width(); ++x)
            if (a->GetPixel(int32(x), int32(y)) != b->GetPixel(int32(x), int32(y)))
                return std::to_string(x) + ", " + std::to_string(y);
    return "";
}

// Loads the bytes through an image buffer resource.
bool LoadRecord(const std::vector<uint8>& bytes, cKWBufferColorType type, cIKWBuffer** out) {
    Ref<cKWBufferResource> resource(new cKWBufferResource);
    Ref<cRamRecord> record(new cRamRecord(bytes));
    return resource->LoadFromSerialRecord(record.get(), type) && resource->GetBuffer(out);
}

// A bitmap held whole: headers, palette, rows.
std::vector<uint8> Bitmap(int32 width, int32 height, uint32 bits, uint32 compression, const std::vector<uint8>& palette,
                          const std::vector<uint8>& rows, uint32 colorsUsed = 0) {
    std::vector<uint8> v{'B', 'M'};
    Put32(v, uint32(54 + palette.size() + rows.size()));
    Put32(v, 0);
    Put32(v, uint32(54 + palette.size()));
    Put32(v, 40);
    Put32(v, uint32(width));
    Put32(v, uint32(height));
    Put16(v, 1);
    Put16(v, bits);
    Put32(v, compression);
    Put32(v, compression == 1 ? uint32(rows.size()) : 0);
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, colorsUsed);
    Put32(v, 0);
    v.insert(v.end(), palette.begin(), palette.end());
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

std::vector<uint8> Palette(int32 count) {
    std::vector<uint8> p;
    for (int32 i = 0; i < count; ++i)
        p.insert(p.end(), {uint8(i * 9), uint8(i * 5), uint8(255 - i), 0});
    return p;
}

TEST(ImageBufferRecordTest, Version2RoundTripsWhateverTheStride) {
    const struct {
        uint32 width, type, bits;
    } cases[] = {{3, 5, 16}, {4, 5, 16}, {5, 9, 32}, {7, 2, 8}, {1, 7, 16}};
    for (const auto& c : cases) {
        Ref<cKWBuffer> source(Patterned(c.width, 6, c.type, c.bits));
        Ref<cRamRecord> record(new cRamRecord);
        Ref<cKWBufferResource> resource(new cKWBufferResource);
        resource->SetBuffer(source.get());
        ASSERT_TRUE(resource->SaveToSerialRecord(record.get(), kKWBufferResourceWriteVersion2));
        EXPECT_EQ(load_le32(record->mBytes.data()), 2u);
        cIKWBuffer* back = nullptr;
        ASSERT_TRUE(LoadRecord(record->mBytes, cKWBufferColorType(), &back)) << c.width << " " << c.type;
        EXPECT_EQ(Differ(source.get(), back), "") << c.width << " " << c.type;
        back->Release();
    }
}

// A packed record keeps its stored type, but a caller asking for another concrete type gets its
// pixels converted into that type; the unspecified type takes the stored one.
TEST(ImageBufferRecordTest, APackedRecordLoadsInTheRequestedType) {
    Ref<cKWBuffer> source(Patterned(3, 2, 5, 16));
    Ref<cRamRecord> record(new cRamRecord);
    Ref<cKWBufferResource> resource(new cKWBufferResource);
    resource->SetBuffer(source.get());
    ASSERT_TRUE(resource->SaveToSerialRecord(record.get(), kKWBufferResourceWriteVersion2));
    const cKWBufferColorType argb(cKWBufferColorType::kColorTypeARGB8888, 32);
    cIKWBuffer* back = nullptr;
    ASSERT_TRUE(LoadRecord(record->mBytes, argb, &back));
    EXPECT_EQ(back->GetColorType(), argb);
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 3; ++x) {
            uint8 r = 0, g = 0, b = 0, r2 = 0, g2 = 0, b2 = 0;
            source->ConvertNativeValueToRGB(source->GetPixel(x, y), r, g, b);
            back->ConvertNativeValueToRGB(back->GetPixel(x, y), r2, g2, b2);
            EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{r2, g2, b2})) << x << "," << y;
        }
    back->Release();
    ASSERT_TRUE(LoadRecord(record->mBytes, cKWBufferColorType(), &back));
    EXPECT_EQ(back->GetColorType(), source->GetColorType());
    back->Release();
}

TEST(ImageBufferRecordTest, Version1FromAPaddedBufferLoadsBackIdentically) {
    Ref<cKWBuffer> source(Patterned(3, 5, 4, 16));
    ASSERT_GT(source->GetColorSurfaceStride(), 6) << "rows are padded";
    Ref<cKWPersistBufferResourceFactory> factory(new cKWPersistBufferResourceFactory);
    Ref<cRamRecord> record(new cRamRecord);
    ASSERT_TRUE(factory->SaveToSerialRecord(source.get(), record.get(), false));
    EXPECT_EQ(load_le32(record->mBytes.data()), 1u);
    EXPECT_EQ(record->mBytes.size(), 20u + 3 * 2 * 5);
    record->SeekAbsolute(0);
    cIKWBuffer* back = nullptr;
    ASSERT_TRUE(factory->LoadFromSerialRecord(&back, record.get(), 0));
    EXPECT_EQ(Differ(source.get(), back), "");
    back->Release();
}

TEST(ImageBufferRecordTest, Version0TakesTheLowBitsOfEachWordInTheRequestedType) {
    std::vector<uint8> v;
    Put32(v, kKWBufferResourceType);
    Put32(v, 2);
    Put32(v, 1);
    Put32(v, 0xABCD1234);
    Put32(v, 0x0000FFFF);
    cIKWBuffer* back = nullptr;
    ASSERT_TRUE(LoadRecord(v, cKWBufferColorType(cKWBufferColorType::kColorTypeRGB565, 16), &back));
    EXPECT_EQ(back->GetPixel(0, 0), 0x1234u);
    EXPECT_EQ(back->GetPixel(1, 0), 0xFFFFu);
    back->Release();
    // The image resources' own version 0 is marked with their type and loads as the 16-bit default.
    std::vector<uint8> own;
    Put32(own, kKWPersistBufferResourceType);
    Put32(own, 1);
    Put32(own, 1);
    Put32(own, 0x00F800);
    Ref<cKWPersistBufferResourceFactory> factory(new cKWPersistBufferResourceFactory);
    Ref<cRamRecord> record(new cRamRecord(own));
    ASSERT_TRUE(factory->LoadFromSerialRecord(&back, record.get(), 0));
    EXPECT_EQ(back->GetPixel(0, 0), 0xF800u);
    back->Release();
}

TEST(ImageBufferRecordTest, TheBitmapFormLoadsUncompressedPictures) {
    // 4 bits, odd width 3: exactly three pixels per row, bottom row stored first.
    const std::vector<uint8> rows = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};
    cIKWBuffer* back = nullptr;
    ASSERT_TRUE(LoadRecord(Bitmap(3, 2, 4, 0, Palette(16), rows), cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32), &back) == false)
        << "4-bit sources go only into 16-bit buffers";
    ASSERT_TRUE(LoadRecord(Bitmap(3, 2, 4, 0, Palette(16), rows), cKWBufferColorType(cKWBufferColorType::kColorTypeRGB565, 16), &back));
    const uint32 expected[2][3] = {{4, 5, 6}, {1, 2, 3}}; // top row first
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 3; ++x) {
            const uint32 i = expected[y][x];
            EXPECT_EQ(back->GetPixel(x, y), back->ConvertRGBValueToNative(uint8(255 - i), uint8(i * 5), uint8(i * 9)));
        }
    back->Release();
    // 8 bits into an 8-bit buffer copies the indexes; into a 32-bit buffer fails.
    const std::vector<uint8> rows8 = {7, 8, 0, 0};
    ASSERT_TRUE(LoadRecord(Bitmap(2, 1, 8, 0, Palette(256), rows8), cKWBufferColorType(cKWBufferColorType::kColorType8Bit, 8), &back));
    EXPECT_EQ(back->GetPixel(1, 0), 8u);
    back->Release();
    EXPECT_FALSE(LoadRecord(Bitmap(2, 1, 8, 0, Palette(256), rows8), cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32), &back));
    // A run-length bitmap is not an image buffer record.
    EXPECT_FALSE(LoadRecord(Bitmap(2, 1, 8, 1, Palette(256), {2, 7, 0, 1}), cKWBufferColorType(cKWBufferColorType::kColorType8Bit, 8), &back));
}

TEST(ImageBufferRecordTest, TheWriteVersionStackChoosesTheSavedForm) {
    Ref<cKWBufferResourceFactory> factory(new cKWBufferResourceFactory);
    EXPECT_FALSE(factory->PopWriteVersion());
    EXPECT_EQ(factory->GetWriteVersion(), 2u);
    Ref<cKWBuffer> source(Patterned(5, 3, 5, 16));
    ASSERT_TRUE(factory->PushWriteVersion(kKWBufferResourceWriteBitmap24));
    Ref<cRamRecord> bitmap(new cRamRecord);
    ASSERT_TRUE(factory->SaveToSerialRecord(source.get(), bitmap.get()));
    ASSERT_EQ(bitmap->mBytes[0], 'B');
    EXPECT_EQ(bitmap->mBytes.size(), 54u + 16 * 3);
    // Read back through the bitmap path: the same channels in every pixel.
    cIKWBuffer* back = nullptr;
    ASSERT_TRUE(LoadRecord(bitmap->mBytes, source->GetColorType(), &back));
    EXPECT_EQ(Differ(source.get(), back), "");
    back->Release();
    EXPECT_TRUE(factory->PopWriteVersion());
    Ref<cRamRecord> plain(new cRamRecord);
    ASSERT_TRUE(factory->SaveToSerialRecord(source.get(), plain.get()));
    EXPECT_EQ(load_le32(plain->mBytes.data()), 2u);
    // Other write versions and 24-bit saves of 32-bit buffers fail without writing.
    factory->PushWriteVersion(7);
    Ref<cRamRecord> none(new cRamRecord);
    EXPECT_FALSE(factory->SaveToSerialRecord(source.get(), none.get()));
    EXPECT_TRUE(none->mBytes.empty());
    factory->PopWriteVersion();
    factory->PushWriteVersion(kKWBufferResourceWriteBitmap24);
    Ref<cKWBuffer> wide(Patterned(2, 2, 9, 32));
    EXPECT_FALSE(factory->SaveToSerialRecord(wide.get(), none.get()));
}

// A record that refuses the writes (a full disk) makes the save fail, in both saved forms.
TEST(ImageBufferRecordTest, ASaveWhoseWritesAreRefusedFails) {
    Ref<cKWBufferResourceFactory> factory(new cKWBufferResourceFactory);
    Ref<cKWBuffer> source(Patterned(5, 3, 5, 16));
    for (const uint32 version : {kKWBufferResourceWriteBitmap24, 2u}) {
        factory->PushWriteVersion(version);
        Ref<cRamRecord> full(new cRamRecord);
        full->mReadOnly = true;
        EXPECT_FALSE(factory->SaveToSerialRecord(source.get(), full.get())) << version;
        factory->PopWriteVersion();
    }
}

// The factory's file forms: a record written as a file reads back whole in either write version,
// through a resource it makes itself; what is not such a file, or names nothing, gives no buffer.
TEST(ImageBufferRecordTest, TheFactoryReadsBackTheRecordFilesItWrites) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::filesystem::path folder = tmp != nullptr ? tmp : "/tmp";
    const std::string path = (folder / "image_buffer_record.bin").string();
    Ref<cKWBufferResourceFactory> factory(new cKWBufferResourceFactory);
    Ref<cKWBuffer> source(Patterned(5, 3, 5, 16));
    const cKWBufferColorType asked(cKWBufferColorType::kColorTypeARGB8888, 32);
    for (const uint32 version : {kKWBufferResourceWriteVersion2, kKWBufferResourceWriteBitmap24}) {
        SCOPED_TRACE(version);
        factory->PushWriteVersion(version);
        ASSERT_TRUE(factory->SaveToFile(cJNString(path.c_str()), source.get()));
        factory->PopWriteVersion();
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0] == 'B' && bytes[1] == 'M', version == kKWBufferResourceWriteBitmap24);
        cIKWBuffer* back = nullptr;
        ASSERT_TRUE(factory->LoadFromFile(cJNString(path.c_str()), &back, 0, source->GetColorType(), 0));
        EXPECT_EQ(Differ(source.get(), back), "");
        back->Release();
    }

    EXPECT_FALSE(factory->SaveToFile(cJNString(path.c_str()), nullptr));
    const std::string foreign = (folder / "image_buffer_record.txt").string();
    std::ofstream(foreign, std::ios::binary) << "not a picture at all";
    std::ofstream((folder / "image_buffer_record.empty").string(), std::ios::binary);
    for (const std::string& name : {foreign, (folder / "image_buffer_record.empty").string(), path + ".missing"}) {
        cIKWBuffer* out = source.get();
        EXPECT_FALSE(factory->LoadFromFile(cJNString(name.c_str()), &out, 0, asked, 0)) << name;
        EXPECT_EQ(out, nullptr) << name;
    }
    cIKWBuffer* out = source.get();
    EXPECT_FALSE(factory->LoadFromResourceId(7, &out, 0, asked, 0));
    EXPECT_EQ(out, nullptr);
    out = source.get();
    EXPECT_FALSE(factory->LoadFromResourceId(nullptr, 7, &out));
    EXPECT_EQ(out, nullptr);
}

// The factory makes and serves only resources of its own type.
TEST(ImageBufferRecordTest, TheFactoryServesOnlyItsOwnResourceType) {
    Ref<cKWBufferResourceFactory> factory(new cKWBufferResourceFactory);
    void* made = nullptr;
    EXPECT_FALSE(factory->CreateInstance(kKWBufferResourceType + 1, kIKWPersistResourceIID, &made));
    EXPECT_EQ(made, nullptr);
    ASSERT_TRUE(factory->CreateInstance(kKWBufferResourceType, kIKWPersistResourceIID, &made));
    auto* resource = static_cast<cIKWPersistResource*>(made);
    Ref<cKWBuffer> source(Patterned(3, 2, 5, 16));
    Ref<cRamRecord> saved(new cRamRecord);
    ASSERT_TRUE(factory->SaveToSerialRecord(source.get(), saved.get()));

    // Of another type, the resource is neither read nor written.
    resource->SetType(kKWBufferResourceType + 1);
    Ref<cRamRecord> record(new cRamRecord(saved->mBytes));
    EXPECT_FALSE(factory->SerialRead(*resource, *record.get()));
    Ref<cRamRecord> none(new cRamRecord);
    EXPECT_FALSE(factory->SerialWrite(*resource, *none.get()));
    EXPECT_TRUE(none->mBytes.empty());

    resource->SetType(kKWBufferResourceType);
    ASSERT_TRUE(factory->SerialRead(*resource, *record.get()));
    cIKWBuffer* held = nullptr;
    ASSERT_TRUE(resource->QueryInterface(kIKWBufferIID, reinterpret_cast<void**>(&held)));
    EXPECT_EQ(Differ(source.get(), held), "");
    held->Release();
    Ref<cRamRecord> again(new cRamRecord);
    ASSERT_TRUE(factory->SerialWrite(*resource, *again.get()));
    EXPECT_EQ(again->mBytes, saved->mBytes);
    resource->Release();
}

// The in-memory bitmap record answers its size through the out-parameter form as well: the
// block's size, 0 once there is no block.
TEST(ImageBufferRecordTest, TheBitmapRecordGivesItsSizeThroughAnOutParameter) {
    cJNAutoRefCount<cKWDBRecordBitmapRes> record(new cKWDBRecordBitmapRes);
    uint32 size = 99;
    EXPECT_TRUE(record->GetSize(size));
    EXPECT_EQ(size, 0u);
    record->SetBlock({1, 2, 3, 4, 5});
    EXPECT_TRUE(record->GetSize(size));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(record->InitFromBitmapResource(nullptr, 1)) << "no bitmap resources here";
}

TEST(ImageBufferRecordTest, DamagedRecordsAreRefused) {
    // A version 2 record of 2 x 2 RGB565 pixels whose REF stream claims more than the picture.
    std::vector<uint8> pixels(2 * 2 * 2 * 4, 0x5A);
    std::vector<uint8> stream(pixels.size() * 2 + 1024);
    const int32 length = encoderef(reinterpret_cast<const char*>(pixels.data()), int32(pixels.size()),
                                   reinterpret_cast<char*>(stream.data()), nullptr);
    ASSERT_GT(length, 0);
    auto version2 = [&](uint32 width, uint32 height, uint32 claimedS) {
        std::vector<uint8> v;
        Put32(v, 2);
        Put32(v, claimedS);
        Put32(v, width);
        Put32(v, height);
        Put32(v, 5);
        Put32(v, uint32(length) + 4);
        v.insert(v.end(), stream.begin(), stream.begin() + length);
        return v;
    };
    std::vector<uint8> version1;
    Put32(version1, 1);
    Put32(version1, 7);
    Put32(version1, 2);
    Put32(version1, 2);
    Put32(version1, 5);
    version1.resize(version1.size() + 8, 0);
    std::vector<uint8> huge;
    Put32(huge, 1);
    Put32(huge, 0);
    Put32(huge, 20000);
    Put32(huge, 1);
    Put32(huge, 9);
    std::vector<uint8> giantV0;
    Put32(giantV0, kKWBufferResourceType);
    Put32(giantV0, 4096);
    Put32(giantV0, 4096);
    std::vector<uint8> version3;
    Put32(version3, 3);
    Put32(version3, 0);
    const struct {
        const char* name;
        std::vector<uint8> bytes;
    } cases[] = {
        {"a REF stream that unpacks to more than the picture", version2(2, 2, uint32(length) + 4)},
        {"a stated size past the record", version2(2, 2, 100000)},
        {"a stated size below 4", version2(2, 2, 3)},
        {"a version 1 size that is not the picture's", version1},
        {"20000 pixels wide", huge},
        {"a version 0 picture larger than the record", giantV0},
        {"version 3", version3},
        {"no header", {1, 0}},
    };
    for (const auto& c : cases) {
        cIKWBuffer* back = nullptr;
        EXPECT_FALSE(LoadRecord(c.bytes, cKWBufferColorType(), &back)) << c.name;
    }

    // A bitmap whose colours-used count says more entries than the record holds: whatever the
    // count, the entries past the 256 kept are skipped only when they are there.
    const cKWBufferColorType grey(cKWBufferColorType::kColorType8Bit, 8);
    std::vector<uint8> palette = Palette(256);
    cIKWBuffer* back = nullptr;
    ASSERT_TRUE(LoadRecord(Bitmap(2, 1, 8, 0, palette, {1, 2, 0, 0}, 256), grey, &back));
    back->Release();
    for (const uint32 colorsUsed : {257u, 0x40000100u, 0x80000000u}) {
        back = nullptr;
        EXPECT_FALSE(LoadRecord(Bitmap(2, 1, 8, 0, palette, {1, 2, 0, 0}, colorsUsed), grey, &back)) << colorsUsed;
        if (back != nullptr)
            back->Release();
    }
}

// --- Bitmap and Targa image resources ----------------------------------------------------------

struct TgaSpec {
    uint8 type = 2;
    uint16 width = 0, height = 0;
    uint8 depth = 24, descriptor = 0;
    std::vector<uint8> pixels;
};

std::vector<uint8> Targa(const TgaSpec& s) {
    std::vector<uint8> v{0, 0, s.type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(v, s.width);
    Put16(v, s.height);
    v.push_back(s.depth);
    v.push_back(s.descriptor);
    v.insert(v.end(), s.pixels.begin(), s.pixels.end());
    return v;
}

cIKWBuffer* LoadImageRecord(const std::vector<uint8>& bytes, cKWBufferColorType type) {
    Ref<cKWPersistBufferResource> resource(new cKWPersistBufferResource(type));
    Ref<cRamRecord> record(new cRamRecord(bytes));
    return resource->LoadFromRecord(*record.get(), 0) ? resource->GetBuffer() : nullptr;
}

// The screen answers ARGB4444, so the unspecified type resolves to it.
class ImageResourceTest : public testing::Test {
protected:
    ImageResourceTest() {
        gfx2d::SetScreenFormatSource({nullptr, [](cKWBufferColorType& type) {
                                          type = cKWBufferColorType(cKWBufferColorType::kColorTypeARGB4444, 16);
                                          return true;
                                      }});
    }
    ~ImageResourceTest() override { gfx2d::SetScreenFormatSource({}); }
};

TEST_F(ImageResourceTest, TrueColourPicturesOfTheUnspecifiedTypeAreDiffusedIntoARGB4444) {
    const cKWBufferColorType unspecified(cKWBufferColorType::kColorTypeUnspecified, 0);
    for (const uint8 level : {uint8(0x80), uint8(0x88)}) {
        std::vector<uint8> rows;
        for (int32 y = 0; y < 8; ++y)
            for (int32 x = 0; x < 12; ++x)
                rows.insert(rows.end(), {level, level, level});
        cIKWBuffer* dithered = LoadImageRecord(Bitmap(12, 8, 24, 0, {}, rows), unspecified);
        ASSERT_NE(dithered, nullptr);
        ASSERT_EQ(dithered->GetColorType().type, cKWBufferColorType::kColorTypeARGB4444);
        cIKWBuffer* plain =
            LoadImageRecord(Bitmap(12, 8, 24, 0, {}, rows), cKWBufferColorType(cKWBufferColorType::kColorTypeARGB4444, 16));
        ASSERT_NE(plain, nullptr);
        std::set<uint32> seen, plainSeen;
        for (int32 y = 0; y < 8; ++y)
            for (int32 x = 0; x < 12; ++x) {
                seen.insert(dithered->GetPixel(x, y));
                plainSeen.insert(plain->GetPixel(x, y));
            }
        if (level == 0x80)
            EXPECT_EQ(seen, (std::set<uint32>{0xF888}));
        else
            EXPECT_EQ(seen, (std::set<uint32>{0xF888, 0xF999}));
        EXPECT_EQ(plainSeen, (std::set<uint32>{0xF888})) << "an explicit ARGB4444 resource is not diffused";
        dithered->Release();
        plain->Release();
    }
}

TEST_F(ImageResourceTest, TargaRecordsLoadInEveryRowOrderAndPacketsStopAtThePicturesEnd) {
    const cKWBufferColorType argb(cKWBufferColorType::kColorTypeARGB8888, 32);
    TgaSpec bottomUp{.width = 2, .height = 2, .depth = 32, .descriptor = 8};
    bottomUp.pixels = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 128, 10, 11, 12, 0};
    TgaSpec topDown = bottomUp;
    topDown.descriptor = 0x28;
    topDown.pixels = {7, 8, 9, 128, 10, 11, 12, 0, 1, 2, 3, 255, 4, 5, 6, 255};
    cIKWBuffer* a = LoadImageRecord(Targa(bottomUp), argb);
    cIKWBuffer* b = LoadImageRecord(Targa(topDown), argb);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Differ(a, b), "");
    EXPECT_EQ(a->GetPixel(0, 0), 0x80090807u);
    EXPECT_EQ(a->GetPixel(1, 1), 0xFF060504u);
    a->Release();
    b->Release();

    // Run-length: a run of 128 in a 3-pixel picture is cut, as is a raw packet that reaches past it;
    // packets that end before the picture is full (a raw packet longer than the data, a last packet
    // missing) leave it half read, and the load fails.
    TgaSpec packed{.type = 10, .width = 3, .height = 1, .depth = 24};
    packed.pixels = {0xFF, 1, 2, 3};
    cIKWBuffer* c = LoadImageRecord(Targa(packed), argb);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetPixel(2, 0), 0xFF030201u);
    c->Release();
    packed.pixels = {0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    c = LoadImageRecord(Targa(packed), argb);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetPixel(2, 0), 0xFF090807u);
    c->Release();
    for (const std::vector<uint8>& cut : {std::vector<uint8>{0x7F, 1, 2, 3, 4, 5, 6}, std::vector<uint8>{0x81, 1, 2, 3}})
    {
        packed.pixels = cut;
        EXPECT_EQ(LoadImageRecord(Targa(packed), argb), nullptr) << cut.size() << " bytes of packets";
    }

    // Colour-mapped and other depths are refused.
    TgaSpec mapped{.type = 1, .width = 1, .height = 1, .depth = 8, .pixels = {0}};
    EXPECT_EQ(LoadImageRecord(Targa(mapped), argb), nullptr);
    TgaSpec eight{.width = 1, .height = 1, .depth = 8, .pixels = {0}};
    EXPECT_EQ(LoadImageRecord(Targa(eight), argb), nullptr);
}

TEST_F(ImageResourceTest, TargaPicturesKeepTheOpaqueTopBitsOfRgb555AndXrgbBuffers) {
    // Red, then black; in 24 bits and in 16 bits with one alpha bit, clear in both pixels. The top
    // bits are set as in the buffer's own colours and in every blit's pixels.
    TgaSpec deep{.width = 2, .height = 1, .depth = 24, .descriptor = 0x20, .pixels = {0, 0, 0xF8, 0, 0, 0}};
    TgaSpec narrow{.width = 2, .height = 1, .depth = 16, .descriptor = 0x21, .pixels = {0x00, 0x7C, 0x00, 0x00}};
    const struct {
        cKWBufferColorType type;
        const TgaSpec* picture;
        uint32 red, black;
    } cases[] = {
        {cKWBufferColorType(cKWBufferColorType::kColorTypeRGB555, 16), &deep, 0xFC00, 0x8000},
        {cKWBufferColorType(cKWBufferColorType::kColorTypeRGB555, 16), &narrow, 0xFC00, 0x8000},
        {cKWBufferColorType(cKWBufferColorType::kColorTypeXRGB8888, 32), &deep, 0xFFF80000u, 0xFF000000u},
        {cKWBufferColorType(cKWBufferColorType::kColorTypeXRGB8888, 32), &narrow, 0xFFFF0000u, 0xFF000000u},
    };
    for (const auto& c : cases) {
        cIKWBuffer* b = LoadImageRecord(Targa(*c.picture), c.type);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetPixel(0, 0), c.red) << "type " << c.type.type << ", depth " << int(c.picture->depth);
        EXPECT_EQ(b->GetPixel(1, 0), c.black) << "type " << c.type.type << ", depth " << int(c.picture->depth);
        b->Release();
    }
    // The same red as a bitmap, as the buffer converts it.
    cIKWBuffer* bitmap = LoadImageRecord(Bitmap(1, 1, 24, 0, {}, {0, 0, 0xF8, 0}),
                                         cKWBufferColorType(cKWBufferColorType::kColorTypeRGB555, 16));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixel(0, 0), 0xFC00u);
    bitmap->Release();
}

TEST_F(ImageResourceTest, BitmapRecordsAndFilesDecodeRunLengthWithDeltas) {
    const cKWBufferColorType grey(cKWBufferColorType::kColorType8Bit, 8);
    // 4 x 2: a run of 2, a delta of (1, 1), a run of 1, end of bitmap.
    const std::vector<uint8> rle = {2, 9, 0, 2, 1, 1, 1, 7, 0, 1};
    cIKWBuffer* f = LoadImageRecord(Bitmap(4, 2, 8, 1, Palette(256), rle), grey);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetPixel(0, 1), 9u);
    EXPECT_EQ(f->GetPixel(1, 1), 9u);
    EXPECT_EQ(f->GetPixel(2, 1), 0u);
    EXPECT_EQ(f->GetPixel(3, 0), 7u);
    f->Release();
    // A run past the end of the image block is cut there.
    f = LoadImageRecord(Bitmap(4, 1, 8, 1, Palette(256), {255, 3, 0, 1}), grey);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetPixel(3, 0), 3u);
    f->Release();
    // The same bitmap as a file on disk; an 8-bit file into a 32-bit buffer takes the palette.
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string path = (std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "image_resource.bmp").string();
    const std::vector<uint8> file = Bitmap(4, 2, 8, 1, Palette(256), rle);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    Ref<cKWPersistBufferResourceFactory> factory(new cKWPersistBufferResourceFactory);
    cIKWBuffer* loaded = nullptr;
    ASSERT_TRUE(factory->LoadFromFile(cJNString(path.c_str()), &loaded, 0,
                                      cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32), 0));
    EXPECT_EQ(loaded->GetPixel(3, 0), 0xFFF8233Fu); // palette entry 7: blue 63, green 35, red 248
    loaded->Release();
    EXPECT_FALSE(factory->LoadFromFile(cJNString((path + ".missing").c_str()), &loaded, 0, grey, 0));
    EXPECT_EQ(loaded, nullptr);
}

// Sizes from the headers: a negative bitmap height means rows stored top first; a height of
// INT32_MIN is refused, and so are Targa pictures whose sides' product is far past the size limit
// (no 16 GiB block is asked for) or that are wider than the side limit.
TEST_F(ImageResourceTest, TopDownBitmapsAndOversizeHeadersOfBothFormats) {
    const cKWBufferColorType grey(cKWBufferColorType::kColorType8Bit, 8);
    const std::vector<uint8> rows = {1, 2, 0, 0, 3, 4, 0, 0};
    cIKWBuffer* back = nullptr;
    ASSERT_TRUE(LoadRecord(Bitmap(2, -2, 8, 0, Palette(256), rows), grey, &back));
    EXPECT_EQ(back->Height(), 2u);
    EXPECT_EQ(back->GetPixel(0, 0), 1u) << "the first stored row is the top one";
    EXPECT_EQ(back->GetPixel(1, 1), 4u);
    back->Release();
    cIKWBuffer* topDown = LoadImageRecord(Bitmap(2, -2, 8, 0, Palette(256), rows), grey);
    ASSERT_NE(topDown, nullptr);
    EXPECT_EQ(topDown->GetPixel(0, 0), 1u);
    topDown->Release();
    back = nullptr;
    EXPECT_FALSE(LoadRecord(Bitmap(2, INT32_MIN, 8, 0, Palette(256), rows), grey, &back));
    EXPECT_EQ(LoadImageRecord(Bitmap(2, INT32_MIN, 8, 0, Palette(256), rows), grey), nullptr);

    const cKWBufferColorType argb(cKWBufferColorType::kColorTypeARGB8888, 32);
    for (const auto& [w, h] : {std::pair<uint16, uint16>{65535, 65535}, {20000, 1}}) {
        TgaSpec huge{.width = w, .height = h, .depth = 32, .pixels = std::vector<uint8>(64, 1)};
        EXPECT_EQ(LoadImageRecord(Targa(huge), argb), nullptr) << w << " x " << h;
    }
}

// A header claiming a large picture over a record that holds none of it (or far too little to
// fill it) is refused before the picture's block is asked for: a record of a few dozen bytes must
// not cost the hundreds of megabytes its header may claim.
TEST_F(ImageResourceTest, HeadersClaimingMorePixelsThanTheRecordHoldsAreRefusedBeforeTheBlockIsMade) {
    const cKWBufferColorType argb(cKWBufferColorType::kColorTypeARGB8888, 32);
    const std::vector<uint8> bitmap = Bitmap(8192, 8192, 24, 0, {}, std::vector<uint8>(64, 1));
    const std::vector<uint8> targa = Targa({.width = 8192, .height = 8192, .depth = 32, .pixels = std::vector<uint8>(64, 1)});
    // Run packets of 128 pixels each: 8 KiB of them cannot fill 8192 x 8192.
    std::vector<uint8> runs;
    for (int i = 0; i < 1600; ++i)
        runs.insert(runs.end(), {0xFF, 1, 2, 3, 4});
    const std::vector<uint8> packets = Targa({.type = 10, .width = 8192, .height = 8192, .depth = 32, .pixels = runs});
    // A packed image record whose stream of 8 bytes claims 4096 x 4096 pixels.
    std::vector<uint8> packed;
    Put32(packed, gfx2d::kImageRecordVersion2);
    Put32(packed, 12);
    Put32(packed, 4096);
    Put32(packed, 4096);
    Put32(packed, uint32(cKWBufferColorType::kColorTypeARGB8888));
    Put32(packed, 12);
    packed.insert(packed.end(), {0x10, 0xFB, 0x01, 0x00, 0x00, 0xFC, 0, 0});

    const auto resource = [&](const std::vector<uint8>& bytes) {
        cIKWBuffer* out = LoadImageRecord(bytes, argb);
        if (out != nullptr)
            out->Release();
        return out != nullptr;
    };
    const auto record = [&](const std::vector<uint8>& bytes) {
        cIKWBuffer* out = nullptr;
        const bool ok = LoadRecord(bytes, argb, &out);
        if (out != nullptr)
            out->Release();
        return ok;
    };
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string path = (std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "claiming.bmp").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bitmap.data()), std::streamsize(bitmap.size()));
    const auto file = [&] {
        Ref<cKWPersistBufferResourceFactory> factory(new cKWPersistBufferResourceFactory);
        cIKWBuffer* out = nullptr;
        const bool ok = factory->LoadFromFile(cJNString(path.c_str()), &out, 0, argb, 0);
        if (out != nullptr)
            out->Release();
        return ok;
    };
    struct Case {
        const char* name;
        std::function<bool()> load;
    };
    const std::vector<Case> cases = {
        {"bitmap file", file},
        {"bitmap image resource", [&] { return resource(bitmap); }},
        {"bitmap image buffer record", [&] { return record(bitmap); }},
        {"Targa image resource", [&] { return resource(targa); }},
        {"Targa packets", [&] { return resource(packets); }},
        {"packed image buffer record", [&] { return record(packed); }},
    };
    for (const Case& c : cases) {
        bool loaded = true;
        const int64 largest = LargestAllocation([&] { loaded = c.load(); });
        EXPECT_FALSE(loaded) << c.name;
        if (largest >= 0)
            EXPECT_LT(largest, int64(1) << 20) << c.name;
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

TEST_F(ImageResourceTest, PalettedAndTrueColourBitmapsReachA16BitBufferUpright) {
    // 3 x 2 pictures, bottom row stored first, each row padded to 4 bytes: the stored rows hold
    // palette entries 1, 2, 3 and 3, 2, 1 (4-bit high nibble first), or those colours themselves.
    const std::vector<uint8> palette = Palette(16);
    std::vector<uint8> trueColour;
    for (const int32 row : {0, 1}) {
        for (int32 x = 0; x < 3; ++x) {
            const int32 i = row == 0 ? x + 1 : 3 - x;
            trueColour.insert(trueColour.end(), palette.begin() + i * 4, palette.begin() + i * 4 + 3);
        }
        trueColour.insert(trueColour.end(), 3, 0);
    }
    const struct {
        const char* name;
        std::vector<uint8> bitmap;
    } cases[] = {
        {"4-bit", Bitmap(3, 2, 4, 0, palette, {0x12, 0x30, 0, 0, 0x32, 0x10, 0, 0})},
        {"8-bit", Bitmap(3, 2, 8, 0, Palette(256), {1, 2, 3, 0, 3, 2, 1, 0})},
        {"24-bit", Bitmap(3, 2, 24, 0, {}, trueColour)},
    };
    // Entry i is blue 9i, green 5i, red 255 - i.
    const uint32 top[3] = {0xF863, 0xF842, 0xF821}, bottom[3] = {0xF821, 0xF842, 0xF863};
    const cKWBufferColorType rgb565(cKWBufferColorType::kColorTypeRGB565, 16);
    for (const auto& c : cases) {
        cIKWBuffer* viaImage = LoadImageRecord(c.bitmap, rgb565);
        cIKWBuffer* viaRecord = nullptr;
        ASSERT_TRUE(LoadRecord(c.bitmap, rgb565, &viaRecord)) << c.name;
        ASSERT_NE(viaImage, nullptr) << c.name;
        for (cIKWBuffer* b : {viaImage, viaRecord}) {
            ASSERT_EQ(b->GetColorType().type, cKWBufferColorType::kColorTypeRGB565) << c.name;
            for (int32 x = 0; x < 3; ++x) {
                EXPECT_EQ(b->GetPixel(x, 0), top[x]) << c.name << " x " << x;
                EXPECT_EQ(b->GetPixel(x, 1), bottom[x]) << c.name << " x " << x;
            }
            b->Release();
        }
    }
}

TEST_F(ImageResourceTest, RunLengthLiteralsAndLineEndsLandWhereTheyBelong) {
    const cKWBufferColorType grey(cKWBufferColorType::kColorType8Bit, 8);
    // 4 x 2, stored bottom row first. Buffer row 1 is the first stored row.
    const struct {
        const char* name;
        std::vector<uint8> rle;
        uint8 bottom[4], top[4];
    } cases[] = {
        {"an odd literal skips its pad byte; an end of line starts the next row",
         {0, 3, 4, 5, 6, 0xEE, 0, 0, 1, 8, 0, 1}, {4, 5, 6, 0}, {8, 0, 0, 0}},
        {"a literal past the image block is cut at its end", {0, 0, 0, 6, 1, 2, 3, 4, 5, 6}, {0, 0, 0, 0}, {1, 2, 3, 4}},
        {"pairs that end once the last row's pixels are reached need no end code", {0, 0, 4, 5}, {0, 0, 0, 0},
         {5, 5, 5, 5}},
    };
    for (const auto& c : cases) {
        cIKWBuffer* b = LoadImageRecord(Bitmap(4, 2, 8, 1, Palette(256), c.rle), grey);
        ASSERT_NE(b, nullptr) << c.name;
        for (int32 x = 0; x < 4; ++x) {
            EXPECT_EQ(b->GetPixel(x, 1), c.bottom[x]) << c.name << " x " << x;
            EXPECT_EQ(b->GetPixel(x, 0), c.top[x]) << c.name << " x " << x;
        }
        b->Release();
    }
}

// Pairs that run out before the picture's pixels are all reached, with no end of bitmap, leave the
// rest of it missing: the load fails, from a record and from a file, rather than show it black.
TEST_F(ImageResourceTest, RunLengthBitmapsCutShortFail) {
    const cKWBufferColorType grey(cKWBufferColorType::kColorType8Bit, 8);
    const struct {
        const char* name;
        std::vector<uint8> rle;
    } cases[] = {
        {"the first row only", {4, 3, 0, 0}},
        {"a literal longer than the pairs", {0, 0, 0, 9, 7, 7}},
        {"a delta without its offsets", {4, 3, 0, 2}},
        {"the last row short of its pixels", {4, 3, 0, 0, 3, 1}},
    };
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string path = (std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "cut_short.bmp").string();
    Ref<cKWPersistBufferResourceFactory> factory(new cKWPersistBufferResourceFactory);
    for (const auto& c : cases) {
        const std::vector<uint8> bitmap = Bitmap(4, 2, 8, 1, Palette(256), c.rle);
        EXPECT_EQ(LoadImageRecord(bitmap, grey), nullptr) << c.name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bitmap.data()), std::streamsize(bitmap.size()));
        cIKWBuffer* loaded = nullptr;
        EXPECT_FALSE(factory->LoadFromFile(cJNString(path.c_str()), &loaded, 0, grey, 0)) << c.name;
        EXPECT_EQ(loaded, nullptr) << c.name;
    }
    // The same pairs with an end of bitmap are a whole picture whose rest is left black.
    cIKWBuffer* ended = LoadImageRecord(Bitmap(4, 2, 8, 1, Palette(256), {4, 3, 0, 1}), grey);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->GetPixel(0, 1), 3u);
    EXPECT_EQ(ended->GetPixel(0, 0), 0u);
    ended->Release();
}

// A read-only record of more than 2 GiB that holds only its first and its last bytes: a read of
// what lies between fails, so the record costs no memory and a loader that reads the skipped
// bytes instead of passing them shows.
class SparseRecord final : public cKWPersistDBSerialRecord {
public:
    SparseRecord(std::vector<uint8> head, uint32 tailAt, std::vector<uint8> tail)
        : cKWPersistDBSerialRecord(nullptr, true), mHead(std::move(head)), mTailAt(tailAt), mTail(std::move(tail)) {
        SetAccessFlags(kKWPersistRecordAccessRead);
    }
    bool GetFieldVoid(void* buffer, uint32 n) override {
        const uint64 end = uint64(mPosition) + n;
        if (end <= mHead.size())
            std::memcpy(buffer, mHead.data() + mPosition, n);
        else if (mPosition >= mTailAt && end <= uint64(mTailAt) + mTail.size())
            std::memcpy(buffer, mTail.data() + (mPosition - mTailAt), n);
        else
            return false;
        mPosition += n;
        return true;
    }
    bool SetFieldVoid(const void*, uint32) override { return false; }
    uint32 GetSize() override { return mTailAt + uint32(mTail.size()); }
    bool SetSize(uint32) override { return false; }
    uint32 GetPosition() override { return mPosition; }
    bool SeekAbsolute(uint32 position) override {
        if (position > GetSize())
            return false;
        mPosition = position;
        return true;
    }
    bool SeekRelative(int32 delta) override {
        const int64 target = int64(mPosition) + delta;
        if (target < 0 || target > int64(GetSize()))
            return false;
        mPosition = uint32(target);
        return true;
    }

private:
    std::vector<uint8> mHead;
    uint32 mTailAt;
    std::vector<uint8> mTail;
    uint32 mPosition = 0;
};

// A bitmap whose header counts more palette entries than the 256 kept has the rest skipped: a skip
// of 2 GiB or more reaches the rows past it, with both image resources, and is not taken as a step
// back.
TEST(ImageRecordsPastTwoGiB, PaletteEntriesPastTheTableAreSkippedWhateverTheirCount) {
    const cKWBufferColorType grey(cKWBufferColorType::kColorType8Bit, 8);
    const std::vector<uint8> rows = {5, 6, 0, 0, 7, 8, 0, 0};
    for (const uint32 extra : {0x20000000u, 0x30000000u}) { // 2 GiB and 3 GiB of entries
        SCOPED_TRACE(extra);
        const std::vector<uint8> head = Bitmap(2, 2, 8, 0, Palette(256), {}, 256 + extra);
        const uint32 rowsAt = uint32(head.size()) + extra * 4;
        cIKWBuffer* back = nullptr;
        {
            Ref<cKWBufferResource> resource(new cKWBufferResource);
            Ref<SparseRecord> record(new SparseRecord(head, rowsAt, rows));
            ASSERT_TRUE(resource->LoadFromSerialRecord(record.get(), grey) && resource->GetBuffer(&back));
        }
        EXPECT_EQ(back->GetPixel(0, 1), 5u) << "the first stored row is the bottom one";
        EXPECT_EQ(back->GetPixel(1, 0), 8u);
        back->Release();
        Ref<cKWPersistBufferResource> resource(new cKWPersistBufferResource(grey));
        Ref<SparseRecord> record(new SparseRecord(head, rowsAt, rows));
        ASSERT_TRUE(resource->LoadFromRecord(*record.get(), 0));
        back = resource->GetBuffer();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetPixel(0, 1), 5u);
        EXPECT_EQ(back->GetPixel(1, 0), 8u);
        back->Release();
    }
}

TEST_F(ImageResourceTest, SerialReadKeepsTheResourcesBufferObject) {
    Ref<cKWPersistBufferResourceFactory> factory(new cKWPersistBufferResourceFactory);
    void* made = nullptr;
    ASSERT_TRUE(factory->CreateInstance(kKWPersistBufferResourceType, kIKWPersistBufferResourceIID, &made, 9, nullptr));
    auto* resource = static_cast<cIKWPersistBufferResource*>(made);
    EXPECT_EQ(resource->GetColorType(), cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32));
    cIKWBuffer* before = resource->GetBuffer();
    ASSERT_TRUE(before->Init(1, 1, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    void* face = nullptr;
    ASSERT_TRUE(resource->QueryInterface(kIKWPersistResourceIID, &face));
    auto* asResource = static_cast<cIKWPersistResource*>(face);
    asResource->SetType(kKWPersistBufferResourceType);
    TgaSpec picture{.width = 3, .height = 2, .depth = 24, .pixels = std::vector<uint8>(18, 0x40)};
    Ref<cRamRecord> record(new cRamRecord(Targa(picture)));
    ASSERT_TRUE(factory->SerialRead(*asResource, *record.get()));
    cIKWBuffer* after = resource->GetBuffer();
    EXPECT_EQ(after, before);
    EXPECT_EQ(after->Width(), 3u);
    EXPECT_EQ(after->GetPixel(2, 1), 0xFF404040u);
    EXPECT_FALSE(factory->SerialWrite(*asResource, *record.get()));
    after->Release();
    before->Release();
    asResource->Release();
    resource->Release();
}

} // namespace
