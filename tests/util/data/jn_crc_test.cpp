#include "util/data/jn_crc.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Straight bit-at-a-time definitions of both checks, independent of the tables.
uint32 BitwiseCRC(const uint8* data, size_t n, uint32 init, uint32 poly, int width) {
    const uint32 top = 1u << (width - 1);
    const uint32 mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    uint32 crc = init;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint32(data[i]) << (width - 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc & top) ? (crc << 1) ^ poly : crc << 1) & mask;
    }
    return crc;
}

} // namespace

TEST(JNCrc, MatchesThePublishedCheckValues) {
    EXPECT_EQ(nJNHash::CRC24("123456789", false), 0x21CF02u);
    EXPECT_EQ(nJNHash::CRC32(reinterpret_cast<const uint8*>("123456789"), 9), 0x0376E6E7u);
    EXPECT_EQ(nJNHash::CRC24("", false), 0xB704CEu);
    EXPECT_EQ(nJNHash::CRC24(nullptr, true), 0xB704CEu);
    EXPECT_EQ(nJNHash::CRC32(nullptr, 0), 0xFFFFFFFFu);
}

TEST(JNCrc, AgreesWithTheBitwiseDefinition) {
    std::mt19937 rng(17);
    // Lengths on both sides of the 16-byte steps, so the block loop and the byte tail both count.
    for (size_t n : {1u, 2u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 64u, 1000u, 4099u}) {
        std::vector<uint8> data(n);
        for (auto& b : data)
            b = uint8(rng());
        EXPECT_EQ(nJNHash::CRC32(data.data(), uint32(n)),
                  BitwiseCRC(data.data(), n, 0xFFFFFFFF, 0x04C11DB7, 32))
            << n;
        std::string text;
        for (auto b : data)
            text.push_back(char(b == 0 ? 1 : b));
        const auto* bytes = reinterpret_cast<const uint8*>(text.data());
        const uint32 crc24 = nJNHash::CRC24(text.c_str(), false);
        EXPECT_EQ(crc24, BitwiseCRC(bytes, n, 0xB704CE, 0x864CFB, 24)) << n;
        EXPECT_EQ(crc24 >> 24, 0u);
    }
}

TEST(JNCrc, BlocksAtEveryAlignment) {
    std::vector<uint8> data(300);
    std::mt19937 rng(5);
    for (auto& b : data)
        b = uint8(rng());
    for (size_t start = 0; start < 16; ++start)
        EXPECT_EQ(nJNHash::CRC32(data.data() + start, uint32(data.size() - start)),
                  BitwiseCRC(data.data() + start, data.size() - start, 0xFFFFFFFF, 0x04C11DB7, 32))
            << start;
}

TEST(JNCrc, ManyBlocksAtOnceGiveEachBlocksOwnCheck) {
    std::vector<uint8> data(4096);
    std::mt19937 rng(23);
    for (auto& b : data)
        b = uint8(rng());
    // Every tail length with every other in the same group of four (the steps they share, then
    // each its own), blocks of equal length, long blocks beside empty ones, and counts that leave
    // blocks over after the groups.
    std::vector<std::vector<uint32>> cases;
    for (uint32 n = 0; n < 40; ++n)
        cases.push_back({n, 39 - n, (n * 7) % 40, n + 16});
    cases.push_back({38, 38, 38, 38, 38, 38, 38, 38});
    cases.push_back({1000, 0, 250, 3, 17});
    cases.push_back({0, 0, 0});
    cases.push_back({});
    for (const auto& lengths : cases) {
        std::vector<const uint8*> blocks;
        for (size_t i = 0; i < lengths.size(); ++i)
            blocks.push_back(data.data() + (i * 613 + lengths[i]) % 2048);
        std::vector<uint32> crcs(lengths.size() + 1, 0xDEADBEEF);
        nJNHash::CRC32Each(blocks.data(), lengths.data(), crcs.data(), uint32(lengths.size()));
        for (size_t i = 0; i < lengths.size(); ++i)
            EXPECT_EQ(crcs[i], BitwiseCRC(blocks[i], lengths[i], 0xFFFFFFFF, 0x04C11DB7, 32))
                << "block " << i << " of " << lengths.size() << ", " << lengths[i] << " bytes";
        EXPECT_EQ(crcs.back(), 0xDEADBEEFu) << "wrote past the last block's check";
    }
}

TEST(JNCrc, LowerCaseFoldsOnlyAsciiLetters) {
    EXPECT_EQ(nJNHash::CRC24("Terrain_Grid-MAP 42", true), nJNHash::CRC24("terrain_grid-map 42", false));
    EXPECT_NE(nJNHash::CRC24("Terrain", false), nJNHash::CRC24("terrain", false));
    // UTF-8 "É" and "é" keep their bytes: folding them would be a different name.
    EXPECT_EQ(nJNHash::CRC24("\xC3\x89t\xC3\xA9", true), nJNHash::CRC24("\xC3\x89t\xC3\xA9", false));
    EXPECT_NE(nJNHash::CRC24("\xC3\x89", true), nJNHash::CRC24("\xC3\xA9", true));
    // The letters at both ends of the range fold; the characters next to them are not letters.
    EXPECT_EQ(nJNHash::CRC24("AZaz", true), nJNHash::CRC24("azaz", false));
    EXPECT_EQ(nJNHash::CRC24("@[`{", true), nJNHash::CRC24("@[`{", false));
}
