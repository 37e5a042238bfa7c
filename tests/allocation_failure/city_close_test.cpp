// A city closed with one allocation after another failing. A close is what the game does on the way
// out of every failure (a founding or a load that ran out of memory, a quit), so it may not fail for
// memory: whatever allocation fails, the close lets nothing out, leaves no city, no view and no
// pointer the game keeps to either, and nothing of the city alive; a city founded afterwards runs
// and closes as the first one did.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "allocation_failure/allocation_walk.h"
#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_message_pumps.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/auto_ref_count.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "one_processor.h"
#include "props/vx_property_help.h"
#include "script/lua/lua5_support.h"
#include "script/server/kw_lua_script_server.h"

using namespace allocfail;
using namespace citylife;

namespace {

class CityClosesUnderFailingAllocations : public CityAppTest {
protected:
    void SetUp() override {
        // One processor for the game and its threads, so that each close makes the allocations
        // the first one counted (see the save and load walks).
        mOneProcessor.emplace();
        CityAppTest::SetUp();
    }
    void TearDown() override {
        CityAppTest::TearDown();
        mOneProcessor.reset();
    }
    void Settle() {
        WaitForTheHeapToHoldStill();
        cJNAutoRefCount<cIKWLuaScriptServer> scripts;
        if (fw->GetSystemService(kKWLuaScriptServerServiceID, kIKWLuaScriptServerIID,
                                 scripts.AsPPVoidParam()) &&
            scripts->GetLua() != nullptr)
            lua_gc(scripts->GetLua()->AsIKWLua5Thread()->GetContext(), LUA_GCCOLLECT, 0);
    }

    // A new city with a few props filed in it (every other one a lamp its timers switch at night)
    // and a few frames run, its view among them.
    bool FoundCityWithProps() {
        if (MakeCity() == nullptr || QP::spOccupantManager == nullptr || QP::spRenderer == nullptr)
            return false;
        for (int i = 0; i < 4; ++i) {
            cJNAutoRefCount<cVX9PropOccupant> prop(new cVX9PropOccupant);
            prop->SetPropType(0x5100);
            const float lo[3] = {float(i) * 16 + 2, 0, 2}, hi[3] = {float(i) * 16 + 10, 6, 10};
            prop->SetBoundingBox(lo, hi);
            if (i % 2 == 0)
                cVXPropertyHelp::SetPropertyValue(prop->AsPropertyHolder(), kVX9PropertyNightChange,
                                                  uint8(1));
            if (!prop->Init() || !QP::spOccupantManager->InsertOccupant(prop.get(), 0))
                return false;
        }
        Run(3);
        return app->GetCity() != nullptr && app->GetAppState() == kVX9AppStateCity;
    }
    // The close as the game makes it: the city's last messages reach their listeners.
    bool Close() {
        const bool closed = app->CloseCity();
        VX9PumpCityMessages();
        return closed;
    }
    void ExpectNoCity() {
        // The game heard of the close (it keeps what it shows by the city's notices).
        EXPECT_EQ(app->GetAppState(), kVX9AppStateNoGame);
        EXPECT_EQ(app->GetCity(), nullptr);
        EXPECT_EQ(QP::spCity, nullptr);
        EXPECT_EQ(QP::spTerrain, nullptr);
        EXPECT_EQ(QP::spRenderer, nullptr);
        EXPECT_EQ(QP::spModelMaker, nullptr);
        EXPECT_EQ(QP::spLightingManager, nullptr);
        EXPECT_EQ(QP::spOccupantManager, nullptr);
        EXPECT_EQ(app->GetCityDBSegment(), nullptr);
    }

    std::optional<cOneProcessor> mOneProcessor;
};

TEST_F(CityClosesUnderFailingAllocations, ACloseWithoutMemoryStillClosesEverything) {
    ASSERT_TRUE(FoundCityWithProps());
    const Tally tally =
        WalkAllocations([&] { return Close(); },
                        [&](Outcome outcome) {
                            EXPECT_NE(outcome, Outcome::kThrew) << "the close let the failure out";
                            EXPECT_EQ(outcome, Outcome::kSucceeded)
                                << "the city was open: its close is no failure";
                            ExpectNoCity();
                            // The game goes on: the next city runs (and the next run closes it).
                            EXPECT_TRUE(FoundCityWithProps()) << "no city could be founded after the close";
                        },
                        400, [&] { Settle(); });
    std::printf("close: %s\n", ::testing::PrintToString(tally).c_str());
    EXPECT_GT(tally.tried, 0u);
    EXPECT_TRUE(Close());
    ExpectNoCity();
}

} // namespace
