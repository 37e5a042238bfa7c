// An image copied onto a target three ways: the buffer's own copy (cIKWBuffer::Blt), the draw
// context's unblended, unstretched image draw, and pixel by pixel through the two buffers' colour
// conversions. For random pixels of every pair of colour types with channels, keyed and not, at
// random places (partly off the target among them), the three agree on every pixel: on every bit
// of the targets with alpha, on the colour bits of the others.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/software_draw_world.h"
#include "gfx2d/gfx2d_pictures.h"

namespace imagecopiesbybufferandcontext {

using namespace gfx2dtest;
using Held = cJNAutoRefCount<cKWBuffer>;

class ImageCopies : public SoftwareDrawWorld {};

TEST_F(ImageCopies, TheBufferTheContextAndThePixelConversionsAgree) {
    std::mt19937 rng(5);
    constexpr int32 kW = 17, kH = 11;
    for (uint32 from = 4; from <= 9; ++from)
        for (uint32 to = 4; to <= 9; ++to)
            for (int trial = 0; trial < 8; ++trial) {
                const int32 iw = 1 + int32(rng() % 12), ih = 1 + int32(rng() % 9);
                Held image(new cKWBuffer);
                ASSERT_TRUE(image->Init(uint32(iw), uint32(ih), MakeColorType(from)));
                const uint32 bits = from >= 8 ? 0xFFFFFFFF : 0xFFFF;
                for (int32 y = 0; y < ih; ++y)
                    for (int32 x = 0; x < iw; ++x)
                        image->SetPixel(x, y, rng() & bits);
                const bool keyed = trial % 2 == 1;
                if (keyed) {
                    // A key some pixels hold (with their other bits as they are).
                    const uint32 key = image->GetPixel(int32(rng() % uint32(iw)), int32(rng() % uint32(ih)));
                    image->SetTransparency(key);
                    for (int32 i = 0; i < 3; ++i)
                        image->SetPixel(int32(rng() % uint32(iw)), int32(rng() % uint32(ih)), key);
                }
                const int32 sl = int32(rng() % uint32(iw)), st = int32(rng() % uint32(ih));
                const cJNRect source(sl, st, sl + 1 + int32(rng() % uint32(iw - sl)),
                                     st + 1 + int32(rng() % uint32(ih - st)));
                const int32 dx = int32(rng() % (kW + 6)) - 4, dy = int32(rng() % (kH + 6)) - 4;
                const cJNRect dest(dx, dy, dx + source.Width(), dy + source.Height());

                Held byBuffer(new cKWBuffer), byContext(new cKWBuffer), byPixels(new cKWBuffer);
                for (cKWBuffer* b : {byBuffer.get(), byContext.get(), byPixels.get()}) {
                    ASSERT_TRUE(b->Init(kW, kH, MakeColorType(to)));
                    b->Fill(b->ConvertRGBValueToNative(40, 140, 240), nullptr);
                }
                byBuffer->Blt(image, source, dest, nullptr);
                context->SetTarget(byContext);
                context->ResetToDefaultState();
                context->Blt(image, source, dest);
                context->Flush();
                context->SetTarget(nullptr);
                for (int32 y = source.top; y < source.bottom; ++y)
                    for (int32 x = source.left; x < source.right; ++x) {
                        if (image->IsPixelTransparent(x, y))
                            continue;
                        uint8 r, g, b, a;
                        ASSERT_TRUE(image->ConvertNativeValueToRGBA(image->GetPixel(x, y), r, g, b, a));
                        // The types without alpha are opaque, whatever their unused bits hold.
                        if (from == 4 || from == 5 || from == 8)
                            a = 255;
                        // The copies widen a 4444 alpha nibble as its colours (n x 17); the
                        // conversion gives n x 16 (and 15 gives 255).
                        if (from == 7)
                            a = uint8((image->GetPixel(x, y) >> 12) * 17);
                        byPixels->SetPixel(dest.left + x - source.left, dest.top + y - source.top,
                                           byPixels->ConvertRGBAValueToNative(r, g, b, a));
                    }

                // Every bit of the types with alpha; the colour bits of the others (whose unused top bits the
                // copies set).
                const uint32 mask = to == 6 || to == 7 || to == 9
                                        ? 0xFFFFFFFF
                                        : GetColorMaskForBufferType(cKWBufferColorType::eColorType(to));
                for (int32 y = 0; y < kH; ++y)
                    for (int32 x = 0; x < kW; ++x) {
                        const uint32 want = byPixels->GetPixel(x, y) & mask;
                        const uint32 buffer = byBuffer->GetPixel(x, y) & mask;
                        const uint32 drawn = byContext->GetPixel(x, y) & mask;
                        if (buffer != want || drawn != want) {
                            const std::string name =
                                "image_copy_" + std::to_string(from) + "_to_" + std::to_string(to);
                            WritePng(OutputPath(name + "_buffer.png"), PictureOf(byBuffer));
                            WritePng(OutputPath(name + "_context.png"), PictureOf(byContext));
                            WritePng(OutputPath(name + "_pixels.png"), PictureOf(byPixels));
                            std::ostringstream s;
                            s << std::hex << "type " << from << " to " << to << (keyed ? " keyed" : "")
                              << ", source " << std::dec << source.left << "," << source.top << ","
                              << source.right << "," << source.bottom << " onto " << dest.left << ","
                              << dest.top << ": at " << x << "," << y << std::hex << " the pixels give "
                              << want << ", the buffer " << buffer << ", the context " << drawn;
                            FAIL() << s.str();
                        }
                    }
            }
}

} // namespace imagecopiesbybufferandcontext
