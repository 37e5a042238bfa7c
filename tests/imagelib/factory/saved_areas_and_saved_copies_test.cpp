// Two ways to the same file: a rectangle of a buffer saved through the factory is byte for byte
// the file of a buffer holding just that rectangle, in every format it writes and from every
// colour type; and a lossless file loaded and saved again is the file it was (a GIF, once its
// colours are down to a palette, likewise).
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"
#include "imagelib/core/dravo_frame.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "imagelib/factory/kw_dravo_reader.h"
#include "imagelib/memory_file.h"

namespace {

constexpr const char* kNames[] = {"x.png", "x.bmp", "x.tga", "x.gif", "x.jpg", "x.fsh"};
constexpr int32 kTypes[] = {4, 5, 6, 7, 8, 9};

class SavedAreasAndCopies : public testing::Test {
protected:
    SavedAreasAndCopies() : factory(new cKWDravoFactory) { factory->AddRef(); }
    ~SavedAreasAndCopies() override { factory->Release(); }

    cJNAutoRefCount<cKWBuffer> Buffer(int32 w, int32 h, int32 type) {
        cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
        EXPECT_TRUE(b->Init(uint32(w), uint32(h), cKWDravoFactory::ColorTypeOf(type)));
        return b;
    }
    // A picture of the seed: flat patches (which palette and run-length coders meet) and noise,
    // with transparent and half-transparent pixels in some.
    cJNAutoRefCount<cKWBuffer> Picture(int32 w, int32 h, int32 type, std::mt19937& rng) {
        auto b = Buffer(w, h, type);
        const bool alpha = rng() % 2 == 0;
        const uint32 colours = 1 + rng() % 300;
        std::vector<uint32> palette(colours);
        for (uint32& c : palette)
            c = rng();
        for (int32 y = 0; y < h; ++y)
            for (int32 x = 0; x < w; ++x) {
                const uint32 c = (x / 4 + y / 3) % 5 == 0 ? rng() : palette[uint32(x * 7 + y * 3) % colours];
                b->SetPixel(x, y, b->ConvertRGBAValueToNative(uint8(c >> 16), uint8(c >> 8), uint8(c),
                                                              alpha ? uint8(c >> 24) : 255));
            }
        return b;
    }
    std::vector<uint8> Save(cIKWBuffer* b, const char* name, const cJNRect* area) {
        cMemoryFile file({}, cIKWFile::kAccessWrite);
        file.SetPath(name);
        const bool saved = area != nullptr
                               ? factory->SaveToFile(&file, kDravoFormatByExtension, b, *area, 100)
                               : factory->SaveToFile(&file, kDravoFormatByExtension, b, 100);
        EXPECT_TRUE(saved) << name << ": " << DRAVO_lasterror();
        return saved ? file.Bytes() : std::vector<uint8>{};
    }

    cKWDravoFactory* factory;
};

TEST_F(SavedAreasAndCopies, ARectangleSavedIsTheFileOfItsCopy) {
    std::mt19937 rng(1903);
    auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(rng); };
    for (int i = 0; i < 300; ++i) {
        const int32 type = kTypes[i % 6];
        const char* name = kNames[(i / 6) % 6];
        const int32 w = pick(1, 40), h = pick(1, 30);
        const auto whole = Picture(w, h, type, rng);
        const int32 left = pick(0, w - 1), top = pick(0, h - 1);
        const cJNRect area(left, top, pick(left + 1, w), pick(top + 1, h));
        auto copy = Buffer(area.right - area.left, area.bottom - area.top, type);
        for (int32 y = area.top; y < area.bottom; ++y)
            for (int32 x = area.left; x < area.right; ++x)
                copy->SetPixel(x - area.left, y - area.top, whole->GetPixel(x, y));
        const std::vector<uint8> fromArea = Save(whole, name, &area);
        const std::vector<uint8> fromCopy = Save(copy, name, nullptr);
        ASSERT_FALSE(fromCopy.empty());
        ASSERT_EQ(fromArea, fromCopy)
            << "case " << i << ": " << name << " from type " << type << ", " << w << "x" << h << " area "
            << area.left << "," << area.top << "-" << area.right << "," << area.bottom;
    }
}

TEST_F(SavedAreasAndCopies, ALosslessFileLoadedAndSavedAgainIsTheSameFile) {
    std::mt19937 rng(1904);
    auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(rng); };
    for (int i = 0; i < 300; ++i) {
        // Into the type it came from: ARGB4444 and the 8-bit type stay out, their loads dither or
        // grey the picture.
        const int32 type = std::array<int32, 4>{4, 5, 6, 9}[size_t(i % 4)];
        const char* name =
            std::array<const char*, 5>{"x.png", "x.bmp", "x.tga", "x.fsh", "x.gif"}[size_t((i / 4) % 5)];
        const auto picture = Picture(pick(1, 40), pick(1, 30), type, rng);
        auto loaded = [&](const std::vector<uint8>& file) {
            cMemoryFile in(file, cIKWFile::kAccessRead);
            auto back = Buffer(1, 1, type);
            EXPECT_TRUE(factory->LoadFromFile(&in, kDravoFormatProbe, back, type))
                << name << ": " << DRAVO_lasterror();
            return back;
        };
        const std::vector<uint8> first = Save(picture, name, nullptr);
        const std::vector<uint8> second = Save(loaded(first), name, nullptr);
        // A GIF keeps at most 256 colours and a transparent one: the first file may lose colours
        // and alpha levels, but what it holds it keeps.
        if (std::string(name) != "x.gif")
            ASSERT_EQ(second, first) << "case " << i << ": " << name << " from type " << type;
        ASSERT_EQ(Save(loaded(second), name, nullptr), second)
            << "case " << i << ": " << name << " from type " << type;
    }
}

} // namespace
