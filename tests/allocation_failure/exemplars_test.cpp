// Exemplars loaded from their records, binary and text, under a cohort, with one allocation after
// another failing: each load gives the exemplar with every property it was saved with, its
// cohort's among them, or gives nothing; and the next load with memory to spare gives it whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "props/props_world.h"

using namespace allocfail;
using namespace propstest;

namespace {

class ExemplarsUnderFailingAllocations : public PropsWorld {};

TEST_F(ExemplarsUnderFailingAllocations, ALoadGivesTheWholeExemplarOrNothing) {
    auto cohort = NewCohort(CohortKey(1));
    cohort->AddProperty(0x30, 30u, false);
    cohort->AddProperty(0x31, cJNString("from the cohort"), false);
    Store(CohortKey(1), Bytes(*cohort, true));
    auto original = NewExemplar(ExemplarKey(2));
    ASSERT_TRUE(original->SetCohort(cohort.get(), false));
    original->AddProperty(0x10, 10u, false);
    original->AddProperty(0x11, cJNString("a name of some length, longer than a short string"), false);
    const float floats[] = {1.5f, -2.25f, 1e-7f, 3e38f};
    cJNAutoRefCount<cVXProperty> array(new cVXProperty(0x12));
    array->RefFloat32(floats, 4);
    original->AddProperty(static_cast<cIVXProperty*>(array.get()), false);
    for (uint32 id = 0x100; id < 0x140; ++id)
        original->AddProperty(id, id * 7, false);
    const std::vector<uint8> binary = Bytes(*original), text = Bytes(*original, true);
    ASSERT_FALSE(binary.empty());
    ASSERT_FALSE(text.empty());
    const Key keys[] = {ExemplarKey(3), ExemplarKey(4)};
    // A record that cannot be read is named on the console once, its key kept for that: a load that
    // runs out of memory is such a failure. The keys are named before the walk.
    for (const Key& key : keys) {
        Store(key, Raw("not an exemplar"));
        EXPECT_FALSE(LoadExemplar(key));
    }
    Store(keys[0], binary);
    Store(keys[1], text);

    for (const Key& key : keys) {
        SCOPED_TRACE(key == keys[0] ? "binary" : "text");
        cJNAutoRefCount<cIVXResExemplar> loaded;
        const Tally tally = WalkAllocations(
            [&] { return bool(loaded = LoadExemplar(key)); },
            [&](Outcome outcome) {
                if (loaded) {
                    EXPECT_EQ(outcome, Outcome::kSucceeded);
                    const cIVXPropertyHolder& holder = *loaded->AsIVXPropertyHolder();
                    EXPECT_EQ(U32Of(holder, 0x10), 10u);
                    EXPECT_EQ(U32Of(holder, 0x30), 30u) << "the cohort's";
                    EXPECT_EQ(U32Of(holder, 0x13f), 0x13fu * 7);
                    EXPECT_TRUE(Bytes(*dynamic_cast<cVXExemplarResource*>(loaded->AsIVXPropertyHolder())) ==
                                binary)
                        << "the loaded exemplar differs";
                }
                loaded = nullptr;
            });
        std::printf("%s: %s\n", key == keys[0] ? "binary" : "text", ::testing::PrintToString(tally).c_str());
    }
}

} // namespace
