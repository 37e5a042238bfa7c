// Every 16-bit pixel value copied into a colour type that holds at least its channels and copied
// back comes out as it went in: its colour bits always, and its alpha too when the type between
// keeps it (a 1555 alpha bit and a 4444 alpha nibble survive ARGB8888, not XRGB8888 or a type
// without alpha).
#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"

namespace copiesthereandback {

using Held = cJNAutoRefCount<cKWBuffer>;

Held Make(uint32 type) {
    Held b(new cKWBuffer);
    EXPECT_TRUE(b->Init(256, 256, MakeColorType(type)));
    return b;
}

constexpr bool HasAlpha(uint32 type) {
    return type == 6 || type == 7 || type == 9;
}

TEST(CopiesThereAndBack, EverySixteenBitValueComesBackThroughTypesThatHoldItsChannels) {
    const struct {
        uint32 from;
        std::initializer_list<uint32> through;
    } cases[] = {
        {4, {5, 6, 8, 9}},    // 555: into 565's wider green, 1555 and both 32-bit types
        {5, {8, 9}},          // 565
        {6, {4, 5, 8, 9}},    // 1555
        {7, {4, 5, 6, 8, 9}}, // 4444: every type has at least four bits a channel
    };
    for (const auto& c : cases) {
        Held original = Make(c.from);
        for (int32 y = 0; y < 256; ++y)
            for (int32 x = 0; x < 256; ++x)
                original->SetPixel(x, y, uint32(y * 256 + x));
        for (const uint32 through : c.through) {
            SCOPED_TRACE(testing::Message() << "type " << c.from << " through type " << through);
            Held between = Make(through), back = Make(c.from);
            ASSERT_TRUE(between->Blt(original, cJNRect(0, 0, 256, 256), cJNRect(0, 0, 256, 256), nullptr));
            ASSERT_TRUE(back->Blt(between, cJNRect(0, 0, 256, 256), cJNRect(0, 0, 256, 256), nullptr));
            uint32 mask = GetColorMaskForBufferType(cKWBufferColorType::eColorType(c.from));
            if (HasAlpha(c.from) && HasAlpha(through) && (c.from != 7 || through != 6))
                mask |= c.from == 6 ? 0x8000 : 0xF000;
            int failures = 0;
            for (int32 y = 0; y < 256 && failures < 5; ++y)
                for (int32 x = 0; x < 256 && failures < 5; ++x) {
                    const uint32 value = uint32(y * 256 + x);
                    if ((back->GetPixel(x, y) & mask) != (value & mask)) {
                        ++failures;
                        ADD_FAILURE() << std::hex << value << " comes back as " << back->GetPixel(x, y)
                                      << " (between: " << between->GetPixel(x, y) << ")";
                    }
                }
        }
    }
}

} // namespace copiesthereandback
