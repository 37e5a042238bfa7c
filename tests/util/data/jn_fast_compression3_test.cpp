#include "util/data/jn_fast_compression3.h"

#include <gtest/gtest.h>

#include <vector>

#include "util/data/jn_compressed_block.h"
#include "util/data/ref_compression.h"
#include "util/data/ref_test_support.h"
#include "util/text/jn_string.h"

using reftest::Bytes;
using reftest::FromString;
using reftest::RandomBytes;

namespace {

Bytes Compress(cJNFastCompression3& c, const Bytes& input) {
    Bytes block(c.GetMaxLengthRequiredForCompressedData(uint32(input.size())));
    uint32 length = 0;
    EXPECT_TRUE(c.CompressData(input.data(), uint32(input.size()), block.data(), length));
    block.resize(length);
    return block;
}

// Decompresses through the object with exactly-sized buffers, as a loader would after validating.
bool Decompress(cJNFastCompression3& c, const Bytes& block, Bytes& out) {
    reftest::ExactBuffer in(block);
    if (!cJNFastCompression3::ValidateCompressedData(in.bytes.get(), uint32(block.size())))
        return false;
    const uint32 size = c.GetLengthOfDecompressedData(in.bytes.get());
    std::unique_ptr<uint8[]> dest(new uint8[size]);
    uint32 got = 12345;
    if (!c.DecompressData(in.bytes.get(), uint32(block.size()), dest.get(), got)) {
        EXPECT_EQ(got, 12345u);
        return false;
    }
    EXPECT_EQ(got, size);
    out.assign(dest.get(), dest.get() + got);
    return true;
}

} // namespace

TEST(FastCompression3, AnswersItsInterfacesAndCountsReferences) {
    auto* c = new cJNFastCompression3;
    EXPECT_EQ(c->AddRef(), 1u);
    void* out = nullptr;
    ASSERT_TRUE(c->QueryInterface(kIKWCompressorIID, &out));
    EXPECT_EQ(out, static_cast<cIKWCompressor*>(c));
    ASSERT_TRUE(c->QueryInterface(kIKWUnknownIID, &out));
    EXPECT_EQ(out, static_cast<cIKWUnknown*>(c));
    void* untouched = &out;
    EXPECT_FALSE(c->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &out);
    EXPECT_EQ(c->Release(), 2u);
    EXPECT_EQ(c->Release(), 1u);
    EXPECT_EQ(c->Release(), 0u); // destroyed; the address sanitizer reports a leak otherwise

    cJNFastCompression3 local;
    cJNString version;
    EXPECT_TRUE(local.GetCompressionVersionString(version));
    EXPECT_STREQ(version.ToChar(), "0.90");
    EXPECT_EQ(local.GetMaxLengthRequiredForCompressedData(0), 1024u);
    EXPECT_EQ(local.GetMaxLengthRequiredForCompressedData(1000), 2524u);
}

TEST(FastCompression3, WritesKnownBlocks) {
    const struct {
        Bytes input;
        Bytes block;
    } cases[] = {
        {{}, {0x0A, 0, 0, 0, 0x10, 0xFB, 0, 0, 0, 0xFC}},
        {FromString("abc"), {0x0D, 0, 0, 0, 0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b', 'c'}},
        {FromString("aaaa"), {0x0D, 0, 0, 0, 0x10, 0xFB, 0, 0, 4, 0x01, 0x00, 'a', 0xFC}},
    };
    cJNFastCompression3 c;
    for (const auto& tc : cases) {
        const Bytes block = Compress(c, tc.input);
        EXPECT_EQ(block, tc.block);
        EXPECT_EQ(c.GetLengthOfCompressedData(block.data()), block.size());
        EXPECT_EQ(c.GetLengthOfDecompressedData(block.data()), tc.input.size());
        Bytes decoded;
        ASSERT_TRUE(Decompress(c, block, decoded));
        EXPECT_EQ(decoded, tc.input);
    }
}

TEST(FastCompression3, QuickAndNormalModeDecodeToTheSameBytes) {
    Bytes input;
    for (int i = 0; i < 60000; ++i)
        input.push_back(uint8((i % 251) ^ (i / 700)));
    const Bytes noise = RandomBytes(5000, 2);
    input.insert(input.begin() + 30000, noise.begin(), noise.end());

    cJNFastCompression3 normal;
    cJNFastCompression3 quick;
    quick.EnableQuickCompression(true);
    EXPECT_TRUE(quick.QuickCompressionEnabled());
    const Bytes a = Compress(normal, input);
    const Bytes b = Compress(quick, input);
    EXPECT_NE(a, b); // the modes choose different matches here
    Bytes da, db;
    ASSERT_TRUE(Decompress(normal, a, da));
    ASSERT_TRUE(Decompress(normal, b, db));
    EXPECT_TRUE(da == input);
    EXPECT_TRUE(db == input);

    // The member coder reads quick mode from bit 0 of the flags; the block matches the stream.
    std::vector<char> stream(input.size() * 2 + 1024);
    const int flags = 3;
    const int32 n = cJNFastCompression3::encoderef(reinterpret_cast<const char*>(input.data()),
                                                   int32(input.size()), stream.data(), &flags);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(Bytes(b.begin() + 4, b.end()) == Bytes(stream.begin(), stream.begin() + n));
    const int even = 2;
    const int32 m = cJNFastCompression3::encoderef(reinterpret_cast<const char*>(input.data()),
                                                   int32(input.size()), stream.data(), &even);
    ASSERT_GT(m, 0);
    EXPECT_TRUE(Bytes(a.begin() + 4, a.end()) == Bytes(stream.begin(), stream.begin() + m));
}

TEST(FastCompression3, ValidatesOnlyBlocksThatCanHoldAStream) {
    const struct {
        const char* name;
        Bytes block;
        bool valid;
    } cases[] = {
        {"smallest", {0x0A, 0, 0, 0, 0x10, 0xFB, 0, 0, 0, 0xFC}, true},
        {"long header", {0x0D, 0, 0, 0, 0x11, 0xFB, 0, 0, 0, 0, 0, 0, 0xFC}, true},
        {"seven bytes", {0x07, 0, 0, 0, 0x10, 0xFB, 0}, false},
        {"eight bytes", {0x08, 0, 0, 0, 0x10, 0xFB, 0, 0}, false},
        {"nine bytes", {0x09, 0, 0, 0, 0x10, 0xFB, 0, 0, 0}, false},
        {"long header cut", {0x0C, 0, 0, 0, 0x11, 0xFB, 0, 0, 0, 0, 0, 0}, false},
        {"other signature", {0x0A, 0, 0, 0, 0x10, 0xFC, 0, 0, 0, 0xFC}, false},
        {"length word past the block", {0x0B, 0, 0, 0, 0x10, 0xFB, 0, 0, 0, 0xFC}, false},
        {"length word too small", {0x09, 0, 0, 0, 0x10, 0xFB, 0, 0, 0, 0xFC}, false},
        {"length word beyond any block", {0x00, 0, 0, 0x02, 0x10, 0xFB, 0, 0, 0, 0xFC}, false},
        {"trailing bytes", {0x0A, 0, 0, 0, 0x10, 0xFB, 0, 0, 0, 0xFC, 0xEE}, true},
        // Four-byte size fields: the header is a byte longer, and the size may claim far more
        // than any block holds.
        {"wide header", {0x0B, 0, 0, 0, 0x90, 0xFB, 0, 0, 0, 0, 0xFC}, true},
        {"wide header cut", {0x0A, 0, 0, 0, 0x90, 0xFB, 0, 0, 0, 0}, false},
        {"wide long header cut", {0x0E, 0, 0, 0, 0x91, 0xFB, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"wide size of 16 MiB", {0x0B, 0, 0, 0, 0x90, 0xFB, 0x01, 0, 0, 0, 0xFC}, true},
        {"wide size past 16 MiB", {0x0B, 0, 0, 0, 0x90, 0xFB, 0x01, 0, 0, 1, 0xFC}, false},
        {"wide size of 4 GiB", {0x0B, 0, 0, 0, 0x90, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC}, false},
        {"wide long size of 4 GiB",
         {0x0F, 0, 0, 0, 0x91, 0xFB, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC},
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cJNFastCompression3::ValidateCompressedData(c.block.data(), uint32(c.block.size())),
                  c.valid)
            << c.name;
    }
    EXPECT_FALSE(cJNFastCompression3::ValidateCompressedData(nullptr, 10));
    // The largest block the encoder can make still validates (its length word is above 16 MiB).
    Bytes big(kJNMaxCompressedBlockLength, 0);
    store_le32(big.data(), kJNMaxCompressedBlockLength);
    store_be16(big.data() + 4, 0x10FB);
    EXPECT_TRUE(cJNFastCompression3::ValidateCompressedData(big.data(), uint32(big.size())));
    store_le32(big.data(), kJNMaxCompressedBlockLength + 1);
    big.push_back(0);
    EXPECT_FALSE(cJNFastCompression3::ValidateCompressedData(big.data(), uint32(big.size())));
}

TEST(FastCompression3, DecompressReportsCorruptBlocksAsFailures) {
    cJNFastCompression3 c;
    const Bytes input = FromString("one two three, one two three, one two three and four");
    const Bytes good = Compress(c, input);
    Bytes decoded;
    ASSERT_TRUE(Decompress(c, good, decoded));
    ASSERT_EQ(decoded, input);

    std::vector<std::pair<const char*, Bytes>> bad;
    // Truncated: the length word still says the full length, the bytes stop early.
    bad.push_back({"truncated", Bytes(good.begin(), good.end() - 3)});
    // Truncated with a matching length word: the stream loses its end.
    {
        Bytes b(good.begin(), good.end() - 1);
        store_le32(b.data(), uint32(b.size()));
        bad.push_back({"truncated stream", b});
    }
    // Declared size one more and one less than the stream produces.
    for (int delta : {1, -1}) {
        Bytes b = good;
        store_be24(b.data() + 6, uint32(int(input.size()) + delta));
        bad.push_back({delta > 0 ? "declared size too large" : "declared size too small", b});
    }
    // A copy reaching before the start of the output.
    bad.push_back(
        {"back-reference before start", {0x0D, 0, 0, 0, 0x10, 0xFB, 0, 0, 4, 0x01, 0x05, 'a', 0xFC}});
    // A copy writing past the declared size.
    bad.push_back({"overlong output", {0x0D, 0, 0, 0, 0x10, 0xFB, 0, 0, 3, 0x05, 0x00, 'a', 0xFC}});

    for (const auto& [name, block] : bad) {
        SCOPED_TRACE(name);
        reftest::ExactBuffer in(block);
        const uint32 declared = c.GetLengthOfDecompressedData(in.bytes.get());
        std::unique_ptr<uint8[]> dest(new uint8[declared]);
        uint32 got = 777;
        EXPECT_FALSE(c.DecompressData(in.bytes.get(), uint32(block.size()), dest.get(), got));
        EXPECT_EQ(got, 777u);
        uint32 freeGot = 777;
        EXPECT_FALSE(JNDecompressBlock(in.bytes.get(), uint32(block.size()), dest.get(), declared, freeGot));
    }

    // The free form also refuses a destination smaller than the declared size.
    uint32 got = 0;
    std::vector<uint8> small(input.size() - 1);
    EXPECT_FALSE(
        JNDecompressBlock(good.data(), uint32(good.size()), small.data(), uint32(small.size()), got));
}

TEST(FastCompression3, RefusesInputTheSizeFieldCannotHold) {
    cJNFastCompression3 c;
    Bytes input(kJNRefMaxInputLength, 1);
    Bytes block(16);
    uint32 length = 99;
    EXPECT_FALSE(c.CompressData(input.data(), uint32(input.size()), block.data(), length));
    EXPECT_EQ(length, 0u);
}
