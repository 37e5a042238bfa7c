#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "persist/interfaces/kw_persist_resource_key.h"

namespace {

using Key = cKWPersistResourceKey;

TEST(ResourceKey, NewKeyIsZero) {
    Key key;
    EXPECT_EQ(key, Key(0, 0, 0));
}

TEST(ResourceKey, OrderAndEqualityTable) {
    struct Case {
        Key a, b;
        bool less, equal;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 3, 0}, true, false}, // group decides before instance
        {{1, 3, 0}, {1, 2, 3}, false, false},
        {{0x7FFFFFFF, 9, 9}, {0x80000000, 0, 0}, true, false},  // unsigned type
        {{5, 0x7FFFFFFF, 0}, {5, 0x80000000, 0}, true, false},  // unsigned group
        {{5, 5, 0x7FFFFFFF}, {5, 5, 0xFFFFFFFF}, true, false},  // unsigned instance
        {{2, 0, 0}, {1, 0xFFFFFFFF, 0xFFFFFFFF}, false, false}, // type decides first
        {{7, 8, 9}, {7, 8, 9}, false, true},
        {{7, 8, 9}, {7, 8, 10}, true, false},
        {{7, 8, 9}, {9, 8, 7}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.mType << "," << c.a.mGroup << "," << c.a.mInstance << " vs "
                                        << c.b.mType << "," << c.b.mGroup << "," << c.b.mInstance);
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        // Strict weak order: exactly one of <, ==, > holds.
        EXPECT_EQ(int(c.a < c.b) + int(c.a == c.b) + int(c.a > c.b), 1);
    }
}

TEST(ResourceKey, OrderedMapIteratesInKeyOrder) {
    std::map<Key, int> map;
    map[{0x80000000, 0, 0}] = 4;
    map[{1, 3, 0}] = 2;
    map[{1, 2, 3}] = 1;
    map[{1, 3, 0xFFFFFFFF}] = 3;
    std::vector<int> order;
    for (const auto& [key, value] : map)
        order.push_back(value);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(ResourceKey, HashSeparatesWordPositions) {
    std::hash<Key> hash;
    EXPECT_EQ(hash(Key(1, 2, 3)), hash(Key(1, 2, 3)));
    EXPECT_NE(hash(Key(1, 2, 3)), hash(Key(3, 2, 1)));
    EXPECT_NE(hash(Key(1, 0, 0)), hash(Key(0, 1, 0)));
}

} // namespace
