// Pictures decoded again and again, as the game reads its textures and the player's pictures for
// hours, leave no heap blocks alive: a good file and a damaged one of every format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/dravo_test_support.h"
#include "live_heap.h"

namespace {

using dravotest::Frame;

TEST(DravoMemory, DecodingGoodAndDamagedFilesOfEveryFormatKeepsNothing) {
    const Frame picture = dravotest::Pattern32(37, 21, true, 7);
    for (const int32 format : {kDravoFormatFSH, kDravoFormatJPEG, kDravoFormatPNG, kDravoFormatBMP, kDravoFormatTGA,
                               kDravoFormatGIF}) {
        SCOPED_TRACE(format);
        const Frame source = format == kDravoFormatGIF ? dravotest::Pattern8(37, 21, 200) : picture;
        std::string why;
        const std::vector<uint8> good = dravotest::Encode(format, source, &why);
        ASSERT_FALSE(good.empty()) << why;
        std::vector<uint8> cut(good.begin(), good.begin() + ptrdiff_t(good.size() / 2));
        std::vector<uint8> garbled = good;
        for (size_t i = good.size() / 3; i < good.size(); i += 7)
            garbled[i] ^= 0x5A;
        const auto round = [&] {
            Frame out;
            EXPECT_TRUE(dravotest::Decode(format, good, out));
            for (const std::vector<uint8>* bad : {&cut, &garbled}) {
                Frame ignored;
                dravotest::Decode(format, *bad, ignored);
            }
        };
        const int times = 40;
        const int64_t growth = LiveBlocksAddedBy(round, 3, times);
        if (growth >= 0)
            EXPECT_LT(growth, times / 4);
    }
}

} // namespace
