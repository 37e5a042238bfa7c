// The window manager's set of live windows against std::set: insertions, removals from the middle of
// collision runs, growth and the walk, with addresses spaced as allocations are and packed so
// tightly that runs form. The set never reads behind a pointer, so made-up addresses will do.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "ui/base/manager/window_set.h"
#include "ground/types.h"

namespace {

cIKWWin* At(uintptr_t address) {
    return reinterpret_cast<cIKWWin*>(address);
}

TEST(WindowSet, AgreesWithAnOrderedSetThroughRandomInsertionsAndRemovals) {
    for (const uintptr_t spacing : {uintptr_t(16), uintptr_t(0x300), uintptr_t(4096)}) {
        SCOPED_TRACE(spacing);
        std::mt19937 random{uint32(spacing)};
        cKWWindowSet set;
        std::set<cIKWWin*> oracle;
        for (int step = 0; step < 20000; ++step) {
            // Up to 600 candidates: the table grows past its first size and shrinks back in use.
            cIKWWin* window = At(0x10000 + spacing * (random() % 600));
            if (random() % 3 == 0) {
                EXPECT_EQ(set.Erase(window), oracle.erase(window) == 1);
            } else {
                EXPECT_EQ(set.Insert(window), oracle.insert(window).second);
            }
            // Null hashes to the first slot, which is often taken: never a member all the same.
            EXPECT_FALSE(set.Contains(nullptr));
            if (step % 997 == 0) {
                std::set<cIKWWin*> walked(set.begin(), set.end());
                EXPECT_EQ(walked, oracle);
            }
        }
        EXPECT_EQ(set.size(), oracle.size());
        for (uintptr_t i = 0; i < 600; ++i)
            EXPECT_EQ(set.Contains(At(0x10000 + spacing * i)), oracle.count(At(0x10000 + spacing * i)) == 1)
                << i;
    }
}

TEST(WindowSet, NullIsNeverAMember) {
    cKWWindowSet set;
    EXPECT_FALSE(set.Insert(nullptr));
    EXPECT_FALSE(set.Contains(nullptr));
    EXPECT_FALSE(set.Erase(nullptr));
    EXPECT_TRUE(set.empty());
}

} // namespace
