#include <gtest/gtest.h>

#include "city/city_clock_classes.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/city_clock_fixture.h"
#include "city/simulator/vx9_simulator.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "util/text/jn_string.h"

using namespace citytest;

namespace {

constexpr uint32 kRootType = 0x7E57C17E;
constexpr uint32 kPopulationKey = 0x1234;

// The scheduler, the clock and the history of one city, driven frame by frame, with a day agent
// that records a statistic made from the date and the time of day.
struct Town {
    cJNAutoRefCount<cVX9Simulator> sim;
    cJNAutoRefCount<cVX924HourClock> hours;
    cJNAutoRefCount<cVX9HistoryWarehouse> history;
    cJNAutoRefCount<Recorder> recorder;

    void Start(cIKWMessageServer2* server) {
        sim->SetMessageServer(server);
        hours->SetMessageServer(server);
        history->SetMessageServer(server);
        sim->Init();
        hours->Init();
        history->Init(sim);
        recorder = new Recorder("recorder");
        recorder->onMessage = [this](const Received& r) {
            history->Store(kPopulationKey, int32(r.data1 % 997) * 10 + int32(hours->GetHour()));
            return true;
        };
        sim->AddAgent(recorder, kVX9IntervalDay, cJNString("recorder"), 3);
        sim->HiddenResume();
        if (sim->GetSimSpeed() != 2)
            sim->SetSimSpeed(2);
    }
    void Stop() {
        history->Shutdown();
        hours->Shutdown();
        sim->Shutdown();
    }
};

class CityClockDeterminismTest : public CityClockTest {
protected:
    CityClockDeterminismTest() {
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        EXPECT_TRUE(VX9RegisterCityClockClasses());
    }
    void Frames(Town& town, int count) {
        for (int i = 0; i < count; ++i) {
            clock.AdvanceMs(100);
            town.sim->OnTick(0);
            town.hours->OnIdle(0);
        }
    }
    cJNString Path() const { return cJNString((folder.Path() + "City - Steady.vx9").c_str()); }

    PersistTestFolder folder;
};

} // namespace

TEST_F(CityClockDeterminismTest, AReloadedCityRunsOnExactlyAsOneThatWasNeverSaved) {
    // 203 frames is a whole number of clock steps (one every 7 frames at magnification 100), so no
    // unsaved fraction of a step is pending at the save.
    constexpr int kBefore = 203, kAfter = 197;
    Town straight{new cVX9Simulator, new cVX924HourClock, new cVX9HistoryWarehouse, nullptr};
    straight.Start(server);
    Frames(straight, kBefore + kAfter);

    Town first{new cVX9Simulator, new cVX924HourClock, new cVX9HistoryWarehouse, nullptr};
    clock.AdvanceMs(0);
    first.Start(server);
    Frames(first, kBefore);
    {
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path(), temporary);
        ASSERT_NE(segment, nullptr);
        {
            cVX9AutoSaveStream root(segment, kRootType, 0, 0, 1);
            ASSERT_TRUE(root.IsOpen());
            EXPECT_TRUE(VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(first.sim)));
            EXPECT_TRUE(VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(first.hours)));
            EXPECT_TRUE(VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(first.history)));
        }
        ASSERT_TRUE(VX9CommitSaveGame(segment, temporary, Path()));
    }
    first.Stop();

    Town second;
    {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(Path(), false, true);
        ASSERT_NE(segment, nullptr);
        {
            cJNAutoRefCount<cIVX9DBSegment> city;
            ASSERT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()));
            ASSERT_TRUE(city->LoadClassObjects());
            cVX9AutoLoadStream root(segment, kRootType, 0, 0);
            ASSERT_TRUE(root.IsOpen());
            cJNAutoRefCount<cIVX9Simulator> sim;
            cJNAutoRefCount<cIVX924HourClock> hours;
            cJNAutoRefCount<cIVX9HistoryWarehouse> history;
            ASSERT_TRUE(VX9ReadKWSerializable(*root.GetStream(), kIVX9SimulatorIID, sim.AsPPVoidParam(), false));
            ASSERT_TRUE(VX9ReadKWSerializable(*root.GetStream(), kIVX924HourClockIID, hours.AsPPVoidParam(), false));
            ASSERT_TRUE(
                VX9ReadKWSerializable(*root.GetStream(), kIVX9HistoryWarehouseIID, history.AsPPVoidParam(), false));
            second.sim = static_cast<cVX9Simulator*>(sim.get());
            second.hours = static_cast<cVX924HourClock*>(hours.get());
            second.history = static_cast<cVX9HistoryWarehouse*>(history.get());
        }
        ASSERT_TRUE(VX9CloseSaveGame(segment));
    }
    second.Start(server);
    Frames(second, kAfter);

    EXPECT_GE(straight.sim->GetSimDateNumber() - cJNDate(1, 1, 2000).DayNumber(), 399u);
    EXPECT_EQ(second.sim->GetSimDateNumber(), straight.sim->GetSimDateNumber());
    EXPECT_EQ(second.hours->GetTimeOfDay(), straight.hours->GetTimeOfDay());
    const auto& expected = straight.history->Series().at(kPopulationKey).Nodes();
    const auto& actual = second.history->Series().at(kPopulationKey).Nodes();
    // A point a day, with 2000 merged into months by the yearly thinning of January 2001.
    EXPECT_GE(expected.size(), 60u);
    EXPECT_EQ(expected.front().day, cJNDate(1, 1, 2000).DayNumber());
    EXPECT_EQ(expected[1].day, cJNDate(2, 1, 2000).DayNumber());
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual[i].day, expected[i].day) << i;
        ASSERT_EQ(actual[i].value, expected[i].value) << i;
    }
    straight.Stop();
    second.Stop();
}
