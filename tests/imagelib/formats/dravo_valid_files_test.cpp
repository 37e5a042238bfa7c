// Valid files of every layout the bitmap, Targa and GIF readers take, built here from pixels chosen
// at random, at the small and odd sizes where padding, packing and row order go wrong: each decodes
// pixel for pixel to the colours the file stores.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <png.h>

#include <string>
#include <vector>

#include "imagelib/dravo_test_support.h"
#include "imagelib/formats/reference_decoders.h"

namespace {

using dravotest::Frame;
using dravotest::Put16;
using dravotest::Put32;

struct Size {
    int32 w, h;
};
const Size kSizes[] = {{1, 1}, {3, 2}, {5, 3}, {9, 2}, {17, 1}};

struct Random {
    uint32 s;
    uint8 Next() {
        s = s * 1103515245u + 12345u;
        return uint8(s >> 16);
    }
};

// The expected picture, top row first, one ARGB per pixel.
using Picture = std::vector<ARGB>;

std::string FirstDifference(const Frame& f, const Picture& want, int32 w, int32 h) {
    if (f.info.width != w || f.info.height != h)
        return "size " + std::to_string(f.info.width) + " x " + std::to_string(f.info.height);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            const ARGB got = f.Colour(x, y);
            const ARGB& expected = want[size_t(y) * size_t(w) + size_t(x)];
            if (!dravotest::SameARGB(got, expected))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + dravotest::Describe(got) +
                       " instead of " + dravotest::Describe(expected);
        }
    return "";
}

uint8 Scale(uint32 value, int32 bits) {
    if (bits == 1)
        return value != 0 ? 255 : 0;
    const uint32 max = (1u << bits) - 1;
    return uint8((value * 255 + (1u << (bits - 1))) / max);
}

// ---- bitmaps ---------------------------------------------------------------------------------------

struct BmpKind {
    const char* name;
    uint32 headerSize;
    uint32 bits;
    uint32 compression;
    uint32 masks[4]; // red, green, blue, alpha; all 0 for none
};

// A bitmap of the kind with random pixels, and the picture it stores.
std::vector<uint8> MakeBmp(const BmpKind& k, int32 w, int32 h, bool topDown, Random& rnd, Picture& picture) {
    const uint32 paletteCount = k.bits <= 8 ? (1u << k.bits) : 0;
    std::vector<ARGB> palette;
    for (uint32 i = 0; i < paletteCount; ++i)
        palette.push_back(ARGB{255, rnd.Next(), rnd.Next(), rnd.Next()});
    const bool masksAfter = k.headerSize == 40 && k.compression == 3;
    const uint32 rowBytes = (uint32(w) * k.bits + 31) / 32 * 4;
    const uint32 offset = 14 + k.headerSize + (masksAfter ? 12 : 0) + 4 * paletteCount;
    std::vector<uint8> v{'B', 'M'};
    Put32(v, offset + rowBytes * uint32(h));
    Put32(v, 0);
    Put32(v, offset);
    Put32(v, k.headerSize);
    Put32(v, uint32(w));
    Put32(v, topDown ? uint32(-h) : uint32(h));
    Put16(v, 1);
    Put16(v, k.bits);
    Put32(v, k.compression);
    Put32(v, rowBytes * uint32(h));
    Put32(v, 2835);
    Put32(v, 2835);
    Put32(v, 0);
    Put32(v, 0);
    if (masksAfter) {
        for (int i = 0; i < 3; ++i)
            Put32(v, k.masks[i]);
    } else if (k.headerSize > 40) {
        for (int i = 0; i < 4; ++i)
            Put32(v, k.masks[i]);
        Put32(v, 0x73524742); // sRGB
        v.resize(14 + k.headerSize, 0);
    }
    for (const ARGB& p : palette)
        v.insert(v.end(), {p.b, p.g, p.r, 0});
    picture.assign(size_t(w) * size_t(h), ARGB{});
    for (int32 stored = 0; stored < h; ++stored) {
        const int32 y = topDown ? stored : h - 1 - stored;
        std::vector<uint8> row(rowBytes, 0);
        for (int32 x = 0; x < w; ++x) {
            ARGB& out = picture[size_t(y) * size_t(w) + size_t(x)];
            if (k.bits <= 8) {
                const uint32 index = rnd.Next() & (paletteCount - 1);
                const uint32 bit = uint32(x) * k.bits;
                row[bit / 8] |= uint8(index << (8 - k.bits - bit % 8));
                out = palette[index];
            } else if (k.bits == 24) {
                out = ARGB{255, rnd.Next(), rnd.Next(), rnd.Next()};
                row[size_t(x) * 3] = out.b;
                row[size_t(x) * 3 + 1] = out.g;
                row[size_t(x) * 3 + 2] = out.r;
            } else {
                const uint32 bytes = k.bits / 8;
                uint32 value = 0;
                for (uint32 b = 0; b < bytes; ++b)
                    value |= uint32(rnd.Next()) << (8 * b);
                for (uint32 b = 0; b < bytes; ++b)
                    row[size_t(x) * bytes + b] = uint8(value >> (8 * b));
                uint32 masks[4] = {k.masks[0], k.masks[1], k.masks[2], k.masks[3]};
                if (masks[0] == 0) {
                    if (k.bits == 16) {
                        masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
                    } else {
                        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
                    }
                }
                uint8 channel[4] = {0, 0, 0, 255};
                for (int c = 0; c < 4; ++c) {
                    if (masks[c] == 0)
                        continue;
                    int32 shift = 0, n = 0;
                    while (((masks[c] >> shift) & 1) == 0)
                        ++shift;
                    while (shift + n < 32 && ((masks[c] >> (shift + n)) & 1) != 0)
                        ++n;
                    channel[c] = Scale((value & masks[c]) >> shift, n);
                }
                out = ARGB{channel[3], channel[0], channel[1], channel[2]};
            }
        }
        v.insert(v.end(), row.begin(), row.end());
    }
    return v;
}

TEST(DravoValidFilesTest, BitmapsOfEveryDepthAndRowOrderDecodeToTheirPixels) {
    const BmpKind kinds[] = {
        {"1-bit", 40, 1, 0, {}},
        {"4-bit", 40, 4, 0, {}},
        {"8-bit", 40, 8, 0, {}},
        {"16-bit plain", 40, 16, 0, {}},
        {"24-bit", 40, 24, 0, {}},
        {"32-bit plain", 40, 32, 0, {}},
        {"16-bit 5-6-5 masks", 40, 16, 3, {0xF800, 0x7E0, 0x1F, 0}},
        {"16-bit 5-5-5 masks", 40, 16, 3, {0x7C00, 0x3E0, 0x1F, 0}},
        {"32-bit masks", 40, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0}},
        {"32-bit masks, red low", 40, 32, 3, {0xFF, 0xFF00, 0xFF0000, 0}},
        {"16-bit 5-6-5, V2", 52, 16, 3, {0xF800, 0x7E0, 0x1F, 0}},
        {"32-bit with alpha, V3", 56, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"16-bit 5-6-5, V4", 108, 16, 3, {0xF800, 0x7E0, 0x1F, 0}},
        {"16-bit 1-5-5-5 with alpha, V4", 108, 16, 3, {0x7C00, 0x3E0, 0x1F, 0x8000}},
        {"16-bit 4-4-4-4, V4", 108, 16, 3, {0xF00, 0xF0, 0xF, 0xF000}},
        {"32-bit with alpha, V4", 108, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"32-bit with alpha, V5", 124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"16-bit 5-6-5, V5", 124, 16, 3, {0xF800, 0x7E0, 0x1F, 0}},
        {"24-bit, V5", 124, 24, 0, {}},
        {"8-bit, V5", 124, 8, 0, {}},
    };
    Random rnd{5};
    for (const BmpKind& k : kinds)
        for (const Size& s : kSizes)
            for (bool topDown : {false, true}) {
                Picture picture;
                const std::vector<uint8> bytes = MakeBmp(k, s.w, s.h, topDown, rnd, picture);
                const std::string what = std::string(k.name) + (topDown ? ", top-down " : ", bottom-up ") +
                                         std::to_string(s.w) + " x " + std::to_string(s.h);
                Frame f;
                std::string why;
                ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, bytes, f, &why)) << what << ": " << why;
                EXPECT_EQ(FirstDifference(f, picture, s.w, s.h), "") << what;
                EXPECT_EQ(f.info.alphaBits > 0, k.masks[3] != 0) << what;
            }
}

// ---- Targa -----------------------------------------------------------------------------------------

struct TgaKind {
    const char* name;
    uint8 imageType; // 1, 2 or 3; run-length coding adds 8
    uint8 depth;
    uint8 mapBits;   // colour-mapped files
    uint8 attribute; // alpha bits of the descriptor
};

// Packs pixels (`bytes` each) into run-length packets: runs of equal pixels, raw packets between.
std::vector<uint8> Packets(const std::vector<uint8>& pixels, size_t bytes) {
    std::vector<uint8> out;
    const size_t n = pixels.size() / bytes;
    auto same = [&](size_t a, size_t b) {
        return std::equal(pixels.begin() + long(a * bytes), pixels.begin() + long((a + 1) * bytes),
                          pixels.begin() + long(b * bytes));
    };
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && same(i, i + run))
            ++run;
        if (run > 1) {
            out.push_back(uint8(0x80 | (run - 1)));
            out.insert(out.end(), pixels.begin() + long(i * bytes), pixels.begin() + long((i + 1) * bytes));
        } else {
            size_t raw = 1;
            while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1)))
                ++raw;
            out.push_back(uint8(raw - 1));
            out.insert(out.end(), pixels.begin() + long(i * bytes), pixels.begin() + long((i + raw) * bytes));
            run = raw;
        }
        i += run;
    }
    return out;
}

std::vector<uint8> MakeTga(const TgaKind& k, bool runLength, uint8 origin, int32 w, int32 h, Random& rnd,
                           Picture& picture) {
    const bool mapped = k.imageType == 1;
    const size_t mapEntries = mapped ? 16 : 0;
    std::vector<ARGB> map;
    std::vector<uint8> mapBytes;
    for (size_t i = 0; i < mapEntries; ++i) {
        if (k.mapBits == 24) {
            const ARGB p{255, rnd.Next(), rnd.Next(), rnd.Next()};
            map.push_back(p);
            mapBytes.insert(mapBytes.end(), {p.b, p.g, p.r});
        } else {
            const ARGB p{uint8(i % 3 == 0 ? 0 : 255), rnd.Next(), rnd.Next(), rnd.Next()};
            map.push_back(p);
            mapBytes.insert(mapBytes.end(), {p.b, p.g, p.r, p.a});
        }
    }
    const size_t bytes = (k.depth + 7) / 8;
    std::vector<uint8> v{0, uint8(mapped ? 1 : 0), uint8(k.imageType + (runLength ? 8 : 0))};
    Put16(v, 0);
    Put16(v, uint32(mapEntries));
    v.push_back(mapped ? k.mapBits : 0);
    Put16(v, 0);
    Put16(v, 0);
    Put16(v, uint32(w));
    Put16(v, uint32(h));
    v.push_back(k.depth);
    v.push_back(uint8(k.attribute | origin));
    v.insert(v.end(), mapBytes.begin(), mapBytes.end());
    const bool rightToLeft = (origin & 0x10) != 0, topDown = (origin & 0x20) != 0;
    picture.assign(size_t(w) * size_t(h), ARGB{});
    std::vector<uint8> stream;
    for (int32 row = 0; row < h; ++row) {
        const int32 y = topDown ? row : h - 1 - row;
        for (int32 column = 0; column < w; ++column) {
            const int32 x = rightToLeft ? w - 1 - column : column;
            ARGB& out = picture[size_t(y) * size_t(w) + size_t(x)];
            // Neighbours repeat often, so run-length files carry runs as well as raw packets.
            const bool repeat = column > 0 && rnd.Next() < 100;
            std::vector<uint8> pixel(bytes);
            if (repeat) {
                std::copy(stream.end() - long(bytes), stream.end(), pixel.begin());
                const int32 previous = rightToLeft ? x + 1 : x - 1;
                out = picture[size_t(y) * size_t(w) + size_t(previous)];
                stream.insert(stream.end(), pixel.begin(), pixel.end());
                continue;
            }
            if (mapped) {
                pixel[0] = rnd.Next() & 15;
                out = map[pixel[0]];
            } else if (k.depth == 8) {
                pixel[0] = rnd.Next();
                out = ARGB{255, pixel[0], pixel[0], pixel[0]};
            } else if (k.depth == 16 || k.depth == 15) {
                const uint32 value = rnd.Next() | uint32(rnd.Next()) << 8;
                pixel = {uint8(value), uint8(value >> 8)};
                const uint8 alpha = k.attribute == 1 ? ((value & 0x8000) ? 255 : 0) : 255;
                // Targa's five-bit channels scale down, c x 255 / 31.
                out = ARGB{alpha, uint8(((value >> 10) & 31) * 255 / 31), uint8(((value >> 5) & 31) * 255 / 31),
                           uint8((value & 31) * 255 / 31)};
            } else {
                for (auto& b : pixel)
                    b = rnd.Next();
                out = ARGB{k.depth == 32 ? pixel[3] : uint8(255), pixel[2], pixel[1], pixel[0]};
            }
            stream.insert(stream.end(), pixel.begin(), pixel.end());
        }
    }
    if (runLength) {
        // Packets run on from one row into the next.
        const std::vector<uint8> packed = Packets(stream, bytes);
        v.insert(v.end(), packed.begin(), packed.end());
    } else {
        v.insert(v.end(), stream.begin(), stream.end());
    }
    return v;
}

TEST(DravoValidFilesTest, TargaFilesOfEveryTypeDepthAndOriginDecodeToTheirPixels) {
    const TgaKind kinds[] = {
        {"colour-mapped, 24-bit map", 1, 8, 24, 0}, {"colour-mapped, 32-bit map", 1, 8, 32, 8},
        {"black and white", 3, 8, 0, 0},            {"16-bit", 2, 16, 0, 0},
        {"16-bit with alpha bit", 2, 16, 0, 1},     {"15-bit", 2, 15, 0, 0},
        {"24-bit", 2, 24, 0, 0},                    {"32-bit", 2, 32, 0, 8},
    };
    Random rnd{9};
    for (const TgaKind& k : kinds)
        for (bool runLength : {false, true})
            for (uint8 origin : {0x00, 0x10, 0x20, 0x30})
                for (const Size& s : kSizes) {
                    Picture picture;
                    const std::vector<uint8> bytes = MakeTga(k, runLength, origin, s.w, s.h, rnd, picture);
                    const std::string what = std::string(k.name) + (runLength ? ", run-length" : ", raw") +
                                             ", origin " + std::to_string(origin) + ", " + std::to_string(s.w) +
                                             " x " + std::to_string(s.h);
                    Frame f;
                    std::string why;
                    ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, bytes, f, &why)) << what << ": " << why;
                    EXPECT_EQ(FirstDifference(f, picture, s.w, s.h), "") << what;
                }
}

// ---- GIF -------------------------------------------------------------------------------------------

struct GifPart {
    int left, width;
    int transparent; // -1: no graphic control extension
    std::vector<GifPixelType> pixels; // one row
    std::vector<GifColorType> local = {}; // a local colour table of 4 entries, or none
    int disposal = 1;
};

int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A one-row animation over a 4-colour global table; images are kept (do not dispose) unless they
// say otherwise.
std::vector<uint8> MakeGif(int width, const std::vector<GifPart>& parts) {
    std::vector<uint8> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &AppendGif, &error);
    EGifSetGifVersion(gif, true);
    const GifColorType colours[4] = {{10, 10, 10}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, width, 1, 8, 0, map);
    GifFreeMapObject(map);
    for (const GifPart& p : parts) {
        if (p.transparent >= 0) {
            const GifByteType control[4] = {GifByteType((p.disposal << 2) | 1), 0, 0, GifByteType(p.transparent)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        ColorMapObject* local = p.local.empty() ? nullptr : GifMakeMapObject(4, p.local.data());
        if (local == nullptr && gif->Image.ColorMap != nullptr) { // giflib forgets its copy otherwise
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        EGifPutImageDesc(gif, p.left, 0, p.width, 1, false, local);
        GifFreeMapObject(local);
        std::vector<GifPixelType> line = p.pixels;
        EGifPutLine(gif, line.data(), p.width);
    }
    EGifCloseFile(gif, &error);
    return out;
}

// Transparency belongs to the image whose graphic control extension gives it: an index that a later
// image calls transparent is a colour in the images before it, and the pixels they left on the
// screen keep that colour in the later frames.
TEST(DravoValidFilesTest, AnimationFramesShowEachImagesOwnTransparency) {
    // Global entries 0 to 3, then a local table's entries 4 to 7.
    const ARGB opaque[8] = {{255, 10, 10, 10}, {255, 200, 0, 0}, {255, 0, 200, 0}, {255, 0, 0, 200},
                            {255, 1, 2, 3},    {255, 4, 5, 6},   {255, 7, 8, 9},   {255, 250, 251, 252}};
    const std::vector<GifColorType> local = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {250, 251, 252}};
    struct Case {
        const char* name;
        std::vector<GifPart> parts;
        std::vector<std::vector<int>> frames; // per frame the colour index shown, -1 clear
    };
    const Case cases[] = {
        {"a later image makes a used colour transparent",
         {{0, 3, -1, {0, 1, 0}}, {1, 1, 0, {0}}},
         {{0, 1, 0}, {0, 1, 0}}},
        {"images with different transparent indexes",
         {{0, 3, 2, {2, 3, 1}}, {0, 3, 3, {3, 2, 3}}},
         {{-1, 3, 1}, {-1, 2, 1}}},
        {"a later image without transparency",
         {{0, 2, 1, {1, 2}}, {1, 1, -1, {1}}},
         {{-1, 2}, {-1, 1}}},
        {"a local table over the global one, with its own transparent index",
         {{0, 3, -1, {1, 2, 3}}, {0, 3, 0, {0, 3, 1}, local}, {2, 1, -1, {2}}},
         {{1, 2, 3}, {1, 7, 5}, {1, 7, 2}}},
        {"an image with a local table cleared to the background",
         {{0, 3, 0, {1, 2, 3}}, {1, 2, 0, {3, 2}, local, 2}, {0, 1, 0, {3}}},
         {{1, 2, 3}, {1, 7, 6}, {3, -1, -1}}},
    };
    for (const Case& c : cases) {
        const int width = int(c.frames[0].size());
        const std::vector<uint8> bytes = MakeGif(width, c.parts);
        for (size_t n = 0; n < c.frames.size(); ++n) {
            Frame f;
            std::string why;
            ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, bytes, f, &why, int32(n))) << c.name << ": " << why;
            for (int x = 0; x < width; ++x) {
                const int want = c.frames[n][size_t(x)];
                ARGB got = f.Colour(x, 0);
                if (want < 0) {
                    EXPECT_EQ(got.a, 0) << c.name << ", frame " << n << ", x " << x;
                    continue;
                }
                EXPECT_EQ(dravotest::Describe(got), dravotest::Describe(opaque[want]))
                    << c.name << ", frame " << n << ", x " << x;
            }
        }
    }
}

// ---- writing and reading back ------------------------------------------------------------------------

// A frame of the kind, at the size: 8-bit over `count` entries (grey, or colours with or without
// alpha), or 32-bit.
enum class Greys { None, Ramp, Shuffled };

Frame KindOf(int32 bits, int32 storedBits, int32 count, Greys grey, bool alpha, const Size& s) {
    if (bits == 32)
        return dravotest::Pattern32(s.w, s.h, alpha, uint32(s.w * 31 + s.h));
    Frame f = dravotest::Pattern8(s.w, s.h, count, alpha);
    f.info.storedBits = storedBits;
    for (int32 i = 0; i < count && grey != Greys::None; ++i) {
        // A shuffled grey palette holds grey levels in another order than the indexes.
        const int32 rank = grey == Greys::Ramp ? i : (i * 7 + 3) % count;
        const uint8 level = uint8(count == 1 ? 0 : rank * 255 / (count - 1));
        f.info.palette[i] = ARGB{255, level, level, level};
    }
    return f;
}

TEST(DravoValidFilesTest, EveryWritingFormatReadsBackTheSamePixels) {
    struct Kind {
        const char* name;
        int32 bits, storedBits, count;
        Greys grey;
        bool alpha;
    };
    const Kind kinds[] = {
        {"1-bit palette", 8, 1, 2, Greys::None, false},
        {"2-bit palette", 8, 2, 4, Greys::None, false},
        {"4-bit palette", 8, 4, 16, Greys::None, false},
        {"8-bit palette", 8, 8, 256, Greys::None, false},
        {"5-colour palette", 8, 8, 5, Greys::None, false},
        {"4-bit palette with alpha", 8, 4, 16, Greys::None, true},
        {"8-bit palette with alpha", 8, 8, 200, Greys::None, true},
        {"1-bit grey", 8, 1, 2, Greys::Ramp, false},
        {"2-bit grey", 8, 2, 4, Greys::Ramp, false},
        {"4-bit grey", 8, 4, 16, Greys::Ramp, false},
        {"8-bit grey", 8, 8, 256, Greys::Ramp, false},
        {"4-bit greys out of order", 8, 4, 16, Greys::Shuffled, false},
        {"8-bit greys out of order", 8, 8, 256, Greys::Shuffled, false},
        {"5 greys", 8, 8, 5, Greys::Ramp, false},
        {"32-bit", 32, 32, 0, Greys::None, false},
        {"32-bit with alpha", 32, 32, 0, Greys::None, true},
    };
    struct Writer {
        const char* name;
        int32 format;
        uint32 formatFlags;
        int32 packing;
        bool palettesOnly, keepsAlpha;
    };
    const Writer writers[] = {
        {"PNG", kDravoFormatPNG, 0, 0, false, true},   {"BMP", kDravoFormatBMP, 0, 0, false, false},
        {"BMP V4", kDravoFormatBMP, 2, 0, false, true}, {"BMP RLE8", kDravoFormatBMP, 0, 1, false, false},
        {"TGA", kDravoFormatTGA, 0, 0, false, true},   {"TGA packed", kDravoFormatTGA, 0, 1, false, true},
        {"GIF", kDravoFormatGIF, 0, 1, true, false},
    };
    for (const Writer& w : writers)
        for (const Kind& k : kinds)
            for (const Size& s : kSizes) {
                if (w.palettesOnly && (k.bits == 32 || k.alpha))
                    continue;
                Frame f = KindOf(k.bits, k.storedBits, k.count, k.grey, k.alpha, s);
                f.info.formatFlags = w.formatFlags;
                f.info.packing = w.packing;
                const std::string what = std::string(w.name) + ", " + k.name + ", " + std::to_string(s.w) + " x " +
                                         std::to_string(s.h);
                std::string why;
                const std::vector<uint8> bytes = dravotest::Encode(w.format, f, &why);
                ASSERT_FALSE(bytes.empty()) << what << ": " << why;
                Frame back;
                ASSERT_TRUE(dravotest::Decode(w.format, bytes, back, &why)) << what << ": " << why;
                const bool alpha = k.alpha && (w.keepsAlpha || k.bits == 8);
                EXPECT_EQ(dravotest::FirstDifference(back, f, alpha), "") << what;
            }
}

// ---- PNG transparency ------------------------------------------------------------------------------

struct PngKind {
    const char* name;
    int colourType, depth;
    int transparentEntries; // palette images: tRNS entries; others: whether a tRNS key is given
};

std::vector<uint8> MakePng(const PngKind& k, const Size& s, bool interlaced, Random& rnd) {
    std::vector<uint8> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            auto* o = static_cast<std::vector<uint8>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, uint32(s.w), uint32(s.h), k.depth, k.colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int channels = k.colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    const uint32 maxSample = (1u << k.depth) - 1;
    // Samples from a few values only, so the transparent key turns up among them.
    const uint32 values[3] = {maxSample, maxSample / 3, 0};
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    png_color_16 key{};
    if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (uint32 i = 0; i <= maxSample; ++i)
            palette.push_back(png_color{rnd.Next(), rnd.Next(), rnd.Next()});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        for (int i = 0; i < k.transparentEntries; ++i)
            alphas.push_back(png_byte(i * 40));
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    } else if (k.transparentEntries > 0) {
        key.gray = png_uint_16(values[1]);
        key.red = png_uint_16(values[1]);
        key.green = png_uint_16(values[0]);
        key.blue = png_uint_16(values[2]);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    std::vector<std::vector<uint8>> rows(size_t(s.h));
    for (auto& row : rows) {
        std::vector<uint32> samples;
        for (int32 x = 0; x < s.w; ++x) {
            if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
                samples.push_back(rnd.Next() % (maxSample + 1));
            } else if (channels == 3 && rnd.Next() < 96) {
                samples.insert(samples.end(), {values[1], values[0], values[2]}); // the key colour
            } else {
                for (int c = 0; c < channels; ++c)
                    samples.push_back(values[rnd.Next() % 3]);
            }
        }
        row.assign((samples.size() * size_t(k.depth) + 7) / 8, 0);
        for (size_t i = 0; i < samples.size(); ++i) {
            if (k.depth == 16) {
                row[i * 2] = uint8(samples[i] >> 8);
                row[i * 2 + 1] = uint8(samples[i]);
            } else {
                const size_t bit = i * size_t(k.depth);
                row[bit / 8] |= uint8(samples[i] << (8 - k.depth - bit % 8));
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Transparency given by a tRNS chunk: palette alphas for some of the entries, and the transparent
// grey or colour of images without an alpha channel, at every depth, decode as libpng shows them.
TEST(DravoValidFilesTest, PngTransparencyOfEveryDepthDecodesAsLibpngShowsIt) {
    const PngKind kinds[] = {
        {"1-bit palette, 1 alpha", PNG_COLOR_TYPE_PALETTE, 1, 1},
        {"2-bit palette, 3 alphas", PNG_COLOR_TYPE_PALETTE, 2, 3},
        {"4-bit palette, 5 alphas", PNG_COLOR_TYPE_PALETTE, 4, 5},
        {"8-bit palette, 200 alphas", PNG_COLOR_TYPE_PALETTE, 8, 200},
        {"1-bit grey with a key", PNG_COLOR_TYPE_GRAY, 1, 1},
        {"2-bit grey with a key", PNG_COLOR_TYPE_GRAY, 2, 1},
        {"4-bit grey with a key", PNG_COLOR_TYPE_GRAY, 4, 1},
        {"8-bit grey with a key", PNG_COLOR_TYPE_GRAY, 8, 1},
        {"8-bit RGB with a key", PNG_COLOR_TYPE_RGB, 8, 1},
        {"16-bit RGB with a key", PNG_COLOR_TYPE_RGB, 16, 1},
    };
    Random rnd{21};
    for (const PngKind& k : kinds)
        for (const Size& s : kSizes)
            for (bool interlaced : {false, true}) {
                const std::vector<uint8> bytes = MakePng(k, s, interlaced, rnd);
                ASSERT_FALSE(bytes.empty()) << k.name;
                dravoreference::PngPicture picture;
                ASSERT_TRUE(dravoreference::LibpngDecode(bytes, picture)) << k.name;
                Picture want(size_t(s.w) * size_t(s.h));
                std::memcpy(want.data(), picture.argb.data(), picture.argb.size());
                const std::string what = std::string(k.name) + (interlaced ? ", interlaced, " : ", ") +
                                         std::to_string(s.w) + " x " + std::to_string(s.h);
                Frame f;
                std::string why;
                ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, bytes, f, &why)) << what << ": " << why;
                EXPECT_EQ(FirstDifference(f, want, s.w, s.h), "") << what;
                EXPECT_GT(f.info.alphaBits, 0) << what;
            }
}

} // namespace
