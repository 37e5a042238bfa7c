// A city closed with one allocation after another failing. A close is what the game does on the way
// out of every failure (a founding or a load that ran out of memory, a quit), so it may not fail for
// memory: whatever allocation fails, the close lets nothing out, leaves no city, no view and no
// pointer the game keeps to either, and nothing of the city alive; a city founded afterwards runs
// and closes as the first one did.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_message_pumps.h"
#include "app/settings/preferences_file.h"
#include "app_interface/vx9_preferences.h"
#include "at_scope_end.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "one_processor.h"
#include "persist/packed/dbpf_store.h"
#include "props/vx_property_help.h"
#include "script/lua/lua5_support.h"
#include "script/server/kw_lua_script_server.h"

using namespace allocfail;
using namespace citylife;

namespace {

// The preferences block the file holds, as the game reads it; empty when it cannot be read.
std::vector<uint8> PreferencesIn(const std::string& path) {
    VX9Preferences prefs;
    std::string why;
    if (!ReadPreferencesFile(cJNString(path.c_str()), prefs, why))
        return {};
    std::vector<uint8> block(kVX9PreferencesBlockSize);
    EncodePreferencesBlock(prefs, std::span<uint8, kVX9PreferencesBlockSize>(block.data(), block.size()));
    return block;
}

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

    // The game started again over the same folder, as the player starts it after a quit.
    bool Restart() {
        started.reset();
        started.emplace(folder, CommandLine());
        fw = started->fw;
        app = started->app;
        if (!started->started)
            return false;
        app->SetPopupDialogsEnabled(false);
        return true;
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

// The game quit from a city (the city closed without a save, as after the player's answer, and
// the framework's services shut down as the program's end shuts them down) with one allocation
// after another failing: the quit lets nothing out and ends nothing early, leaves nothing alive,
// the player's preferences file as it was or saved whole with nothing beside it, and the regions
// folder as it was; the game started again runs a new city. Each run ends the GL context and starts
// another: the blocks the driver's own code keeps (its stores grow with the machine's load) are not
// held against the run.
// Each run starts the game again, so the walk is shared out among tests that may run side by side,
// each failing every kQuitShares-th of the allocations walked.
constexpr uint64_t kQuitShares = 4;

class CityQuitsUnderFailingAllocations : public CityClosesUnderFailingAllocations,
                                         public ::testing::WithParamInterface<uint64_t> {};

TEST_P(CityQuitsUnderFailingAllocations, AQuitWithoutMemoryStillShutsTheGameDown) {
    // A fixed time in the packed file's header, so that two saves of the preferences compare.
    cKWDBPFStore::SetClock([]() -> uint32 { return 1234567; });
    const AtScopeEnd clockBack([] { cKWDBPFStore::SetClock(nullptr); });
    const auto quit = [&] {
        const bool quit = app->Quit();
        // What the framework's shutdown lets out would end the program: it is let out of the walk's
        // run, after the rest of the game is let go of as the program's end lets go of it.
        try {
            cKWFramework::sShutdown();
        } catch (const std::bad_alloc&) {
            started.reset();
            throw;
        }
        started.reset();
        return quit;
    };
    const auto startAgain = [&] { return Restart() && FoundCityWithProps(); };
    ASSERT_TRUE(FoundCityWithProps());
    const std::string prefs = folder.UserDirectory() + "Veldrane 4.cfg";
    // The preferences hold still from the second quit on (the first saves what the first start
    // settled).
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(quit());
        ASSERT_TRUE(startAgain());
    }
    const std::vector<uint8> saved = PreferencesIn(prefs);
    ASSERT_FALSE(saved.empty());
    const std::vector<std::string> regions = FilesIn(regionsFolder);
    const Tally tally = WalkAllocations(
        quit,
        [&](Outcome outcome) {
            EXPECT_NE(outcome, Outcome::kThrew) << "the quit let the failure out";
            EXPECT_EQ(outcome, Outcome::kSucceeded);
            EXPECT_EQ(QP::spCity, nullptr);
            EXPECT_EQ(QP::spRenderer, nullptr);
            EXPECT_EQ(QP::spOccupantManager, nullptr);
            EXPECT_EQ(QP::spMS2, nullptr) << "the game's services outlived the quit";
            // The preferences are the same each quit: saved or not, the file holds them whole.
            EXPECT_TRUE(PreferencesIn(prefs) == saved) << "the preferences file is damaged";
            for (const std::string& name : FilesIn(folder.UserDirectory()))
                EXPECT_EQ(name.find(".prefs-"), std::string::npos) << "left beside the preferences: " << name;
            EXPECT_EQ(FilesIn(regionsFolder), regions);
            ASSERT_TRUE(startAgain()) << "the game could not start again and run a city";
        },
        400, [&] { Settle(); }, 0, 1, Share{GetParam(), kQuitShares}, DriverBlocks::kForgiven);
    std::printf("quit, share %llu of %llu: %s\n", static_cast<unsigned long long>(GetParam() + 1),
                static_cast<unsigned long long>(kQuitShares), ::testing::PrintToString(tally).c_str());
    EXPECT_GT(tally.tried, 0u);
}

INSTANTIATE_TEST_SUITE_P(Shares, CityQuitsUnderFailingAllocations, ::testing::Range<uint64_t>(0, kQuitShares),
                         [](const ::testing::TestParamInfo<uint64_t>& info) {
                             return "Share" + std::to_string(info.param + 1) + "of" + std::to_string(kQuitShares);
                         });

} // namespace
