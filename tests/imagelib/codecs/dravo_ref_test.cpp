// The image library's REF entry points over the utility library's codec: the known streams, the
// four header kinds, and streams that claim more than they hold.
#include "imagelib/codecs/dravo_ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

Bytes Encode(const Bytes& in) {
    Bytes out(size_t(REF_encodebound(int64(in.size()))));
    const int32 n = REF_encode(out.data(), in.data(), int32(in.size()));
    out.resize(size_t(n));
    return out;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

} // namespace

// The known streams decode to their inputs, and the inputs encode to streams that decode back. The
// encoder is the packed files' encoder, which may start matches nearer the end than these streams
// do (so its streams can be shorter); any REF decoder reads both.
TEST(DravoRef, KnownStreamsDecodeAndInputsRoundTrip) {
    const struct {
        Bytes input;
        Bytes stream;
    } cases[] = {
        {{}, {0x10, 0xFB, 0, 0, 0, 0xFC}},
        {Text("abc"), {0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b', 'c'}},
        {Bytes(8, 'a'), {0x10, 0xFB, 0, 0, 8, 0xE1, 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 0xFC}},
        {Bytes(40, 7), {0x10, 0xFB, 0, 0, 0x28, 0x9F, 0x40, 0x00, 7, 0xE0, 7, 7, 7, 7, 0xFC}},
        {Text("abcabcabcabcabc"), {0x10, 0xFB, 0, 0, 0x0F, 0x17, 0x02, 'a', 'b', 'c', 0xE0, 'c', 'a', 'b', 'c', 0xFC}},
    };
    for (const auto& c : cases) {
        Bytes known(c.input.size());
        EXPECT_EQ(REF_decode(known.data(), int64(known.size()), c.stream.data(), int64(c.stream.size()), nullptr),
                  int64(c.input.size()));
        EXPECT_EQ(known, c.input);

        const Bytes stream = Encode(c.input);
        if (c.input.size() < 8)
            EXPECT_EQ(stream, c.stream) << "too short for any copy";
        ASSERT_EQ(REF_is(stream.data()), 1);
        EXPECT_EQ(REF_size(stream.data(), int64(stream.size())), int64(c.input.size()));
        Bytes out(c.input.size() + 1);
        int32 consumed = -1;
        EXPECT_EQ(REF_decode(out.data(), int64(c.input.size()), stream.data(), int64(stream.size()), &consumed),
                  int64(c.input.size()));
        EXPECT_EQ(consumed, int32(stream.size()));
        out.resize(c.input.size());
        EXPECT_EQ(out, c.input);
    }
}

TEST(DravoRef, HeaderKindsAndRefusals) {
    for (uint16 kind : {0x10FB, 0x11FB, 0x90FB, 0x91FB}) {
        const Bytes b = {uint8(kind >> 8), uint8(kind)};
        EXPECT_EQ(REF_is(b.data()), 1) << kind;
    }
    for (uint16 kind : {0x12FB, 0x10FC, 0x30FB, 0x18FB})
        EXPECT_EQ(REF_is(Bytes{uint8(kind >> 8), uint8(kind)}.data()), 0) << kind;

    // 0x91FB: a 4-byte skipped field, then a 4-byte size.
    const Bytes wide = {0x91, 0xFB, 1, 2, 3, 4, 0, 0, 0, 4, 0x01, 0x00, 'z', 0xFC};
    Bytes out(4);
    EXPECT_EQ(REF_decode(out.data(), 4, wide.data(), int64(wide.size()), nullptr), 4);
    EXPECT_EQ(out, Text("zzzz"));

    // Claims more than the room given, runs past its bytes, or copies from before the output.
    const Bytes stream = Encode(Bytes(100, 'q'));
    int32 consumed = 7;
    EXPECT_EQ(REF_decode(out.data(), 4, stream.data(), int64(stream.size()), &consumed), -1);
    EXPECT_EQ(consumed, 0);
    Bytes big(100);
    EXPECT_EQ(REF_decode(big.data(), 100, stream.data(), int64(stream.size()) - 1, nullptr), -1);
    const Bytes before = {0x10, 0xFB, 0, 0, 4, 0x04, 0x05, 0xFC};
    EXPECT_EQ(REF_decode(big.data(), 100, before.data(), int64(before.size()), nullptr), -1);
    EXPECT_EQ(REF_decode(big.data(), 100, nullptr, 10, &consumed), 0);
}

// The most a stream can expand to bounds every stream: one byte repeated, the best case of the coder
// (copies of 1,028 bytes), decodes to no more than the bound of its length, and a stream of nothing
// but such copies reaches it.
TEST(DravoRef, NoStreamExpandsPastTheMostDecodedBound) {
    for (const size_t size : {size_t(0), size_t(3), size_t(1028), size_t(1) << 20}) {
        const Bytes stream = Encode(Bytes(size, 0x5A));
        ASSERT_FALSE(stream.empty()) << size;
        EXPECT_LE(int64(size), REF_mostdecoded(int64(stream.size()))) << size;
    }
    // A header of 5, one literal, a copy of 1,027 at distance 1 carrying it, and then long copies of
    // 1,028 and the end: 4 bytes a copy.
    Bytes stream = {0x10, 0xFB, 0, 0, 0, 0xC1 | 0x0C, 0x00, 0x00, 0xFE, 0x5A};
    const int32 copies = 8;
    for (int32 i = 0; i < copies; ++i)
        stream.insert(stream.end(), {0xCC, 0x00, 0x00, 0xFF});
    stream.push_back(0xFC);
    const int64 total = 1 + 1027 + copies * 1028;
    stream[2] = uint8(total >> 16), stream[3] = uint8(total >> 8), stream[4] = uint8(total);
    Bytes out(static_cast<size_t>(total));
    ASSERT_EQ(REF_decode(out.data(), total, stream.data(), int64(stream.size()), nullptr), total);
    EXPECT_LE(total, REF_mostdecoded(int64(stream.size())));
    EXPECT_GT(total, REF_mostdecoded(int64(stream.size())) - 4 * 1028) << "the bound is near the best case";
}
