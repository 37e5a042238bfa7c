// Buffers of the smallest and of odd sizes saved through the factory in every format it writes and
// loaded back into a fresh buffer: the picture, its alpha and its orientation come back.
#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "imagelib/dravo_test_support.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "imagelib/factory/kw_dravo_reader.h"

namespace {

struct SizesFactory {
    cKWDravoFactory* factory = new cKWDravoFactory;
    SizesFactory() { factory->AddRef(); factory->AddRef(); }
    ~SizesFactory() { factory->Release(); factory->Release(); }
};

// An ARGB8888 buffer whose corners differ, with transparent and half-transparent pixels.
cKWBuffer* Corners(int32 w, int32 h) {
    auto* b = new cKWBuffer;
    b->AddRef();
    EXPECT_TRUE(b->Init(uint32(w), uint32(h), cKWDravoFactory::ColorTypeOf(9)));
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            const uint8 a = uint8((x + y) % 3 == 0 ? 255 : ((x + y) % 3 == 1 ? 0 : 128));
            b->SetPixel(x, y, b->ConvertRGBAValueToNative(uint8(x * 40 + 10), uint8(y * 50 + 5), uint8(200 - x * y), a));
        }
    return b;
}

TEST(DravoFactorySizesTest, SmallAndOddBuffersRoundTripThroughEveryLosslessWriter) {
    SizesFactory ref;
    struct Size {
        int32 w, h;
    };
    for (const Size s : {Size{1, 1}, Size{1, 3}, Size{5, 1}, Size{3, 7}, Size{6, 5}}) {
        for (const char* name : {"x.png", "x.bmp", "x.tga", "x.fsh"}) {
            cKWBuffer* source = Corners(s.w, s.h);
            cMemoryFile out({}, cIKWFile::kAccessWrite);
            out.SetPath(name);
            ASSERT_TRUE(ref.factory->SaveToFile(&out, kDravoFormatByExtension, source, 100))
                << name << " " << s.w << "x" << s.h << ": " << DRAVO_lasterror();
            cMemoryFile in(out.Bytes(), cIKWFile::kAccessRead);
            auto* back = new cKWBuffer;
            back->AddRef();
            ASSERT_TRUE(ref.factory->LoadFromFile(&in, kDravoFormatProbe, back, 9))
                << name << " " << s.w << "x" << s.h << ": " << DRAVO_lasterror();
            ASSERT_EQ(back->Width(), uint32(s.w)) << name;
            ASSERT_EQ(back->Height(), uint32(s.h)) << name;
            for (int32 y = 0; y < s.h; ++y)
                for (int32 x = 0; x < s.w; ++x)
                    EXPECT_EQ(back->GetPixel(x, y), source->GetPixel(x, y))
                        << name << " " << s.w << "x" << s.h << " at " << x << ", " << y;
            back->Release();
            source->Release();
        }
    }
}

} // namespace
