#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ground/auto_ref_count.h"
#include "props/property_view_index.h"
#include "props/vx_property.h"

namespace {

using tTable = cVXPropertyViewIndex::tTable;

// A property of another class than cVXProperty: the index must send its reads through the
// interface.
class cDerivedProperty : public cVXProperty {
public:
    explicit cDerivedProperty(uint32 id) : cVXProperty(id) {}
};

// A sorted table kept in step with its index the way an exemplar's view is: each insertion tells
// the index where the new entry went.
class IndexedTable {
public:
    ~IndexedTable() { cVXPropertyHolder::Clear(table); }

    void Insert(cIVXProperty* property) {
        const uint32 id = property->GetPropertyID();
        cVXPropertyHolder::Put(table, id, property);
        const auto at = std::lower_bound(table.begin(), table.end(), id,
                                         [](const auto& e, uint32 v) { return e.id < v; });
        index.Inserted(table, std::size_t(at - table.begin()));
    }

    // Every id of the table found, with its own property and kind; the given absent ids not.
    ::testing::AssertionResult Answers(const std::vector<uint32>& absent) const {
        for (const auto& e : table) {
            const cVXPropertyViewIndex::Hit hit = index.Lookup(table, e.id);
            if (hit.property != e.property)
                return ::testing::AssertionFailure() << "id " << e.id << " of " << table.size();
            const bool indexed = index.Indexed();
            if (hit.plain != (indexed && cVXPropertyViewIndex::IsPlain(e.property)))
                return ::testing::AssertionFailure() << "kind of id " << e.id;
        }
        for (uint32 id : absent)
            if (index.Find(table, id) != nullptr)
                return ::testing::AssertionFailure() << "absent id " << id << " found";
        return ::testing::AssertionSuccess();
    }

    tTable table;
    cVXPropertyViewIndex index;
};

std::vector<uint32> Ids(int pattern, uint32 count) {
    std::vector<uint32> ids;
    std::mt19937 random(count);
    for (uint32 i = 0; i < count; ++i)
        switch (pattern) {
        case 0:
            ids.push_back(0x1000 + i);
            break; // sequential
        case 1:
            ids.push_back(i * 0x9E3779B1u);
            break; // multiples of a hashing constant
        case 2:
            ids.push_back((i + 1) << 16);
            break; // only the high half set
        default:
            ids.push_back(random() | 1);
            break; // spread at random (odd)
        }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

TEST(PropertyViewIndexTest, FindsEveryIdAsEntriesArriveInAnyOrderAndAfterARebuild) {
    for (int pattern = 0; pattern < 4; ++pattern)
        for (uint32 count : {1u, 8u, 9u, 16u, 17u, 33u, 120u, 700u}) {
            SCOPED_TRACE(::testing::Message() << "pattern " << pattern << ", " << count << " ids");
            std::vector<uint32> ids = Ids(pattern, count);
            std::shuffle(ids.begin(), ids.end(), std::mt19937(count + pattern));
            IndexedTable t;
            // The same ids with the top bit turned over, less any that are in the table, and 0 (the
            // id of a free slot) when it is not.
            std::vector<uint32> absent;
            for (uint32 id : ids)
                if (std::find(ids.begin(), ids.end(), id ^ 0x80000000u) == ids.end())
                    absent.push_back(id ^ 0x80000000u);
            if (std::find(ids.begin(), ids.end(), 0u) == ids.end())
                absent.push_back(0);
            for (std::size_t n = 0; n < ids.size(); ++n) {
                // Every third property is of another class, so both kinds sit in every table.
                cIVXProperty* p = n % 3 == 2 ? static_cast<cIVXProperty*>(new cDerivedProperty(ids[n]))
                                             : new cVXProperty(ids[n]);
                t.Insert(p);
                if (n < 40 || n % 50 == 0 || n + 1 == ids.size())
                    ASSERT_TRUE(t.Answers(absent)) << "after " << n + 1 << " insertions";
            }
            t.index.Rebuild(t.table);
            EXPECT_TRUE(t.Answers(absent));
            EXPECT_EQ(t.index.Indexed(), t.table.size() > cVXPropertyViewIndex::kLinearLimit);
        }
}

TEST(PropertyViewIndexTest, TheLargestIndexedTableAndTheFirstTooLargeStillAnswer) {
    IndexedTable t;
    const std::vector<uint32> ids = Ids(3, cVXPropertyViewIndex::kMaxIndexed + 40);
    ASSERT_GT(ids.size(), cVXPropertyViewIndex::kMaxIndexed);
    for (std::size_t n = 0; n < cVXPropertyViewIndex::kMaxIndexed; ++n)
        cVXPropertyHolder::Put(t.table, ids[n], cJNAutoRefCount<cVXProperty>(new cVXProperty(ids[n])).get());
    t.index.Rebuild(t.table);
    EXPECT_TRUE(t.index.Indexed());
    EXPECT_TRUE(t.Answers({ids.back(), 0u}));

    // The next insertion takes the table past the largest that is indexed: it is searched.
    cJNAutoRefCount<cVXProperty> last(new cVXProperty(ids.back()));
    t.Insert(last.get());
    EXPECT_FALSE(t.index.Indexed());
    EXPECT_TRUE(t.Answers({0u}));
}

TEST(PropertyViewIndexTest, AReplacedEntryTakesTheKindOfItsNewObject) {
    IndexedTable t;
    for (uint32 id : Ids(1, 20))
        t.Insert(cJNAutoRefCount<cVXProperty>(new cVXProperty(id)).get());
    const uint32 id = t.table[7].id;
    ASSERT_TRUE(t.index.Lookup(t.table, id).plain);

    cJNAutoRefCount<cDerivedProperty> derived(new cDerivedProperty(id));
    cVXPropertyHolder::Put(t.table, id, derived.get());
    t.index.Replaced(t.table, 7);
    EXPECT_EQ(t.index.Lookup(t.table, id).property, derived.get());
    EXPECT_FALSE(t.index.Lookup(t.table, id).plain);

    cJNAutoRefCount<cVXProperty> plain(new cVXProperty(id));
    cVXPropertyHolder::Put(t.table, id, plain.get());
    t.index.Replaced(t.table, 7);
    EXPECT_TRUE(t.index.Lookup(t.table, id).plain);
    EXPECT_TRUE(t.Answers({}));
}

} // namespace
