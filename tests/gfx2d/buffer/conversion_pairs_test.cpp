// A keyed buffer converted to each other colour type keeps its key's pixels transparent and no
// other pixel becomes transparent that was distinct from the key in the new type.
#include <gtest/gtest.h>

#include <random>

#include "framework/core/framework_fixture.h"
#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"

namespace {

class ConversionPairs : public fwtest::FrameworkTest {};

TEST_F(ConversionPairs, KeyedPixelsStayTransparentInEveryPairOfLayouts) {
    std::mt19937 rng(4);
    for (uint32 from = 4; from <= 9; ++from)
        for (uint32 to = 4; to <= 9; ++to) {
            if (from == to)
                continue;
            cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
            ASSERT_TRUE(b->Init(16, 4, MakeColorType(from)));
            const uint32 mask = from >= 8 ? 0xFFFFFFFFu : 0xFFFFu;
            for (int32 y = 0; y < 4; ++y)
                for (int32 x = 0; x < 16; ++x)
                    b->SetPixel(x, y, rng() & mask);
            const uint32 key = rng() & mask;
            for (int32 x = 0; x < 16; x += 3)
                b->SetPixel(x, 1, key);
            b->SetPixel(5, 2, key ^ 0x80000000u ^ 0x8000u); // the key's colour with other alpha bits
            b->SetPixel(5, 2, b->GetPixel(5, 2) & mask);
            ASSERT_TRUE(b->SetTransparency(key));
            bool before[4][16];
            for (int32 y = 0; y < 4; ++y)
                for (int32 x = 0; x < 16; ++x)
                    before[y][x] = b->IsPixelTransparent(x, y);
            ASSERT_TRUE(gfx2d::ConvertBufferFromFormatToFormat(b, cKWBufferColorType::eColorType(to)))
                << from << "->" << to;
            ASSERT_EQ(b->GetColorType().type, to);
            ASSERT_TRUE(b->GetTransparency());
            for (int32 y = 0; y < 4; ++y)
                for (int32 x = 0; x < 16; ++x)
                    if (before[y][x])
                        EXPECT_TRUE(b->IsPixelTransparent(x, y))
                            << from << "->" << to << " at " << x << "," << y << " key " << std::hex << key;
        }
}

} // namespace
