// The two DXT encoders: block forms the format fixes (one colour, two colours, transparency, byte
// order of the big-endian kind, DXT3 and DXT5 alpha), and pictures encoded and decoded back by the
// game's block decoder within a stated error.
#include "imagelib/codecs/dravo_dxt_encoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imagelib/codecs/dravo_dxt.h"

namespace {

using Bytes = std::vector<uint8>;

std::vector<ARGB> Block(std::initializer_list<ARGB> first, ARGB rest) {
    std::vector<ARGB> b(16, rest);
    size_t i = 0;
    for (const ARGB& p : first)
        b[i++] = p;
    return b;
}

uint16 Word(const uint8* p) {
    return uint16(p[0] | p[1] << 8);
}

std::vector<ARGB> DecodeStream(const Bytes& stream) {
    std::vector<ARGB> out(stream.size() * 16);
    EXPECT_GT(DXT_decode(out.data(), int64(out.size()) * 4, stream.data(), int64(stream.size())), 0u);
    return out;
}

Bytes Axis(const std::vector<ARGB>& blocks, uint32 flags) {
    Bytes out(size_t(DXT_streambytes(int64(blocks.size() / 16), flags)));
    out.resize(size_t(S3TC_writestream(out.data(), blocks.data(), int64(blocks.size()) * 4, flags)));
    return out;
}

} // namespace

TEST(DravoDxtEncoders, ExhaustivePairBlocks) {
    uint8 out[8];
    const ARGB red{255, 255, 0, 0}, blue{255, 0, 0, 255}, black{255, 0, 0, 0}, clear{10, 0, 255, 0};
    // One colour: it is c0, c1 is 0, every code 0; black gives c0 = c1 = 0 (three colours, black).
    CompressBlock(Block({}, red).data(), out, 4, 4, 4, false);
    EXPECT_EQ(Word(out), 0xF800);
    EXPECT_EQ(Word(out + 2), 0);
    EXPECT_EQ(out[4] | out[5] | out[6] | out[7], 0);
    CompressBlock(Block({}, black).data(), out, 4, 4, 4, false);
    EXPECT_EQ(Word(out) | Word(out + 2), 0);
    // Two colours: four-colour order (larger c0); with a transparent pixel, three-colour order.
    CompressBlock(Block({blue}, red).data(), out, 4, 4, 4, false);
    EXPECT_EQ(Word(out), 0xF800);
    EXPECT_EQ(Word(out + 2), 0x001F);
    EXPECT_EQ(out[4] & 3, 1);
    CompressBlock(Block({clear}, red).data(), out, 4, 4, 4, false);
    EXPECT_LE(Word(out), Word(out + 2));
    // Codes 0, 1, 2, 3 along a row: 0xE4, or 0x1B in the big-endian kind, end points high byte first.
    const ARGB white{255, 255, 255, 255}, dark{255, 0, 0, 0};
    const ARGB near{255, 170, 170, 170}, far{255, 85, 85, 85};
    for (bool big : {false, true}) {
        CompressBlock(Block({white, dark, near, far}, white).data(), out, 4, 4, 4, big);
        EXPECT_EQ(out[4], big ? 0x1B : 0xE4) << big;
        EXPECT_EQ(big ? out[0] << 8 | out[1] : Word(out), 0xFFFF);
    }
    // Edge blocks take part only with their pixels inside.
    CompressBlock(Block({blue}, red).data(), out, 4, 1, 1, false);
    EXPECT_EQ(Word(out), 0x001F);

    // The stream: header, then 8 bytes a block.
    const std::vector<ARGB> picture = Block({white, dark, near, far}, white);
    Bytes stream(size_t(DXT_streambytes(1, 0)));
    EXPECT_EQ(DXT_writestream(stream.data(), picture.data(), 64, 0), 16);
    EXPECT_EQ(stream[0] << 8 | stream[1], 0x18FB);
    const std::vector<ARGB> back = DecodeStream(stream);
    EXPECT_EQ(back[2].r, 170);
}

TEST(DravoDxtEncoders, PrincipalAxisBlocks) {
    const ARGB grey{255, 100, 150, 200};
    // One colour comes back within the grid's reach.
    std::vector<ARGB> back = DecodeStream(Axis(Block({}, grey), 0));
    EXPECT_NEAR(back[5].r, 100, 4);
    EXPECT_NEAR(back[5].g, 150, 2);
    EXPECT_NEAR(back[5].b, 200, 4);
    // One-bit alpha: pixels of alpha 64 or less are transparent black, the block three-colour.
    const Bytes oneBit = Axis(Block({ARGB{64, 9, 9, 9}, ARGB{0, 200, 0, 0}}, grey), kDXTEncodeOneBitAlpha);
    EXPECT_LE(Word(oneBit.data() + 8), Word(oneBit.data() + 10));
    EXPECT_EQ(oneBit[12] & 0x0F, 0x0F) << "codes 3";
    back = DecodeStream(oneBit);
    EXPECT_EQ(back[0].a, 0);
    EXPECT_EQ(back[2].a, 255);
    // DXT3: alpha 255 gives nibble 15, alpha 8 gives (120 + 128) / 255 = 0.
    const Bytes dxt3 = Axis(Block({ARGB{8, 1, 2, 3}}, ARGB{255, 1, 2, 3}), kDXTEncodeDXT3);
    EXPECT_EQ(dxt3[0] << 8 | dxt3[1], 0x1AFB);
    EXPECT_EQ(dxt3[8] & 0xF, 0);
    EXPECT_EQ(dxt3[8] >> 4, 15);
    // DXT5: alphas of only 0 and 255 are exact (the six-value mode's fixed entries or the ends).
    std::vector<ARGB> binary(16);
    for (int i = 0; i < 16; ++i)
        binary[size_t(i)] = ARGB{uint8(i % 3 == 0 ? 0 : 255), 50, 60, 70};
    back = DecodeStream(Axis(binary, kDXTEncodeDXT5 | kDXTEncodeKeepZero | kDXTEncodeKeep255));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[size_t(i)].a, binary[size_t(i)].a);
    // A ramp of alpha is fitted within a level of the eight-value mode.
    std::vector<ARGB> ramp(16);
    for (int i = 0; i < 16; ++i)
        ramp[size_t(i)] = ARGB{uint8(40 + i * 10), 50, 60, 70};
    back = DecodeStream(Axis(ramp, kDXTEncodeDXT5));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back[size_t(i)].a, ramp[size_t(i)].a, 11);
    // The big-endian kind stores its end points high byte first.
    const Bytes big = Axis(Block({}, ARGB{255, 255, 0, 0}), kDXTEncodeBigEndian);
    EXPECT_EQ(big[0] << 8 | big[1], 0x28FB);
    EXPECT_EQ(big[8] << 8 | big[9], 0xF800);
}

TEST(DravoDxtEncoders, PicturesComeBackClose) {
    // Gradients and edges in 16 blocks; both encoders within a fair error, the fitted one no worse.
    std::vector<ARGB> blocks(16 * 16);
    for (int b = 0; b < 16; ++b)
        for (int i = 0; i < 16; ++i) {
            const int x = (b % 4) * 4 + i % 4, y = (b / 4) * 4 + i / 4;
            blocks[size_t(b * 16 + i)] = ARGB{255, uint8(x * 16), uint8(y > x ? 200 : 40), uint8((x + y) * 8)};
        }
    const auto rms = [&](const Bytes& stream) {
        const std::vector<ARGB> back = DecodeStream(stream);
        double sum = 0;
        for (size_t i = 0; i < blocks.size(); ++i)
            for (int d : {back[i].r - blocks[i].r, back[i].g - blocks[i].g, back[i].b - blocks[i].b})
                sum += d * d;
        return std::sqrt(sum / (3.0 * blocks.size()));
    };
    Bytes pairs(size_t(DXT_streambytes(16, 0)));
    DXT_writestream(pairs.data(), blocks.data(), int64(blocks.size()) * 4, 0);
    const double exhaustive = rms(pairs), fitted = rms(Axis(blocks, 0));
    EXPECT_LT(exhaustive, 10);
    EXPECT_LT(fitted, 10);
    EXPECT_LE(fitted, exhaustive * 1.06);
}

TEST(DravoDxtEncoders, TwoColourBlocksComeBackInEveryKind) {
    // DXT3 and DXT5 blocks are always read with four colours, so the colour half of such a block
    // must not be fitted as a three-colour palette (which sets one colour halfway between the end
    // points). Two colours are near their grid points in every kind.
    uint32 seed = 12345;
    const auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return uint8(seed >> 16);
    };
    std::vector<std::pair<ARGB, ARGB>> pairs = {{ARGB{255, 5, 5, 5}, ARGB{255, 112, 121, 108}}};
    for (int i = 0; i < 300; ++i)
        pairs.push_back({ARGB{255, next(), next(), next()}, ARGB{255, next(), next(), next()}});
    for (const auto& [c, d] : pairs) {
        const std::vector<ARGB> block = Block({d, d, c, d, c, c, d}, c);
        for (uint32 kind : {0u, uint32(kDXTEncodeDXT3), uint32(kDXTEncodeDXT5)}) {
            const std::vector<ARGB> back = DecodeStream(Axis(block, kind));
            for (size_t i = 0; i < 16; ++i) {
                ASSERT_NEAR(back[i].r, block[i].r, 8) << "kind " << kind << " pixel " << i << " of " << int(d.r)
                                                      << "," << int(d.g) << "," << int(d.b);
                ASSERT_NEAR(back[i].g, block[i].g, 4) << "kind " << kind << " pixel " << i;
                ASSERT_NEAR(back[i].b, block[i].b, 8) << "kind " << kind << " pixel " << i;
            }
        }
    }
}

TEST(DravoDxtEncoders, EndPointsThatRoundToOneWordKeepTheBlockOneColour) {
    // A flat colour the grid reaches exactly: both end points round to 0xD10E. DXT1 then takes a
    // second word one higher in three-colour order; DXT3 keeps the equal words; every code is 0.
    const std::vector<ARGB> flat = Block({}, ARGB{255, 215, 32, 115});
    struct Case {
        uint32 flags;
        size_t colourAt;
        uint16 c1;
    };
    for (const Case& c : {Case{0, 8, 0xD10F}, Case{kDXTEncodeDXT3, 16, 0xD10E}}) {
        const Bytes stream = Axis(flat, c.flags);
        ASSERT_GE(stream.size(), c.colourAt + 8);
        EXPECT_EQ(Word(stream.data() + c.colourAt), 0xD10E) << c.flags;
        EXPECT_EQ(Word(stream.data() + c.colourAt + 2), c.c1) << c.flags;
        for (size_t i = 4; i < 8; ++i)
            EXPECT_EQ(stream[c.colourAt + i], 0) << c.flags;
        const std::vector<ARGB> back = DecodeStream(stream);
        EXPECT_EQ(back[7].r, 214) << c.flags;
        EXPECT_EQ(back[7].a, 255) << c.flags;
    }
}

// White rounds to the highest word, which has no word above it: DXT1 takes the one below as the
// first end point (three-colour order still) and codes every pixel as the white second one.
TEST(DravoDxtEncoders, AWhiteBlockKeepsItsWhiteAtTheTopWord) {
    const Bytes stream = Axis(Block({}, ARGB{255, 255, 255, 255}), 0);
    ASSERT_GE(stream.size(), 16u);
    EXPECT_EQ(Word(stream.data() + 8), 0xFFFE);
    EXPECT_EQ(Word(stream.data() + 10), 0xFFFF);
    const std::vector<ARGB> back = DecodeStream(stream);
    for (size_t i = 0; i < 16; ++i) {
        const ARGB& p = back[i];
        EXPECT_EQ(p.r, 255);
        EXPECT_EQ(p.g, 255);
        EXPECT_EQ(p.b, 255);
        EXPECT_EQ(p.a, 255);
    }
}

TEST(DravoDxtEncoders, FiveFiveFiveEndPointsDecodeToTheColoursEncoded) {
    // A block of two colours and a flat block, each in DXT1 and DXT3: the stream says 5-5-5 end
    // points and the decoder gives back every colour within a 5-bit step.
    std::vector<ARGB> picture = Block({ARGB{255, 0, 128, 255}, ARGB{255, 0, 128, 255}}, ARGB{255, 255, 0, 0});
    const std::vector<ARGB> flat = Block({}, ARGB{255, 215, 32, 115});
    picture.insert(picture.end(), flat.begin(), flat.end());
    for (uint32 kind : {0u, uint32(kDXTEncodeDXT3)}) {
        const Bytes stream = Axis(picture, kind | kDXTEncodeEndpoints555);
        ASSERT_GE(stream.size(), 8u);
        EXPECT_NE(stream[5] & 4, 0) << "the header flags 5-5-5 end points";
        const std::vector<ARGB> back = DecodeStream(stream);
        for (size_t i = 0; i < picture.size(); ++i) {
            EXPECT_NEAR(back[i].r, picture[i].r, 9) << kind << " pixel " << i;
            EXPECT_NEAR(back[i].g, picture[i].g, 9) << kind << " pixel " << i;
            EXPECT_NEAR(back[i].b, picture[i].b, 9) << kind << " pixel " << i;
        }
    }
}

TEST(DravoDxtEncoders, ABlockWithNothingOpaqueIsTransparentThroughout) {
    // One-bit alpha with every pixel at 64 or less: no colour to fit, equal words of 0 (three
    // colours) and code 3 everywhere.
    const Bytes stream = Axis(Block({ARGB{64, 255, 255, 255}}, ARGB{0, 10, 200, 30}), kDXTEncodeOneBitAlpha);
    ASSERT_EQ(stream.size(), 16u);
    EXPECT_EQ(Word(stream.data() + 8), 0);
    EXPECT_EQ(Word(stream.data() + 10), 0);
    for (size_t i = 12; i < 16; ++i)
        EXPECT_EQ(stream[i], 0xFF) << i;
    for (const ARGB& p : DecodeStream(stream))
        EXPECT_EQ(p.a, 0);
}

// One-bit alpha asked together with 5-5-5 end points or the big-endian kind: the pixels of alpha
// 64 or less still come back transparent and the others opaque, as with one-bit alpha alone.
TEST(DravoDxtEncoders, OneBitAlphaHoldsWithFiveFiveFiveEndPointsAndTheBigEndianKind) {
    const std::vector<ARGB> block =
        Block({ARGB{0, 255, 255, 255}, ARGB{40, 0, 0, 0}, ARGB{64, 9, 9, 9}}, ARGB{255, 200, 40, 90});
    const struct {
        const char* name;
        uint32 flags;
    } cases[] = {{"alone", 0}, {"5-5-5", kDXTEncodeEndpoints555}, {"big-endian", kDXTEncodeBigEndian}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ARGB> back = DecodeStream(Axis(block, kDXTEncodeOneBitAlpha | c.flags));
        for (size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(back[i].a, i < 3 ? 0 : 255) << "pixel " << i;
            if (i >= 3)
                EXPECT_NEAR(back[i].r, 200, 9) << "pixel " << i;
        }
    }
    // The encoder's own entry, given the two requests as its last two arguments, writes the blocks
    // (no header) the stream writer writes after its header.
    const float weights[3] = {0.3f, 0.4f, 0.3f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint8 out[8];
        ASSERT_EQ(S3TCencode(4, 4, 16, block.data(), out, kDXTEncodeOneBitAlpha, weights,
                             (c.flags & kDXTEncodeEndpoints555) != 0, (c.flags & kDXTEncodeBigEndian) != 0),
                  8);
        const Bytes stream = Axis(block, kDXTEncodeOneBitAlpha | c.flags);
        ASSERT_EQ(stream.size(), 16u);
        EXPECT_EQ(0, std::memcmp(out, stream.data() + 8, 8));
    }
}

TEST(DravoDxtEncoders, PicturesOfOddSizesComeBackWithinTheirKindsError) {
    // Pictures of one pixel and of sides no multiple of four, each in a buffer of exactly its size
    // (the encoder reads nothing past it), with alpha at 0, 255 and between: what the decoder gives
    // back is within each kind's reach of what was encoded.
    struct Size {
        int32 w, h;
    };
    struct Kind {
        const char* name;
        uint32 flags, streamKind;
    };
    const Kind kinds[] = {{"DXT1", 0, kDXTKindDXT1},
                          {"one-bit alpha", kDXTEncodeOneBitAlpha, kDXTKindDXT1},
                          {"DXT3", kDXTEncodeDXT3, kDXTKindDXT3},
                          {"DXT5", kDXTEncodeDXT5 | kDXTEncodeKeepZero | kDXTEncodeKeep255, kDXTKindDXT5},
                          {"big-endian", kDXTEncodeBigEndian, kDXTKindBigEndian}};
    const float weights[3] = {0.3f, 0.4f, 0.3f};
    for (const Size s : {Size{1, 1}, Size{3, 5}, Size{5, 3}, Size{7, 9}, Size{1, 6}}) {
        std::vector<ARGB> picture(size_t(s.w * s.h));
        for (int32 y = 0; y < s.h; ++y)
            for (int32 x = 0; x < s.w; ++x) {
                const uint8 alpha = (x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 255 : uint8(100 + 10 * x);
                const int32 t = x + y; // colours along one line, as a four-entry palette can hold
                picture[size_t(y * s.w + x)] = ARGB{alpha, uint8(40 + 6 * t), uint8(200 - 5 * t), uint8(90 + 4 * t)};
            }
        for (const Kind& k : kinds) {
            SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << " " << k.name);
            const bool wide = (k.flags & (kDXTEncodeDXT3 | kDXTEncodeDXT5)) != 0;
            const int64 blocks = int64((s.w + 3) / 4) * ((s.h + 3) / 4);
            Bytes out(size_t(blocks * (wide ? 16 : 8)));
            ASSERT_EQ(S3TCencode(s.w, s.h, int64(s.w) * 4, picture.data(), out.data(), k.flags, weights),
                      int64(out.size()));
            std::vector<ARGB> back(picture.size());
            ASSERT_TRUE(DXT_decoderows(k.streamKind, 0, out.data(), int64(out.size()), s.w, s.h, false, back.data(),
                                       int64(s.w) * 4));
            for (size_t i = 0; i < picture.size(); ++i) {
                const ARGB& p = picture[i];
                const ARGB& q = back[i];
                if (k.flags == kDXTEncodeOneBitAlpha && p.a <= 64) {
                    EXPECT_EQ(q.a, 0) << "pixel " << i;
                    continue;
                }
                // A third of a block's spread plus the grid's step at most.
                EXPECT_NEAR(q.r, p.r, 12) << "pixel " << i;
                EXPECT_NEAR(q.g, p.g, 8) << "pixel " << i;
                EXPECT_NEAR(q.b, p.b, 12) << "pixel " << i;
                if (k.streamKind == kDXTKindDXT3)
                    EXPECT_NEAR(q.a, p.a, 9) << "pixel " << i;
                else if (k.streamKind == kDXTKindDXT5)
                    EXPECT_NEAR(q.a, p.a, 19) << "pixel " << i; // 0, 255 and a spread of middles
                else
                    EXPECT_EQ(q.a, 255) << "pixel " << i;
                if (k.streamKind == kDXTKindDXT5 && (p.a == 0 || p.a == 255))
                    EXPECT_EQ(q.a, p.a) << "pixel " << i << " keeps its exact end";
            }
        }
    }
}

TEST(DravoDxtEncoders, ExhaustivePairsReadOnlyTheEdgeBlocksPixels) {
    // Edge blocks of 1 to 4 pixels a side, rows `width` pixels apart in a buffer of exactly their
    // size, come back within the grid's reach; the pixels outside the block get code 0.
    for (int32 w = 1; w <= 4; ++w)
        for (int32 h = 1; h <= 4; ++h) {
            std::vector<ARGB> pixels(size_t(w * h));
            for (int32 i = 0; i < w * h; ++i)
                pixels[size_t(i)] = i % 2 == 0 ? ARGB{255, 250, 20, 20} : ARGB{255, 20, 20, 250};
            uint8 out[8];
            CompressBlock(pixels.data(), out, w, w, h, false);
            Bytes stream(8 + 8);
            DXT_putheader(stream.data(), kDXTKindDXT1, 64, 0);
            std::memcpy(stream.data() + 8, out, 8);
            const std::vector<ARGB> back = DecodeStream(stream);
            for (int32 y = 0; y < h; ++y)
                for (int32 x = 0; x < w; ++x) {
                    const ARGB& p = pixels[size_t(y * w + x)];
                    const ARGB& q = back[size_t(y * 4 + x)];
                    EXPECT_NEAR(q.r, p.r, 8) << w << "x" << h << " at " << x << "," << y;
                    EXPECT_NEAR(q.b, p.b, 8) << w << "x" << h << " at " << x << "," << y;
                }
            for (int32 y = 0; y < 4; ++y)
                for (int32 x = 0; x < 4; ++x)
                    if (x >= w || y >= h)
                        EXPECT_EQ((out[4 + y] >> (2 * x)) & 3, 0) << w << "x" << h << " at " << x << "," << y;
        }
}

// A block is at most 4 x 4: a caller that names a wider or taller one (here 8 x 8 of 64 colours,
// more than a block's palette holds) gets the block of its top-left 4 x 4 pixels, as the picture
// walker passes them, and nothing written past the 8 bytes.
TEST(DravoDxtEncoders, ExhaustivePairsTakeAtMostFourByFourPixels) {
    std::vector<ARGB> pixels(64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = ARGB{255, uint8(i * 4), uint8(255 - i * 4), uint8(i * 37)};
    uint8 expected[8];
    CompressBlock(pixels.data(), expected, 8, 4, 4, false);
    const struct { int32 w, h; } sizes[] = {{8, 8}, {5, 4}, {4, 5}, {1000, 1000}};
    for (const auto s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        uint8 out[12];
        std::memset(out, 0xA5, sizeof out);
        CompressBlock(pixels.data(), out, 8, s.w, s.h, false);
        EXPECT_EQ(std::memcmp(out, expected, 8), 0);
        for (size_t i = 8; i < sizeof out; ++i)
            EXPECT_EQ(out[i], 0xA5) << "byte " << i;
    }
}

// A whole picture through the exhaustive-pair encoder, block by block: sides that are no multiple
// of four, in a buffer of exactly the picture's size; each block (two colours, changing from block
// to block) comes back within the grid's reach, in the order the decoder reads the blocks.
TEST(DravoDxtEncoders, ExhaustivePairsWalkAWholePictureBlockByBlock) {
    const struct { int32 w, h; } sizes[] = {{1, 1}, {4, 4}, {6, 5}, {9, 7}};
    for (const auto s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        std::vector<ARGB> picture(size_t(s.w * s.h));
        for (int32 y = 0; y < s.h; ++y)
            for (int32 x = 0; x < s.w; ++x) {
                const uint8 block = uint8((y / 4) * 3 + x / 4);
                picture[size_t(y * s.w + x)] = (x + y) % 2 == 0 ? ARGB{255, uint8(30 * block), 200, 16}
                                                                : ARGB{255, 240, uint8(20 * block), 200};
            }
        const int64 blocks = int64((s.w + 3) / 4) * ((s.h + 3) / 4);
        Bytes out(size_t(blocks * 8));
        DXT_encodeblocks(picture.data(), out.data(), s.w, s.h);
        std::vector<ARGB> back(picture.size());
        ASSERT_TRUE(DXT_decoderows(kDXTKindDXT1, 0, out.data(), int64(out.size()), s.w, s.h, false,
                                   back.data(), int64(s.w) * 4));
        for (size_t i = 0; i < picture.size(); ++i) {
            EXPECT_NEAR(back[i].r, picture[i].r, 8) << "pixel " << i;
            EXPECT_NEAR(back[i].g, picture[i].g, 4) << "pixel " << i;
            EXPECT_NEAR(back[i].b, picture[i].b, 8) << "pixel " << i;
        }
    }
    // One block into 16-bit words, in the byte order of DXT1 unless the big-endian kind is asked for.
    const std::vector<ARGB> red = Block({}, ARGB{255, 255, 0, 0});
    uint16 words[4] = {};
    CompressBlock(red.data(), words, 4, 4, 4);
    uint8 bytes[8];
    std::memcpy(bytes, words, 8);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0xF800);
    CompressBlock(red.data(), words, 4, 4, 4, true);
    std::memcpy(bytes, words, 8);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], 0xF800);
}

TEST(DravoDxtEncoders, FlatBlocksOfEveryLevelComeBackWithinHalfAGridStep) {
    // A block of one colour can always be given back within half a step of the channel's grid
    // (the end point itself), whatever palette form the encoder settles on: every level of each
    // channel, in DXT1 and in the four-colour blocks of DXT5.
    for (uint32 kind : {0u, uint32(kDXTEncodeDXT5)})
        for (int32 v = 0; v < 256; ++v) {
            const ARGB colour{255, uint8(v), uint8(255 - v), uint8((v * 7) & 0xFF)};
            const std::vector<ARGB> back = DecodeStream(Axis(Block({}, colour), kind));
            ASSERT_NEAR(back[9].r, colour.r, 4) << "kind " << kind << " level " << v;
            ASSERT_NEAR(back[9].g, colour.g, 2) << "kind " << kind << " level " << v;
            ASSERT_NEAR(back[9].b, colour.b, 4) << "kind " << kind << " level " << v;
        }
}

TEST(DravoDxtEncoders, ChannelsWeighedAtNothingStillGiveABlock) {
    // Negative weights count as 0, and a channel weighed at nothing takes no part in the fit: the
    // block is still written, the weighed channels still fitted.
    std::vector<ARGB> picture(16);
    for (int32 i = 0; i < 16; ++i)
        picture[size_t(i)] = ARGB{255, uint8(i * 16), uint8(255 - i * 16), uint8(30 + i * 12)}; // along a line
    const std::vector<ARGB> flat(16, ARGB{255, 100, 150, 200});
    const float weightSets[][3] = {{0, 0, 0}, {-1, 0.5f, 0.5f}, {0.3f, 0, 0.3f}, {0, 0, 1}};
    for (const auto& weights : weightSets)
        for (const std::vector<ARGB>* block : {static_cast<const std::vector<ARGB>*>(&picture), &flat})
            for (uint32 flags : {0u, uint32(kDXTEncodeOneBitAlpha), uint32(kDXTEncodeDXT5)}) {
                SCOPED_TRACE(testing::Message() << weights[0] << "," << weights[1] << "," << weights[2] << " flags "
                                                << flags << (block == &flat ? " flat" : " ramp"));
                const bool wide = flags == kDXTEncodeDXT5;
                Bytes out(wide ? 16 : 8);
                ASSERT_EQ(S3TCencode(4, 4, 16, block->data(), out.data(), flags, weights), int64(out.size()));
                std::vector<ARGB> back(16);
                ASSERT_TRUE(DXT_decoderows(wide ? kDXTKindDXT5 : kDXTKindDXT1, 0, out.data(), int64(out.size()), 4, 4,
                                           false, back.data(), 16));
                for (int32 c = 0; c < 3; ++c) {
                    if (weights[c] <= 0)
                        continue;
                    for (size_t i = 0; i < 16; ++i) {
                        const int32 want = c == 0 ? (*block)[i].r : c == 1 ? (*block)[i].g : (*block)[i].b;
                        const int32 got = c == 0 ? back[i].r : c == 1 ? back[i].g : back[i].b;
                        EXPECT_NEAR(got, want, block == &flat ? 4 : 48) << "channel " << c << " pixel " << i;
                    }
                }
            }
}
