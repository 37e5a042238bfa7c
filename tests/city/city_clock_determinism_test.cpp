#include <gtest/gtest.h>

#include <vector>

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

    // Saves the scheduler, the clock and the history of `town` as the root object of a new file and
    // stops it.
    void SaveAndStop(Town& town) {
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path(), temporary);
        ASSERT_NE(segment, nullptr);
        {
            cVX9AutoSaveStream root(segment, kRootType, 0, 0, 1);
            ASSERT_TRUE(root.IsOpen());
            EXPECT_TRUE(VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(town.sim)));
            EXPECT_TRUE(
                VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(town.hours)));
            EXPECT_TRUE(
                VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(town.history)));
        }
        ASSERT_TRUE(VX9CommitSaveGame(segment, temporary, Path()));
        town.Stop();
    }

    void Load(Town& town) {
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
            town.sim = static_cast<cVX9Simulator*>(sim.get());
            town.hours = static_cast<cVX924HourClock*>(hours.get());
            town.history = static_cast<cVX9HistoryWarehouse*>(history.get());
        }
        ASSERT_TRUE(VX9CloseSaveGame(segment));
    }

    PersistTestFolder folder;
};

} // namespace

TEST_F(CityClockDeterminismTest, AReloadedCityRunsOnExactlyAsOneThatWasNeverSaved) {
    // The clock steps every seventh frame at magnification 100 (70 game seconds). The city is saved
    // on each of the seven frames of one step, the first just after a step, the others with real
    // time gathered towards the next one, and the reloaded city must match the one never saved on
    // every frame after.
    constexpr int kFirstSave = 203, kTotal = 400;
    struct Frame {
        uint32 date;
        uint32 timeOfDay;
    };
    std::vector<Frame> frames;
    Town straight{new cVX9Simulator, new cVX924HourClock, new cVX9HistoryWarehouse, nullptr};
    straight.Start(server);
    for (int i = 0; i < kTotal; ++i) {
        Frames(straight, 1);
        frames.push_back({straight.sim->GetSimDateNumber(), straight.hours->GetTimeOfDay()});
    }
    EXPECT_GE(straight.sim->GetSimDateNumber() - cJNDate(1, 1, 2000).DayNumber(), 399u);
    const auto& expected = straight.history->Series().at(kPopulationKey).Nodes();
    // A point a day, with 2000 merged into months by the yearly thinning of January 2001.
    EXPECT_GE(expected.size(), 60u);
    EXPECT_EQ(expected.front().day, cJNDate(1, 1, 2000).DayNumber());
    EXPECT_EQ(expected[1].day, cJNDate(2, 1, 2000).DayNumber());

    for (int before = kFirstSave; before < kFirstSave + 7; ++before) {
        SCOPED_TRACE(before);
        Town first{new cVX9Simulator, new cVX924HourClock, new cVX9HistoryWarehouse, nullptr};
        clock.AdvanceMs(0);
        first.Start(server);
        Frames(first, before);
        SaveAndStop(first);
        Town second;
        Load(second);
        if (HasFatalFailure())
            return;
        second.Start(server);
        for (int i = before; i < kTotal; ++i) {
            Frames(second, 1);
            ASSERT_EQ(second.sim->GetSimDateNumber(), frames[i].date) << "frame " << i;
            ASSERT_EQ(second.hours->GetTimeOfDay(), frames[i].timeOfDay) << "frame " << i;
        }
        const auto& actual = second.history->Series().at(kPopulationKey).Nodes();
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(actual[i].day, expected[i].day) << i;
            ASSERT_EQ(actual[i].value, expected[i].value) << i;
        }
        second.Stop();
        Deliver();
    }
    straight.Stop();
}
