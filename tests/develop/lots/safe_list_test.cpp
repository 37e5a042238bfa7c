#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "develop/lots/vx9_safe_list.h"

namespace {

std::vector<int> SafeListWalk(cVX9SafeListIterator<int>& it) {
    std::vector<int> seen;
    int v = 0;
    while (it.Next(v))
        seen.push_back(v);
    return seen;
}

TEST(SafeList, IteratorsOutliveRemovalsAndSeeEntriesAddedAfterThem) {
    cVX9SafeList<int> list;
    for (int v : {1, 2, 3, 4})
        list.AddToEnd(v);
    std::unique_ptr<cVX9SafeListIterator<int>> it(list.NewIterator());
    int v = 0;
    ASSERT_TRUE(it->Next(v));
    ASSERT_TRUE(it->Next(v));
    EXPECT_EQ(v, 2);
    // Removing the current entry and the next moves the walk on; an entry added after the one last
    // returned is visited once.
    list.Remove(2);
    list.Remove(3);
    EXPECT_FALSE(it->Current(v));
    list.AddAfter(it.get(), 9);
    ASSERT_TRUE(it->Next(v));
    EXPECT_EQ(v, 9);
    list.AddAfter(it.get(), 7);
    EXPECT_EQ(SafeListWalk(*it), (std::vector<int>{7, 4}));
    // A walk that has reached the end still sees what is added at the end.
    list.AddAfter(it.get(), 5);
    EXPECT_EQ(SafeListWalk(*it), (std::vector<int>{5}));
    EXPECT_EQ(SafeListWalk(*it), (std::vector<int>{}));
    std::unique_ptr<cVX9SafeListIterator<int>> fresh(list.NewIterator());
    EXPECT_EQ(SafeListWalk(*fresh), (std::vector<int>{1, 9, 7, 4, 5}));
}

TEST(SafeList, AnIteratorOutlivingItsListEnds) {
    std::unique_ptr<cVX9SafeListIterator<int>> it;
    {
        cVX9SafeList<int> list;
        list.AddToEnd(1);
        it.reset(list.NewIterator());
    }
    int v = 0;
    EXPECT_FALSE(it->Next(v));
}

} // namespace
