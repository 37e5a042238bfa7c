#include "util/data/ref_compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "at_scope_end.h"
#include "util/data/jn_crc.h"
#include "util/data/ref_test_support.h"

using reftest::Bytes;
using reftest::ExactBuffer;
using reftest::FromString;
using reftest::RandomBytes;
using reftest::ReadCommands;

namespace {

// `level`: kJNRefNormal (false), kJNRefQuick (true) or kJNRefFast.
Bytes Encode(const Bytes& input, int level) {
    const ExactBuffer source(input);
    Bytes out(input.size() * 15 / 10 + 1024);
    const int flags = level;
    const int32 n =
        encoderef(source.chars(), int32(input.size()), reinterpret_cast<char*>(out.data()), &flags);
    EXPECT_GT(n, 0);
    out.resize(size_t(std::max(n, 0)));
    return out;
}

const char* ModeName(int level) {
    return level == kJNRefFast ? " fast" : level == kJNRefQuick ? " quick" : " normal";
}

// Decodes with exactly-sized buffers; returns false when the decoder refuses the stream.
bool Decode(const Bytes& stream, Bytes& out, int32* consumed = nullptr) {
    const ExactBuffer in(stream);
    const uint32 size = sizeref(in.chars(), uint32(stream.size()));
    if (size == kJNInvalidSize)
        return false;
    std::unique_ptr<char[]> dest(new char[size]);
    const uint32 got = decoderef(in.chars(), uint32(stream.size()), consumed, dest.get(), size);
    if (got == kJNInvalidSize)
        return false;
    EXPECT_EQ(got, size);
    out.assign(dest.get(), dest.get() + got);
    return true;
}

Bytes Header(uint32 size) {
    return {0x10, 0xFB, uint8(size >> 16), uint8(size >> 8), uint8(size)};
}

// The decoder's roads that this processor has, the plain one first.
std::vector<eJNRefDecodeRoad> ProcessorsRoads() {
    std::vector<eJNRefDecodeRoad> roads;
    for (const eJNRefDecodeRoad road : {eJNRefDecodeRoad::kPlain, eJNRefDecodeRoad::kShuffles,
                                        eJNRefDecodeRoad::kSteps, eJNRefDecodeRoad::kPermutes})
        if (JNRefDecoderHasRoad(road))
            roads.push_back(road);
    return roads;
}

// Keeps the decoder to one road while it lives (and names the road in failures).
class RoadLimit {
public:
    explicit RoadLimit(eJNRefDecodeRoad road)
        : mTrace(__FILE__, __LINE__, testing::Message() << "road " << int(road)) {
        JNRefDecoderLimitRoad(road);
        EXPECT_EQ(JNRefDecoderRoad(), road);
    }
    ~RoadLimit() { JNRefDecoderLimitRoad(eJNRefDecodeRoad::kPermutes); }
    RoadLimit(const RoadLimit&) = delete;
    RoadLimit& operator=(const RoadLimit&) = delete;

private:
    testing::ScopedTrace mTrace;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(RefCompression, EncodesKnownStreamsByteForByte) {
    Bytes twoThousand(2000, 0x5A);
    Bytes sevenPending = FromString("abcdefgabcdefg");
    Bytes pending113;
    for (int i = 0; i < 113; ++i)
        pending113.push_back(uint8(i));
    for (int i = 0; i < 10; ++i)
        pending113.push_back(uint8(i));
    Bytes run112(pending113.begin(), pending113.begin() + 112);

    const struct {
        const char* name;
        Bytes input;
        Bytes stream;
        Bytes quickStream = {}; // when quick mode picks other matches
    } cases[] = {
        {"empty", {}, {0x10, 0xFB, 0, 0, 0, 0xFC}},
        {"abc", FromString("abc"), {0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b', 'c'}},
        {"aaaa", FromString("aaaa"), {0x10, 0xFB, 0, 0, 4, 0x01, 0x00, 'a', 0xFC}},
        {"abc x4", FromString("abcabcabcabc"), {0x10, 0xFB, 0, 0, 12, 0x1B, 0x02, 'a', 'b', 'c', 0xFC}},
        // Quick mode indexes only the first position of the first copy, so the second copy
        // reaches back to it (distance 1,028) instead of to the last byte.
        {"2000 equal bytes",
         twoThousand,
         {0x10, 0xFB, 0x00, 0x07, 0xD0, 0xCD, 0x00, 0x00, 0xFF, 0x5A, 0xCC, 0x00, 0x00, 0xC6, 0xFC},
         {0x10, 0xFB, 0x00, 0x07, 0xD0, 0xCD, 0x00, 0x00, 0xFF, 0x5A, 0xCC, 0x04, 0x03, 0xC6, 0xFC}},
        // Seven pending literals: a run of four, the copy carries three.
        {"7 pending",
         sevenPending,
         {0x10, 0xFB, 0, 0, 14, 0xE0, 'a', 'b', 'c', 'd', 0x13, 0x06, 'e', 'f', 'g', 0xFC}},
        // 113 pending literals: a run of 112, the copy carries one.
        {"113 pending", pending113, Concat({Header(123), {0xFB}, run112, {0x1D, 0x70, 112}, {0xFC}})},
    };
    for (const auto& c : cases) {
        for (bool quick : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (quick ? " quick" : " normal"));
            const Bytes& expected = (quick && !c.quickStream.empty()) ? c.quickStream : c.stream;
            EXPECT_EQ(Encode(c.input, quick), expected);
            Bytes decoded;
            int32 consumed = -1;
            ASSERT_TRUE(Decode(expected, decoded, &consumed));
            EXPECT_EQ(decoded, c.input);
            EXPECT_EQ(consumed, int32(expected.size()));
        }
    }
}

// Normal mode's parse weighs every copy it finds and its choices show only in the streams (any
// way through decodes): the streams of inputs of varied copies stay the same byte for byte. Copies
// come from near and beyond the distances of each command form, of lengths on both sides of each
// form's limit, among stretches with no copies at all.
TEST(RefCompression, NormalModeStreamsStayTheSameByteForByte) {
    const auto repeats = [](uint32 seed, size_t size, uint32 literalShare) {
        std::mt19937 rng(seed);
        Bytes out = RandomBytes(64, seed);
        const uint32 farthest[] = {1024, 1025, 16384, 16385, 131071};
        while (out.size() < size) {
            if (rng() % 100 < literalShare) {
                for (uint32 k = 1 + rng() % 40; k > 0; --k)
                    out.push_back(uint8(rng()));
                continue;
            }
            const size_t reach = std::min<size_t>(out.size(), farthest[rng() % 5]);
            const size_t back = rng() % 3 == 0 ? reach : 1 + rng() % reach;
            for (size_t len = 3 + rng() % 80; len > 0; --len)
                out.push_back(out[out.size() - back]);
        }
        return out;
    };
    Bytes words;
    {
        const char* const list[] = {"zone ", "road ", "power ", "water ", "budget ", "mayor ", "rail "};
        std::mt19937 rng(7);
        while (words.size() < 200000) {
            // One draw a statement: the operands of + may be evaluated in either order.
            std::string w = list[rng() % 7];
            if (rng() % 5 == 0)
                w += std::to_string(rng() % 1000);
            words.insert(words.end(), w.begin(), w.end());
        }
    }
    const struct {
        const char* name;
        Bytes input;
        uint32 size;
        uint32 crc;
    } cases[] = {
        {"repeats", repeats(1, 300000, 10), 42908, 47465360u},
        {"sparse repeats", repeats(2, 200000, 90), 166912, 1891395490u},
        {"words", words, 55174, 301413727u},
        {"random", RandomBytes(100000, 8), 100899, 3280274001u},
    };
    // The encoder with the processor's wider lanes and with the ones every processor has.
    const AtScopeEnd allowWideLanes([] { JNRefEncoderAllowWideLanes(true); });
    for (const bool wide : {true, false}) {
        if (wide && !JNRefEncoderHasWideLanes())
            continue;
        JNRefEncoderAllowWideLanes(wide);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wide ? " wide lanes" : " narrow lanes"));
            const Bytes stream = Encode(c.input, kJNRefNormal);
            EXPECT_EQ(stream.size(), c.size);
            EXPECT_EQ(nJNHash::CRC32(stream.data(), uint32(stream.size())), c.crc);
            Bytes decoded;
            ASSERT_TRUE(Decode(stream, decoded));
            EXPECT_TRUE(decoded == c.input);
        }
    }
}

TEST(RefCompression, CompressesAsWellAsAPlainSearchOnVariedInputs) {
    // Small alphabets give long hash chains (so the walk limit matters), mixed stretches give
    // copies of every command size and stretches that do not compress, and the large inputs run
    // past the 131,072-byte window. The encoder's match finder takes short cuts that a plain
    // search over 64 candidates of every 3-byte hash does not (it keeps only the newest positions
    // of each hash): its streams decode to the input, none is more than 8% (and two bytes)
    // longer, and all of them together are at most 1% longer.
    constexpr uint32 kDepth = 64;
    std::mt19937 rng(21);
    std::vector<Bytes> inputs;
    for (int i = 0; i < 120; ++i) {
        const uint32 alphabet = 1 + rng() % 6;
        Bytes b(rng() % 400);
        for (auto& x : b)
            x = uint8('a' + rng() % alphabet);
        inputs.push_back(b);
    }
    for (size_t n : {5000u, 70000u, 300000u}) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = (i / 3000) % 3 == 0   ? uint8(rng())
                   : (i / 3000) % 3 == 1 ? uint8('a' + rng() % 3)
                                         : uint8(i * 7 % 251);
        inputs.push_back(b);
    }
    for (bool quick : {false, true}) {
        size_t plainTotal = 0;
        size_t total = 0;
        for (const auto& input : inputs) {
            SCOPED_TRACE(testing::Message() << "size " << input.size() << (quick ? " quick" : " normal"));
            const Bytes plain = reftest::PlainEncode(input, quick, kDepth);
            const Bytes got = Encode(input, quick);
            Bytes decoded;
            ASSERT_TRUE(Decode(got, decoded));
            ASSERT_EQ(decoded, input);
            EXPECT_LE(got.size(), plain.size() * 108 / 100 + 2);
            plainTotal += plain.size();
            total += got.size();
        }
        EXPECT_LE(total, plainTotal * 101 / 100) << (quick ? "quick" : "normal");
    }
}

TEST(RefCompression, FindsTheRepeatOfAStretchThatDoesNotCompress) {
    // 30,000 random bytes twice, a few others between: the encoder searches fewer positions deep
    // in a stretch that does not compress, yet finds the repeat wherever its searches land, and
    // its copies take over the literals they pass.
    const Bytes block = RandomBytes(30000, 3);
    for (size_t gap : {0u, 1u, 2u, 3u, 5u, 7u, 13u}) {
        Bytes input = block;
        const Bytes between = RandomBytes(gap, 4);
        input.insert(input.end(), between.begin(), between.end());
        input.insert(input.end(), block.begin(), block.end());
        for (bool quick : {false, true}) {
            SCOPED_TRACE(testing::Message() << "gap " << gap << (quick ? " quick" : " normal"));
            const Bytes stream = Encode(input, quick);
            Bytes decoded;
            ASSERT_TRUE(Decode(stream, decoded));
            EXPECT_TRUE(decoded == input);
            uint32 copied = 0;
            for (const auto& cmd : ReadCommands(stream))
                copied += cmd.distance == block.size() + gap ? cmd.length : 0;
            EXPECT_GE(copied, block.size() - 8);
        }
    }
}

TEST(RefCompression, CopiesStayWithinTheDistancesTheirCostAllows) {
    // A 3-byte repeat just inside and just beyond 1,024 bytes, a 4-byte repeat just inside and
    // beyond 16,384. The filler between repeats a 200-byte block of bytes the marker does not hold,
    // so that it compresses (the encoder looks harder where data compresses) and none of its
    // copies reach as far as the marker's.
    auto withRepeat = [](size_t gap, size_t repeatLength) {
        const Bytes block = RandomBytes(200, 5);
        Bytes filler;
        for (size_t i = 0; i < gap; ++i)
            filler.push_back(uint8(0x80 | block[i % block.size()]));
        Bytes marker = FromString("XYZW");
        marker.resize(repeatLength);
        Bytes input = marker;
        input.insert(input.end(), filler.begin(), filler.end());
        input.insert(input.end(), marker.begin(), marker.end());
        return input;
    };
    const struct {
        size_t distance;
        size_t length;
        bool copied;
    } cases[] = {{1024, 3, true}, {1025, 3, false}, {16384, 4, true}, {16385, 4, false}};
    for (const auto& c : cases) {
        for (const int level : {kJNRefNormal, kJNRefQuick, kJNRefFast}) {
            SCOPED_TRACE(testing::Message() << "distance " << c.distance << " length " << c.length
                                            << ModeName(level));
            const Bytes input = withRepeat(c.distance - c.length, c.length);
            const Bytes stream = Encode(input, level);
            bool found = false;
            for (const auto& cmd : ReadCommands(stream))
                found |= cmd.length == c.length && cmd.distance == c.distance;
            // Fast mode keeps one position per hash: a filler position that shares the marker's
            // entry may take its place, so it need not find the repeat, but never copies one whose
            // distance its cost does not allow. Normal mode may give up the one byte a 3-byte copy
            // saves for a command fewer (the three bytes ride with the end command instead).
            if (!c.copied || level == kJNRefQuick || (level == kJNRefNormal && c.length > 3))
                EXPECT_EQ(found, c.copied);
            Bytes decoded;
            ASSERT_TRUE(Decode(stream, decoded));
            EXPECT_EQ(decoded, input);
        }
    }
}

TEST(RefCompression, NeverCopiesFromAWholeWindowBack) {
    // The same 40 random bytes 131,071 and 131,072 bytes apart: only the nearer one may be used.
    // The filler between repeats a block of other bytes (those with the top bit set), so that it
    // takes the place of no position of the marker's in the encoder's tables.
    Bytes block = RandomBytes(40, 7);
    for (auto& b : block)
        b &= 0x7F;
    const Bytes unit = RandomBytes(200, 8);
    Bytes filler(131072 - 40);
    for (size_t i = 0; i < filler.size(); ++i)
        filler[i] = uint8(0x80 | unit[i % unit.size()]);
    for (size_t gapExtra : {0u, 1u}) {
        Bytes input = block;
        input.insert(input.end(), filler.begin(), filler.end() - 1 + gapExtra);
        input.insert(input.end(), block.begin(), block.end());
        const size_t distance = input.size() - block.size();
        for (const int level : {kJNRefNormal, kJNRefFast}) {
            const Bytes stream = Encode(input, level);
            uint32 maxDistance = 0;
            bool found = false;
            for (const auto& cmd : ReadCommands(stream)) {
                maxDistance = std::max(maxDistance, cmd.distance);
                found |= cmd.distance == distance && cmd.length >= 38;
            }
            EXPECT_LE(maxDistance, 131071u);
            // Fast mode's span from 128 KiB on indexes only the last 32 KiB before it: it may not
            // find the nearer one either, but never takes the farther.
            if (level == kJNRefNormal || distance > 131071)
                EXPECT_EQ(found, distance <= 131071) << "distance " << distance << ModeName(level);
            Bytes decoded;
            ASSERT_TRUE(Decode(stream, decoded));
            EXPECT_EQ(decoded, input);
        }
    }
}

TEST(RefCompression, RoundTripsGeneratedDataInBothModes) {
    std::vector<std::pair<std::string, Bytes>> inputs;
    inputs.push_back({"empty", {}});
    inputs.push_back({"one byte", {0x42}});
    inputs.push_back({"two bytes", {0x42, 0x42}});
    inputs.push_back({"run 100000", Bytes(100000, 0)});
    inputs.push_back({"random 70000", RandomBytes(70000, 1)});
    {
        // Runs of every length near the command limits, ending exactly at the buffer end.
        for (size_t runLength : {3u, 4u, 5u, 10u, 11u, 67u, 68u, 1027u, 1028u, 1029u, 1031u, 2056u, 2057u}) {
            Bytes b = RandomBytes(37, uint32(runLength));
            b.insert(b.end(), runLength, 0xEE);
            inputs.push_back({"run at end " + std::to_string(runLength), b});
        }
    }
    {
        Bytes text;
        const std::string words[] = {"residential ", "commercial ", "industrial ",
                                     "zone ",        "road ",       "power "};
        std::mt19937 rng(3);
        while (text.size() < 300000) {
            const std::string& w = words[rng() % 6];
            text.insert(text.end(), w.begin(), w.end());
        }
        inputs.push_back({"text", text});
    }
    {
        Bytes grid;
        for (int z = 0; z < 256; ++z)
            for (int x = 0; x < 256; ++x) {
                const uint16 h = uint16(2000 + 40 * std::sin(x * 0.05) + 30 * std::cos(z * 0.07));
                grid.push_back(uint8(h));
                grid.push_back(uint8(h >> 8));
            }
        inputs.push_back({"height grid", grid});
    }
    {
        // Many short repeats at every distance class, and periodic data of small periods.
        Bytes mixed;
        std::mt19937 rng(5);
        Bytes base = RandomBytes(200000, 9);
        while (mixed.size() < 400000) {
            const uint32 kind = rng() % 4;
            if (kind == 0 || mixed.size() < 200) {
                mixed.push_back(base[rng() % base.size()]);
            } else {
                const size_t back = 1 + rng() % std::min<size_t>(mixed.size(), kind == 1   ? 1024
                                                                               : kind == 2 ? 16384
                                                                                           : 140000);
                const size_t len = 3 + rng() % (kind == 3 ? 1100 : 70);
                for (size_t i = 0; i < len; ++i) {
                    const uint8 b = mixed[mixed.size() - back];
                    mixed.push_back(b);
                }
            }
        }
        inputs.push_back({"mixed repeats", mixed});
    }
    {
        Bytes big(4u << 20);
        std::mt19937 rng(11);
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = uint8((i / 4096) % 7 == 0 ? rng() : (i * 31 / 1000) & 0x3F);
        inputs.push_back({"4 MiB", big});
    }

    for (const auto& [name, input] : inputs) {
        const Bytes normal = Encode(input, kJNRefNormal);
        const Bytes quick = Encode(input, kJNRefQuick);
        const Bytes fast = Encode(input, kJNRefFast);
        for (const Bytes* stream : {&normal, &quick, &fast}) {
            SCOPED_TRACE(name + (stream == &fast ? " fast" : stream == &quick ? " quick" : " normal"));
            EXPECT_LE(stream->size(), input.size() * 15 / 10 + 1024);
            Bytes decoded;
            int32 consumed = -1;
            ASSERT_TRUE(Decode(*stream, decoded, &consumed));
            EXPECT_EQ(consumed, int32(stream->size()));
            EXPECT_TRUE(decoded == input);
        }
    }
}

TEST(RefCompression, EncoderRefusesWhatTheSizeFieldCannotHold) {
    Bytes big(kJNRefMaxInputLength, 0);
    std::vector<char> out(16);
    EXPECT_EQ(encoderef(reinterpret_cast<const char*>(big.data()), int32(big.size()), out.data(), nullptr),
              0);
    EXPECT_EQ(encoderef(reinterpret_cast<const char*>(big.data()), -1, out.data(), nullptr), 0);
    EXPECT_EQ(refpack(big.data(), int32(big.size()), reinterpret_cast<uint8*>(out.data()), kJNRefWindow, 0),
              0);

    // One byte less is the largest input the field holds.
    Bytes stream(big.size() * 15 / 10 + 1024);
    const int quick = 1;
    const int32 n = encoderef(reinterpret_cast<const char*>(big.data()), int32(big.size() - 1),
                              reinterpret_cast<char*>(stream.data()), &quick);
    ASSERT_GT(n, 0);
    EXPECT_EQ(sizeref(reinterpret_cast<const char*>(stream.data()), uint32(n)), 0xFFFFFFu);
}

TEST(RefCompression, ReadsTheLongHeaderForm) {
    // 0x11FB: three bytes after the signature are skipped and the size is at bytes 5-7.
    const Bytes stream = {0x11, 0xFB, 0xAA, 0xBB, 0xCC, 0x00, 0x00, 0x04, 0x01, 0x00, 'z', 0xFC};
    EXPECT_EQ(isref(reinterpret_cast<const char*>(stream.data()), uint32(stream.size())), 100);
    EXPECT_EQ(sizeref(reinterpret_cast<const char*>(stream.data()), uint32(stream.size())), 4u);
    Bytes decoded;
    ASSERT_TRUE(Decode(stream, decoded));
    EXPECT_EQ(decoded, FromString("zzzz"));

    // Bit 15 widens both fields to four bytes: 0x90FB has its size at bytes 2-5, 0x91FB at 6-9.
    const Bytes wide = {0x90, 0xFB, 0x00, 0x00, 0x00, 0x04, 0x01, 0x00, 'z', 0xFC};
    EXPECT_EQ(sizeref(reinterpret_cast<const char*>(wide.data()), uint32(wide.size())), 4u);
    ASSERT_TRUE(Decode(wide, decoded));
    EXPECT_EQ(decoded, FromString("zzzz"));
    const Bytes wideLong = {0x91, 0xFB, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x00, 0x00, 0x04, 0x01, 0x00, 'z', 0xFC};
    EXPECT_EQ(sizeref(reinterpret_cast<const char*>(wideLong.data()), 9), kJNInvalidSize) << "header cut short";
    ASSERT_TRUE(Decode(wideLong, decoded));
    EXPECT_EQ(decoded, FromString("zzzz"));
}

TEST(RefCompression, RecognisesOnlyCompleteRefHeaders) {
    const Bytes ok = {0x10, 0xFB, 0x01, 0x02, 0x03};
    EXPECT_EQ(isref(reinterpret_cast<const char*>(ok.data()), 2), 100);
    EXPECT_EQ(isref(reinterpret_cast<const char*>(ok.data()), 1), 0);
    EXPECT_EQ(isref(nullptr, 5), 0);
    EXPECT_EQ(sizeref(reinterpret_cast<const char*>(ok.data()), 5), 0x010203u);
    EXPECT_EQ(sizeref(reinterpret_cast<const char*>(ok.data()), 4), kJNInvalidSize);
    const Bytes other = {0x12, 0xFB, 0x01, 0x02, 0x03};
    EXPECT_EQ(isref(reinterpret_cast<const char*>(other.data()), 5), 0);
    EXPECT_EQ(sizeref(reinterpret_cast<const char*>(other.data()), 5), kJNInvalidSize);
}

TEST(RefCompression, DecoderRefusesCorruptStreams) {
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"other signature", {0x10, 0xFA, 0, 0, 1, 0xFD, 'a'}},
        {"header only", {0x10, 0xFB, 0, 0, 0}},
        {"no end command", {0x10, 0xFB, 0, 0, 4, 0xE0, 'a', 'b', 'c', 'd'}},
        {"declared size too large", {0x10, 0xFB, 0, 0, 4, 0xFF, 'a', 'b', 'c'}},
        {"declared size too small", {0x10, 0xFB, 0, 0, 2, 0xFF, 'a', 'b', 'c'}},
        {"literals past the stream", {0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b'}},
        {"literal run past the stream", {0x10, 0xFB, 0, 0, 4, 0xE0, 'a', 'b', 'c'}},
        {"copy before the start", {0x10, 0xFB, 0, 0, 4, 0x01, 0x01, 'a', 0xFC}},
        {"copy from an empty output", {0x10, 0xFB, 0, 0, 3, 0x00, 0x00, 0xFC}},
        {"far copy before the start", {0x10, 0xFB, 0, 0, 6, 0xD1, 0xFF, 0xFF, 0x00, 'a', 0xFC}},
        {"copy past the declared size", {0x10, 0xFB, 0, 0, 3, 0x01, 0x00, 'a', 0xFC}},
        {"cut command bytes", {0x10, 0xFB, 0, 0, 9, 0xC1, 0x00}},
        {"ends short of the declared size", {0x10, 0xFB, 0, 0, 5, 0xFC, 'a', 'b', 'c', 'd', 'e'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes decoded;
        int32 consumed = -1;
        EXPECT_FALSE(Decode(c.stream, decoded, &consumed));
        if (sizeref(reinterpret_cast<const char*>(c.stream.data()), uint32(c.stream.size())) !=
            kJNInvalidSize) {
            EXPECT_EQ(consumed, 0);
        }
    }
}

TEST(RefCompression, DecoderRefusesEveryTruncationAndASmallDestination) {
    Bytes input = FromString("the quick brown fox jumps over the lazy dog; the quick brown fox jumps again");
    const Bytes more = RandomBytes(300, 4);
    input.insert(input.end(), more.begin(), more.end());
    input.insert(input.end(), 2000, 'x');
    const Bytes stream = Encode(input, false);

    for (size_t cut = 0; cut < stream.size(); ++cut) {
        const ExactBuffer in(Bytes(stream.begin(), stream.begin() + cut));
        std::vector<char> dest(input.size());
        EXPECT_EQ(decoderef(in.chars(), uint32(cut), nullptr, dest.data(), uint32(dest.size())),
                  kJNInvalidSize)
            << "cut at " << cut;
    }
    const ExactBuffer in(stream);
    std::vector<char> dest(input.size() - 1);
    EXPECT_EQ(decoderef(in.chars(), uint32(stream.size()), nullptr, dest.data(), uint32(dest.size())),
              kJNInvalidSize);
    EXPECT_EQ(decoderef(nullptr, 10, nullptr, dest.data(), uint32(dest.size())), 0u);
}

namespace {

// Decodes a byte at a time, testing every bound on its own: the decoder must agree with it on every
// stream, good or bad. Empty when the stream is refused.
std::optional<Bytes> PlainDecode(const Bytes& stream, int32& consumed) {
    consumed = 0;
    const size_t size = sizeref(reinterpret_cast<const char*>(stream.data()), uint32(stream.size()));
    if (size == kJNInvalidSize)
        return std::nullopt;
    Bytes out;
    out.reserve(size);
    size_t i = 2 + ((stream[0] & 0x80) ? 4 : 3) * ((stream[0] & 1) ? 2 : 1);
    auto literal = [&](size_t n) {
        for (; n > 0; --n) {
            if (i >= stream.size() || out.size() >= size)
                return false;
            out.push_back(stream[i++]);
        }
        return true;
    };
    for (;;) {
        if (i >= stream.size())
            return std::nullopt;
        const uint32 b0 = stream[i];
        const size_t bytes = b0 < 0x80 ? 2 : b0 < 0xC0 ? 3 : b0 < 0xE0 ? 4 : 1;
        if (stream.size() - i < bytes)
            return std::nullopt;
        const uint8* p = stream.data() + i;
        reftest::RefCommand c;
        if (b0 < 0x80)
            c = {b0 & 3, ((b0 >> 2) & 7) + 3, (((b0 & 0x60) << 3) | p[1]) + 1, 2, false};
        else if (b0 < 0xC0)
            c = {uint32(p[1] >> 6), (b0 & 0x3F) + 4, (((p[1] & 0x3Fu) << 8) | p[2]) + 1, 3, false};
        else if (b0 < 0xE0)
            c = {b0 & 3, (((b0 & 0x0C) << 6) | p[3]) + 5,
                 (((b0 & 0x10) << 12) | (uint32(p[1]) << 8) | p[2]) + 1, 4, false};
        else
            c = {b0 < 0xFC ? ((b0 & 0x1F) + 1) * 4 : b0 & 3, 0, 0, 1, b0 >= 0xFC};
        i += bytes;
        if (!literal(c.literals))
            return std::nullopt;
        if (c.end)
            break;
        for (uint32 k = 0; k < c.length; ++k) {
            if (c.distance > out.size() || out.size() >= size)
                return std::nullopt;
            out.push_back(out[out.size() - c.distance]);
        }
    }
    if (out.size() != size)
        return std::nullopt;
    consumed = int32(i);
    return out;
}

// A well-formed stream of random commands of every form: copies of every length class from every
// distance class, many of them overlapping (a distance shorter than the length, down to 1), 0 to 3
// literals each, and literal runs of 4 to 112 bytes.
Bytes RandomCommandStream(std::mt19937& rng, size_t commands) {
    Bytes body;
    size_t produced = 0;
    auto literals = [&](uint32 n) {
        for (uint32 k = 0; k < n; ++k)
            body.push_back(uint8(rng()));
        produced += n;
    };
    for (size_t c = 0; c < commands; ++c) {
        const uint32 kind = rng() % 8;
        if (kind == 0 || produced < 4) {
            const uint32 n = 4 * (1 + rng() % 28);
            body.push_back(uint8(0xDF + n / 4));
            literals(n);
            continue;
        }
        const uint32 lits = rng() % 4;
        const size_t reach = produced + lits;
        // Near distances are the ones that overlap.
        const uint32 far = kind <= 3 ? 1024u : kind <= 5 ? 16384u : 131072u;
        uint32 distance = uint32(1 + (rng() % 2 ? rng() % 40 : rng() % far));
        distance = uint32(std::min<size_t>(distance, reach));
        uint32 length;
        if (distance <= 1024 && rng() % 3 == 0) {
            length = 3 + rng() % 8;
            const uint32 d = distance - 1;
            body.push_back(uint8(((d >> 8) << 5) | ((length - 3) << 2) | lits));
            body.push_back(uint8(d));
        } else if (distance <= 16384 && rng() % 2 == 0) {
            length = 4 + rng() % 64;
            const uint32 d = distance - 1;
            body.push_back(uint8(0x80 | (length - 4)));
            body.push_back(uint8((lits << 6) | (d >> 8)));
            body.push_back(uint8(d));
        } else {
            length = 5 + (rng() % 4 == 0 ? rng() % 1024 : rng() % 40);
            const uint32 d = distance - 1;
            body.push_back(uint8(0xC0 | ((d >> 16) << 4) | (((length - 5) >> 8) << 2) | lits));
            body.push_back(uint8(d >> 8));
            body.push_back(uint8(d));
            body.push_back(uint8(length - 5));
        }
        literals(lits);
        produced += length;
    }
    const uint32 last = rng() % 4;
    body.push_back(uint8(0xFC + last));
    literals(last);
    return Concat({Header(uint32(produced)), body});
}

} // namespace

TEST(RefCompression, DecoderAgreesWithAPlainDecoderOnRandomAndDamagedStreams) {
    // Streams of a few commands (decoded by the checked step alone) to thousands (mostly by the fast
    // loop, which copies in chunks). Each good stream is decoded into a destination with bytes to
    // spare: nothing past the declared size may change. Then bytes of it are changed, the stream is
    // cut, or its declared size moved, and the decoder must refuse or accept as the plain decoder
    // does, with the same bytes and the same count of bytes read. Every road of the decoder that the
    // processor has is held to this.
    for (const eJNRefDecodeRoad road : ProcessorsRoads()) {
        const RoadLimit limit(road);
        std::mt19937 rng(77);
        // Decodes into a destination with bytes to spare, which must keep their value.
        auto decodeWithRoom = [](const Bytes& stream, Bytes& out, int32& consumed) {
            const ExactBuffer in(stream);
            const uint32 size = sizeref(in.chars(), uint32(stream.size()));
            Bytes dest(size_t(size == kJNInvalidSize ? 0 : size) + 64, 0xA5);
            const uint32 got = decoderef(in.chars(), uint32(stream.size()), &consumed,
                                         reinterpret_cast<char*>(dest.data()), uint32(dest.size()));
            const size_t written = size == kJNInvalidSize ? 0 : size;
            EXPECT_TRUE(std::all_of(dest.begin() + ptrdiff_t(written), dest.end(),
                                    [](uint8 b) { return b == 0xA5; }));
            out.assign(dest.begin(), dest.begin() + ptrdiff_t(written));
            return got != kJNInvalidSize;
        };
        for (int round = 0; round < 120; ++round) {
            const size_t commands = round % 4 == 0 ? rng() % 8 : 1 + rng() % 600;
            Bytes stream = RandomCommandStream(rng, commands);
            // Bytes after the end command are not read: the fast loop then runs up to the output's end.
            if (round % 2 == 1) {
                const Bytes more = RandomBytes(rng() % 300, uint32(rng()));
                stream.insert(stream.end(), more.begin(), more.end());
            }
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << stream.size() << " bytes");
            int32 plainConsumed = 0;
            const std::optional<Bytes> plain = PlainDecode(stream, plainConsumed);
            ASSERT_TRUE(plain.has_value());
            {
                Bytes got;
                int32 consumed = -1;
                ASSERT_TRUE(decodeWithRoom(stream, got, consumed));
                EXPECT_TRUE(got == *plain);
                EXPECT_EQ(consumed, plainConsumed);
            }
            for (int damage = 0; damage < 8; ++damage) {
                Bytes bad = stream;
                switch (damage % 4) {
                case 0:
                case 1:
                    for (int k = 0; k < 1 + damage; ++k)
                        bad[5 + rng() % (bad.size() - 5)] = uint8(rng());
                    break;
                case 2:
                    bad.resize(5 + rng() % (bad.size() - 5));
                    break;
                default: {
                    const uint32 size = uint32(plain->size()) + (rng() % 2 ? 1 : uint32(-1));
                    bad[2] = uint8(size >> 16);
                    bad[3] = uint8(size >> 8);
                    bad[4] = uint8(size);
                    break;
                }
                }
                int32 expectedConsumed = 0;
                const std::optional<Bytes> expected = PlainDecode(bad, expectedConsumed);
                for (const bool room : {false, true}) {
                    Bytes got;
                    int32 consumed = -1;
                    const bool accepted =
                        room ? decodeWithRoom(bad, got, consumed) : Decode(bad, got, &consumed);
                    ASSERT_EQ(accepted, expected.has_value()) << "damage " << damage;
                    if (accepted) {
                        EXPECT_TRUE(got == *expected);
                        EXPECT_EQ(consumed, expectedConsumed);
                    }
                }
            }
        }
    }
}

TEST(RefCompression, EveryRoadDecodesLongStreamsAsAPlainDecoderDoes) {
    // Long enough that the fast loops run far past the distance where they stop testing how far back
    // copies reach, over many stretches of the stream. Damage then lands anywhere in it, most of it
    // far from either end: the roads must refuse or accept as the plain decoder does.
    std::mt19937 rng(1234);
    const Bytes stream = RandomCommandStream(rng, 30000);
    int32 plainConsumed = 0;
    const std::optional<Bytes> plain = PlainDecode(stream, plainConsumed);
    ASSERT_TRUE(plain.has_value());
    ASSERT_GT(plain->size(), 2u * kJNRefWindow);
    std::vector<Bytes> damaged;
    for (int k = 0; k < 24; ++k) {
        Bytes bad = stream;
        if (k % 3 == 2)
            bad.resize(5 + rng() % (bad.size() - 5));
        else
            bad[5 + rng() % (bad.size() - 5)] ^= uint8(1 + rng() % 255);
        damaged.push_back(bad);
    }
    for (const eJNRefDecodeRoad road : ProcessorsRoads()) {
        const RoadLimit limit(road);
        Bytes got;
        int32 consumed = -1;
        ASSERT_TRUE(Decode(stream, got, &consumed));
        EXPECT_TRUE(got == *plain);
        EXPECT_EQ(consumed, plainConsumed);
        for (size_t k = 0; k < damaged.size(); ++k) {
            int32 expectedConsumed = 0;
            const std::optional<Bytes> expected = PlainDecode(damaged[k], expectedConsumed);
            consumed = -1;
            const bool accepted = Decode(damaged[k], got, &consumed);
            ASSERT_EQ(accepted, expected.has_value()) << "damage " << k;
            if (accepted) {
                EXPECT_TRUE(got == *expected) << "damage " << k;
                EXPECT_EQ(consumed, expectedConsumed) << "damage " << k;
            }
        }
    }
}

namespace {

// Writes commands one by one, each copy in the form asked for (2, 3 or 4 command bytes), and counts
// the bytes they produce.
struct CommandWriter {
    Bytes body;
    size_t produced = 0;
    uint32 seed = 1;

    void Literals(uint32 n) {
        const Bytes bytes = RandomBytes(n, seed++);
        body.insert(body.end(), bytes.begin(), bytes.end());
        produced += n;
    }
    // A run of 4 to 112 literals (a multiple of 4).
    void Run(uint32 n) {
        body.push_back(uint8(0xDF + n / 4));
        Literals(n);
    }
    void Copy(uint32 form, uint32 lits, uint32 length, uint32 distance) {
        const uint32 d = distance - 1;
        if (form == 2) {
            body.push_back(uint8(((d >> 8) << 5) | ((length - 3) << 2) | lits));
            body.push_back(uint8(d));
        } else if (form == 3) {
            body.push_back(uint8(0x80 | (length - 4)));
            body.push_back(uint8((lits << 6) | (d >> 8)));
            body.push_back(uint8(d));
        } else {
            body.push_back(uint8(0xC0 | ((d >> 16) << 4) | (((length - 5) >> 8) << 2) | lits));
            body.push_back(uint8(d >> 8));
            body.push_back(uint8(d));
            body.push_back(uint8(length - 5));
        }
        Literals(lits);
        produced += length;
    }
    // More than the farthest copy reaches, in long copies of the last byte.
    void PastTheWindow() {
        while (produced <= uint32(kJNRefWindow))
            Copy(4, 0, kJNRefMaxCopyLength, 1);
    }
    // The end command and `trailing` bytes after it, which are not read; `declared` moves the
    // declared size from what the commands produce.
    Bytes Stream(size_t trailing, int32 declared = 0) const {
        Bytes stream = Concat({Header(uint32(int64(produced) + declared)), body, {0xFC}});
        const Bytes more = RandomBytes(trailing, 5);
        stream.insert(stream.end(), more.begin(), more.end());
        return stream;
    }
};

// Decodes on every road the processor has and holds each to the plain decoder: the same answer,
// bytes and count of bytes read.
void ExpectEveryRoadDecodesAsAPlainDecoder(const Bytes& stream) {
    int32 expectedConsumed = 0;
    const std::optional<Bytes> expected = PlainDecode(stream, expectedConsumed);
    for (const eJNRefDecodeRoad road : ProcessorsRoads()) {
        const RoadLimit limit(road);
        Bytes got;
        int32 consumed = -1;
        const bool accepted = Decode(stream, got, &consumed);
        ASSERT_EQ(accepted, expected.has_value());
        if (accepted) {
            EXPECT_TRUE(got == *expected);
            EXPECT_EQ(consumed, expectedConsumed);
        } else {
            EXPECT_EQ(consumed, 0);
        }
    }
}

// The stream held to the plain decoder on every road, and 16 copies of it with a byte past its
// header changed at random.
void ExpectEveryRoadDecodesAndItsDamagedCopies(const Bytes& stream, std::mt19937& rng) {
    ExpectEveryRoadDecodesAsAPlainDecoder(stream);
    for (int k = 0; k < 16; ++k) {
        Bytes bad = stream;
        bad[5 + rng() % (bad.size() - 5)] ^= uint8(1 + rng() % 255);
        ExpectEveryRoadDecodesAsAPlainDecoder(bad);
    }
}

// The commands `write` gives, after a 32-byte run, held to the plain decoder on every road twice:
// at the start of the output, where copies are tested for how far back they reach, and past the
// window, where they are not.
template <typename Write> void ExpectEveryRoadDecodesNearTheStartAndPastTheWindow(const Write& write) {
    for (const bool far : {false, true}) {
        SCOPED_TRACE(far ? "past the window" : "near the start");
        CommandWriter w;
        w.Run(32);
        if (far)
            w.PastTheWindow();
        write(w);
        ExpectEveryRoadDecodesAsAPlainDecoder(w.Stream(300));
    }
}

} // namespace

TEST(RefCompression, EveryRoadMovesCopiesThatJustDoOrDoNotRepeatTheirOwnBytes) {
    // Copies of every form and of lengths up to past a chunk, from one byte less than their length
    // back (the copy repeats its own first byte), from exactly their length and from one more, with
    // 0 to 3 literals, many in a row.
    ExpectEveryRoadDecodesNearTheStartAndPastTheWindow([](CommandWriter& w) {
        for (const uint32 form : {2u, 3u, 4u}) {
            const uint32 shortest = form + 1;
            const uint32 longest = form == 2 ? 10 : 20;
            for (uint32 length = shortest; length <= longest; ++length)
                for (uint32 lits = 0; lits < 4; ++lits)
                    for (const uint32 distance : {length - 1, length, length + 1})
                        w.Copy(form, lits, length, distance);
        }
    });
}

TEST(RefCompression, EveryRoadMovesCopiesFromTheFarthestDistancesOfEachForm) {
    // Each form's farthest distance, and a 4-byte copy's around 64 KiB, where its distance takes
    // its top bit: copies shorter and longer than a chunk after 0 to 3 literals, past the window,
    // which holds bytes at random (so that a copy from elsewhere gives other bytes).
    const std::pair<uint32, uint32> farthest[] = {{2, 1024},  {3, 16384},  {4, 65535}, {4, 65536},
                                                  {4, 65537}, {4, 131071}, {4, 131072}};
    CommandWriter w;
    while (w.produced <= uint32(kJNRefWindow))
        w.Run(kJNRefMaxLiteralRun);
    for (const auto& [form, distance] : farthest)
        for (uint32 lits = 0; lits < 4; ++lits)
            for (const uint32 length : {form + 1, 16 - lits, 17u, form == 2 ? 10u : 40u})
                w.Copy(form, lits, length, distance);
    ExpectEveryRoadDecodesAsAPlainDecoder(w.Stream(300));

    // A copy that reaches back exactly to the output's first byte is taken, one that reaches a
    // byte before it refused, from distances with and without the top bit, while copies are tested
    // for how far back they reach (and well before the output's end, which the checked step takes).
    for (const uint32 distance : {65536u, 65537u, 0x18001u})
        for (const uint32 before : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << distance << " back, " << before << " before the start");
            CommandWriter n;
            n.Run(32);
            const uint32 upTo = distance - 1 - before; // then one literal
            while (upTo - n.produced > 2000)
                n.Copy(4, 0, kJNRefMaxCopyLength, 1);
            const uint32 rest = upTo - uint32(n.produced);
            n.Copy(4, 0, rest / 2, 1);
            n.Copy(4, 0, rest - rest / 2, 1);
            n.Copy(4, 1, 8, distance);
            n.Run(64);
            const Bytes stream = n.Stream(300);
            int32 consumed = 0;
            ASSERT_EQ(PlainDecode(stream, consumed).has_value(), before == 0);
            ExpectEveryRoadDecodesAsAPlainDecoder(stream);
        }
}

TEST(RefCompression, EveryRoadMovesShortCopiesFromEveryNearDistanceAfterEveryLiteralCount) {
    // Copies from 1 to 18 bytes back after 0 to 3 literals, of lengths from the shortest to past one
    // chunk with the literals: a copy from no farther back than its literals repeats them, one
    // from a little farther repeats them and the bytes before the command.
    ExpectEveryRoadDecodesNearTheStartAndPastTheWindow([](CommandWriter& w) {
        for (uint32 lits = 0; lits < 4; ++lits)
            for (uint32 distance = 1; distance <= 18; ++distance)
                for (uint32 length = 3; length <= 18 - lits; ++length)
                    w.Copy(length <= 10 ? 2 : 3, lits, length, distance);
    });
}

TEST(RefCompression, EveryRoadMovesCopiesOfSeveralChunksFromNearDistances) {
    // Copies one to four chunks long and a long one, from 1 to 64 bytes back after 0 to 3 literals:
    // a distance shorter than a chunk repeats its period chunk after chunk, a longer one reads each
    // chunk from bytes the chunks before it have just written, and lengths on either side of a
    // whole number of chunks end the copy inside, at or just past a chunk.
    ExpectEveryRoadDecodesNearTheStartAndPastTheWindow([](CommandWriter& w) {
        for (uint32 distance = 1; distance <= 64; ++distance)
            for (uint32 lits = 0; lits < 4; ++lits)
                for (const uint32 length : {15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u, 63u, 64u, 65u, 200u})
                    w.Copy(length <= 67 ? 3 : 4, lits, length, distance);
    });
}

TEST(RefCompression, EveryRoadEndsWithACopyThatFillsTheDestinationExactly) {
    // The last copy, from 1 to 3 bytes back (it repeats its own bytes) or from farther, after 0 to
    // 3 literals, ends exactly at the declared size, and the end command is the stream's last byte.
    // Short copies before it come up to the end at every offset within a chunk, so that the fast
    // loops take commands up to the last ones they may. Declared a byte longer or shorter, the
    // stream is refused.
    for (const uint32 distance : {1u, 2u, 3u, 40u})
        for (uint32 lits = 0; lits < 4; ++lits)
            for (uint32 filler = 0; filler < 16; ++filler) {
                SCOPED_TRACE(testing::Message() << "distance " << distance << ", literals " << lits
                                                << ", filler " << filler);
                CommandWriter w;
                w.Run(48);
                for (uint32 k = 0; k < 40; ++k)
                    w.Copy(2, k % 4, 3 + (k + filler) % 8, 1 + (k * 7) % 40);
                w.Copy(2, filler % 4, 3 + filler % 8, 5);
                w.Copy(2, lits, 9, distance);
                const Bytes exact = w.Stream(0);
                int32 consumed = 0;
                const std::optional<Bytes> plain = PlainDecode(exact, consumed);
                ASSERT_TRUE(plain.has_value());
                ASSERT_EQ(plain->size(), w.produced);
                ASSERT_EQ(size_t(consumed), exact.size());
                ExpectEveryRoadDecodesAsAPlainDecoder(exact);
                for (const int32 declared : {-1, 1}) {
                    const Bytes wrong = w.Stream(0, declared);
                    for (const eJNRefDecodeRoad road : ProcessorsRoads()) {
                        const RoadLimit limit(road);
                        Bytes got;
                        EXPECT_FALSE(Decode(wrong, got)) << "declared " << declared;
                    }
                }
            }
}

TEST(RefCompression, EveryRoadDecodesShortCopiesAmongLiteralRunsOfEveryLength) {
    // Literal runs of 4 to 40 bytes among short copies of every form: sixteen commands in a row
    // take about 140 stream bytes, often more than the fast loops look at for one group, and now
    // and then a command's bytes end just short of or past where they look. Then bytes anywhere in
    // it are changed.
    std::mt19937 rng(7);
    CommandWriter w;
    w.Run(16);
    for (uint32 c = 0; c < 20000; ++c) {
        if (rng() % 4 == 0) {
            w.Run(4 * (1 + rng() % 10));
        } else {
            const uint32 distance = uint32(std::min<size_t>(1 + rng() % 600, w.produced));
            w.Copy(2 + rng() % 3, rng() % 4, 5 + rng() % 6, distance);
        }
    }
    ExpectEveryRoadDecodesAndItsDamagedCopies(w.Stream(300), rng);
}

TEST(RefCompression, EveryRoadStopsAtABadCommandWhereverItLiesAmongTheOnesAroundIt) {
    // Sixty short copies in a row, one of them bad: a copy from one byte before the start of the
    // output, a literal run past the declared size, or the end command short of it. Wherever it lies,
    // every road must refuse (or, for the end command, accept) as the plain decoder does. The good
    // stream is also cut short and given a size one byte off.
    constexpr uint32 kCopies = 60;
    for (uint32 bad = 0; bad < kCopies; ++bad) {
        SCOPED_TRACE(testing::Message() << "bad command " << bad);
        for (const uint32 kind : {0u, 1u, 2u}) {
            CommandWriter w;
            w.Run(8);
            for (uint32 i = 0; i < kCopies; ++i) {
                if (i != bad) {
                    w.Copy(2, i % 4, 3 + i % 8, 1 + i % 8);
                } else if (kind == 0) {
                    w.Copy(3, 1, 4, uint32(w.produced) + 2);
                } else if (kind == 1) {
                    w.Run(112);
                } else {
                    w.body.push_back(0xFC);
                }
            }
            ExpectEveryRoadDecodesAsAPlainDecoder(w.Stream(300, kind == 1 ? -100 : 0));
        }
    }
    CommandWriter w;
    w.Run(8);
    for (uint32 i = 0; i < kCopies; ++i)
        w.Copy(2, i % 4, 3 + i % 8, 1 + i % 8);
    for (const int32 declared : {-1, 1})
        ExpectEveryRoadDecodesAsAPlainDecoder(w.Stream(300, declared));
    const Bytes whole = w.Stream(0);
    for (size_t cut = whole.size() - 1; cut > whole.size() - 200; --cut)
        ExpectEveryRoadDecodesAsAPlainDecoder(Bytes(whole.begin(), whole.begin() + ptrdiff_t(cut)));
}

TEST(RefCompression, EveryRoadRefusesAStreamCutShortInALongLiteralRunAfterAShortCopy) {
    // Short copies, each followed by a run of 112 literals, and the stream cut short at each of its
    // last 600 bytes: wherever a copy and its run lie against where the fast loops stop, the cut
    // stream must be refused as the plain decoder refuses it, with no byte read past its end.
    CommandWriter w;
    w.Run(32);
    for (uint32 i = 0; i < 12; ++i) {
        w.Copy(2, 0, 3, 1 + i % 8);
        w.Run(112);
    }
    const Bytes whole = w.Stream(0);
    ExpectEveryRoadDecodesAsAPlainDecoder(whole);
    for (size_t cut = whole.size() - 1; cut > whole.size() - 600; --cut)
        ExpectEveryRoadDecodesAsAPlainDecoder(Bytes(whole.begin(), whole.begin() + ptrdiff_t(cut)));
}

TEST(RefCompression, EveryRoadFindsTheCommandsOfDenseStreamsThatAlsoReadAsCommandsFromOtherBytes) {
    // Two-byte copies with no literals whose every byte, read as a command, is such a copy too: a
    // walk over the stream from a byte where no command starts finds commands two bytes apart that
    // never meet the true ones. Every `shiftEvery` copies (0: never, 100000: only the first) a copy
    // with one literal puts the true commands one byte on; its second byte reads as a copy with one
    // literal, which keeps such a walk off them, so that true commands lie on either side of any
    // byte of the stream and walks from other bytes meet them nowhere. In the last case literal runs
    // come among them, after which such walks do meet them. Then bytes anywhere in it are changed.
    struct Case {
        const char* name;
        uint32 shiftEvery;
        bool runs;
    };
    for (const Case& c :
         {Case{"no shifts", 0, false}, Case{"one shift", 100000, false},
          Case{"a shift every 300 copies", 300, false}, Case{"a shift every 7 copies", 7, false},
          Case{"shifts and literal runs", 40, true}}) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(31);
        // Below 0x80 with the low two bits clear: a 2-byte copy with no literals.
        const auto commandByte = [&rng] { return uint8(4 * (rng() % 32)); };
        CommandWriter w;
        w.Run(112);
        w.Run(16);
        for (uint32 i = 0; i < 6000; ++i) {
            if (c.shiftEvery != 0 && i % c.shiftEvery == 0) {
                // The distance byte 4k + 1 reads as a 2-byte copy with one literal.
                w.Copy(2, 1, 3, 2 + 4 * (rng() % 31));
                w.body.back() = commandByte();
            } else if (c.runs && i % 23 == 0) {
                w.Run(4);
                for (size_t k = w.body.size() - 4; k < w.body.size(); ++k)
                    w.body[k] = commandByte();
            } else {
                w.Copy(2, 0, 3 + rng() % 8, 1 + commandByte());
            }
        }
        ExpectEveryRoadDecodesAndItsDamagedCopies(w.Stream(300), rng);
    }
}

TEST(RefCompression, EveryRoadDecodesStreamsThatTurnBetweenLongLiteralRunsAndShortCopies) {
    // Stretches of long literal runs and of short copies take turns, in spans of different lengths,
    // so that the turns land anywhere in how the fast loops split the stream. Then bytes anywhere in
    // it are changed.
    std::mt19937 rng(99);
    CommandWriter w;
    w.Run(64);
    for (int span = 0; span < 40; ++span) {
        const uint32 commands = 20 + rng() % 2000;
        for (uint32 c = 0; c < commands; ++c) {
            if (span % 2 == 0) {
                w.Run(4 * (20 + rng() % 9));
            } else {
                const uint32 length = 3 + rng() % 8;
                const uint32 distance = uint32(std::min<size_t>(1 + rng() % 1024, w.produced));
                w.Copy(2, rng() % 4, length, distance);
            }
        }
    }
    ExpectEveryRoadDecodesAndItsDamagedCopies(w.Stream(300), rng);
}

TEST(RefCompression, DecoderRefusesAnEndCommandShortOfALargeDeclaredSize) {
    // A wide header declares more than 16 MiB. The stream ends after four literals, and what follows
    // its end command would fill the rest exactly if the end command were taken for a copy, leaving
    // 16 MiB of the destination unwritten behind a reported success.
    const uint32 size = 0x1000000 + 100;
    Bytes stream = {0x90, 0xFB, uint8(size >> 24), uint8(size >> 16), uint8(size >> 8), uint8(size)};
    stream =
        Concat({stream, {0xE0}, FromString("abcd"), {0xFC, 0xF7}, RandomBytes(96, 9), {0xFC}, Bytes(200, 0)});
    const ExactBuffer in(stream);
    std::vector<char> dest(size);
    for (const eJNRefDecodeRoad road : ProcessorsRoads()) {
        const RoadLimit limit(road);
        int32 consumed = -1;
        EXPECT_EQ(decoderef(in.chars(), uint32(stream.size()), &consumed, dest.data(), size), kJNInvalidSize);
        EXPECT_EQ(consumed, 0);
    }
}

TEST(RefCompression, StreamsDecodePlainlyAndStayAsShortAsTheEarlierEncodersStreams) {
    // The encoder's streams may change from one version to the next; what must not is that any
    // reader, the plain one below included, reads them back to the input, that they do not depend
    // on the number of threads, and that a city does not grow on disk. `earlier` holds the stream
    // lengths the earlier encoder (deeper hash chains) made, in both modes, single spans and
    // several (over 256 KiB): a record stream may be at most 3% longer. Text of a few words
    // repeated over and over is the shape that loses most (its long copies need a deep search):
    // at most 30%. Fast mode, which searches one candidate, is held to the earlier quick mode's
    // lengths: records at most 3% longer, text at most twice as long.
    auto records = [](size_t n, uint32 seed) {
        // Entries like a saved city's class record: a header, a few fields, references.
        std::mt19937 rng(seed);
        Bytes b;
        for (uint32 id = 1; b.size() < n; ++id) {
            uint8 e[46] = {46};
            store_le32(e + 4, uint32(rng()));
            store_le32(e + 8, id);
            e[12] = 1;
            store_le32(e + 14, id * 3);
            store_le32(e + 18, uint32(rng() % 4 == 0 ? rng() : id / 8));
            store_le32(e + 26, id * 2654435761u);
            store_le32(e + 30, id + 1);
            store_le32(e + 34, 0x7E5B0000 + (id + 1) % 10);
            store_le32(e + 38, uint32(rng() % 100000));
            store_le32(e + 42, 0x7E5B0000 + rng() % 10);
            b.insert(b.end(), e, e + 46);
        }
        b.resize(n);
        return b;
    };
    auto text = [](size_t n) {
        const std::string words[] = {"residential ", "commercial ", "industrial ",
                                     "zone ",        "road ",       "power "};
        std::mt19937 rng(3);
        Bytes b;
        while (b.size() < n) {
            const std::string& w = words[rng() % 6];
            b.insert(b.end(), w.begin(), w.end());
            if (rng() % 7 == 0)
                b.push_back(uint8('0' + rng() % 10));
        }
        b.resize(n);
        return b;
    };
    const struct {
        const char* name;
        Bytes input;
        uint32 earlier[3]; // normal, quick, fast (the earlier quick mode's)
        uint32 percent[3]; // the most a stream may grow
    } cases[] = {
        {"records 46000", records(46000, 1), {27487, 27883, 27883}, {3, 3, 3}},
        {"records 700000", records(700000, 2), {414735, 418700, 418700}, {3, 3, 3}},
        {"text 300000", text(300000), {44759, 45885, 45885}, {30, 30, 100}},
        {"random 70000", RandomBytes(70000, 12), {70631, 70631, 70631}, {0, 0, 0}},
        {"text 1000", text(1000), {246, 267, 267}, {30, 30, 100}},
    };
    for (const auto& c : cases) {
        for (const int level : {kJNRefNormal, kJNRefQuick, kJNRefFast}) {
            SCOPED_TRACE(testing::Message() << c.name << ModeName(level));
            JNSetRefEncoderThreads(1);
            const Bytes alone = Encode(c.input, level);
            JNSetRefEncoderThreads(0);
            const Bytes stream = Encode(c.input, level);
            EXPECT_TRUE(stream == alone) << "one thread and several make the same stream";
            EXPECT_LE(stream.size(), c.earlier[level] + c.earlier[level] * c.percent[level] / 100);
            int32 consumed = 0;
            const std::optional<Bytes> plain = PlainDecode(stream, consumed);
            ASSERT_TRUE(plain.has_value());
            EXPECT_TRUE(*plain == c.input);
            EXPECT_EQ(consumed, int32(stream.size()));
        }
    }
}


TEST(RefCompression, ReportsBytesConsumedWhenDataFollowsTheStream) {
    Bytes stream = Encode(FromString("hello hello hello"), false);
    const size_t length = stream.size();
    stream.push_back(0x99);
    stream.push_back(0x98);
    Bytes decoded;
    int32 consumed = -1;
    ASSERT_TRUE(Decode(stream, decoded, &consumed));
    EXPECT_EQ(consumed, int32(length));
    EXPECT_EQ(decoded, FromString("hello hello hello"));
}

TEST(RefCompression, ByteHelpers) {
    const uint8 bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(ggetm(bytes, 2), 0x1234u);
    EXPECT_EQ(ggetm(bytes, 3), 0x123456u);
    EXPECT_EQ(ggetm(bytes, 4), 0x12345678u);
    EXPECT_EQ(ggetm(bytes, 5), 0x3456789Au); // only the last four count
    EXPECT_EQ(ggetm(bytes, 0), 0u);
    EXPECT_EQ(ggetm(bytes, -1), 0u);

    uint8 out[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    gputm(out, 0xAABBCCDD, 3);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xBB, 0xCC, 0xDD, 0xFF}));
    for (int n : {0, -1})
        gputm(out, 0x01020304, n);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{0xBB, 0xCC, 0xDD, 0xFF, 0xFF, 0xFF})) << "no width writes nothing";
    // The low n bytes of the value: above four bytes, the value's high bytes are 0.
    gputm(out, 0xAABBCCDD, 6);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}));

    const Bytes a = FromString("abcdefghijklmnopqrstuvwxyz0123");
    Bytes b = a;
    EXPECT_EQ(matchlen(a.data(), b.data(), uint32(a.size())), uint32(a.size()));
    EXPECT_EQ(matchlen(a.data(), b.data(), 5), 5u);
    for (size_t i : {0u, 3u, 7u, 8u, 9u, 17u, 29u}) {
        b = a;
        b[i] ^= 1;
        EXPECT_EQ(matchlen(a.data(), b.data(), uint32(a.size())), uint32(i));
    }
}

namespace {

// The stream of `input` encoded in spans of `spanLength` bytes on `threads` threads, header and all.
Bytes EncodeInSpans(const Bytes& input, int level, uint32 spanLength, uint32 threads) {
    const ExactBuffer source(input);
    Bytes out(input.size() * 15 / 10 + 1024);
    out[0] = 0x10;
    out[1] = 0xFB;
    out[2] = uint8(input.size() >> 16);
    out[3] = uint8(input.size() >> 8);
    out[4] = uint8(input.size());
    const int32 n = JNRefPackSpans(reinterpret_cast<const uint8*>(source.chars()), int32(input.size()),
                                   out.data() + 5, kJNRefWindow, level, spanLength, threads);
    EXPECT_GT(n, 0);
    out.resize(size_t(std::max(n, 0)) + 5);
    return out;
}

} // namespace

TEST(RefCompression, NormalModeStreamsMadeAfterLargerOnesAreTheOnesMadeAlone) {
    // On one thread the spans of one run hand their work memory on: a source after a larger one
    // parses in steps sized and filled for that one, and one after a smaller one grows them.
    std::vector<Bytes> inputs;
    std::mt19937 rng(29);
    for (const size_t size : {60000u, 2500u, 30000u, 90000u, 700u}) {
        Bytes mixed = RandomBytes(200, uint32(rng()));
        while (mixed.size() < size) {
            const size_t back = 1 + rng() % mixed.size();
            for (size_t i = 0, len = 3 + rng() % 60; i < len; ++i)
                mixed.push_back(mixed[mixed.size() - back]);
            const Bytes piece = RandomBytes(1 + rng() % 12, uint32(rng()));
            mixed.insert(mixed.end(), piece.begin(), piece.end());
        }
        inputs.push_back(mixed);
    }
    JNSetRefEncoderThreads(1);
    const AtScopeEnd undoRefEncoderThreads([] { JNSetRefEncoderThreads(0); });
    std::vector<Bytes> out;
    std::vector<cJNRefStream> streams;
    for (const Bytes& input : inputs) {
        out.emplace_back(input.size() * 15 / 10 + 1024);
        cJNRefStream stream;
        stream.source = reinterpret_cast<const char*>(input.data());
        stream.length = int32(input.size());
        stream.destination = reinterpret_cast<char*>(out.back().data());
        streams.push_back(stream);
    }
    JNEncodeRefStreams(streams.data(), uint32(streams.size()));
    for (size_t k = 0; k < inputs.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "source " << k << ", " << inputs[k].size() << " bytes");
        ASSERT_GT(streams[k].streamLength, 0);
        out[k].resize(size_t(streams[k].streamLength));
        EXPECT_TRUE(out[k] == Encode(inputs[k], kJNRefNormal));
    }
}

TEST(RefCompression, SpansJoinIntoOneStreamWhateverTheThreads) {
    // Spans of a few bytes put boundaries everywhere: in literal stretches longer than a span
    // (whole spans without a copy, their literals joined to the next span's), right after copies,
    // in runs that a copy would have crossed, and at the very end.
    std::vector<std::pair<std::string, Bytes>> inputs;
    inputs.push_back({"random 1000", RandomBytes(1000, 31)});
    inputs.push_back({"run 2000", Bytes(2000, 0x33)});
    {
        Bytes mixed;
        std::mt19937 rng(17);
        while (mixed.size() < 3000) {
            const Bytes piece = RandomBytes(1 + rng() % 300, uint32(rng()));
            mixed.insert(mixed.end(), piece.begin(), piece.end());
            const size_t back = 1 + rng() % mixed.size();
            for (size_t i = 0, len = 3 + rng() % 40; i < len; ++i)
                mixed.push_back(mixed[mixed.size() - back]);
        }
        inputs.push_back({"mixed", mixed});
    }
    for (const auto& [name, input] : inputs) {
        for (uint32 spanLength : {1u, 2u, 3u, 5u, 64u, 1000u}) {
            for (const int quick : {kJNRefNormal, kJNRefQuick, kJNRefFast}) {
                SCOPED_TRACE(testing::Message() << name << ", spans of " << spanLength << ModeName(quick));
                const Bytes alone = EncodeInSpans(input, quick, spanLength, 1);
                EXPECT_LE(alone.size(), input.size() * 15 / 10 + 1024);
                Bytes decoded;
                int32 consumed = 0;
                ASSERT_TRUE(Decode(alone, decoded, &consumed));
                EXPECT_EQ(consumed, int32(alone.size()));
                EXPECT_TRUE(decoded == input);
                EXPECT_TRUE(EncodeInSpans(input, quick, spanLength, 4) == alone);
            }
        }
    }
}

TEST(RefCompression, FastModesLiteralRunsBeforeACopyNearTheSourcesEndComeOutWhole) {
    // A run of literals before a copy is moved in pieces that read past the run where the source
    // has the bytes: runs of lengths about the pieces' and the commands' bounds, then a copy, then
    // 0-19 bytes to the end of an exactly sized source, whole and in spans.
    const Bytes marker = RandomBytes(8, 61);
    for (const size_t run : {4u, 15u, 16u, 17u, 111u, 112u, 113u, 300u}) {
        for (size_t after = 0; after < 20; ++after) {
            SCOPED_TRACE(testing::Message() << run << " literals, " << after << " bytes after the copy");
            Bytes input = marker;
            const Bytes literals = RandomBytes(run, uint32(run));
            input.insert(input.end(), literals.begin(), literals.end());
            input.insert(input.end(), marker.begin(), marker.end());
            const Bytes tail = RandomBytes(after, 62);
            input.insert(input.end(), tail.begin(), tail.end());
            const Bytes stream = Encode(input, kJNRefFast);
            bool copied = false;
            for (const auto& cmd : ReadCommands(stream))
                copied |= cmd.distance == marker.size() + run && cmd.length >= marker.size();
            EXPECT_TRUE(copied);
            Bytes decoded;
            ASSERT_TRUE(Decode(stream, decoded));
            EXPECT_TRUE(decoded == input);
            ASSERT_TRUE(Decode(EncodeInSpans(input, kJNRefFast, 64, 2), decoded));
            EXPECT_TRUE(decoded == input);
        }
    }
}

TEST(RefCompression, FastModesShortFirstSpansJoinIntoOneStreamWhateverTheThreads) {
    // Fast mode's standard spans are 16, 16, 32, 64 and 128 KiB before the long ones: sources that
    // end just before, at and just after their bounds (a last span of one byte, or of the 3 bytes a
    // span ahead reads past its end), of records of fields that copy across every bound.
    Bytes fields;
    for (uint32 i = 0; fields.size() < 300000; ++i) {
        const uint32 value[] = {0x16u, i, i * 2654435761u, i % 97, 0x7E5B0000u + i % 10};
        const auto* bytes = reinterpret_cast<const uint8*>(value);
        fields.insert(fields.end(), bytes, bytes + sizeof value);
    }
    for (const uint32 n : {0x3FFFu, 0x4000u, 0x4001u, 0x4003u, 0x8004u, 0x10000u, 0x20001u, 0x40000u, 0x40001u,
                           300000u}) {
        SCOPED_TRACE(testing::Message() << n << " bytes");
        const Bytes input(fields.begin(), fields.begin() + n);
        const Bytes alone = EncodeInSpans(input, kJNRefFast, kJNRefSpanLength, 1);
        EXPECT_TRUE(alone == Encode(input, kJNRefFast));
        EXPECT_TRUE(EncodeInSpans(input, kJNRefFast, kJNRefSpanLength, 4) == alone);
        Bytes decoded;
        ASSERT_TRUE(Decode(alone, decoded));
        EXPECT_TRUE(decoded == input);
        // The shorter spans lose little: about the stream of one span over the whole source.
        EXPECT_LE(alone.size(), EncodeInSpans(input, kJNRefFast, n + 1, 1).size() * 1005 / 1000 + 16);
    }
}

TEST(RefCompression, StreamsEncodedSideBySideAreEncoderefsStreams) {
    // Sources of one span and of several, empty, in both modes, with refusals among them (too long,
    // no destination): each stream is the one encoderef makes, whatever the threads. Handed out as
    // they are made, every stream is handed once, in order, and is whole when it is.
    std::vector<Bytes> inputs = {RandomBytes(5000, 51), {}, Bytes(600000, 0x21), RandomBytes(300, 52)};
    {
        Bytes mixed = RandomBytes(90000, 53);
        for (size_t i = 0; i < 600000; ++i)
            mixed.push_back(mixed[mixed.size() - 1 - (i * 7919) % 80000]);
        inputs.push_back(mixed);
        inputs.push_back(RandomBytes(700, 54));
    }
    // Keeps each stream's bytes as they are when it is handed out.
    struct cHanded final : cJNRefStreamsReady {
        const std::vector<cJNRefStream>* streams = nullptr;
        std::vector<uint32> order;
        std::vector<Bytes> made;
        void StreamReady(uint32 k) override {
            order.push_back(k);
            const cJNRefStream& stream = (*streams)[k];
            made.emplace_back();
            if (stream.streamLength > 0)
                made.back().assign(stream.destination, stream.destination + stream.streamLength);
        }
    };
    for (const bool handOut : {false, true}) {
        for (const uint32 threads : {1u, 3u, 0u}) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << (handOut ? ", handed out" : ""));
            JNSetRefEncoderThreads(threads);
            const AtScopeEnd undoRefEncoderThreads([] { JNSetRefEncoderThreads(0); });
            std::vector<Bytes> out;
            std::vector<cJNRefStream> streams;
            for (size_t k = 0; k < inputs.size(); ++k) {
                out.emplace_back(inputs[k].size() * 15 / 10 + 1024);
                cJNRefStream stream;
                stream.source = reinterpret_cast<const char*>(inputs[k].data());
                stream.length = int32(inputs[k].size());
                stream.destination = reinterpret_cast<char*>(out[k].data());
                stream.quick = k % 3 != 0;
                stream.fast = k % 3 == 2;
                streams.push_back(stream);
            }
            cJNRefStream tooLong;
            tooLong.source = reinterpret_cast<const char*>(inputs[0].data());
            tooLong.length = int32(kJNRefMaxInputLength);
            tooLong.destination = reinterpret_cast<char*>(out[0].data());
            tooLong.streamLength = -5;
            cJNRefStream nowhere;
            nowhere.source = tooLong.source;
            nowhere.length = 100;
            streams.insert(streams.begin() + 2, {tooLong, nowhere});
            cHanded handed;
            handed.streams = &streams;
            JNEncodeRefStreams(streams.data(), uint32(streams.size()), handOut ? &handed : nullptr);
            EXPECT_EQ(streams[2].streamLength, 0);
            EXPECT_EQ(streams[3].streamLength, 0);
            if (handOut) {
                std::vector<uint32> inOrder(streams.size());
                for (uint32 k = 0; k < inOrder.size(); ++k)
                    inOrder[k] = k;
                ASSERT_EQ(handed.order, inOrder);
                EXPECT_TRUE(handed.made[2].empty() && handed.made[3].empty());
                handed.made.erase(handed.made.begin() + 2, handed.made.begin() + 4);
            }
            streams.erase(streams.begin() + 2, streams.begin() + 4);
            for (size_t k = 0; k < inputs.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "source " << k);
                out[k].resize(size_t(std::max(streams[k].streamLength, 0)));
                const Bytes expected =
                    Encode(inputs[k], streams[k].fast ? kJNRefFast : streams[k].quick ? kJNRefQuick : kJNRefNormal);
                EXPECT_TRUE(out[k] == expected);
                if (handOut)
                    EXPECT_TRUE(handed.made[k] == expected) << "whole when handed out";
            }
        }
    }
}

TEST(RefCompression, SpansCopyFromTheSpansBeforeThem) {
    // The same 100,000 random bytes twice: the second copy's spans find the first, spans before
    // their own, and the spans together compress as well as one encoding of the whole (a few bytes
    // more per boundary).
    const Bytes block = RandomBytes(100000, 41);
    Bytes input = block;
    input.insert(input.end(), block.begin(), block.end());
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "quick" : "normal");
        const Bytes whole = EncodeInSpans(input, quick, uint32(input.size()), 1);
        const Bytes spans = EncodeInSpans(input, quick, 16384, 0);
        EXPECT_LT(spans.size(), block.size() + block.size() / 50);
        EXPECT_LE(spans.size(), whole.size() + 16 * (input.size() / 16384));
        Bytes decoded;
        ASSERT_TRUE(Decode(spans, decoded));
        EXPECT_TRUE(decoded == input);
    }
}

TEST(RefCompression, SpansEncodedAheadFromTheirFinalBytesGiveTheSameStream) {
    // A source of almost four spans: random stretches and copies of what came before, near and far.
    Bytes input = RandomBytes(50000, 61);
    std::mt19937 rng(62);
    while (input.size() < 3 * kJNRefSpanLength + 100000) {
        const size_t back = 1 + rng() % std::min<size_t>(input.size(), 200000);
        for (size_t i = 0, len = 4 + rng() % 200; i < len; ++i)
            input.push_back(input[input.size() - back]);
        const Bytes fresh = RandomBytes(1 + rng() % 64, uint32(rng()));
        input.insert(input.end(), fresh.begin(), fresh.end());
    }
    // The bytes past those a span needs are not written yet when it is encoded ahead.
    auto writtenUpTo = [&](uint32 known) {
        Bytes partial = input;
        for (size_t i = known; i < partial.size(); ++i)
            partial[i] = uint8(i * 37);
        return partial;
    };
    auto streamWith = [&](cJNRefSpansAhead* ahead, int quick) {
        Bytes out(input.size() * 15 / 10 + 1024);
        cJNRefStream stream;
        stream.source = reinterpret_cast<const char*>(input.data());
        stream.length = int32(input.size());
        stream.destination = reinterpret_cast<char*>(out.data());
        stream.quick = quick != kJNRefNormal;
        stream.fast = quick == kJNRefFast;
        stream.ahead = ahead;
        JNEncodeRefStreams(&stream, 1);
        out.resize(size_t(std::max(stream.streamLength, 0)));
        return out;
    };
    for (const int quick : {kJNRefNormal, kJNRefQuick, kJNRefFast}) {
        SCOPED_TRACE(ModeName(quick));
        const Bytes expected = Encode(input, quick);
        // Every span but the last: fast mode's first five are short (16 KiB to 128 KiB).
        const uint32 spans = quick == kJNRefFast ? 7 : 3;
        EXPECT_LE(cJNRefSpansAhead::Needs(spans - 1, quick), input.size());
        EXPECT_GT(cJNRefSpansAhead::Needs(spans, quick), input.size());
        cJNRefSpansAhead ahead;
        for (uint32 index = 0; index < spans; ++index) {
            const uint32 known = cJNRefSpansAhead::Needs(index, quick);
            const Bytes partial = writtenUpTo(known);
            EXPECT_FALSE(ahead.Encode(partial.data(), known - 1, index, quick)) << "span " << index;
            EXPECT_TRUE(ahead.Encode(partial.data(), known, index, quick)) << "span " << index;
        }
        EXPECT_EQ(ahead.Count(), spans);
        EXPECT_TRUE(streamWith(&ahead, quick) == expected);
        // Some of them only, as a save hands them over when it had no time for the rest.
        cJNRefSpansAhead some;
        for (uint32 index = 1; index < spans; index += 2)
            ASSERT_TRUE(some.Encode(input.data(), uint32(input.size()), index, quick));
        EXPECT_TRUE(streamWith(&some, quick) == expected);

        // Spans encoded in another mode are not the stream's: it encodes them itself.
        cJNRefSpansAhead otherMode;
        ASSERT_TRUE(otherMode.Encode(input.data(), uint32(input.size()), 1, (quick + 1) % 3));
        EXPECT_TRUE(streamWith(&otherMode, quick) == expected);

        // The stream takes the spans as they are: one encoded from other bytes shows in it.
        Bytes other = input;
        std::fill(other.begin() + cJNRefSpansAhead::Needs(0, quick) - 3,
                  other.begin() + cJNRefSpansAhead::Needs(1, quick) - 3, uint8(0x5A));
        cJNRefSpansAhead stale;
        ASSERT_TRUE(stale.Encode(other.data(), uint32(other.size()), 1, quick));
        EXPECT_FALSE(streamWith(&stale, quick) == expected);
    }
}
