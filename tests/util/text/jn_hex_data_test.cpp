#include <gtest/gtest.h>

#include <cstring>

#include "util/text/jn_hex_data.h"

TEST(JNHexData, BinaryToText) {
    const unsigned char data[] = {0x0F, 0xA0, 0x00, 0xFF};
    char out[9];
    std::memset(out, '#', sizeof out);
    ConvertBinaryDataToASCIIArray(data, 2, out);
    EXPECT_STREQ(out, "0FA0");
    ConvertBinaryDataToASCIIArray(data, 4, out);
    EXPECT_STREQ(out, "0FA000FF");
    ConvertBinaryDataToASCIIArray(data, 0, out);
    EXPECT_STREQ(out, "");
}

TEST(JNHexData, TextToBinary) {
    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(ConvertASCIIArrayToBinaryData("0fA0", 4, out));
    EXPECT_EQ(out[0], 0x0F);
    EXPECT_EQ(out[1], 0xA0);
    EXPECT_EQ(out[2], 0xEE);

    EXPECT_FALSE(ConvertASCIIArrayToBinaryData("zz", 2, out));
    EXPECT_EQ(out[0], 0x00);
    EXPECT_FALSE(ConvertASCIIArrayToBinaryData("1z", 2, out)); // the bad digit alone counts as 0
    EXPECT_EQ(out[0], 0x10);
    EXPECT_TRUE(ConvertASCIIArrayToBinaryData("abc", 3, out)); // an odd last digit is not read
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xA0);

    // Round trip of every byte value.
    unsigned char all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<unsigned char>(i);
    char text[513];
    ConvertBinaryDataToASCIIArray(all, 256, text);
    unsigned char back[256];
    EXPECT_TRUE(ConvertASCIIArrayToBinaryData(text, 512, back));
    EXPECT_EQ(std::memcmp(all, back, 256), 0);
}
