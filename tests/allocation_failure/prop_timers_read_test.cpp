// The prop timers' record read back with its allocations failing one after another: the timers
// either hold one reference for each prop of each list read, or, the read having run short, none.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "persist/savegame/reference_streams.h"

using namespace allocfail;

namespace {

TEST(PropTimersReadUnderFailingAllocations, AReadThatFailsHoldsNoReference) {
    cIKWMessageServer2* const savedServer = QP::spMS2;
    QP::spMS2 = nullptr;
    std::vector<cJNAutoRefCount<cVX9PropOccupant>> props;
    std::vector<cIKWSerializable*> objects;
    for (int i = 0; i < 3; ++i) {
        props.emplace_back(new cVX9PropOccupant);
        objects.push_back(props.back().get());
    }
    // The record as version 5 stores it: the switch's progress, pending switch, batch and tick, the
    // night flag, the night list, the triggers' lists, the time of day, date and power lists, the
    // signs' flag and list. A list is its count and references (id = place in `objects` + 1).
    cMemReferenceOStream record({});
    const auto list = [&](std::vector<uint32> ids) {
        record.SetUint32(static_cast<uint32>(ids.size()));
        for (uint32 id : ids) {
            record.SetUint32(id);
            record.SetUint32(kMemReferenceClassId);
        }
    };
    for (uint32 v : {0u, 0u, 10u, 100u})
        record.SetUint32(v);
    record.SetUint8(1);
    list({1, 2});
    record.SetUint32(2);
    record.SetUint32(7);
    list({2, 3, 1});
    record.SetUint32(9);
    list({1});
    list({3});
    list({});
    list({1, 2, 3});
    record.SetUint8(1);
    list({2, 3});
    // Each prop's listings: night, triggers, time of day, power, signs.
    const uint32 listed[3] = {1 + 2 + 1, 1 + 1 + 1 + 1, 1 + 1 + 1 + 1};
    const auto refs = [&](size_t i) {
        const uint32 count = props[i]->AddRef() - 1;
        props[i]->Release();
        return count;
    };
    const uint32 held = refs(0);
    std::unique_ptr<cVX9PropTimers> timers;
    const Tally tally = WalkAllocations(
        [&] {
            timers = std::make_unique<cVX9PropTimers>();
            cMemReferenceIStream in(record.GetData(), record.GetSize(), objects);
            return timers->Read(in, 5);
        },
        [&](Outcome outcome) {
            const bool done = outcome == Outcome::kSucceeded;
            for (size_t i = 0; i < props.size(); ++i)
                EXPECT_EQ(refs(i), held + (done ? listed[i] : 0)) << "prop " << i;
            timers.reset();
            for (size_t i = 0; i < props.size(); ++i)
                EXPECT_EQ(refs(i), held) << "prop " << i << " once the timers are gone";
        });
    EXPECT_GT(tally.total, 0u);
    std::printf("%s\n", ::testing::PrintToString(tally).c_str());
    QP::spMS2 = savedServer;
}

} // namespace
