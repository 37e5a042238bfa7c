#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/text/jn_memset.h"

// Every count around the 32-unit switch and the unroll step, at every byte offset, so that the
// aligned and unaligned starts and the odd tails are all exercised; the guard bytes on both sides
// must stay untouched.
TEST(JNMemset, FillsExactlyCountUnits) {
    const uint32 counts[] = {0, 1, 2, 3, 7, 8, 9, 31, 32, 33, 34, 35, 64, 65, 100};
    for (uint32 offset = 0; offset < 4; ++offset) {
        for (uint32 count : counts) {
            std::vector<unsigned char> buf(offset + count * 4 + 16, 0xCC);
            unsigned char* dest = buf.data() + offset;

            EXPECT_EQ(memset16(dest, 0xA1B2, count), dest);
            for (uint32 i = 0; i < count; ++i) {
                uint16 v;
                std::memcpy(&v, dest + i * 2, 2);
                ASSERT_EQ(v, 0xA1B2) << "offset " << offset << " count " << count << " unit " << i;
            }
            for (size_t i = 0; i < buf.size(); ++i) {
                if (i < offset || i >= offset + count * 2) {
                    ASSERT_EQ(buf[i], 0xCC) << "memset16 offset " << offset << " count " << count;
                }
            }

            std::fill(buf.begin(), buf.end(), 0xCC);
            EXPECT_EQ(memset32(dest, 0x01020304, count), dest);
            for (uint32 i = 0; i < count; ++i) {
                uint32 v;
                std::memcpy(&v, dest + i * 4, 4);
                ASSERT_EQ(v, 0x01020304u);
            }
            for (size_t i = 0; i < buf.size(); ++i) {
                if (i < offset || i >= offset + count * 4) {
                    ASSERT_EQ(buf[i], 0xCC) << "memset32 offset " << offset << " count " << count;
                }
            }
        }
    }
    unsigned char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(memset8(bytes + 1, 9, 2), bytes + 1);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 9);
    EXPECT_EQ(bytes[2], 9);
    EXPECT_EQ(bytes[3], 4);
}
