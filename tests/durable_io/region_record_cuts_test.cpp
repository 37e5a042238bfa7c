// A saved city's regional record rewritten by the region (its neighbour's deal, say): the file is
// copied beside itself, the record written into the copy and the copy renamed over it, so every
// state a power cut leaves is the whole city, whose objects load and whose record is there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "durable_io/call_log.h"
#include "durable_io/cut_states.h"
#include "persist/savegame/savegame_fixture.h"
#include "persist/savegame/vx9_regional_city_record.h"

using namespace savetest;

namespace {

class RegionRecordCuts : public SaveGameTest {};

TEST_F(RegionRecordCuts, ARewrittenRegionalRecordLeavesTheWholeCity) {
    const cJNString path = PathOf("City - Neighbour.vx9");
    ASSERT_TRUE(SaveRoots(path, {Make(1, 1, 7), Make(2, 2, 9)}));
    cJNAutoRefCount<cRegionalCity> city(new cRegionalCity);
    city->serial = 41;
    // The first write adds the record; the one watched rewrites it.
    ASSERT_TRUE(VX9WriteRegionalCity(path, city));
    const auto read = [&] {
        const LoadResult loaded = LoadRoots(path, true);
        if (!loaded.opened)
            return durable::Loaded::kRefused;
        cIVX9RegionalCity* record = nullptr;
        const bool found = VX9ReadRegionalCity(path, record);
        const uint32 serial = found ? record->GetCitySerialNumber() : 0;
        if (record != nullptr)
            record->Release();
        const bool whole = loaded.ok() && loaded.nodes.size() == 2 && loaded.nodes[0] &&
                           loaded.nodes[0]->value == 7 && loaded.nodes[1] && loaded.nodes[1]->value == 9 &&
                           serial == 41;
        // The record's bytes are the same before and after: a whole file is the new one.
        return whole ? durable::Loaded::kNew : durable::Loaded::kDamaged;
    };
    const std::string folderPath = folder.Path();
    const durable::Files before = durable::FilesUnder(folderPath);
    std::vector<durable::Call> calls;
    {
        const durable::CallLog log(folderPath);
        ASSERT_TRUE(VX9WriteRegionalCity(path, city));
        calls = log.Calls();
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(durable::OrderFaults(calls, path.str()), "") << durable::Describe(calls);
    EXPECT_EQ(durable::CutFaults(folderPath, before, calls, read), "");
    EXPECT_EQ(read(), durable::Loaded::kNew);
}

} // namespace
