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

} // namespace
