// Surfaces over OpenGL as their callers use them: the level a lock addresses as a mip chain is
// walked, locks past the chain's end, locks twice and unlocks without a lock, and the back buffer
// read into memory through a GL that really writes the pixels it is asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdriver/driver/pixel_copy.h"
#include "gdriver/driver_fixture.h"

namespace {

sDDSurfaceDesc TextureDesc(uint32 width, uint32 height, uint32 levels) {
    sDDSurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat | (levels > 1 ? kDDSDMipMapCount : 0);
    desc.width = width;
    desc.height = height;
    desc.mipMapCount = levels;
    desc.pixelFormat.flags = kDDPFRGB | kDDPFAlphaPixels;
    desc.pixelFormat.bitCount = 32;
    desc.caps = kDDSCapsTexture | (levels > 1 ? kDDSCapsMipMap | kDDSCapsComplex : 0);
    return desc;
}

// Fills the whole level a lock hands out, as a caller loading texels does.
void FillLevel(const sDDSurfaceDesc& locked, uint8 value) {
    ASSERT_NE(locked.surface, nullptr);
    const uint32 rows = std::max<uint32>(locked.height, 1);
    std::memset(locked.surface, value, size_t(locked.pitch) * rows);
}

using Surfaces = RecordedDriver;

TEST_F(Surfaces, LocksAddressTheLevelTheChainHasReached) {
    // 8 x 8 with four levels (8, 4, 2, 1): each GetAttachedSurface moves one level down, Unlock
    // goes back to the top.
    CDirectDrawSurface7* surface = new CDirectDrawSurface7(TextureDesc(8, 8, 4));
    EXPECT_EQ(surface->GetImageSizeInBytes(), (64u + 16 + 4 + 1) * 4);
    sDDSurfaceDesc top;
    ASSERT_EQ(surface->Lock(nullptr, &top, 0), kD3DOk);
    FillLevel(top, 1);
    surface->Unlock(nullptr);
    auto* base = static_cast<uint8*>(top.surface);
    for (uint32 level = 1; level < 4; ++level) {
        IDirectDrawSurface7* next = nullptr;
        surface->GetAttachedSurface(kDDSCapsTexture | kDDSCapsMipMap, &next);
        ASSERT_EQ(next, surface);
        next->Release();
    }
    sDDSurfaceDesc last;
    ASSERT_EQ(surface->Lock(nullptr, &last, 0), kD3DOk);
    EXPECT_EQ(last.pitch, 4u) << "the 1 x 1 level";
    EXPECT_EQ(static_cast<uint8*>(last.surface), base + (64 + 16 + 4) * 4);
    FillLevel(last, 2);
    surface->Unlock(nullptr);
    sDDSurfaceDesc again;
    ASSERT_EQ(surface->Lock(nullptr, &again, 0), kD3DOk);
    EXPECT_EQ(again.surface, top.surface) << "Unlock goes back to the top level";
    EXPECT_EQ(again.pitch, 32u);
    // A second lock without an unlock between addresses the same level.
    sDDSurfaceDesc twice;
    ASSERT_EQ(surface->Lock(nullptr, &twice, 0), kD3DOk);
    EXPECT_EQ(twice.surface, again.surface);
    surface->Unlock(nullptr);
    surface->Unlock(nullptr); // an unlock without a lock changes nothing
    ASSERT_EQ(surface->Lock(nullptr, &again, 0), kD3DOk);
    EXPECT_EQ(again.surface, top.surface);
    surface->Unlock(nullptr);
    surface->Release();
}

// A texture's upload sends every level of its chain; the levels a caller never filled are clear
// texels, not what the memory held before.
TEST_F(Surfaces, LevelsNeverFilledHoldClearTexels) {
    CDirectDrawSurface7* surface = new CDirectDrawSurface7(TextureDesc(16, 16, 5));
    sDDSurfaceDesc top;
    ASSERT_EQ(surface->Lock(nullptr, &top, 0), kD3DOk);
    FillLevel(top, 0xAB);
    surface->Unlock(nullptr);
    const auto* image = static_cast<const uint8*>(top.surface);
    const uint32 levelBytes = 16 * 16 * 4, total = surface->GetImageSizeInBytes();
    ASSERT_EQ(total, (256u + 64 + 16 + 4 + 1) * 4);
    uint32 nonzero = 0;
    for (uint32 i = levelBytes; i < total; ++i)
        nonzero += image[i] != 0;
    EXPECT_EQ(nonzero, 0u) << "bytes of the levels below the first that are not 0";
    surface->Release();
}

TEST_F(Surfaces, NoLockReachesPastTheSurfacesMemory) {
    // A caller that walks further down the chain than it goes (or down a surface without levels)
    // must not be handed memory past the image: the lock is refused or stays inside.
    struct Case {
        uint32 width, height, levels, steps;
    };
    for (const Case& c : {Case{8, 8, 1, 1}, Case{8, 8, 4, 4}, Case{8, 8, 4, 6}, Case{16, 2, 5, 5}, Case{4, 4, 2, 9}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " levels " << c.levels << " steps "
                                        << c.steps);
        CDirectDrawSurface7* surface = new CDirectDrawSurface7(TextureDesc(c.width, c.height, c.levels));
        for (uint32 i = 0; i < c.steps; ++i) {
            IDirectDrawSurface7* next = nullptr;
            surface->GetAttachedSurface(kDDSCapsTexture | kDDSCapsMipMap, &next);
            if (next)
                next->Release();
        }
        sDDSurfaceDesc locked;
        if (surface->Lock(nullptr, &locked, 0) == kD3DOk && locked.surface)
            FillLevel(locked, 3);
        surface->Unlock(nullptr);
        surface->Release();
    }
}

// The recording GL with a ReadPixels that writes what a real one would: `height` rows of `width`
// pixels of 4 bytes (or 2), rows GL_PACK_ROW_LENGTH pixels apart, row r (from the bottom, as GL
// delivers them) all of the byte 0x10 + r.
GLint gPackRowLength = 0;
void (*gRecordedPixelStorei)(GLenum, GLint) = nullptr;
void (*gRecordedReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;

void WritingPixelStorei(GLenum name, GLint value) {
    if (name == GL_PACK_ROW_LENGTH)
        gPackRowLength = value;
    gRecordedPixelStorei(name, value);
}

void WritingReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* data) {
    gRecordedReadPixels(x, y, width, height, format, type, data);
    const size_t bytes = (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_1_5_5_5_REV ||
                          type == GL_UNSIGNED_SHORT_4_4_4_4_REV || type == GL_UNSIGNED_SHORT)
                             ? 2
                             : 4;
    const size_t row = size_t(gPackRowLength > 0 ? gPackRowLength : width) * bytes;
    for (GLsizei r = 0; r < height; ++r)
        std::memset(static_cast<uint8*>(data) + size_t(r) * row, 0x10 + r, size_t(width) * bytes);
}

class BackBufferSurfaces : public RecordedDriver {
protected:
    void SetUp() override {
        RecordedDriver::SetUp();
        sGLFunctions table = GL();
        gRecordedPixelStorei = table.PixelStorei;
        gRecordedReadPixels = table.ReadPixels;
        table.PixelStorei = WritingPixelStorei;
        table.ReadPixels = WritingReadPixels;
        SetGLFunctions(table);
    }
    static sDDSurfaceDesc BackDesc(uint32 width, uint32 height) {
        return RGBSurfaceDesc(width, height, 32, kDDSCaps3DDevice | kDDSCapsBackBuffer);
    }
};

TEST_F(BackBufferSurfaces, ALockReadsTheFrameBufferIntoTheSurfaceOnly) {
    // The whole surface, a rectangle inside it, and rectangles that reach past its edges or are
    // turned inside out: the read stays inside the surface's memory.
    const sGDRect rects[] = {{0, 0, 16, 8}, {2, 1, 10, 7}, {0, 0, 64, 64}, {10, 4, 40, 30},
                             {-8, -8, 4, 4}, {12, 6, 4, 2}, {0, 0, 16, 9}};
    for (const sGDRect& r : rects) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        CDirectDrawSurface7* surface = new CDirectDrawSurface7(BackDesc(16, 8));
        ASSERT_EQ(surface->Kind(), eSurfaceKind::kBack);
        sDDSurfaceDesc locked;
        surface->Lock(&r, &locked, 0);
        surface->Unlock(nullptr);
        surface->Release();
    }
    // Without a rectangle the whole level is read and turned the right way up (an odd number of
    // rows keeps its middle one); a rectangle is read into its place, turned the same way.
    CDirectDrawSurface7* surface = new CDirectDrawSurface7(BackDesc(16, 7));
    sDDSurfaceDesc locked;
    ASSERT_EQ(surface->Lock(nullptr, &locked, 0), kD3DOk);
    ASSERT_EQ(locked.pitch, 64u);
    const auto* memory = static_cast<const uint8*>(locked.surface);
    for (uint32 row = 0; row < 7; ++row) {
        EXPECT_EQ(memory[row * 64], 0x10 + 6 - row) << row;
        EXPECT_EQ(memory[row * 64 + 63], 0x10 + 6 - row) << row;
    }
    surface->Unlock(nullptr);
    const sGDRect inside{2, 1, 10, 5};
    ASSERT_EQ(surface->Lock(&inside, &locked, 0), kD3DOk);
    EXPECT_EQ(static_cast<const uint8*>(locked.surface), memory + 64 + 8);
    for (uint32 row = 0; row < 4; ++row)
        EXPECT_EQ(memory[(1 + row) * 64 + 8], 0x10 + 3 - row) << row;
    surface->Unlock(nullptr);
    surface->Release();
}

TEST_F(BackBufferSurfaces, ADepthBackBufferIsReadInItsOwnPixelSize) {
    // 16-bit depth is read as 16-bit values (not GL's default floats, which would not fit) and
    // 32-bit depth as floats; both arrive turned the right way up.
    for (const uint32 bits : {16u, 32u}) {
        SCOPED_TRACE(bits);
        sDDSurfaceDesc desc = BackDesc(5, 3);
        desc.pixelFormat = sDDPixelFormat{};
        desc.pixelFormat.flags = kDDPFZBuffer;
        desc.pixelFormat.bitCount = bits;
        CDirectDrawSurface7* surface = new CDirectDrawSurface7(desc);
        ASSERT_EQ(surface->Kind(), eSurfaceKind::kBack);
        sDDSurfaceDesc locked;
        ASSERT_EQ(surface->Lock(nullptr, &locked, 0), kD3DOk);
        ASSERT_EQ(locked.pitch, 5 * bits / 8);
        const auto* memory = static_cast<const uint8*>(locked.surface);
        ASSERT_NE(memory, nullptr);
        for (uint32 row = 0; row < 3; ++row) {
            EXPECT_EQ(memory[row * locked.pitch], 0x10 + 2 - row) << row;
            EXPECT_EQ(memory[row * locked.pitch + locked.pitch - 1], 0x10 + 2 - row) << row;
        }
        surface->Unlock(nullptr);
        surface->Release();
    }
}

// A ReadPixels of 4-byte values that tell their place: pixel x of GL row r (from the bottom) is
// 0x(40+r)(20+x)(30+r)11, rows GL_PACK_ROW_LENGTH pixels apart.
void PlacedReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* data) {
    if (type != GL_UNSIGNED_INT && type != GL_UNSIGNED_INT_8_8_8_8_REV) {
        WritingReadPixels(x, y, width, height, format, type, data);
        return;
    }
    gRecordedReadPixels(x, y, width, height, format, type, data);
    const size_t row = size_t(gPackRowLength > 0 ? gPackRowLength : width);
    for (GLsizei r = 0; r < height; ++r)
        for (GLsizei c = 0; c < width; ++c)
            static_cast<uint32*>(data)[size_t(r) * row + size_t(c)] =
                uint32(0x40 + r) << 24 | uint32(0x20 + c) << 16 | uint32(0x30 + r) << 8 | 0x11;
}

TEST_F(BackBufferSurfaces, A24BitBackBufferKeepsThreeBytesOfEachValueRead) {
    sGLFunctions table = GL();
    table.ReadPixels = PlacedReadPixels;
    SetGLFunctions(table);
    // Depth keeps the top three bytes of a 32-bit value, colour the blue, green and red of a BGRA
    // one, in the surface's little-endian pixel order.
    struct Case {
        const char* name;
        uint32 flags;
        GLenum format, type;
        uint8 (*expected)(uint32 glRow, uint32 column, uint32 byte);
    };
    const Case cases[] = {
        {"depth 24", kDDPFZBuffer, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
         [](uint32 r, uint32 c, uint32 b) { return uint8(b == 0 ? 0x30 + r : b == 1 ? 0x20 + c : 0x40 + r); }},
        {"8-8-8", kDDPFRGB, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
         [](uint32 r, uint32 c, uint32 b) { return uint8(b == 0 ? 0x11 : b == 1 ? 0x30 + r : 0x20 + c); }},
    };
    const sGDRect rects[] = {{0, 0, 5, 3}, {1, 1, 4, 3}};
    for (const Case& k : cases)
        for (const sGDRect& r : rects) {
            SCOPED_TRACE(testing::Message() << k.name << ", rect " << r.left << "," << r.top << "," << r.right << ","
                                            << r.bottom);
            sDDSurfaceDesc desc = BackDesc(5, 3);
            desc.pixelFormat = sDDPixelFormat{};
            desc.pixelFormat.flags = k.flags;
            desc.pixelFormat.bitCount = 24;
            if (k.flags & kDDPFRGB) {
                desc.pixelFormat.redMask = 0xff0000;
                desc.pixelFormat.greenMask = 0xff00;
                desc.pixelFormat.blueMask = 0xff;
            }
            CDirectDrawSurface7* surface = new CDirectDrawSurface7(desc);
            sDDSurfaceDesc locked;
            gl().Clear();
            ASSERT_EQ(surface->Lock(&r, &locked, 0), kD3DOk);
            ASSERT_EQ(locked.pitch, 15u);
            ASSERT_EQ(gl().Count("ReadPixels"), 1u);
            const auto* at = static_cast<const uint8*>(locked.surface);
            const uint32 rows = uint32(r.Height());
            for (uint32 row = 0; row < rows; ++row)
                for (uint32 c = 0; c < uint32(r.Width()); ++c)
                    for (uint32 b = 0; b < 3; ++b)
                        ASSERT_EQ(at[row * 15 + c * 3 + b], k.expected(rows - 1 - row, c, b))
                            << "row " << row << ", column " << c << ", byte " << b;
            surface->Unlock(nullptr);
            surface->Release();
        }
}

TEST_F(BackBufferSurfaces, A24BitBackBufferCopiesOutWithTheColoursGLRead) {
    // The snapshot's copy of a 24-bit render target reads the pixels the lock left, in the
    // surface's own order: each 32-bit word it makes is the colour GL handed out, opaque.
    sGLFunctions table = GL();
    table.ReadPixels = PlacedReadPixels;
    SetGLFunctions(table);
    sDDSurfaceDesc desc = BackDesc(5, 3);
    desc.pixelFormat.bitCount = 24;
    CDirectDrawSurface7* surface = new CDirectDrawSurface7(desc);
    sDDSurfaceDesc locked;
    ASSERT_EQ(surface->Lock(nullptr, &locked, 0), kD3DOk);
    const nKGLDX7::tPixelCopy copy =
        nKGLDX7::FindPixelCopy(24, locked.pixelFormat.redMask, locked.pixelFormat.greenMask,
                               locked.pixelFormat.blueMask, locked.pixelFormat.alphaMask);
    ASSERT_NE(copy, nullptr);
    for (uint32 row = 0; row < 3; ++row) {
        uint32 words[5] = {};
        copy(static_cast<const uint8*>(locked.surface) + row * locked.pitch, words, 5);
        const uint32 glRow = 2 - row;
        for (uint32 c = 0; c < 5; ++c)
            EXPECT_EQ(words[c], 0xff000000u | (0x20 + c) << 16 | (0x30 + glRow) << 8 | 0x11)
                << std::hex << "row " << row << ", column " << c;
    }
    surface->Unlock(nullptr);
    surface->Release();
}

TEST_F(BackBufferSurfaces, EveryPixelFormatLocksEachEdgeInsideItsMemory) {
    // Surfaces of each pixel format, of an odd size, locked at a rectangle along each edge and at
    // each corner; the caller writes the whole rectangle through the pitch it was handed, and a back
    // buffer reads the frame buffer into it. Nothing lands outside the image.
    struct Format {
        const char* name;
        uint32 flags, bits, alphaMask;
        uint32 fourCC = 0;
    };
    const Format formats[] = {
        {"8-8-8-8", kDDPFRGB | kDDPFAlphaPixels, 32, 0xff000000}, {"x-8-8-8", kDDPFRGB, 32, 0},
        {"8-8-8", kDDPFRGB, 24, 0},                               {"5-6-5", kDDPFRGB, 16, 0},
        {"4-4-4-4", kDDPFRGB | kDDPFAlphaPixels, 16, 0xf000},     {"1-5-5-5", kDDPFRGB | kDDPFAlphaPixels, 16, 0x8000},
        {"alpha 8", kDDPFAlpha, 8, 0xff},                         {"depth 16", kDDPFZBuffer, 16, 0},
        {"depth 24", kDDPFZBuffer, 24, 0},                        {"depth 32", kDDPFZBuffer, 32, 0},
        {"DXT1", kDDPFFourCC, 0, 0, kFourCCDXT1},                 {"DXT5", kDDPFFourCC, 0, 0, kFourCCDXT5},
    };
    const uint32 w = 5, h = 3;
    const sGDRect rects[] = {{0, 0, 5, 3}, {0, 0, 1, 3}, {4, 0, 5, 3}, {0, 0, 5, 1}, {0, 2, 5, 3},
                             {0, 0, 1, 1}, {4, 0, 5, 1}, {0, 2, 1, 3}, {4, 2, 5, 3}};
    for (const Format& f : formats)
        for (const uint32 caps : {kDDSCaps3DDevice | kDDSCapsBackBuffer, kDDSCapsTexture, kDDSCapsOffscreenPlain}) {
            sDDSurfaceDesc desc = BackDesc(w, h);
            desc.caps = caps;
            desc.pixelFormat = sDDPixelFormat{};
            desc.pixelFormat.flags = f.flags;
            desc.pixelFormat.bitCount = f.bits;
            desc.pixelFormat.alphaMask = f.alphaMask;
            desc.pixelFormat.fourCC = f.fourCC;
            CDirectDrawSurface7* surface = new CDirectDrawSurface7(desc);
            const uint32 bytes = surface->GetImageSizeInBytes();
            for (const sGDRect& r : rects) {
                SCOPED_TRACE(testing::Message() << f.name << ", caps " << std::hex << caps << std::dec << ", rect "
                                                << r.left << "," << r.top << "," << r.right << "," << r.bottom);
                sDDSurfaceDesc whole;
                ASSERT_EQ(surface->Lock(nullptr, &whole, 0), kD3DOk);
                surface->Unlock(nullptr);
                sDDSurfaceDesc locked;
                ASSERT_EQ(surface->Lock(&r, &locked, 0), kD3DOk);
                if (bytes == 0) {
                    EXPECT_EQ(locked.surface, nullptr);
                    surface->Unlock(nullptr);
                    continue;
                }
                ASSERT_NE(locked.surface, nullptr);
                auto* base = static_cast<uint8*>(whole.surface);
                auto* at = static_cast<uint8*>(locked.surface);
                if (f.fourCC != 0) {
                    EXPECT_EQ(at, base) << "a compressed surface is locked whole";
                    EXPECT_EQ(locked.pitch, bytes);
                    std::memset(at, 0x5A, locked.pitch);
                } else {
                    EXPECT_EQ(locked.pitch, w * f.bits / 8);
                    EXPECT_EQ(at, base + r.top * locked.pitch + r.left * f.bits / 8);
                    const size_t rowBytes = size_t(r.right - r.left) * f.bits / 8;
                    for (int32 y = 0; y < r.bottom - r.top; ++y) {
                        ASSERT_LE(size_t(at - base) + size_t(y) * locked.pitch + rowBytes, bytes);
                        std::memset(at + size_t(y) * locked.pitch, 0x5A, rowBytes);
                    }
                }
                surface->Unlock(nullptr);
            }
            surface->Release();
        }
}

} // namespace
