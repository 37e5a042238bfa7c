// Buffer blits through the software renderer's rectangle converters: a keyed move to the right
// along the same rows of one buffer, and the converters' own rules for 555 and x888 destinations.
#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"

namespace {

cJNAutoRefCount<cKWBuffer> MakeMoveBuffer(uint32 w, uint32 h, uint32 type) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(type)));
    return b;
}

// A keyed move by one pixel to the right used to read pixels it had just written, smearing the
// first pixel along the row; every pixel now comes from the row as it was.
TEST(KWBufferBlitMove, AKeyedMoveRightAlongItsOwnRowsReadsTheRowsAsTheyWere) {
    auto b = MakeMoveBuffer(8, 2, 5);
    const uint32 key = 0xF81F;
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 8; ++x)
            b->SetPixel(x, y, x == 3 ? key : uint32(0x100 * y + x + 1));
    ASSERT_TRUE(b->SetTransparency(key));
    ASSERT_TRUE(b->Blt(b, cJNRect(0, 0, 6, 2), cJNRect(2, 0, 0, 0), nullptr));
    for (int32 y = 0; y < 2; ++y) {
        // Columns 2..7 take columns 0..5; column 5 keeps its own pixel where column 3 held the key.
        const uint32 expected[8] = {1, 2, 1, 2, 3, 6, 5, 6};
        for (int32 x = 0; x < 8; ++x)
            EXPECT_EQ(b->GetPixel(x, y), 0x100 * y + expected[x]) << x << "," << y;
    }
}

TEST(KWBufferBlitMove, FiveFiveFiveAndX888DestinationsGetTheirTopBitsSet) {
    auto src = MakeMoveBuffer(1, 1, 4);
    src->SetPixel(0, 0, 0x0000);
    auto d555 = MakeMoveBuffer(1, 1, 4);
    ASSERT_TRUE(d555->Blt(src, cJNRect(0, 0, 1, 1), cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_EQ(d555->GetPixel(0, 0), 0x8000u);
    auto argb = MakeMoveBuffer(1, 1, 9);
    argb->SetPixel(0, 0, 0x00123456);
    auto x888 = MakeMoveBuffer(1, 1, 8);
    ASSERT_TRUE(x888->Blt(argb, cJNRect(0, 0, 1, 1), cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_EQ(x888->GetPixel(0, 0), 0xFF123456u);
}

} // namespace
