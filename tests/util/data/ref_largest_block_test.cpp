// The largest block the encoder takes, on the whole road a large city record goes: compressed in
// spans on several threads, validated, decoded and compared.

#include <gtest/gtest.h>

#include <vector>

#include "util/data/jn_compressed_block.h"
#include "util/data/ref_compression.h"
#include "util/data/ref_test_support.h"

using reftest::Bytes;

TEST(RefLargestBlock, TheLargestInputTheSizeFieldHoldsComesBack) {
    // 16 MiB - 1 bytes: the size field full to its last bit. Stretches of noise among long repeats,
    // as in a large city record.
    const uint32 n = kJNRefMaxInputLength - 1;
    Bytes input(n);
    const Bytes noise = reftest::RandomBytes(1 << 16, 11);
    for (uint32 i = 0; i < n; ++i)
        input[i] = (i / 65536) % 3 == 0 ? noise[i & 0xFFFF] : uint8(i / 4096);
    for (int level : {kJNRefNormal, kJNRefQuick, kJNRefFast}) {
        SCOPED_TRACE(level);
        Bytes block(JNGetMaxCompressedBlockLength(n));
        uint32 length = 0;
        ASSERT_TRUE(JNCompressBlock(input.data(), n, block.data(), level, length));
        ASSERT_TRUE(JNValidateCompressedBlock(block.data(), length));
        EXPECT_EQ(JNGetDecompressedBlockLength(block.data()), n);
        Bytes out(n);
        uint32 got = 0;
        ASSERT_TRUE(JNDecompressBlock(block.data(), length, out.data(), n, got));
        EXPECT_EQ(got, n);
        EXPECT_TRUE(out == input);
    }
}
