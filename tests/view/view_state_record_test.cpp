// The global effect triggers of the city view's saved state: their exact bytes, and the damaged
// forms that are refused with a reason and leave what the view had.
#include "view/vx9_view_state_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "util/io/jn_mem_stream.h"

namespace {

std::vector<uint8> Words(std::initializer_list<uint32> words) {
    std::vector<uint8> bytes;
    for (uint32 w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8(w >> (8 * i)));
    return bytes;
}

TEST(ViewStateTriggers, WrittenInIdOrderAndReadBackToTheSameBytes) {
    const tVX9EffectTriggers triggers{{0x30, 1}, {0x10, 2}, {0x20, 5}};
    cJNMemOStream out;
    ASSERT_TRUE(VX9WriteViewStateTriggers(out, triggers));
    const std::vector<uint8> written(out.GetData(), out.GetData() + out.GetSize());
    EXPECT_EQ(written, Words({3, 0x10, 2, 0x20, 5, 0x30, 1}));
    cJNMemIStream in(written.data(), uint32(written.size()));
    tVX9EffectTriggers read;
    std::string why;
    ASSERT_TRUE(VX9ReadViewStateTriggers(in, read, why)) << why;
    EXPECT_EQ(read, triggers);
}

TEST(ViewStateTriggers, DamagedTriggerListsAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        std::vector<uint8> bytes;
        const char* reason;
    };
    std::vector<uint8> cut = Words({2, 7, 1, 8});
    cut.push_back(1);
    const Case cases[] = {
        {"no count", {1, 2}, "cut off"},
        {"count past the record", Words({0x20000000, 1, 1}), "more than the record holds"},
        {"count one past", Words({2, 7, 1}), "more than the record holds"},
        {"pair cut off", cut, "more than the record holds"},
        {"zero reference count", Words({1, 7, 0}), "reference count of 0"},
        {"listed twice", Words({2, 7, 1, 7, 3}), "listed twice"},
    };
    for (const Case& c : cases) {
        cJNMemIStream in(c.bytes.data(), uint32(c.bytes.size()));
        tVX9EffectTriggers read{{99, 1}};
        std::string why;
        EXPECT_FALSE(VX9ReadViewStateTriggers(in, read, why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(read, (tVX9EffectTriggers{{99, 1}})) << c.name;
    }
    // No trigger at all is a valid list.
    const std::vector<uint8> none = Words({0});
    cJNMemIStream in(none.data(), uint32(none.size()));
    tVX9EffectTriggers read{{99, 1}};
    std::string why;
    EXPECT_TRUE(VX9ReadViewStateTriggers(in, read, why));
    EXPECT_TRUE(read.empty());
}

} // namespace
