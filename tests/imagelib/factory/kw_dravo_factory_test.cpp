// The image reader, writer and factory: choosing modules by number, extension and probing; frames
// turned into every buffer colour type and back; saving areas; image resources through the
// resource manager; and the refusals that keep a caller's buffer as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/core/framework_fixture.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/images/kw_persist_buffer_resource.h"
#include "imagelib/dravo_test_support.h"
#include "imagelib/factory/dravo_module_lock.h"
#include "imagelib/factory/dravo_pixel_copy.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "imagelib/factory/kw_dravo_reader.h"
#include "imagelib/factory/kw_dravo_writer.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "largest_allocation.h"

namespace {

using dravotest::Frame;

// A reference-counted object made here and handed out through a scope.
template <typename T> struct Held {
    T* p;
    explicit Held(T* object) : p(object) { p->AddRef(); }
    ~Held() { p->Release(); }
    Held(const Held&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
};

std::string TempPath(const char* name) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    return (std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / name).string();
}

// A ready buffer of the type with pixels from a 32-bit frame, converted by the buffer itself; its
// reference count is 0 (a Held takes it).
cKWBuffer* BufferOf(const Frame& f, uint32 type) {
    auto* buffer = new cKWBuffer;
    EXPECT_TRUE(buffer->Init(uint32(f.info.width), uint32(f.info.height), cKWDravoFactory::ColorTypeOf(int32(type))));
    for (int32 y = 0; y < f.info.height; ++y)
        for (int32 x = 0; x < f.info.width; ++x) {
            const ARGB p = f.Colour(x, y);
            buffer->SetPixel(x, y, buffer->ConvertRGBAValueToNative(p.r, p.g, p.b, p.a));
        }
    return buffer;
}

class DravoFactoryTest : public testing::Test {
protected:
    Held<cKWDravoFactory> factory{new cKWDravoFactory};

    // Loads bytes held in memory through the factory into a fresh buffer.
    bool Load(const std::vector<uint8>& bytes, uint32 format, int32 type, cKWBuffer* buffer) {
        cMemoryFile file(bytes, cIKWFile::kAccessRead);
        return factory->LoadFromFile(&file, format, buffer, type);
    }
    std::vector<uint8> Save(cIKWBuffer* buffer, uint32 format, const char* name = "picture", uint32 quality = 100) {
        cMemoryFile file({}, cIKWFile::kAccessWrite);
        file.SetPath(name);
        if (!factory->SaveToFile(&file, format, buffer, quality))
            return {};
        return file.Bytes();
    }
};

TEST(DravoReaderTest, FormatNumbersExtensionsAndProbingChooseTheModule) {
    const std::vector<uint8> png = dravotest::Encode(kDravoFormatPNG, dravotest::Pattern32(3, 2, true));
    struct Case {
        const char* name;
        const char* path;
        uint32 format;
        bool begins;
    };
    const Case cases[] = {
        {"a row number", "", kDravoFormatPNG, true},
        {"probing", "", kDravoFormatProbe, true},
        {"extension", "shot.png", kDravoFormatByExtension, true},
        {"no extension falls back to probing", "shot", kDravoFormatByExtensionThenProbe, true},
        {"a wrong extension is believed", "shot.bmp", kDravoFormatByExtension, false},
        {"the GIF row on a PNG", "", kDravoFormatGIF, false},
        {"a spare row", "", 7, false},
        {"past the table", "", 1000, false},
    };
    for (const Case& c : cases) {
        cMemoryFile file(png, cIKWFile::kAccessRead);
        file.SetPath(c.path);
        Held<cKWDravoReader> reader(new cKWDravoReader);
        ASSERT_TRUE(reader->SetInput(&file)) << c.name;
        uint32 frames = 99;
        EXPECT_EQ(reader->BeginRead(c.format, frames), c.begins) << c.name << ": " << DRAVO_lasterror();
        if (c.begins) {
            EXPECT_EQ(frames, 1u) << c.name;
            uint32 again = 0;
            EXPECT_FALSE(reader->BeginRead(c.format, again)) << "a second read while reading";
            EXPECT_TRUE(reader->EndRead()) << c.name;
        } else {
            EXPECT_FALSE(reader->EndRead()) << c.name << ": nothing was left begun";
        }
        GINFO info{};
        uint8 pixel[4];
        EXPECT_FALSE(reader->GetFramePixels(&info, pixel, 4)) << "no read in progress";
    }
}

TEST(DravoReaderTest, AnExtensionGivenByNameChoosesTheModule) {
    const Frame f = dravotest::Pattern32(3, 2, true);
    const std::vector<uint8> png = dravotest::Encode(kDravoFormatPNG, f);
    for (const char* name : {".png", "png", "PNG"}) {
        cMemoryFile file(png, cIKWFile::kAccessRead);
        Held<cKWDravoReader> reader(new cKWDravoReader);
        ASSERT_TRUE(reader->SetInput(&file));
        uint32 frames = 0;
        ASSERT_TRUE(reader->BeginRead(name, frames)) << name << ": " << DRAVO_lasterror();
        EXPECT_EQ(frames, 1u) << name;
        EXPECT_FALSE(reader->BeginRead(name, frames)) << name << ": a second read while reading";
        cKWDravoInfo* info = reader->GetFrameInfo(0);
        ASSERT_NE(info, nullptr) << name;
        std::vector<uint8> pixels(size_t(f.rowBytes) * 2);
        EXPECT_TRUE(reader->GetFramePixels(info, pixels.data(), uint32(f.rowBytes))) << name;
        EXPECT_EQ(pixels, f.pixels) << name;
        reader->FreeGInfo(info);
        EXPECT_TRUE(reader->EndRead()) << name;
    }

    // No module for the extension, or nothing bound: nothing begun, and the lock is free for others.
    cMemoryFile file(png, cIKWFile::kAccessRead);
    Held<cKWDravoReader> reader(new cKWDravoReader);
    uint32 frames = 0;
    EXPECT_FALSE(reader->BeginRead(".png", frames)) << "unbound";
    ASSERT_TRUE(reader->SetInput(&file));
    for (const char* name : {".xyz", "", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(reader->BeginRead(name, frames)) << (name ? name : "null");
    EXPECT_FALSE(reader->EndRead()) << "nothing was left begun";
    bool free = false;
    std::thread other([&] {
        free = DravoModuleLock().try_lock();
        if (free)
            DravoModuleLock().unlock();
    });
    other.join();
    EXPECT_TRUE(free);
}

TEST(DravoReaderTest, BindingNeedsAnOpenFileWithTheRightAccessAndTheLastReleaseClosesIt) {
    cMemoryFile writeOnly({}, cIKWFile::kAccessWrite);
    cMemoryFile readable(dravotest::Encode(kDravoFormatBMP, dravotest::Pattern32(2, 2, false)), cIKWFile::kAccessRead);
    {
        Held<cKWDravoReader> reader(new cKWDravoReader);
        EXPECT_FALSE(reader->SetInput(&writeOnly));
        uint32 frames = 0;
        EXPECT_FALSE(reader->BeginRead(kDravoFormatBMP, frames)) << "still unbound";
        EXPECT_TRUE(reader->SetInput(&readable));
        EXPECT_EQ(readable.RefCount(), 1u);
    }
    EXPECT_FALSE(readable.IsOpen()) << "the last reference closes the bound file";
    EXPECT_EQ(readable.RefCount(), 0u);

    Held<cKWDravoWriter> writer(new cKWDravoWriter);
    cMemoryFile readOnly({}, cIKWFile::kAccessRead);
    EXPECT_FALSE(writer->SetOutput(&readOnly));
}

TEST(DravoWriterTest, WritersChooseByNumberOrExtensionAndNeverProbe) {
    const Frame f = dravotest::Pattern32(2, 2, false);
    struct Case {
        const char* path;
        uint32 format;
        bool begins;
        uint8 firstByte;
    };
    const Case cases[] = {{"a.png", kDravoFormatByExtension, true, 0x89},
                          {"a.png", kDravoFormatProbe, false, 0},
                          {"a.tga", kDravoFormatByExtensionThenProbe, true, 0},
                          {"a.xyz", kDravoFormatByExtension, false, 0},
                          {"a.xyz", kDravoFormatBMP, true, 'B'}};
    for (const Case& c : cases) {
        cMemoryFile file({}, cIKWFile::kAccessWrite);
        file.SetPath(c.path);
        Held<cKWDravoWriter> writer(new cKWDravoWriter);
        ASSERT_TRUE(writer->SetOutput(&file));
        ASSERT_EQ(writer->BeginWrite(c.format, 1), c.begins) << c.path << " " << c.format;
        if (!c.begins)
            continue;
        GINFO info = f.info;
        EXPECT_TRUE(writer->PutFramePixels(&info, const_cast<uint8*>(f.pixels.data()), uint32(f.rowBytes)));
        EXPECT_TRUE(writer->EndWrite());
        ASSERT_FALSE(file.Bytes().empty());
        EXPECT_EQ(file.Bytes()[0], c.firstByte) << c.path;
    }

    // A name whose extension no module writes fails and leaves the lock free for others.
    cMemoryFile file({}, cIKWFile::kAccessWrite);
    Held<cKWDravoWriter> writer(new cKWDravoWriter);
    ASSERT_TRUE(writer->SetOutput(&file));
    EXPECT_FALSE(writer->BeginWrite("picture.xyz", 1));
    bool free = false;
    std::thread other([&] {
        free = DravoModuleLock().try_lock();
        if (free)
            DravoModuleLock().unlock();
    });
    other.join();
    EXPECT_TRUE(free);
}

TEST(DravoWriterTest, AnExtensionGivenByNameChoosesTheModuleAndRebindingEndsTheWrite) {
    const Frame f = dravotest::Pattern32(2, 2, false);
    cMemoryFile first({}, cIKWFile::kAccessWrite);
    cMemoryFile second({}, cIKWFile::kAccessWrite);
    Held<cKWDravoWriter> writer(new cKWDravoWriter);
    GINFO info = f.info;
    EXPECT_FALSE(writer->PutFramePixels(&info, const_cast<uint8*>(f.pixels.data()), uint32(f.rowBytes)))
        << "no write in progress";
    EXPECT_FALSE(writer->EndWrite());
    EXPECT_FALSE(writer->BeginWrite(".bmp", 1)) << "no output bound";
    ASSERT_TRUE(writer->SetOutput(&first));
    ASSERT_TRUE(writer->BeginWrite(".bmp", 1)) << DRAVO_lasterror();
    EXPECT_FALSE(writer->BeginWrite(".png", 1)) << "a second write while writing";
    EXPECT_TRUE(writer->PutFramePixels(&info, const_cast<uint8*>(f.pixels.data()), uint32(f.rowBytes)));
    // Binding another file ends the write in progress: the first file holds the finished picture.
    ASSERT_TRUE(writer->SetOutput(&second));
    ASSERT_GE(first.Bytes().size(), 2u);
    EXPECT_EQ(first.Bytes()[0], 'B');
    EXPECT_EQ(first.Bytes()[1], 'M');
    EXPECT_FALSE(writer->EndWrite()) << "the write ended with the rebinding";
    ASSERT_TRUE(writer->BeginWrite("png", 1)) << DRAVO_lasterror();
    EXPECT_TRUE(writer->PutFramePixels(&info, const_cast<uint8*>(f.pixels.data()), uint32(f.rowBytes)));
    EXPECT_TRUE(writer->EndWrite());
    ASSERT_FALSE(second.Bytes().empty());
    EXPECT_EQ(second.Bytes()[0], 0x89);
}

TEST_F(DravoFactoryTest, A32BitFrameBecomesNativeWordsOfEveryColourType) {
    Frame red = dravotest::Pattern32(1, 1, true);
    red.pixels = {0x80, 0xFF, 0x00, 0x00};
    const std::vector<uint8> png = dravotest::Encode(kDravoFormatPNG, red);
    struct Case {
        int32 type;
        uint32 native;
    };
    // ARGB4444 goes through the diffusion: its first pixel is corrected by -4 per channel.
    const Case cases[] = {{9, 0x80FF0000}, {8, 0xFFFF0000}, {5, 0xF800}, {4, 0xFC00}, {6, 0xFC00}, {7, 0x7F00}, {2, 77}};
    for (const Case& c : cases) {
        Held<cKWBuffer> buffer(new cKWBuffer);
        ASSERT_TRUE(Load(png, kDravoFormatProbe, c.type, buffer.get())) << c.type << ": " << DRAVO_lasterror();
        EXPECT_EQ(uint32(buffer->GetColorType().type), uint32(c.type));
        EXPECT_EQ(buffer->GetPixel(0, 0), c.native) << c.type;
    }
}

TEST_F(DravoFactoryTest, An8BitFrameTakesItsPalettesColoursAndAlpha) {
    Frame f = dravotest::Pattern8(2, 1, 2, true);
    f.info.palette[0] = ARGB{0, 10, 20, 30};
    f.info.palette[1] = ARGB{255, 200, 100, 50};
    f.pixels = {0, 1};
    const std::vector<uint8> bmp = dravotest::Encode(kDravoFormatBMP, f);
    struct Case {
        int32 type;
        uint32 transparent;
        uint32 opaque;
    };
    const Case cases[] = {{9, 0x000A141E, 0xFFC86432}, {8, 0xFF0A141E, 0xFFC86432}, {7, 0x0011, 0xFC63},
                          {6, 0x0443, 0xE586},         {5, 0x08A3, 0xCB26},         {4, 0x8443, 0xE586},
                          {2, 18, 124}};
    for (const Case& c : cases) {
        Held<cKWBuffer> buffer(new cKWBuffer);
        ASSERT_TRUE(Load(bmp, kDravoFormatBMP, c.type, buffer.get())) << c.type << ": " << DRAVO_lasterror();
        EXPECT_EQ(buffer->GetPixel(0, 0), c.transparent) << c.type;
        EXPECT_EQ(buffer->GetPixel(1, 0), c.opaque) << c.type;
    }
    // Without palette alpha an 8-bit picture in ARGB4444 is opaque.
    f.info.alphaBits = 0;
    Held<cKWBuffer> buffer(new cKWBuffer);
    ASSERT_TRUE(Load(dravotest::Encode(kDravoFormatBMP, f), kDravoFormatBMP, 7, buffer.get()));
    EXPECT_EQ(buffer->GetPixel(0, 0) & 0xF000, 0xF000u);
}

// RGB555 and XRGB8888 pixels carry their unused top bits set whatever the picture's alpha: the
// texture cache uploads 555 as 1555 and some paths read x888 as 8888, so a clear bit is drawn
// transparent. Every reader's frames, 32-bit and palettised, with alpha from 0 to 255.
TEST_F(DravoFactoryTest, PicturesInRgb555AndXrgbBuffersHaveTheirTopBitsSetFromEveryReader) {
    const Frame deep = dravotest::Pattern32(7, 5, true, 3);
    Frame flat = dravotest::Pattern8(7, 5, 4, true);
    for (int32 i = 0; i < 4; ++i)
        flat.info.palette[i].a = uint8(i * 85);
    Frame opaque = dravotest::Pattern32(16, 8, false);
    const struct {
        const char* name;
        int32 format;
        const Frame* picture;
    } sources[] = {
        {"PNG", kDravoFormatPNG, &deep},     {"PNG palette", kDravoFormatPNG, &flat},
        {"TGA", kDravoFormatTGA, &deep},     {"BMP", kDravoFormatBMP, &deep},
        {"GIF", kDravoFormatGIF, &flat},     {"FSH", kDravoFormatFSH, &deep},
        {"JPEG", kDravoFormatJPEG, &opaque},
    };
    const struct {
        int32 type;
        uint32 top;
    } targets[] = {{4, 0x8000}, {8, 0xFF000000u}};
    for (const auto& source : sources) {
        std::string why;
        const std::vector<uint8> bytes = dravotest::Encode(source.format, *source.picture, &why);
        ASSERT_FALSE(bytes.empty()) << source.name << ": " << why;
        for (const auto& target : targets) {
            Held<cKWBuffer> buffer(new cKWBuffer);
            ASSERT_TRUE(Load(bytes, uint32(source.format), target.type, buffer.get()))
                << source.name << " into " << target.type << ": " << DRAVO_lasterror();
            uint32 clear = 0;
            for (int32 y = 0; y < int32(buffer->Height()); ++y)
                for (int32 x = 0; x < int32(buffer->Width()); ++x)
                    clear += (buffer->GetPixel(x, y) & target.top) != target.top;
            EXPECT_EQ(clear, 0u) << source.name << " into " << target.type;
        }
    }
}

TEST_F(DravoFactoryTest, GreyPicturesGiveGreyLevelsToThe8BitType) {
    Frame grey = dravotest::Pattern8(3, 1, 3);
    const uint8 levels[3] = {200, 7, 90};
    for (int32 i = 0; i < 3; ++i)
        grey.info.palette[i] = ARGB{255, levels[i], levels[i], levels[i]};
    grey.pixels = {0, 1, 2};
    Held<cKWBuffer> buffer(new cKWBuffer);
    ASSERT_TRUE(Load(dravotest::Encode(kDravoFormatBMP, grey), kDravoFormatBMP, 2, buffer.get()));
    for (int32 x = 0; x < 3; ++x)
        EXPECT_EQ(buffer->GetPixel(x, 0), levels[x]);
    Frame rgb = dravotest::Pattern32(1, 1, false);
    rgb.pixels = {255, 90, 90, 90};
    ASSERT_TRUE(Load(dravotest::Encode(kDravoFormatPNG, rgb), kDravoFormatPNG, 2, buffer.get()));
    EXPECT_EQ(buffer->GetPixel(0, 0), 90u);
}

TEST_F(DravoFactoryTest, DitheringIntoARGB4444KeepsTheExtremesAndSpreadsTheError) {
    for (const uint8 value : {uint8(0), uint8(255)}) {
        Frame flat = dravotest::Pattern32(17, 9, true);
        std::fill(flat.pixels.begin(), flat.pixels.end(), value);
        Held<cKWBuffer> buffer(new cKWBuffer);
        ASSERT_TRUE(Load(dravotest::Encode(kDravoFormatTGA, flat), kDravoFormatTGA, 7, buffer.get()));
        for (int32 y = 0; y < 9; ++y)
            for (int32 x = 0; x < 17; ++x)
                ASSERT_EQ(buffer->GetPixel(x, y), value == 0 ? 0u : 0xFFFFu) << x << ", " << y;
    }
    // A 24-bit picture: dithered into type 7 stays within one step of the truncation everywhere and
    // differs from it in many places; type 5 is the plain truncation.
    Frame photo = dravotest::Pattern32(256, 256, false);
    for (size_t i = 0; i < photo.pixels.size(); i += 4)
        photo.pixels[i + 2] = uint8((i / 4) % 256 / 2 + 40);
    const std::vector<uint8> bmp = dravotest::Encode(kDravoFormatBMP, photo);
    Held<cKWBuffer> dithered(new cKWBuffer), truncated(new cKWBuffer);
    ASSERT_TRUE(Load(bmp, kDravoFormatBMP, 7, dithered.get()));
    ASSERT_TRUE(Load(bmp, kDravoFormatBMP, 5, truncated.get()));
    int64 differing = 0;
    for (int32 y = 0; y < 256; ++y)
        for (int32 x = 0; x < 256; ++x) {
            const uint32 green = photo.At(x, y).g;
            const uint32 d = (dithered->GetPixel(x, y) >> 4) & 0xF;
            const uint32 plain = green >> 4;
            EXPECT_LE(std::abs(int32(d) - int32(plain)), 1) << x << ", " << y;
            differing += d != plain;
            ASSERT_EQ(truncated->GetPixel(x, y),
                      (uint32(photo.At(x, y).r >> 3) << 11) | ((green >> 2) << 5) | (photo.At(x, y).b >> 3));
        }
    EXPECT_GT(differing, 1000);
}

TEST_F(DravoFactoryTest, FailedLoadsLeaveTheBufferAsItWas) {
    Held<cKWBuffer> buffer(new cKWBuffer);
    ASSERT_TRUE(buffer->Init(4, 3, cKWDravoFactory::ColorTypeOf(9)));
    buffer->SetPixel(1, 1, 0x12345678);
    std::vector<uint8> cut = dravotest::Encode(kDravoFormatBMP, dravotest::Pattern32(40, 40, false));
    cut.resize(cut.size() / 2);
    const std::vector<uint8> noise(100, 0x33);
    for (const std::vector<uint8>* bytes : {static_cast<const std::vector<uint8>*>(&cut), &noise}) {
        EXPECT_FALSE(Load(*bytes, kDravoFormatByExtensionThenProbe, 9, buffer.get()));
        EXPECT_NE(std::string(DRAVO_lasterror()), "");
        EXPECT_EQ(buffer->Width(), 4u);
        EXPECT_EQ(buffer->GetPixel(1, 1), 0x12345678u);
    }
    cIKWBuffer* made = reinterpret_cast<cIKWBuffer*>(1);
    EXPECT_FALSE(factory->LoadFromFile(cJNString(TempPath("no such picture.png").c_str()), &made, 9));
    EXPECT_EQ(made, nullptr);
}


// A BMP or Targa header claiming 8192 x 8192 unpacked pixels over a file of a few dozen bytes is
// refused before the frame's 256 MiB are asked for, from a file and from a record alike; a file
// that holds its pixels still loads.
TEST_F(DravoFactoryTest, UnpackedPicturesLongerThanTheirFileAreRefusedBeforeTheFrameIsMade) {
    const Frame small = dravotest::Pattern32(2, 2, false);
    std::vector<uint8> bmp = dravotest::Encode(kDravoFormatBMP, small);
    std::vector<uint8> tga = dravotest::Encode(kDravoFormatTGA, small);
    ASSERT_GE(bmp.size(), 64u);
    ASSERT_GE(tga.size(), 18u);
    Held<cKWBuffer> buffer(new cKWBuffer);
    ASSERT_TRUE(Load(bmp, kDravoFormatBMP, 9, buffer.get())) << DRAVO_lasterror();
    ASSERT_TRUE(Load(tga, kDravoFormatTGA, 9, buffer.get())) << DRAVO_lasterror();
    gputi(bmp.data() + 18, 8192, 4);
    gputi(bmp.data() + 22, 8192, 4);
    bmp.resize(64);
    gputi(tga.data() + 12, 8192, 2);
    gputi(tga.data() + 14, 8192, 2);
    tga.resize(std::min<size_t>(tga.size(), 64));
    struct Case {
        const char* name;
        const std::vector<uint8>* bytes;
        uint32 format;
        bool record;
    };
    const Case cases[] = {
        {"BMP file", &bmp, kDravoFormatBMP, false},
        {"BMP record, probed", &bmp, kDravoFormatProbe, true},
        {"Targa file", &tga, kDravoFormatTGA, false},
        {"Targa record", &tga, kDravoFormatTGA, true},
    };
    for (const Case& c : cases) {
        // A factory of its own: one keeps its frame's room from load to load.
        Held<cKWDravoFactory> fresh(new cKWDravoFactory);
        Held<cKWBuffer> target(new cKWBuffer);
        bool loaded = true;
        const int64 largest = LargestAllocation([&] {
            if (c.record) {
                Held<cRamRecord> record(new cRamRecord(*c.bytes));
                loaded = fresh->LoadFromSerialRecord(record.get(), c.format, target.get(), 9);
            } else {
                cMemoryFile file(*c.bytes, cIKWFile::kAccessRead);
                loaded = fresh->LoadFromFile(&file, c.format, target.get(), 9);
            }
        });
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_NE(std::string(DRAVO_lasterror()).find("cannot hold"), std::string::npos)
            << c.name << ": " << DRAVO_lasterror();
        if (largest >= 0)
            EXPECT_LT(largest, int64(1) << 20) << c.name;
    }
}

TEST_F(DravoFactoryTest, EveryWriterRoundTripsABufferThroughTheFactory) {
    const Frame picture = dravotest::Pattern32(23, 17, true);
    struct Case {
        const char* name;
        uint32 type;
    };
    // (ARGB4444 is left out: loads into it go through the diffusion, which moves levels.)
    const Case cases[] = {{"x.png", 9}, {"x.bmp", 9}, {"x.tga", 9}, {"x.png", 5},
                          {"x.bmp", 6}, {"x.tga", 6}, {"x.bmp", 8}, {"x.tga", 4}};
    for (const Case& c : cases) {
        Held<cKWBuffer> source(BufferOf(picture, c.type));
        const std::vector<uint8> bytes = Save(source.get(), kDravoFormatByExtension, c.name);
        ASSERT_FALSE(bytes.empty()) << c.name << " " << c.type << ": " << DRAVO_lasterror();
        Held<cKWBuffer> back(new cKWBuffer);
        ASSERT_TRUE(Load(bytes, kDravoFormatProbe, int32(c.type), back.get())) << c.name << ": " << DRAVO_lasterror();
        for (int32 y = 0; y < 17; ++y)
            for (int32 x = 0; x < 23; ++x) {
                uint32 want = source->GetPixel(x, y), got = back->GetPixel(x, y);
                // Type 8 has no alpha; type 4 none either, its top bit is the buffer's own.
                const uint32 mask = c.type == 8 ? 0xFFFFFF : (c.type == 4 ? 0x7FFF : 0xFFFFFFFF);
                want &= mask;
                got &= mask;
                ASSERT_EQ(got, want) << c.name << " type " << c.type << " at " << x << ", " << y;
            }
    }
    // JPEG keeps the colours within its loss.
    Frame smooth = dravotest::Pattern32(32, 32, false);
    for (int32 i = 0; i < 32 * 32; ++i) {
        smooth.pixels[size_t(i) * 4 + 1] = uint8(i % 32 * 8);
        smooth.pixels[size_t(i) * 4 + 2] = uint8(i / 32 * 8);
        smooth.pixels[size_t(i) * 4 + 3] = 100;
    }
    Held<cKWBuffer> source(BufferOf(smooth, 9));
    const std::vector<uint8> jpeg = Save(source.get(), kDravoFormatByExtension, "x.jpg", 90);
    Held<cKWBuffer> back(new cKWBuffer);
    ASSERT_TRUE(Load(jpeg, kDravoFormatJPEG, 9, back.get()));
    double error = 0;
    for (int32 y = 0; y < 32; ++y)
        for (int32 x = 0; x < 32; ++x)
            for (int shift : {0, 8, 16}) {
                const double d = double((source->GetPixel(x, y) >> shift) & 0xFF) - double((back->GetPixel(x, y) >> shift) & 0xFF);
                error += d * d;
            }
    EXPECT_GT(10 * std::log10(255.0 * 255.0 / (error / (32 * 32 * 3))), 38.0);
}

TEST_F(DravoFactoryTest, AnARGB4444BufferIsSavedWithEachChannelWidenedBy17) {
    Held<cKWBuffer> source(new cKWBuffer);
    ASSERT_TRUE(source->Init(2, 1, cKWDravoFactory::ColorTypeOf(7)));
    source->SetPixel(0, 0, 0xF8C4);
    source->SetPixel(1, 0, 0x0F0F);
    const std::vector<uint8> png = Save(source.get(), kDravoFormatByExtension, "x.png");
    ASSERT_FALSE(png.empty()) << DRAVO_lasterror();
    Held<cKWBuffer> back(new cKWBuffer);
    ASSERT_TRUE(Load(png, kDravoFormatProbe, 9, back.get())) << DRAVO_lasterror();
    EXPECT_EQ(back->GetPixel(0, 0), 0xFF88CC44u);
    EXPECT_EQ(back->GetPixel(1, 0), 0x00FF00FFu);
}

TEST_F(DravoFactoryTest, SavingAnAreaWritesThatRectangleClippedToTheBuffer) {
    const Frame picture = dravotest::Pattern32(120, 80, false);
    Held<cKWBuffer> source(BufferOf(picture, 9));
    const std::string path = TempPath("area.bmp");
    ASSERT_TRUE(factory->SaveToFile(cJNString(path.c_str()), source.get(), cJNRect(10, 20, 110, 70), 100));
    cIKWBuffer* back = nullptr;
    ASSERT_TRUE(factory->LoadFromFile(cJNString(path.c_str()), &back, 9)) << DRAVO_lasterror();
    EXPECT_EQ(back->Width(), 100u);
    EXPECT_EQ(back->Height(), 50u);
    EXPECT_EQ(back->GetPixel(0, 0), source->GetPixel(10, 20));
    EXPECT_EQ(back->GetPixel(99, 49), source->GetPixel(109, 69));
    back->Release();

    EXPECT_TRUE(factory->SaveToFile(cJNString(path.c_str()), source.get(), cJNRect(100, 60, 500, 500), 100));
    ASSERT_TRUE(factory->LoadFromFile(cJNString(path.c_str()), &back, 9));
    EXPECT_EQ(back->Width(), 20u) << "the area is clipped to the buffer";
    back->Release();
    EXPECT_FALSE(factory->SaveToFile(cJNString(path.c_str()), source.get(), cJNRect(200, 0, 300, 10), 100));
    // Edges at the ends of the integer range: the sides are measured without overflow.
    EXPECT_FALSE(factory->SaveToFile(cJNString(path.c_str()), source.get(),
                                     cJNRect(5, 5, INT32_MIN, INT32_MIN), 100));
    EXPECT_FALSE(factory->SaveToFile(cJNString(path.c_str()), source.get(),
                                     cJNRect(INT32_MAX, INT32_MAX, 10, 10), 100));
    ASSERT_TRUE(factory->SaveToFile(cJNString(path.c_str()), source.get(),
                                    cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 100));
    ASSERT_TRUE(factory->LoadFromFile(cJNString(path.c_str()), &back, 9));
    EXPECT_EQ(back->Width(), 120u);
    EXPECT_EQ(back->Height(), 80u);
    back->Release();

    cMemoryFile file({}, cIKWFile::kAccessWrite);
    EXPECT_FALSE(factory->SaveToFile(&file, kDravoFormatProbe, source.get(), 100)) << "a writer cannot probe";
}

TEST_F(DravoFactoryTest, ColourTypesTheBufferResolvesAreServedAsWhatTheyBecome) {
    Held<cKWBuffer> buffer(new cKWBuffer);
    Frame f = dravotest::Pattern32(3, 3, false);
    ASSERT_TRUE(Load(dravotest::Encode(kDravoFormatPNG, f), kDravoFormatPNG, 1, buffer.get())) << DRAVO_lasterror();
    EXPECT_EQ(buffer->GetColorType().type, cKWBufferColorType::kColorTypeRGB565) << "no graphic system: 565";
    const ARGB p = f.At(2, 1);
    EXPECT_EQ(buffer->GetPixel(2, 1), (uint32(p.r >> 3) << 11) | (uint32(p.g >> 2) << 5) | (p.b >> 3));
}

TEST(DravoPixelCopyTest, BufferHasAlphaByTypeAndByScan) {
    struct Case {
        uint32 type;
        uint32 pixel;
        bool declared;
        bool scanned;
    };
    const Case cases[] = {{9, 0xFFFFFFFF, true, false}, {9, 0xFEFFFFFF, true, true}, {7, 0xFFFF, true, false},
                          {7, 0xEFFF, true, true},      {6, 0xFFFF, true, false},     {6, 0x7FFF, true, true},
                          {5, 0x0000, false, false},    {8, 0x00FFFFFF, false, false}};
    for (const Case& c : cases) {
        cKWBuffer buffer;
        buffer.AddRef();
        ASSERT_TRUE(buffer.Init(2, 2, cKWDravoFactory::ColorTypeOf(int32(c.type))));
        buffer.Fill(c.type == 9 ? 0xFFFFFFFF : 0xFFFF, nullptr);
        buffer.SetPixel(1, 1, c.pixel);
        EXPECT_EQ(BufferHasAlpha(&buffer, false), c.declared) << c.type;
        EXPECT_EQ(BufferHasAlpha(&buffer, true), c.scanned) << c.type << " " << c.pixel;
    }
}

// The factory as the resource factory of image resources, through a resource manager over a RAM
// segment.
class DravoResourceTest : public fwtest::FrameworkTest {
protected:
    DravoResourceTest() {
        manager = new cKWPersistResourceManager;
        fw->AddSystemService(manager);
        segment = new cRamSegment;
        manager->RegisterDBSegment(*segment);
    }
    cKWPersistResourceManager* manager;
    cRamSegment* segment;
    Held<cKWDravoFactory> factory{new cKWDravoFactory};
};

TEST_F(DravoResourceTest, ImageResourcesAreWrittenAsBitmapsAndReadByProbing) {
    const cKWPersistResourceKey key(kKWImageBufferResourceType, 0x100, 1);
    const Frame picture = dravotest::Pattern32(5, 4, true);
    Held<cKWBuffer> source(BufferOf(picture, 9));

    // SerialWrite makes a BMP record that keeps the alpha.
    Held<cKWPersistBufferResource> resource(new cKWPersistBufferResource(cKWDravoFactory::ColorTypeOf(9)));
    resource->SetKey(key);
    resource->SetBuffer(source.get());
    Held<cRamRecord> record(new cRamRecord);
    ASSERT_TRUE(factory->SerialWrite(*resource.get(), *record.get()));
    ASSERT_GE(record->mBytes.size(), 2u);
    EXPECT_EQ(record->mBytes[0], 'B');
    segment->mRecords[key] = record->mBytes;

    Held<cKWBuffer> back(new cKWBuffer);
    ASSERT_TRUE(factory->LoadFromResource(key, kDravoFormatProbe, back.get(), 9)) << DRAVO_lasterror();
    EXPECT_EQ(back->GetPixel(3, 2), source->GetPixel(3, 2));

    // A PNG held in a record is read by probing, into the resource's own buffer.
    const cKWPersistResourceKey pngKey(kKWImageBufferResourceType, 0x100, 2);
    segment->mRecords[pngKey] = dravotest::Encode(kDravoFormatPNG, picture);
    void* made = nullptr;
    ASSERT_TRUE(factory->CreateInstance(kKWImageBufferResourceType, kIKWPersistBufferResourceIID, &made, 9, nullptr));
    auto* image = static_cast<cIKWPersistBufferResource*>(made);
    EXPECT_EQ(image->GetColorType().type, cKWBufferColorType::kColorTypeARGB8888);
    Held<cRamRecord> pngRecord(new cRamRecord(segment->mRecords[pngKey]));
    void* face = nullptr;
    ASSERT_TRUE(image->QueryInterface(kIKWPersistResourceIID, &face));
    auto* asResource = static_cast<cIKWPersistResource*>(face);
    asResource->SetType(kKWImageBufferResourceType);
    EXPECT_TRUE(factory->SerialRead(*asResource, *pngRecord.get())) << DRAVO_lasterror();
    cIKWBuffer* held = image->GetBuffer();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetPixel(1, 1), source->GetPixel(1, 1));
    held->Release();
    asResource->Release();
    image->Release();
    EXPECT_FALSE(factory->CreateInstance(0x1234, kIKWPersistResourceIID, &made, 9, nullptr));

    // Saving to a resource through the segment, then creating a buffer from it.
    const cKWPersistResourceKey savedKey(kKWImageBufferResourceType, 0x100, 3);
    ASSERT_TRUE(factory->SaveToResource(savedKey, segment, kDravoFormatPNG, source.get(), 100)) << DRAVO_lasterror();
    cIKWBuffer* created = nullptr;
    ASSERT_TRUE(factory->CreateFromResource(savedKey, kDravoFormatProbe, &created, 9)) << DRAVO_lasterror();
    EXPECT_EQ(created->GetPixel(4, 3), source->GetPixel(4, 3));
    created->Release();
    EXPECT_FALSE(factory->CreateFromResource({kKWImageBufferResourceType, 9, 9}, kDravoFormatProbe, &created, 9));
    EXPECT_EQ(created, nullptr);
}

// A record opened for writing holds what was stored under its key. A picture saved over it replaces
// it whole, so that a longer picture's bytes do not stay behind a shorter one, and a save that fails
// after the module began writing leaves the stored picture as it was; both through the segment given
// and through the one the resource manager finds.
TEST_F(DravoResourceTest, ASaveOverAStoredPictureReplacesItWholeOrNotAtAll) {
    const cKWPersistResourceKey key(kKWImageBufferResourceType, 0x200, 1);
    Held<cKWBuffer> large(BufferOf(dravotest::Pattern32(16, 16, true), 9));
    Held<cKWBuffer> small(BufferOf(dravotest::Pattern32(2, 2, true), 9));
    // The GIF module writes its stamp when the write begins, and 8-bit buffers cannot be saved.
    Held<cKWBuffer> grey(BufferOf(dravotest::Pattern32(2, 2, false), 2));
    cMemoryFile file({}, cIKWFile::kAccessWrite);
    ASSERT_TRUE(factory->SaveToFile(&file, kDravoFormatPNG, small.get(), 100));
    const std::vector<uint8> alone = file.Bytes();
    for (cIKWPersistDBSegment* given : std::vector<cIKWPersistDBSegment*>{segment, nullptr}) {
        const char* through = given != nullptr ? "the segment" : "the manager";
        segment->mRecords.erase(key);
        ASSERT_TRUE(factory->SaveToResource(key, segment, kDravoFormatBMP, large.get(), 100)) << DRAVO_lasterror();
        const std::vector<uint8> stored = segment->mRecords[key];
        ASSERT_GT(stored.size(), alone.size());

        EXPECT_FALSE(factory->SaveToResource(key, given, kDravoFormatGIF, grey.get(), 100)) << through;
        EXPECT_EQ(segment->mRecords[key], stored) << through << ": a failed save keeps the stored picture";

        ASSERT_TRUE(factory->SaveToResource(key, given, kDravoFormatPNG, small.get(), 100)) << through;
        EXPECT_EQ(segment->mRecords[key], alone) << through << ": nothing of the longer picture stays";
        Held<cKWBuffer> back(new cKWBuffer);
        ASSERT_TRUE(factory->LoadFromResource(key, kDravoFormatProbe, back.get(), 9)) << through;
        EXPECT_EQ(back->Width(), 2u);
        EXPECT_EQ(back->GetPixel(1, 1), small->GetPixel(1, 1)) << through;
    }
}

} // namespace

TEST(DravoReaderTest, ARecordIsReadAndWrittenAsAFile) {
    const Frame picture = dravotest::Pattern32(3, 2, false);
    Held<cRamRecord> target(new cRamRecord);
    {
        Held<cKWDravoWriter> writer(new cKWDravoWriter);
        ASSERT_TRUE(writer->SetOutput(target.get())) << DRAVO_lasterror();
        ASSERT_TRUE(writer->BeginWrite(kDravoFormatBMP, 1));
        GINFO info = picture.info;
        ASSERT_TRUE(writer->PutFramePixels(&info, const_cast<uint8*>(picture.pixels.data()), uint32(picture.rowBytes)));
        EXPECT_TRUE(writer->EndWrite());
    }
    ASSERT_GE(target->mBytes.size(), 2u);
    EXPECT_EQ(target->mBytes[0], 'B');

    Held<cRamRecord> source(new cRamRecord(target->mBytes));
    Held<cKWDravoReader> reader(new cKWDravoReader);
    ASSERT_TRUE(reader->SetInput(source.get())) << DRAVO_lasterror();
    uint32 frames = 0;
    ASSERT_TRUE(reader->BeginRead(kDravoFormatProbe, frames)) << DRAVO_lasterror();
    EXPECT_EQ(frames, 1u);
    cKWDravoInfo* info = reader->GetFrameInfo(0);
    ASSERT_NE(info, nullptr);
    Frame back;
    back.info = *info;
    back.rowBytes = back.info.width * 4;
    back.pixels.assign(size_t(back.rowBytes) * size_t(back.info.height), 0);
    EXPECT_TRUE(reader->GetFramePixels(info, back.pixels.data(), uint32(back.rowBytes)));
    EXPECT_TRUE(reader->FreeGInfo(info));
    EXPECT_TRUE(reader->EndRead());
    EXPECT_EQ(dravotest::FirstDifference(back, picture), "");
    // No record unbinds the reader, ending a read in progress, and the writer the same.
    ASSERT_TRUE(reader->BeginRead(kDravoFormatProbe, frames));
    EXPECT_FALSE(reader->SetInput(static_cast<cIKWPersistDBSerialRecord*>(nullptr)));
    EXPECT_FALSE(reader->EndRead()) << "the read was ended";
    EXPECT_FALSE(reader->BeginRead(kDravoFormatProbe, frames)) << "unbound";
    Held<cKWDravoWriter> writer(new cKWDravoWriter);
    ASSERT_TRUE(writer->SetOutput(target.get()));
    EXPECT_FALSE(writer->SetOutput(static_cast<cIKWPersistDBSerialRecord*>(nullptr)));
    EXPECT_FALSE(writer->BeginWrite(kDravoFormatBMP, 1)) << "unbound";
}
