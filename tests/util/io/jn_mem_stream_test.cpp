#include <bit>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "util/io/jn_mem_stream.h"

namespace {

TEST(JNMemOStream, GrowsKeepsOrderAndClears) {
    cJNMemOStream out;
    for (uint32 i = 0; i < 10000; ++i)
        ASSERT_TRUE(out.SetUint32(i));
    ASSERT_EQ(out.GetSize(), 40000u);
    for (uint32 i = 0; i < 10000; ++i)
        ASSERT_EQ(load_le32(out.GetData() + 4 * i), i);
    EXPECT_TRUE(out.SetVoid(nullptr, 0));
    out.Clear();
    EXPECT_EQ(out.GetSize(), 0u);
    EXPECT_TRUE(out.SetUint8(7));
    EXPECT_EQ(out.GetData()[0], 7);
}

// The order can change between writes (Init): every value is stored in the order set when it was
// written, through the growing buffer and after a Clear, whichever order the stream began in.
TEST(JNMemOStream, EachWriteTakesTheOrderSetAtTheTime) {
    for (const bool first : {true, false}) {
        SCOPED_TRACE(testing::Message() << "first little " << first);
        cJNMemOStream out(first);
        // Room from the start, so that a change of order meets a stream with room to spare.
        ASSERT_TRUE(out.Reserve(64));
        std::vector<uint8> wanted;
        bool little = first;
        for (uint32 i = 0; i < 300; ++i) {
            if (i % 7 == 3) {
                little = !little;
                ASSERT_TRUE(out.Init(little));
            }
            const uint32 value = i * 0x01030507u;
            uint8 bytes[14];
            if (little) {
                store_le16(bytes, uint16(value));
                store_le32(bytes + 2, value);
                store_le64(bytes + 6, uint64(value) << 32 | ~value);
            } else {
                store_be16(bytes, uint16(value));
                store_be32(bytes + 2, value);
                store_be64(bytes + 6, uint64(value) << 32 | ~value);
            }
            wanted.insert(wanted.end(), bytes, bytes + sizeof bytes);
            ASSERT_TRUE(out.SetUint16(uint16(value)));
            ASSERT_TRUE(out.SetUint32(value));
            ASSERT_TRUE(out.SetUint64(uint64(value) << 32 | ~value));
        }
        ASSERT_EQ(out.GetSize(), wanted.size());
        EXPECT_EQ(std::memcmp(out.GetData(), wanted.data(), wanted.size()), 0);

        out.Clear();
        ASSERT_TRUE(out.SetUint32(0x0A0B0C0Du));
        const uint8 again[] = {0x0A, 0x0B, 0x0C, 0x0D};
        uint8 swapped[4];
        store_le32(swapped, 0x0A0B0C0Du);
        ASSERT_EQ(out.GetSize(), 4u);
        EXPECT_EQ(std::memcmp(out.GetData(), little ? swapped : again, 4), 0);
    }
}

TEST(JNMemIStream, ReadPastTheEndConsumesNothingAndSticks) {
    const uint8 bytes[] = {1, 2, 3, 4, 5, 6};
    cJNMemIStream in(bytes, sizeof bytes);
    uint32 value = 0;
    ASSERT_TRUE(in.GetUint32(value));
    EXPECT_EQ(value, 0x04030201u);
    EXPECT_EQ(in.GetAvailable(), 2u);
    EXPECT_FALSE(in.Skip(3));
    EXPECT_TRUE(in.GetError());
    EXPECT_EQ(in.GetPosition(), 4u);
    uint8 byte = 0;
    EXPECT_FALSE(in.GetUint8(byte));
    char raw[1];
    EXPECT_FALSE(in.GetVoid(raw, 1));

    in.Attach(bytes, sizeof bytes);
    EXPECT_FALSE(in.GetError());
    EXPECT_TRUE(in.Skip(5));
    EXPECT_TRUE(in.GetUint8(byte));
    EXPECT_EQ(byte, 6);
    // Skipping exactly what is left reaches the end without an error.
    in.Attach(bytes, sizeof bytes);
    EXPECT_TRUE(in.Skip(6));
    EXPECT_EQ(in.GetAvailable(), 0u);
    EXPECT_FALSE(in.GetError());
    EXPECT_TRUE(in.Skip(0));
}

// Reading `count` values with one array read and with as many single reads, from every stream
// length up to a few values and in both byte orders: the same values, the same untouched rest,
// the same position and error, and a stream in error gives nothing more either way.
template <typename tValue, typename tSingle, typename tArray>
void ExpectArrayReadsLikeSingleReads(tSingle single, tArray array) {
    std::vector<uint8> bytes(4 * sizeof(tValue) + sizeof(tValue) - 1);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8(0x11 * (i + 1));
    const tValue sentinel = std::bit_cast<tValue>(
        static_cast<std::conditional_t<sizeof(tValue) == 2, uint16, uint32>>(0xA5A5A5A5u));
    for (const bool little : {true, false})
        for (uint32 length = 0; length <= bytes.size(); ++length)
            for (uint32 count = 0; count <= 5; ++count) {
                SCOPED_TRACE(testing::Message()
                             << "little " << little << " length " << length << " count " << count);
                cJNMemIStream one(bytes.data(), length, little), all(bytes.data(), length, little);
                std::vector<tValue> wanted(6, sentinel), got(6, sentinel);
                bool wantedOk = true;
                for (uint32 i = 0; i < count; ++i)
                    wantedOk = (one.*single)(wanted[i]) && wantedOk;
                const uint32 whole = std::min<uint32>(count, length / uint32(sizeof(tValue)));
                ASSERT_EQ(wantedOk, whole == count);
                ASSERT_EQ(one.GetPosition(), whole * sizeof(tValue));
                EXPECT_EQ((all.*array)(got.data(), count), wantedOk);
                EXPECT_EQ(std::memcmp(got.data(), wanted.data(), got.size() * sizeof(tValue)), 0);
                EXPECT_EQ(all.GetPosition(), one.GetPosition());
                EXPECT_EQ(all.GetError(), one.GetError());
                EXPECT_EQ(all.GetAvailable(), one.GetAvailable());
                if (!wantedOk) {
                    uint8 byte;
                    EXPECT_FALSE(all.GetUint8(byte));
                    EXPECT_FALSE((all.*array)(got.data(), 0)) << "a stream in error fails every read";
                }
            }
    // The stored order, value by value.
    const uint8 two[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    tValue v[8 / sizeof(tValue)];
    cJNMemIStream big(two, sizeof two, false);
    ASSERT_TRUE((big.*array)(v, 8 / sizeof(tValue)));
    if constexpr (sizeof(tValue) == 2)
        EXPECT_EQ(std::bit_cast<uint16>(v[1]), 0x0304u);
    else
        EXPECT_EQ(std::bit_cast<uint32>(v[1]), 0x05060708u);
}

TEST(JNMemIStream, ArrayReadsAreSingleReadsInARow) {
    ExpectArrayReadsLikeSingleReads<uint16>(&cJNMemIStream::GetUint16, &cJNMemIStream::GetUint16Array);
    ExpectArrayReadsLikeSingleReads<uint32>(&cJNMemIStream::GetUint32, &cJNMemIStream::GetUint32Array);
    ExpectArrayReadsLikeSingleReads<float>(&cJNMemIStream::GetFloat32, &cJNMemIStream::GetFloat32Array);
}

TEST(JNMemOStream, ArrayWritesAreSingleWritesInARow) {
    std::vector<uint32> values(700);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = uint32(i) * 0x01020305u + 0x0A0B0C0Du;
    for (const bool little : {true, false})
        // Counts that fit in the room there is, that need it to grow and that more than double it.
        for (const uint32 count : {0u, 1u, 3u, 70u, 700u}) {
            SCOPED_TRACE(testing::Message() << "little " << little << " count " << count);
            std::vector<uint16> halves(count);
            std::vector<float> floats(count);
            for (uint32 i = 0; i < count; ++i) {
                halves[i] = uint16(values[i]);
                floats[i] = std::bit_cast<float>(values[i]);
            }
            // Each kind as one block, after an odd byte.
            cJNMemOStream single(little), block(little);
            ASSERT_TRUE(single.SetUint8(9) && block.SetUint8(9));
            for (uint32 i = 0; i < count; ++i)
                ASSERT_TRUE(single.SetUint32(values[i]));
            for (uint32 i = 0; i < count; ++i)
                ASSERT_TRUE(single.SetUint16(halves[i]));
            for (uint32 i = 0; i < count; ++i)
                ASSERT_TRUE(single.SetFloat32(floats[i]));
            ASSERT_TRUE(block.SetUint32Array(values.data(), count));
            ASSERT_TRUE(block.SetUint16Array(halves.data(), count));
            ASSERT_TRUE(block.SetFloat32Array(floats.data(), count));
            ASSERT_EQ(block.GetSize(), single.GetSize());
            EXPECT_EQ(std::memcmp(block.GetData(), single.GetData(), single.GetSize()), 0);
        }
    cJNMemOStream big(false);
    const uint32 one[] = {0x01020304u};
    ASSERT_TRUE(big.SetUint32Array(one, 1));
    EXPECT_EQ(big.GetData()[0], 0x01);
    EXPECT_EQ(big.GetData()[3], 0x04);
}

// Through the stream interfaces, as savers and loaders write and read: a failed write leaves every
// later typed write failing and storing nothing, also with room reserved to spare; a change of
// order between reads takes effect at the next value, whether the bytes left would serve it or not.
TEST(JNMemOStream, AFailedWriteFailsEveryTypedWriteThroughTheInterface) {
    cJNMemOStream memory;
    ASSERT_TRUE(memory.Reserve(64));
    cIKWOStream& out = memory;
    ASSERT_TRUE(out.SetUint8(1));
    const uint8 byte = 0;
    // More than the 4 GiB - 1 a stream holds: refused before anything is read from `byte`.
    EXPECT_FALSE(out.SetVoid(&byte, 0xFFFFFFFFu));
    EXPECT_TRUE(out.GetError());
    EXPECT_FALSE(out.SetUint8(2));
    EXPECT_FALSE(out.SetSint16(3));
    EXPECT_FALSE(out.SetUint32(4));
    EXPECT_FALSE(out.SetFloat64(5.0));
    EXPECT_EQ(memory.GetSize(), 1u);
    // Clear forgets the error, and the typed writes store again.
    memory.Clear();
    EXPECT_TRUE(out.SetUint32(0x01020304u));
    ASSERT_EQ(memory.GetSize(), 4u);
    EXPECT_EQ(load_le32(memory.GetData()), 0x01020304u);
}

TEST(JNMemIStream, EachReadTakesTheOrderSetAtTheTimeThroughTheInterface) {
    const uint8 bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const bool first : {true, false}) {
        SCOPED_TRACE(testing::Message() << "first little " << first);
        cJNMemIStream memory(bytes, sizeof bytes, first);
        cIKWIStream& in = memory;
        uint32 word = 0;
        ASSERT_TRUE(in.GetUint32(word));
        EXPECT_EQ(word, first ? 0x04030201u : 0x01020304u);
        ASSERT_TRUE(memory.Init(!first));
        uint16 half = 0;
        ASSERT_TRUE(in.GetUint16(half));
        EXPECT_EQ(half, first ? 0x0506u : 0x0605u);
        ASSERT_TRUE(memory.Init(first));
        uint64 wide = 0;
        ASSERT_TRUE(in.GetUint64(wide));
        EXPECT_EQ(wide, first ? 0x0E0D0C0B0A090807ull : 0x0708090A0B0C0D0Eull);
        // Two bytes left: a wider read fails, leaves its variable alone and sticks.
        EXPECT_FALSE(in.GetUint32(word));
        EXPECT_EQ(word, first ? 0x04030201u : 0x01020304u);
        uint8 byte = 0;
        EXPECT_FALSE(in.GetUint8(byte));
        EXPECT_EQ(in.GetAvailable(), 0u);
    }
}

} // namespace
