// The fast DXT1 and DXT5 decoders against the plain block decoder, pixel for pixel, over random
// blocks of every form: DXT1 with four colours (c0 > c1) and with three and transparent black
// (c0 < c1 and c0 == c1), DXT5 with eight interpolated alphas (a0 > a1) and with six plus 0 and 255
// (a0 < a1 and a0 == a1). Each block is written into a wider picture so that a store outside its
// 4 x 4 pixels shows. Both roads of the fast decoders are checked, SSSE3 and SSE2, in both word
// orders.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gfx2d/texture/dxt_block_decoder.h"
#include "gfx2d/texture/dxt_row_decoder.h"

namespace {

constexpr int64 kStride = 6 * 4 + 8; // six pixels and some padding a row
constexpr size_t kPicture = size_t(kStride) * 6;
constexpr int64 kOrigin = kStride + 4; // the block starts at pixel (1, 1)

enum class eForm { kOrdered, kReversed, kEqual };

// Orders the two 16-bit words (or bytes) at `p`, each `size` bytes, as `form` asks.
void Arrange(uint8* p, int size, eForm form) {
    if (form == eForm::kEqual) {
        std::memcpy(p + size, p, size_t(size));
        return;
    }
    auto value = [&](int at) { return size == 2 ? uint32(p[at] | p[at + 1] << 8) : uint32(p[at]); };
    if (value(0) == value(size))
        p[0] ^= 1;
    if ((value(0) > value(size)) != (form == eForm::kOrdered)) {
        uint8 first[2];
        std::memcpy(first, p, size_t(size));
        std::memmove(p, p + size, size_t(size));
        std::memcpy(p + size, first, size_t(size));
    }
}

using tDecoder = void (*)(const uint8*, uint8*, int64);

// Decodes `block` both ways into pictures filled with a marker, in both word orders (native words
// and ARGB byte records); the first byte that differs, or nothing when every byte is the same.
// Both roads of the fast decoder are checked: the SSSE3 one (where the processor has it) and SSE2.
std::string Difference(const uint8* block, bool dxt5) {
    struct Order {
        const char* name;
        uint32 options;
        tDecoder fast;
    };
    const Order orders[] = {{"words", 0, dxt5 ? &DxtDecodeDxt5BlockToWords : &DxtDecodeDxt1BlockToWords},
                            {"ARGB bytes", kDxtArgbBytes,
                             dxt5 ? &DxtDecodeDxt5BlockToArgbBytes : &DxtDecodeDxt1BlockToArgbBytes}};
    for (const Order& order : orders) {
        std::vector<uint8> want(kPicture, 0xA5);
        if (dxt5)
            DxtDecodeDxt5Block(block, order.options, want.data() + kOrigin, kStride);
        else
            DxtDecodeDxt1Block(block, kDxtThreeColourMode | order.options, want.data() + kOrigin, kStride);
        for (const bool ssse3 : {true, false}) {
            std::vector<uint8> got(kPicture, 0xA5);
            DxtRowDecoderAllowSsse3(ssse3);
            const char* road = DxtRowDecoderUsesSsse3() ? "SSSE3" : "SSE2";
            order.fast(block, got.data() + kOrigin, kStride);
            DxtRowDecoderAllowSsse3(true);
            for (size_t i = 0; i < kPicture; ++i)
                if (want[i] != got[i]) {
                    std::ostringstream text;
                    text << road << ", " << order.name << ": byte " << i << " (row " << int64(i) / kStride
                         << ", byte " << int64(i) % kStride << ") is 0x" << std::hex << int(got[i])
                         << ", the plain decoder gives 0x" << int(want[i]);
                    return text.str();
                }
        }
    }
    return {};
}

TEST(DxtRowDecoder, Dxt1MatchesThePlainDecoderInEveryForm) {
    std::mt19937 random(451);
    for (const eForm form : {eForm::kOrdered, eForm::kReversed, eForm::kEqual}) {
        for (int n = 0; n < 4000; ++n) {
            uint8 block[8];
            for (uint8& b : block)
                b = uint8(random());
            Arrange(block, 2, form);
            const uint32 c0 = uint32(block[0] | block[1] << 8), c1 = uint32(block[2] | block[3] << 8);
            ASSERT_EQ(c0 > c1, form == eForm::kOrdered);
            ASSERT_EQ(Difference(block, false), "") << "c0 " << c0 << " c1 " << c1;
        }
    }
    // End points at the edges of the channels' ranges.
    const uint8 edges[][8] = {{0, 0, 0, 0, 0x00, 0x55, 0xAA, 0xFF},
                              {0xFF, 0xFF, 0, 0, 0x1B, 0xE4, 0x39, 0xC6},
                              {0, 0, 0xFF, 0xFF, 0x1B, 0xE4, 0x39, 0xC6},
                              {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                              {0x1F, 0xF8, 0xE0, 0x07, 0xE4, 0xE4, 0xE4, 0xE4}};
    for (const auto& block : edges)
        EXPECT_EQ(Difference(block, false), "");
}

TEST(DxtRowDecoder, Dxt1MatchesForEveryEndPoint) {
    // Every 5-6-5 word as c0, against its complement (four colours or three, by which is larger)
    // and against itself (three colours); each row holds all four indices.
    for (uint32 c = 0; c < 0x10000; ++c)
        for (const uint32 other : {0xFFFFu - c, c}) {
            const uint8 block[8] = {uint8(c), uint8(c >> 8), uint8(other), uint8(other >> 8),
                                    0x1B,     0xE4,          0x39,         0xC6};
            ASSERT_EQ(Difference(block, false), "") << "c0 " << c << " c1 " << other;
        }
}

TEST(DxtRowDecoder, Dxt5MatchesThePlainDecoderInBothAlphaModes) {
    std::mt19937 random(452);
    for (const eForm alphaForm : {eForm::kOrdered, eForm::kReversed, eForm::kEqual}) {
        // The colour half is always four colours in DXT5, whichever way its end points lie.
        for (const eForm colourForm : {eForm::kOrdered, eForm::kReversed, eForm::kEqual}) {
            for (int n = 0; n < 1500; ++n) {
                uint8 block[16];
                for (uint8& b : block)
                    b = uint8(random());
                Arrange(block, 1, alphaForm);
                Arrange(block + 8, 2, colourForm);
                ASSERT_EQ(block[0] > block[1], alphaForm == eForm::kOrdered);
                ASSERT_EQ(Difference(block, true), "") << "a0 " << int(block[0]) << " a1 " << int(block[1]);
            }
        }
    }
    // Every alpha index in order, in both modes, and the extreme end points.
    const uint8 edges[][16] = {
        {200, 10, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA, 0x1F, 0xF8, 0xE0, 0x07, 0x1B, 0xE4, 0x39, 0xC6},
        {10, 200, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA, 0xE0, 0x07, 0x1F, 0xF8, 0x1B, 0xE4, 0x39, 0xC6},
        {255, 0, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0},
        {0, 255, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA, 0, 0, 0xFF, 0xFF, 0, 0xFF, 0, 0xFF},
        {255, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (const auto& block : edges)
        EXPECT_EQ(Difference(block, true), "");
}

TEST(DxtRowDecoder, Dxt5AlphaMatchesForEveryPairOfEndPoints) {
    // Indices 0-7 then 7-0: every index in each of the block's two halves, in both of its rows.
    uint64 bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= uint64(i < 8 ? i : 15 - i) << (3 * i);
    uint8 block[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0xF8, 0xE0, 0x07, 0x1B, 0xE4, 0x39, 0xC6};
    for (int i = 0; i < 6; ++i)
        block[2 + i] = uint8(bits >> (8 * i));
    for (int a0 = 0; a0 < 256; ++a0)
        for (int a1 = 0; a1 < 256; ++a1) {
            block[0] = uint8(a0);
            block[1] = uint8(a1);
            ASSERT_EQ(Difference(block, true), "") << "a0 " << a0 << " a1 " << a1;
        }
}

} // namespace
