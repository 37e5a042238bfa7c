#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "at_scope_end.h"
#include "city/city/qp_city_hooks.h"
#include "city/city/vx9_city.h"
#include "city/city/vx9_city_component.h"
#include "city/city/vx9_city_host.h"
#include "city/city_clock_classes.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/grid/vx9_sim_grid.h"
#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/city_clock_fixture.h"
#include "city/simulator/vx9_simulator.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/commands/kw_command_parameter_set.h"
#include "framework/core/jn_language_manager.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "os/alerts.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/strings/vx_detokenizer_game_sources.h"
#include "props/strings/vx_string_detokenizer_default.h"
#include "region/interfaces/vx9_region_view_thumbnail.h"
#include "util/io/jn_mem_stream.h"
#include "util/system/time/jn_date.h"
#include "util/text/jn_string.h"

using namespace citytest;

namespace {

constexpr uint32 kRootType = 0x7E57C17F;
constexpr uint32 kPopulationKey = 0x4321;
constexpr uint32 kCityClassID = 0x8990C372;

struct Outcome {
    uint32 date = 0;
    uint32 timeOfDay = 0;
    // Every series of the warehouse, by key: its points as (day, value).
    std::map<uint32, std::vector<std::pair<uint32, int32>>> history;
};

class CityObjectTest : public CityClockTest {
protected:
    CityObjectTest() {
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        EXPECT_TRUE(VX9RegisterCityClockClasses());
        savedMS2 = QP::spMS2;
        QP::spMS2 = server;
    }
    ~CityObjectTest() override { QP::spMS2 = savedMS2; }

    // A new city made through the object model by class id, with one reference.
    cJNAutoRefCount<cVX9City> MakeCity() {
        void* out = nullptr;
        EXPECT_TRUE(KWCOM()->GetClassObject(kCityClassID, kIVX9CityIID, &out));
        cJNAutoRefCount<cVX9City> city;
        auto* made = static_cast<cVX9City*>(static_cast<cIVX9City*>(out));
        city = made;
        if (made)
            made->Release(); // the reference of GetClassObject; `city` holds its own
        return city;
    }

    static cVX9Simulator* Sim(cVX9City* city) { return static_cast<cVX9Simulator*>(city->GetSimulator()); }
    static cVX924HourClock* Hours(cVX9City* city) { return static_cast<cVX924HourClock*>(city->Get24HourClock()); }
    static cVX9HistoryWarehouse* History(cVX9City* city) {
        return static_cast<cVX9HistoryWarehouse*>(city->GetHistoryWarehouse());
    }

    // Starts the simulation of an initialised city, with a day agent that records a statistic made
    // from the date and the time of day, and `extraSeries` more of them under keys around it.
    void Start(cVX9City* city) {
        recorder = new Recorder("recorder");
        recorder->onMessage = [this, city](const Received& r) {
            const int32 value = int32(r.data1 % 997) * 10 + int32(Hours(city)->GetHour());
            History(city)->Store(kPopulationKey, value);
            for (uint32 i = 1; i <= extraSeries; ++i)
                History(city)->Store(i * 0x100 + 7, value + int32(i));
            return true;
        };
        Sim(city)->AddAgent(recorder, kVX9IntervalDay, cJNString("recorder"), 3);
        Sim(city)->HiddenResume();
        if (Sim(city)->GetSimSpeed() != 2)
            Sim(city)->SetSimSpeed(2);
    }
    void Frames(cVX9City* city, int count) {
        for (int i = 0; i < count; ++i) {
            clock.AdvanceMs(100);
            Sim(city)->OnTick(0);
            Hours(city)->OnIdle(0);
        }
    }
    static Outcome Result(cVX9City* city) {
        Outcome outcome{Sim(city)->GetSimDateNumber(), Hours(city)->GetTimeOfDay(), {}};
        for (const auto& [key, series] : History(city)->Series())
            for (const auto& node : series.Nodes())
                outcome.history[key].emplace_back(node.day, node.value);
        return outcome;
    }
    cJNString Path() const { return cJNString((folder.Path() + "City - Whole.vx9").c_str()); }

    // Saves the city as the root object of a new file at `path` (Path() when empty); `extra` may
    // add records of its own to the file before it is committed.
    bool Save(cVX9City* city, cJNString path = cJNString(),
              const std::function<void(cIKWPersistDBSegment*)>& extra = nullptr) {
        if (path.Strlen() == 0)
            path = Path();
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
        if (!segment)
            return false;
        bool written = false;
        {
            cVX9AutoSaveStream root(segment, kRootType, 0, 0, 1);
            written = root.IsOpen() &&
                      VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(city));
        }
        if (extra)
            extra(segment);
        return VX9CommitSaveGame(segment, temporary, path) && written;
    }

    cJNAutoRefCount<cVX9City> Load(cJNString path = cJNString()) {
        if (path.Strlen() == 0)
            path = Path();
        cJNAutoRefCount<cVX9City> city;
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
        EXPECT_NE(segment, nullptr);
        if (!segment)
            return city;
        {
            cJNAutoRefCount<cIVX9DBSegment> citySegment;
            EXPECT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, citySegment.AsPPVoidParam()));
            EXPECT_TRUE(citySegment->LoadClassObjects());
            cVX9AutoLoadStream root(segment, kRootType, 0, 0);
            EXPECT_TRUE(root.IsOpen());
            cJNAutoRefCount<cIVX9City> loaded;
            EXPECT_TRUE(VX9ReadKWSerializable(*root.GetStream(), kIVX9CityIID, loaded.AsPPVoidParam(), false));
            city = static_cast<cVX9City*>(loaded.get());
        }
        EXPECT_TRUE(VX9CloseSaveGame(segment));
        return city;
    }

    // Runs a new city for `days` days.
    void RunStraight(int days, Outcome& outcome) {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city->Init());
        Start(city);
        Frames(city, days);
        outcome = Result(city);
        city->Shutdown();
    }

    // Runs a new city for `before` days, saves it, loads it and runs the loaded city on for `after`
    // days. What the city is besides its clocks and statistics comes back as it was saved.
    void RunSavedAt(int before, int after, Outcome& outcome) {
        uint32 birth = 0, serial = 0, saved = 0;
        float count = 0;
        {
            clock.AdvanceMs(0);
            cJNAutoRefCount<cVX9City> city = MakeCity();
            ASSERT_TRUE(city->SetSize(1024, 2048));
            city->SetCityName(cJNString("Tarrow"));
            city->SetBirthDate(cJNDate(3, 4, 1999).DayNumber()); // a founding date of the player's own
            ASSERT_TRUE(city->Init());
            city->SetBirthDate(cJNDate(3, 4, 1999).DayNumber());
            birth = city->GetBirthDate();
            serial = city->GetCitySerialNumber();
            EXPECT_EQ(city->GetNewOccupantSerialNumber(), 1u);
            EXPECT_EQ(city->GetNewOccupantSerialNumber(), 2u);
            Start(city);
            Frames(city, before);
            saved = Sim(city)->GetSimDateNumber();
            EXPECT_EQ(saved - cJNDate(1, 1, 2000).DayNumber(), uint32(before));
            EXPECT_TRUE(QP::spHistoryWarehouse->GetCount(kPopulationKey, 0, 0xFFFFFFFF, count));
            ASSERT_TRUE(Save(city));
            city->Shutdown();
            Deliver(); // the rename message holds the city
        }

        cJNAutoRefCount<cVX9City> city = Load();
        ASSERT_TRUE(city);
        EXPECT_TRUE(city->IsLoaded());
        // The file brought the three built components; Init keeps them and makes no others.
        ASSERT_NE(city->GetSimulator(), nullptr);
        ASSERT_TRUE(city->Init());
        EXPECT_EQ(QP::spSimulator, city->GetSimulator());
        EXPECT_EQ(Sim(city)->GetSimDateNumber(), saved);
        // Other components read the statistics through the cached warehouse.
        ASSERT_NE(QP::spHistoryWarehouse, nullptr);
        float loadedCount = 0;
        EXPECT_TRUE(QP::spHistoryWarehouse->GetCount(kPopulationKey, 0, 0xFFFFFFFF, loadedCount));
        EXPECT_EQ(loadedCount, count);
        EXPECT_FALSE(QP::spHistoryWarehouse->GetCount(kPopulationKey + 1, 0, 0xFFFFFFFF, loadedCount));
        EXPECT_EQ(city->GetBirthDate(), birth);
        EXPECT_EQ(city->GetCitySerialNumber(), serial);
        EXPECT_EQ(city->GetNewOccupantSerialNumber(), 3u);
        EXPECT_EQ(city->CellCountX(), 64);
        EXPECT_EQ(city->CellCountZ(), 128);
        cJNString name;
        city->GetCityName(name);
        EXPECT_STREQ(name.ToChar(), "Tarrow");
        Start(city);
        Frames(city, after);
        outcome = Result(city);
        city->Shutdown();
        Deliver();
    }

    static void ExpectSameSeries(const Outcome& got, const Outcome& want) {
        EXPECT_EQ(got.history.size(), want.history.size());
        for (const auto& [key, points] : want.history) {
            const auto it = got.history.find(key);
            ASSERT_NE(it, got.history.end()) << key;
            EXPECT_EQ(it->second.size(), points.size()) << "series " << key;
            EXPECT_TRUE(it->second == points) << "series " << key;
        }
    }

    PersistTestFolder folder;
    cJNAutoRefCount<Recorder> recorder;
    uint32 extraSeries = 0;
    cIKWMessageServer2* savedMS2 = nullptr;
};

} // namespace

TEST_F(CityObjectTest, TheClassFactoryNamesOfTheCityAndItsClocks) {
    EXPECT_EQ(KWCOM_cVX9CityCLSID(), 0x8990C372u);
    EXPECT_EQ(KWCOM_cVX9SimulatorCLSID(), 0x2990C1E5u);
    EXPECT_EQ(KWCOM_cVX924HourClockCLSID(), 0xA7E7F929u);
    EXPECT_EQ(KWCOM_cVX9HistoryWarehouseCLSID(), 0x89EFA536u);
    cIKWUnknown* made = KWCOM_CreatecVX9City();
    ASSERT_NE(made, nullptr);
    cJNAutoRefCount<cVX9City> city(static_cast<cVX9City*>(static_cast<cIVX9City*>(made)));
    EXPECT_EQ(city->GetKWCLSID(), KWCOM_cVX9CityCLSID());
}

TEST(CityCheatCodes, TheTextsUnderTheirNames) {
    EXPECT_STREQ(kVX9CheatCodeChangeCityNameString, "NameTheTown");
    EXPECT_STREQ(kVX9CheatCodeChangeMayorNameString, "GreetingsBoss");
    EXPECT_STREQ(cVX9Simulator::kVX9CheatCodeSetTargetFrameRateString, "RTQ");
    EXPECT_STREQ(cVX9Simulator::kVX9CheatCodeSimulatorDateString, "DayMark");
    EXPECT_STREQ(cVX924HourClock::kVX9CheatCodeSet24HourClockTimeString, "HourCheckNow");
    EXPECT_STREQ(cVX924HourClock::kVX9CheatCodePause24HourClockString, "Haltclock");
}

TEST_F(CityObjectTest, InitCreatesTheBuiltComponentsAndLeavesTheOthersOut) {
    {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city);
        EXPECT_EQ(QP::spCity, static_cast<cIVX9City*>(city.get()));
        EXPECT_EQ(QP::spSimulator, nullptr);
        ASSERT_TRUE(city->Init());
        EXPECT_TRUE(city->Init()); // a second call does nothing
        ASSERT_NE(city->GetSimulator(), nullptr);
        ASSERT_NE(city->Get24HourClock(), nullptr);
        ASSERT_NE(city->GetHistoryWarehouse(), nullptr);
        // Subsystems that are not built make no object and are simply absent.
        EXPECT_EQ(city->GetTerrain(), nullptr);
        EXPECT_EQ(city->GetOccupantManager(), nullptr);
        EXPECT_EQ(city->GetLotManager(), nullptr);
        EXPECT_EQ(city->GetTutorialSystem(), nullptr);
        uint32 present = 0;
        for (uint32 i = 0; i < kVX9CityComponentCount; ++i)
            present += city->GetComponent(i) ? 1 : 0;
        EXPECT_EQ(present, 3u);

        EXPECT_EQ(QP::spSimulator, city->GetSimulator());
        EXPECT_EQ(QP::sp24HourClock, city->Get24HourClock());
        EXPECT_EQ(QP::spHistoryWarehouse, city->GetHistoryWarehouse());
        EXPECT_EQ(QP::spTerrain, nullptr);
        EXPECT_EQ(QP::NetworkManager(), nullptr) << "asked of the city, which has none built";
        // A new city is born on the scheduler's first day.
        EXPECT_EQ(city->GetBirthDate(), cJNDate(1, 1, 2000).DayNumber());
        EXPECT_TRUE(city->IsInCityTimeSimulationMode());

        ASSERT_TRUE(city->Shutdown());
        EXPECT_EQ(QP::spSimulator, nullptr);
        EXPECT_EQ(QP::sp24HourClock, nullptr);
        EXPECT_EQ(QP::spHistoryWarehouse, nullptr);
        EXPECT_EQ(city->GetSimulator(), nullptr);
        EXPECT_EQ(QP::spCity, static_cast<cIVX9City*>(city.get()));
        EXPECT_TRUE(city->Shutdown());
    }
    EXPECT_EQ(QP::spCity, nullptr);
}

TEST_F(CityObjectTest, AReloadedCityRunsOnExactlyAsOneThatWasNeverSaved) {
    // Frames of 100 ms at the fastest speed are days. Past its first new year the city thins its 47
    // statistics one a day, from 2 January to 17 February 2001 (days 367 to 413). It is saved in
    // its first week, before that year, on the fifth day of the thinning, across the turn of the
    // month, on the last day but seven, on the last day and after it. The 24-hour clock steps 70
    // seconds every seventh frame here: most saves fall just after a step, three of them (5, 297
    // and 410) with real time gathered towards the next step, which the loaded clock goes on from.
    extraSeries = 46;
    constexpr int kTotal = 603;
    Outcome straight;
    RunStraight(kTotal, straight);
    EXPECT_GE(straight.date - cJNDate(1, 1, 2000).DayNumber(), 600u);
    ASSERT_EQ(straight.history.size(), 47u);
    EXPECT_GE(straight.history.at(kPopulationKey).size(), 60u);
    for (const int before : {5, 7, 294, 297, 371, 399, 406, 410, 413, 420}) {
        SCOPED_TRACE(before);
        Outcome reloaded;
        RunSavedAt(before, kTotal - before, reloaded);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(reloaded.date, straight.date);
        EXPECT_EQ(reloaded.timeOfDay, straight.timeOfDay);
        ExpectSameSeries(reloaded, straight);
    }
}

TEST_F(CityObjectTest, AReloadedCityOfManyStatisticsThinsThemAsOneThatWasNeverSaved) {
    // 400 statistics are thinned two a day from 2 January 2001: by day 385 (20 January), 38 of them.
    // Saved inside the thinning, just after a step of the 24-hour clock and between two.
    extraSeries = 399;
    constexpr int kTotal = 385;
    Outcome straight;
    RunStraight(kTotal, straight);
    ASSERT_EQ(straight.history.size(), 400u);
    uint32 thinned = 0;
    for (const auto& [key, points] : straight.history)
        thinned += points.size() < 100 ? 1 : 0;
    EXPECT_EQ(thinned, 38u);
    for (const int before : {371, 375, 378}) {
        SCOPED_TRACE(before);
        Outcome reloaded;
        RunSavedAt(before, kTotal - before, reloaded);
        if (HasFatalFailure())
            return;
        ExpectSameSeries(reloaded, straight);
    }
}

TEST_F(CityObjectTest, GeometryFollowsTheCellCount) {
    struct Case {
        float size;
        int32 cells;
        uint32 type;
    };
    for (const Case& c : {Case{1024, 64, 0}, Case{2048, 128, 1}, Case{4096, 256, 2}, Case{1030, 64, 0}}) {
        cJNAutoRefCount<cVX9City> city(new cVX9City);
        ASSERT_TRUE(city->SetSize(c.size, c.size));
        EXPECT_EQ(city->CellCountX(), c.cells) << c.size;
        EXPECT_EQ(city->GetCitySizeType(), c.type) << c.size;
    }
    cJNAutoRefCount<cVX9City> city(new cVX9City);
    EXPECT_FALSE(city->SetSize(-16, 1024));
    EXPECT_FALSE(city->SetSize(1.0e30f, 1024));
    ASSERT_TRUE(city->SetSize(1024, 1024));
    int32 x = 0, z = 0;
    city->PositionToCell(-0.5f, 16.0f, x, z);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(z, 1);
    EXPECT_FALSE(city->CellIsInBounds(64, 0));
    EXPECT_TRUE(city->CellCornerIsInBounds(64, 0));
    EXPECT_TRUE(city->LocationIsInBounds(0, 1023.5f));
    EXPECT_FALSE(city->LocationIsInBounds(1024, 0));
    float px = 0, pz = 0;
    city->CellCenterToPosition(2, 3, px, pz);
    EXPECT_EQ(px, 40.0f);
    EXPECT_EQ(pz, 56.0f);
}

TEST_F(CityObjectTest, NamesPositionAndEstablishment) {
    cJNAutoRefCount<cVX9City> city = MakeCity();
    city->SetWorldPosition(200, -100);
    float longitude = 0, latitude = 0;
    city->GetWorldPosition(longitude, latitude);
    EXPECT_EQ(longitude, 180.0f);
    EXPECT_EQ(latitude, -90.0f);
    EXPECT_EQ(city->GetWorldHemisphere(), 2u);

    city->SetCityName(cJNString("First"));
    city->SetCityName(cJNString("Second"));
    Deliver();
    EXPECT_EQ(posted->Count(kVX9MsgCityNameChanged), 2u);
    // A name is cut at 128 bytes, never inside a character: 127 'a' and a two-byte character.
    std::string longName(127, 'a');
    longName += "\xC3\xA9";
    city->SetCityName(cJNString(longName.c_str()));
    cJNString name;
    city->GetCityName(name);
    EXPECT_EQ(name.Strlen(), 127u);
    // A name of nothing but continuation bytes is no UTF-8: it is cut at the limit, not to nothing.
    city->SetCityName(cJNString(std::string(200, '\x80').c_str()));
    city->GetCityName(name);
    EXPECT_EQ(name.Strlen(), 128u);
    // The mayor's name (128 bytes) and the description (256 bytes) are cut the same way: a script or
    // a cheat that names the mayor with an accented letter at the limit left half of it behind.
    city->SetMayorName(cJNString(longName.c_str()));
    city->GetMayorName(name);
    EXPECT_EQ(std::string(name.ToChar()), std::string(127, 'a'));
    std::string longText(255, 'b');
    longText += "\xE2\x82\xAC"; // a three-byte character across the limit
    city->SetCityDescription(cJNString(longText.c_str()));
    city->GetCityDescription(name);
    EXPECT_EQ(std::string(name.ToChar()), std::string(255, 'b'));
    city->SetMayorName(cJNString(std::string(200, 'm').c_str()));
    city->GetMayorName(name);
    EXPECT_EQ(name.Strlen(), 128u) << "a plain name is cut at its limit";

    ASSERT_TRUE(city->Init());
    city->SetEstablished(true);
    city->SetEstablished(true);
    EXPECT_EQ(posted->Count(kVX9MsgCityEstablished), 1u);
    EXPECT_TRUE(city->GetEstablished());
    EXPECT_FALSE(city->SetSize(2048, 2048));
    city->Shutdown();
    Deliver();
}

// Unmatched releases of the save lock and the interface lock leave them at 0: counted down past it,
// the save lock would wrap and keep the city from being saved for good. The simulation mode is the
// scheduler's simulation-time value; without a scheduler the city is in city time.
TEST_F(CityObjectTest, LocksNeverCountBelowZeroAndTheSimulationModeIsTheSchedulers) {
    cJNAutoRefCount<cVX9City> city = MakeCity();
    city->EnableSave();
    EXPECT_FALSE(city->IsSaveDisabled());
    city->DisableSave();
    city->DisableSave();
    city->EnableSave();
    EXPECT_TRUE(city->IsSaveDisabled()) << "one of two locks is still held";
    city->EnableSave();
    EXPECT_FALSE(city->IsSaveDisabled());
    city->UIDecreaseLockCount();
    EXPECT_EQ(city->UIGetLockCount(), 0u);
    city->UIIncreaseLockCount();
    EXPECT_EQ(city->UIGetLockCount(), 1u);

    EXPECT_TRUE(city->IsInCityTimeSimulationMode());
    city->ToggleSimulationMode();
    EXPECT_TRUE(city->IsInCityTimeSimulationMode()) << "no scheduler to switch";
    ASSERT_TRUE(city->Init());
    city->ToggleSimulationMode();
    EXPECT_FALSE(city->IsInCityTimeSimulationMode());
    EXPECT_EQ(Sim(city)->GetSimTime(), 1);
    city->ToggleSimulationMode();
    EXPECT_TRUE(city->IsInCityTimeSimulationMode());
    city->Shutdown();
    Deliver();
}

// The city's own fields on a plain stream (component references travel only on saved-city streams).
std::vector<uint8> CityBytes(cVX9City& city) {
    cJNMemOStream out;
    EXPECT_TRUE(city.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

TEST_F(CityObjectTest, ADamagedRecordIsRefusedAndChangesNothing) {
    cJNAutoRefCount<cVX9City> source(new cVX9City);
    ASSERT_TRUE(source->SetSize(2048, 2048));
    source->SetCityName(cJNString("Brindle"));
    source->SetBirthDate(777);
    source->GetNewOccupantSerialNumber();
    const std::vector<uint8> bytes = CityBytes(*source);
    {
        cJNAutoRefCount<cVX9City> whole(new cVX9City);
        cJNMemIStream in(bytes.data(), uint32(bytes.size()));
        ASSERT_TRUE(whole->Read(in));
        EXPECT_EQ(whole->GetBirthDate(), 777u);
        EXPECT_EQ(whole->CellCountX(), 128);
        EXPECT_EQ(CityBytes(*whole), bytes);
        EXPECT_EQ(whole->GetNewOccupantSerialNumber(), 2u);
        EXPECT_EQ(whole->GetCitySerialNumber(), source->GetCitySerialNumber());
    }
    // Every truncation fails and leaves the city as it was.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        cJNAutoRefCount<cVX9City> city(new cVX9City);
        const uint32 serial = city->GetCitySerialNumber();
        cJNMemIStream in(bytes.data(), uint32(length));
        EXPECT_FALSE(city->Read(in)) << length;
        EXPECT_EQ(city->GetCitySerialNumber(), serial) << length;
        EXPECT_EQ(city->GetBirthDate(), 0u) << length;
        EXPECT_EQ(city->CellCountX(), 0) << length;
    }
    // Versions outside 8..12 are refused; so are cell counts no city can have.
    struct Patch {
        std::size_t offset;
        std::vector<uint8> value;
    };
    const std::size_t cellCounts = bytes.size() - 1 - 8;
    for (const Patch& patch : {Patch{0, {7, 0}}, Patch{0, {13, 0}}, Patch{cellCounts, {0xFF, 0xFF, 0xFF, 0xFF}},
                               Patch{cellCounts + 4, {0, 0, 0, 0x40}}}) {
        std::vector<uint8> damaged = bytes;
        std::copy(patch.value.begin(), patch.value.end(), damaged.begin() + std::ptrdiff_t(patch.offset));
        cJNAutoRefCount<cVX9City> city(new cVX9City);
        cJNMemIStream in(damaged.data(), uint32(damaged.size()));
        EXPECT_FALSE(city->Read(in)) << patch.offset;
        EXPECT_EQ(city->CellCountX(), 0) << patch.offset;
    }
    Deliver();
}

TEST_F(CityObjectTest, AnOlderRecordTakesItsDifficultyFromTheEstablishment) {
    // Version 9 has no difficulty byte (offset 37: after the version, the empty property holder,
    // two serials, four language ids, the birth date and the established flag).
    constexpr std::size_t kDifficultyOffset = 37;
    for (bool established : {false, true}) {
        cJNAutoRefCount<cVX9City> source(new cVX9City);
        source->SetDifficultyLevel(cIVX9City::kDifficultyMedium);
        source->SetEstablished(established);
        std::vector<uint8> bytes = CityBytes(*source);
        bytes[0] = 9;
        bytes.erase(bytes.begin() + kDifficultyOffset);
        cJNAutoRefCount<cVX9City> city(new cVX9City);
        cJNMemIStream in(bytes.data(), uint32(bytes.size()));
        ASSERT_TRUE(city->Read(in));
        EXPECT_EQ(city->GetEstablished(), established);
        EXPECT_EQ(city->GetDifficultyLevel(), established ? cIVX9City::kDifficultyHard : cIVX9City::kDifficultyEasy);
    }
    Deliver();
}

TEST_F(CityObjectTest, ADamagedRecordIsRefused) {
    cJNAutoRefCount<cVX9City> city = MakeCity();
    ASSERT_TRUE(city->SetSize(1024, 1024));
    ASSERT_TRUE(city->Init());
    Start(city);
    Frames(city, 10);
    ASSERT_TRUE(Save(city));
    city->Shutdown();
    cJNAutoRefCount<cVX9City> loaded = Load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->CellCountX(), 64);
}

namespace {

struct CommandRun {
    int32 status;
    cJNAutoRefCount<cKWCommandParameterSet> out;
};

// Runs one command on the city the way the command server delivers it: a message of the command
// id with the input set as pointer 1 and the output set as pointer 2.
CommandRun RunCommand(cVX9City* city, uint32 id, const cJNVariant* argument) {
    cJNAutoRefCount<cKWCommandParameterSet> in(new cKWCommandParameterSet);
    CommandRun run{-1, new cKWCommandParameterSet};
    if (argument)
        in->SetParameter(0, *argument);
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(id);
    message->SetVoid1(static_cast<cIKWCommandParameterSet*>(in.get()));
    message->SetVoid2(static_cast<cIKWCommandParameterSet*>(run.out.get()));
    EXPECT_TRUE(city->DoMessage(message));
    if (cIKWVariant* status = run.out->GetParameter(kKWCommandStatusParameterID))
        status->GetValSint32(run.status);
    return run;
}

} // namespace

TEST_F(CityObjectTest, ScriptCommandsReadAndChangeTheCity) {
    cJNAutoRefCount<cVX9City> city = MakeCity();
    ASSERT_TRUE(city->SetSize(2048, 1024));
    ASSERT_TRUE(city->Init());

    CommandRun size = RunCommand(city, 0xABAC4A22, nullptr);
    EXPECT_EQ(size.status, 0);
    EXPECT_EQ(size.out->GetParameter(0)->GetValSint32(), 128);
    EXPECT_EQ(size.out->GetParameter(1)->GetValSint32(), 64);

    cJNVariant name;
    name.SetValString(cJNString("Hollin"));
    RunCommand(city, 0x6BAC4B40, &name);
    name.SetValString(cJNString(""));
    RunCommand(city, 0x6BAC4B40, &name); // an empty name changes nothing
    CommandRun get = RunCommand(city, 0xCBAC4B3F, nullptr);
    cJNString text;
    ASSERT_NE(get.out->GetParameter(0), nullptr);
    get.out->GetParameter(0)->GetValString(text);
    EXPECT_STREQ(text.ToChar(), "Hollin");

    cJNVariant no;
    no.SetValBool(false);
    EXPECT_EQ(RunCommand(city, 0xABB5EAEB, &no).status, 2);
    EXPECT_FALSE(city->GetEstablished());
    EXPECT_EQ(RunCommand(city, 0xABB5EAEB, nullptr).status, 0); // absent means true
    EXPECT_TRUE(city->GetEstablished());
    EXPECT_EQ(RunCommand(city, 0xABB5EAEB, &no).status, 2);
    EXPECT_TRUE(city->GetEstablished());
    EXPECT_TRUE(RunCommand(city, 0x8BB5EAE9, nullptr).out->GetParameter(0)->GetValBool());
    city->Shutdown();
    Deliver();
}

// ---------------------------------------------------------------------------------------------
// Components of later subsystems, the city's own records and the thumbnail

namespace {

// What the stand-ins of later components did, in order.
struct CityFakeWorld {
    std::vector<std::string> journal;
    int alive = 0;
};
CityFakeWorld* gCityFakes = nullptr;

// A component of a subsystem that is not built yet, answering the city's faces as the real one
// will: every one starts and stops, the occupant manager is sized, the terrain writes obliteration
// records. It answers `iid` (the interface the city asks for) with itself.
class CityFakeComponent final : public cIVX9CityComponent,
                                public cIVX9CitySizedComponent,
                                public cIVX9ObliterationSource,
                                public cIKWSerializable {
public:
    CityFakeComponent(const char* name, uint32 clsid, uint32 iid) : mName(name), mClsid(clsid), mIid(iid) {
        ++gCityFakes->alive;
    }
    ~CityFakeComponent() {
        if (gCityFakes)
            --gCityFakes->alive;
    }
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == mIid || iid == kIKWUnknownIID || iid == kIVX9CityComponentIID)
            *out = static_cast<cIVX9CityComponent*>(this);
        else if (iid == kIVX9CitySizedComponentIID && mClsid == 0x098F964D) // the occupant manager
            *out = static_cast<cIVX9CitySizedComponent*>(this);
        else if (iid == kIVX9ObliterationSourceIID && mClsid == 0xE98F9525) // the terrain
            *out = static_cast<cIVX9ObliterationSource*>(this);
        else if (iid == kIKWSerializableIID)
            *out = static_cast<cIKWSerializable*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        if (--mRefs == 0) {
            delete this;
            return 0;
        }
        return mRefs;
    }
    bool Init() override { return Note("init"); }
    bool Shutdown() override { return Note("shutdown"); }
    void SetCitySize(float x, float z) override {
        Note("size " + std::to_string(int(x)) + "x" + std::to_string(int(z)));
    }
    bool SaveObliterated(cIKWPersistDBSegment* segment) override {
        const uint8 bytes[] = {1, 2, 3};
        return Note("obliterated") && segment->WriteRecord({0x12345678, mClsid, 0}, bytes, sizeof bytes);
    }
    bool Write(cIKWOStream& stream) const override {
        stream.SetUint16(1);
        return !stream.GetError();
    }
    bool Read(cIKWIStream& stream) override {
        uint16 version = 0;
        return stream.GetUint16(version) && version == 1;
    }
    uint32 GetKWCLSID() const override { return mClsid; }

private:
    bool Note(const std::string& what) {
        if (gCityFakes)
            gCityFakes->journal.push_back(what + " " + mName);
        return true;
    }
    std::string mName;
    uint32 mClsid, mIid;
    uint32 mRefs = 0;
};

template <uint32 kClsid, uint32 kIid> cIKWUnknown* MakeCityFake() {
    if (!gCityFakes)
        return nullptr; // outside the tests that want them, the class makes nothing, as before
    const char* name = kClsid == 0x098F964D ? "occupants" : kClsid == 0x89C48F47 ? "props" : "terrain";
    return static_cast<cIVX9CityComponent*>(new CityFakeComponent(name, kClsid, kIid));
}

// An application host whose answers a test sets.
class CityTestHost final : public cIVX9CityHost {
public:
    bool GetDebugFunctionalityEnabled() override { return false; }
    cIKWPersistDBSegment* GetObliteratedCitySegment() override { return obliterated; }
    bool RunMessageServer2Pump(uint32, uint32, uint32) override {
        ++pumps;
        return true;
    }
    cIKWPersistDBSegment* obliterated = nullptr;
    int pumps = 0;
};

class CityComponentTest : public CityObjectTest {
protected:
    CityComponentTest() {
        gCityFakes = &world;
        cJNCOMDllDirector* director = VX9GetCOMDirector();
        EXPECT_TRUE(director->ReplaceCls(0x098F964D, &MakeCityFake<0x098F964D, 0xC6BB8334>));
        EXPECT_TRUE(director->ReplaceCls(0x89C48F47, &MakeCityFake<0x89C48F47, 0xE9A1F4B6>));
        EXPECT_TRUE(director->ReplaceCls(0xE98F9525, &MakeCityFake<0xE98F9525, 0xC70BD37E>));
    }
    ~CityComponentTest() override { gCityFakes = nullptr; }

    CityFakeWorld world;
};

} // namespace

TEST_F(CityComponentTest, LaterComponentsAreSizedStartedAndStoppedInTheirOrders) {
    cJNAutoRefCount<cVX9City> city = MakeCity();
    ASSERT_TRUE(city->SetSize(1024, 2048));
    ASSERT_TRUE(city->Init());
    EXPECT_EQ(world.alive, 3);
    EXPECT_EQ(reinterpret_cast<cIKWUnknown*>(QP::spOccupantManager), city->GetComponent(kVX9CityOccupantManager));
    EXPECT_NE(QP::spOccupantManager, nullptr);
    // Sized when made, then started: terrain (3), occupant manager (8), prop developer (21).
    EXPECT_EQ(world.journal, (std::vector<std::string>{"size 1024x2048 occupants", "init terrain",
                                                       "init occupants", "init props"}));
    world.journal.clear();

    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path(), temporary);
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(city->SaveObliterated(segment));
    EXPECT_TRUE(segment->TestForRecord({0x12345678, 0xE98F9525, 0})) << "the terrain wrote its records";
    EXPECT_TRUE(VX9CommitSaveGame(segment, temporary, Path()));

    // Stopped in the shutdown order: prop developer (45), occupant manager (51), terrain (55).
    city->Shutdown();
    EXPECT_EQ(world.journal, (std::vector<std::string>{"obliterated terrain", "shutdown props",
                                                       "shutdown occupants", "shutdown terrain"}));
    EXPECT_EQ(world.alive, 0);
    EXPECT_EQ(QP::spOccupantManager, nullptr);
    Deliver();
}

TEST_F(CityComponentTest, ACityLetGoOfWhileInitialisedShutsDownAndGoes) {
    CityTestHost host;
    VX9SetCityHost(&host);
    const AtScopeEnd undoCityHost([] { VX9SetCityHost(nullptr); });
    {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city->SetSize(1024, 1024));
        ASSERT_TRUE(city->Init());
        EXPECT_FALSE(city->GetEstablished());
    }
    // Its subscriptions held no reference on it: the last release shut it down and deleted it,
    // pumping the message server after the occupant manager and at the end.
    EXPECT_EQ(world.alive, 0);
    EXPECT_EQ(QP::spCity, nullptr);
    EXPECT_EQ(QP::spSimulator, nullptr);
    EXPECT_EQ(host.pumps, 2);
    EXPECT_EQ(world.journal.back(), "shutdown terrain");

    // A city rebuilt from an obliterated one starts established, without a message.
    cJNString temporary;
    cIKWPersistDBSegment* old = VX9BeginSaveGame(Path(), temporary);
    ASSERT_NE(old, nullptr);
    host.obliterated = old;
    {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city->Init());
        EXPECT_TRUE(city->GetEstablished());
        cJNAutoRefCount<Recorder> after(new Recorder("after"));
        Sim(city)->AddAgent(after, kVX9IntervalDay, cJNString("after"), kVX9AgentWhenEstablished);
        EXPECT_TRUE(Sim(city)->GetAgentEnabled(cJNString("after"))) << "the scheduler knows it too";
        Deliver();
        EXPECT_EQ(posted->Count(kVX9MsgCityEstablished), 0u);
    }
    host.obliterated = nullptr;
    VX9SetCityHost(nullptr);
    EXPECT_TRUE(VX9CommitSaveGame(old, temporary, Path()));
}

namespace {

constexpr uint32 kTestLanguage = 7;

std::string CityNameOf(cVX9City* city, bool mayor = false) {
    cJNString name;
    if (mayor)
        city->GetMayorName(name);
    else
        city->GetCityName(name);
    return name.ToChar();
}

// The bytes of one record of the saved city at `path`; nullopt when it has none.
std::optional<std::vector<uint8>> RecordOf(const cJNString& path, const cKWPersistResourceKey& key) {
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    if (!segment)
        return std::nullopt;
    std::vector<uint8> bytes;
    const bool found = VX9ReadBinaryRecord(segment, key, bytes, 20000000);
    VX9CloseSaveGame(segment);
    return found ? std::optional<std::vector<uint8>>(bytes) : std::nullopt;
}

} // namespace

TEST_F(CityObjectTest, CheatHistoryRetainedRecordsAndNamesPerLanguageTravelWithTheFile) {
    cJNAutoRefCount<cKWCheatCodeManager> cheats(new cKWCheatCodeManager);
    auto* savedCCM = QP::spCCM;
    QP::spCCM = cheats;
    cJNAutoRefCount<cJNLanguageManager> languages(new cJNLanguageManager);
    languages->AddAvailableLanguage(kTestLanguage);
    ASSERT_TRUE(languages->SetCurrentLanguage(kTestLanguage));
    JNGetFramework()->AddSystemService(languages);

    const cKWPersistResourceKey kept{0x11111111, kVX9RetainedRecordGroup, 1};
    const cKWPersistResourceKey keptEmpty{0x22222222, kVX9RetainedRecordGroup, 2};
    const cKWPersistResourceKey tooLarge{0x33333333, kVX9RetainedRecordGroup, 3};
    std::vector<uint8> keptBytes(70000);
    for (std::size_t i = 0; i < keptBytes.size(); ++i)
        keptBytes[i] = uint8(i * 7 + i / 251);
    const cJNString second((folder.Path() + "City - Again.vx9").c_str());
    {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city->SetSize(1024, 1024));
        ASSERT_TRUE(city->Init());
        int32 language = 0, country = 0;
        city->GetOriginalLanguageAndCountry(language, country);
        EXPECT_EQ(language, int32(kTestLanguage)) << "the language of the game it was founded in";
        uint32 id = 0;
        cheats->DoDefaultCheatCodeProcessing(cJNString("NameTheTown \"Salt Marsh\""), id);
        cheats->DoDefaultCheatCodeProcessing(cJNString("GreetingsBoss Ada"), id);
        cheats->DoDefaultCheatCodeProcessing(cJNString("NameTheTown"), id); // no name: nothing
        EXPECT_EQ(CityNameOf(city), "Salt Marsh");
        EXPECT_EQ(CityNameOf(city, true), "Ada");
        ASSERT_TRUE(Save(city, Path(), [&](cIKWPersistDBSegment* segment) {
            const std::vector<uint8> large(cVX9City::kMaxRetainedRecordSize + 1, 0x5A);
            EXPECT_TRUE(segment->WriteRecord(kept, keptBytes.data(), uint32(keptBytes.size())));
            EXPECT_TRUE(segment->WriteRecord(keptEmpty, nullptr, 0));
            EXPECT_TRUE(segment->WriteRecord(tooLarge, large.data(), uint32(large.size())));
            // The names the player gave in two languages; the game now runs in the first.
            EXPECT_TRUE(VX9WriteStringRecord(segment, kVX9CityNameStringGroup, kTestLanguage, cJNString("Nordhaven")));
            EXPECT_TRUE(VX9WriteStringRecord(segment, kVX9MayorNameStringGroup, kTestLanguage, cJNString("Ilse")));
            EXPECT_TRUE(VX9WriteStringRecord(segment, kVX9CityNameStringGroup, kTestLanguage + 1, cJNString("Nope")));
        }));
        EXPECT_EQ(cheats->HasUserUsedCheat(kVX9CheatCodeChangeCityName), 2u) << "saving keeps the history";
        city->Shutdown();
        Deliver();
    }
    // Another game in between forgot the history; the loaded city brings its own back.
    cheats->ClearCheatCodeHistory();
    posted->received.clear();
    const std::string log = folder.Path() + "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(log));
    cJNAutoRefCount<cVX9City> loaded = Load();
    platform::SetConsoleLogFile("");
    ASSERT_TRUE(loaded);
    {
        // The record left out is named, so that a player whose file lost it can be told why.
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("33333333-AB85E27D-00000003 is larger than"), std::string::npos) << text;
        EXPECT_EQ(text.find("11111111-AB85E27D"), std::string::npos) << text;
    }
    EXPECT_EQ(cheats->HasUserUsedCheat(kVX9CheatCodeChangeCityName), 2u);
    EXPECT_EQ(cheats->HasUserUsedCheat(kVX9CheatCodeChangeMayorName), 1u);
    EXPECT_EQ(CityNameOf(loaded), "Nordhaven");
    EXPECT_EQ(CityNameOf(loaded, true), "Ilse");
    Deliver();
    EXPECT_EQ(posted->Count(kVX9MsgCityNameChanged), 1u);
    ASSERT_EQ(loaded->RetainedRecords().size(), 2u) << "the record beyond the size limit is left out";
    ASSERT_TRUE(loaded->Init());
    EXPECT_EQ(cheats->HasUserUsedCheat(kVX9CheatCodeChangeCityName), 2u) << "a loaded city keeps its history";

    ASSERT_TRUE(Save(loaded, second));
    EXPECT_EQ(RecordOf(second, kept), keptBytes) << "written back byte for byte";
    EXPECT_EQ(RecordOf(second, keptEmpty), std::vector<uint8>{});
    EXPECT_FALSE(RecordOf(second, tooLarge).has_value());
    loaded->Shutdown();
    loaded = nullptr;
    Deliver();

    // A new city starts with a clean record: no history, and none of the states switched on in the
    // city played before (they would be saved with the new city as its own).
    constexpr uint32 kStateOfTheCityBefore = 0x5EC7E702;
    cheats->SetCheatState(kStateOfTheCityBefore, true);
    {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city->Init());
        EXPECT_EQ(cheats->HasUserUsedCheat(kVX9CheatCodeChangeCityName), 0u);
        EXPECT_FALSE(cheats->GetCheatState(kStateOfTheCityBefore));
        city->Shutdown();
    }
    // A file whose cheat record is of another version, empty, or does not hold together brings no
    // history or cheat states of its own, and keeps none of the city played before it.
    const uint8 unknownVersion[] = {2, 0, 0, 0, 0, 0};
    const uint8 empty[] = {1, 0, 0, 0, 0, 0};
    const uint8 damaged[] = {1, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<std::vector<uint8>> records = {
        {std::begin(unknownVersion), std::end(unknownVersion)},
        {std::begin(empty), std::end(empty)},
        {std::begin(damaged), std::end(damaged)}};
    constexpr uint32 kGlitter = 0x5EC7E701;
    cheats->RegisterCheatCode(kGlitter, cJNString("Glitter"));
    for (size_t r = 0; r < records.size(); ++r) {
        const cJNString path((folder.Path() + "City - Cheat record " + std::to_string(r) + ".vx9").c_str());
        {
            cJNAutoRefCount<cVX9City> city = MakeCity();
            ASSERT_TRUE(city->SetSize(1024, 1024));
            ASSERT_TRUE(city->Init());
            ASSERT_TRUE(Save(city, path));
            city->Shutdown();
            Deliver();
        }
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, true, true);
        ASSERT_NE(segment, nullptr);
        EXPECT_TRUE(segment->WriteRecord(kVX9CheatCodeRecordKey, records[r].data(), uint32(records[r].size())));
        ASSERT_TRUE(VX9CloseSaveGame(segment));
        ASSERT_EQ(RecordOf(path, kVX9CheatCodeRecordKey), records[r]);
        uint32 id = 0;
        cheats->DoDefaultCheatCodeProcessing(cJNString("Glitter"), id);
        ASSERT_EQ(cheats->HasUserUsedCheat(kGlitter), 1u);
        cheats->SetCheatState(kStateOfTheCityBefore, true);
        cJNAutoRefCount<cVX9City> city = Load(path);
        ASSERT_TRUE(city) << r;
        EXPECT_EQ(cheats->HasUserUsedCheat(kGlitter), 0u) << "record " << r;
        EXPECT_FALSE(cheats->GetCheatState(kStateOfTheCityBefore)) << "record " << r;
        city = nullptr;
        Deliver();
    }
    cheats->UnregisterCheatCode(kGlitter);
    JNGetFramework()->RemoveSystemService(languages);
    QP::spCCM = savedCCM;
}

// A save whose cheat record cannot be opened (here it is held open already) fails and keeps the
// city saved before, as a save does when any other record of the city cannot be written.
TEST_F(CityObjectTest, ASaveWhoseCheatRecordCannotBeOpenedFailsAndKeepsTheOldFile) {
    cJNAutoRefCount<cVX9City> city = MakeCity();
    ASSERT_TRUE(city->SetSize(1024, 1024));
    ASSERT_TRUE(city->Init());
    ASSERT_TRUE(Save(city));
    const auto bytes = [&] {
        std::ifstream in(Path().str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    ASSERT_FALSE(before.empty());
    city->SetCityName(cJNString("Elsewhere"));
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path(), temporary);
    ASSERT_NE(segment, nullptr);
    cIKWPersistDBRecord* held = nullptr;
    ASSERT_TRUE(segment->OpenRecord(kVX9CheatCodeRecordKey, &held, kKWPersistOpenModeWrite));
    bool written = true;
    {
        cVX9AutoSaveStream root(segment, kRootType, 0, 0, 1);
        ASSERT_TRUE(root.IsOpen());
        written = VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(city.get()));
    }
    // The city itself is written as the file is committed.
    EXPECT_FALSE(VX9CommitSaveGame(segment, temporary, Path()) && written);
    held->Release();
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(std::filesystem::exists(temporary.str())) << "the new file that failed is removed";
    city->Shutdown();
}

namespace {

bool WriteDefaultThumbnail(cIKWPersistDBSegment* segment) {
    const uint8 picture[] = {'d', 'e', 'f'};
    return segment->WriteRecord({kVX9ThumbnailImageType, kVX9ThumbnailGroup, 0}, picture, sizeof picture);
}

} // namespace

TEST_F(CityObjectTest, SavingWritesTheThumbnailOrKeepsTheOneOfTheExistingFile) {
    cJNAutoRefCount<cVX9City> city = MakeCity();
    ASSERT_TRUE(city->SetSize(1024, 1024));
    ASSERT_TRUE(city->Init());
    const cKWPersistResourceKey keys[] = {{kVX9ThumbnailImageType, kVX9ThumbnailGroup, 0},
                                          {kVX9StringRecordType, kVX9ThumbnailGroup, 1},
                                          {kVX9ThumbnailImageType, kVX9ThumbnailGroup, 2},
                                          {kVX9StringRecordType, kVX9ThumbnailGroup, 3}};
    // The existing file, with a thumbnail of four records.
    ASSERT_TRUE(Save(city, Path(), [&](cIKWPersistDBSegment* segment) {
        for (uint32 i = 0; i < 4; ++i) {
            const std::vector<uint8> bytes(100 + i, uint8(0xA0 + i));
            EXPECT_TRUE(segment->WriteRecord(keys[i], bytes.data(), uint32(bytes.size())));
        }
    }));

    // The application's save message, keeping the existing thumbnail.
    const cJNString second((folder.Path() + "City - Kept.vx9").c_str());
    cJNString path = Path();
    ASSERT_TRUE(Save(city, second, [&](cIKWPersistDBSegment* segment) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(kVX9MsgWriteCityThumbnail);
        message->SetVoid1(segment);
        message->SetVoid3(static_cast<cIKWString*>(&path));
        message->SetData4(1);
        server->MessageSend(message);
    }));
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_EQ(RecordOf(second, keys[i]), std::vector<uint8>(100 + i, uint8(0xA0 + i))) << i;
    EXPECT_TRUE(city->IsThumbnailCurrent());

    // Another city's file at the path keeps its pictures to itself: this city is saved over it
    // with a thumbnail of its own (the default one here), none of the other city's records.
    {
        cJNAutoRefCount<cVX9City> other = MakeCity();
        ASSERT_TRUE(other->SetSize(1024, 1024));
        other->SetCitySerialNumber(city->GetCitySerialNumber() + 1);
        ASSERT_TRUE(Save(other, second, [&](cIKWPersistDBSegment* segment) {
            for (uint32 i = 0; i < 4; ++i) {
                const std::vector<uint8> bytes(10 + i, uint8(0xB0 + i));
                EXPECT_TRUE(segment->WriteRecord(keys[i], bytes.data(), uint32(bytes.size())));
            }
        }));
    }
    VX9GetRegionViewThumbnailWriters().writeDefault = &WriteDefaultThumbnail;
    cJNString otherPath = second;
    ASSERT_TRUE(Save(city, second, [&](cIKWPersistDBSegment* segment) {
        EXPECT_TRUE(city->WriteRegionViewThumbnail(segment, otherPath, true));
    }));
    VX9GetRegionViewThumbnailWriters().writeDefault = nullptr;
    EXPECT_EQ(RecordOf(second, keys[0]), (std::vector<uint8>{'d', 'e', 'f'}));
    EXPECT_FALSE(RecordOf(second, keys[1]).has_value());

    // A current thumbnail is drawn anew; with no picture to draw, the default is written; with
    // neither, the save goes on without one.
    const cJNString third((folder.Path() + "City - Drawn.vx9").c_str());
    VX9GetRegionViewThumbnailWriters().writeDefault = &WriteDefaultThumbnail;
    ASSERT_TRUE(Save(city, third, [&](cIKWPersistDBSegment* segment) {
        EXPECT_TRUE(city->WriteRegionViewThumbnail(segment, path, false));
    }));
    EXPECT_EQ(RecordOf(third, keys[0]), (std::vector<uint8>{'d', 'e', 'f'}));
    EXPECT_FALSE(RecordOf(third, keys[1]).has_value());
    VX9GetRegionViewThumbnailWriters().writeDefault = nullptr;
    ASSERT_TRUE(Save(city, third, [&](cIKWPersistDBSegment* segment) {
        EXPECT_FALSE(city->WriteRegionViewThumbnail(segment, path, false));
    }));
    EXPECT_FALSE(RecordOf(third, keys[0]).has_value());
    city->Shutdown();
    Deliver();
}

TEST_F(CityObjectTest, PositionsAndSizesBeyondAnyCityAreHandledSafely) {
    cJNAutoRefCount<cVX9City> city(new cVX9City);
    ASSERT_TRUE(city->SetSize(1024, 1024));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {nan, inf, -inf, 1.0e30f, -1.0e30f, 3.0e9f}) {
        int32 x = 0, z = 0;
        city->PositionToCell(v, v, x, z);
        EXPECT_FALSE(city->CellIsInBounds(x, z)) << v;
        EXPECT_LE(std::abs(int64(x)), int64(1) << 30) << v;
    }
    // 4,096 world units (256 cells) is the largest city; a record claiming more is refused.
    cJNAutoRefCount<cVX9City> large(new cVX9City);
    EXPECT_TRUE(large->SetSize(4096, 4096));
    EXPECT_FALSE(large->SetSize(4112, 4096));
    std::vector<uint8> bytes = CityBytes(*large);
    const std::size_t cellCountX = bytes.size() - 1 - 8;
    bytes[cellCountX] = 0x01; // 257 cells
    bytes[cellCountX + 1] = 0x01;
    cJNAutoRefCount<cVX9City> read(new cVX9City);
    cJNMemIStream in(bytes.data(), uint32(bytes.size()));
    EXPECT_FALSE(read->Read(in));
    Deliver();
}

// The texts' game tokens come from the open city: its name, its mayor and the year of its date;
// once the city is gone they are not resolved any more.
TEST_F(CityObjectTest, TheCityAnswersTheTextTokensWhileItExists) {
    cVXStringDetokenizerDefault detokenizer;
    detokenizer.AddRef();
    ASSERT_TRUE(detokenizer.Init());
    cJNString text;
    {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city);
        city->SetCityName(cJNString("Tarrow"));
        city->SetMayorName(cJNString("Ada Quill"));
        EXPECT_FALSE(detokenizer.Detokenize(cJNString("#City#, #Mayor#, #Year#"), text))
            << "no simulator yet: the year is not known";
        EXPECT_EQ(text.str(), "Tarrow, Ada Quill, Year");
        ASSERT_TRUE(city->Init());
        EXPECT_TRUE(detokenizer.Detokenize(cJNString("#Year#"), text));
        cJNString year;
        year.Sprintf("%d", int(Sim(city)->GetSimDate()->Year()));
        EXPECT_EQ(text.str(), year.str());
        city->Shutdown();
    }
    EXPECT_FALSE(detokenizer.Detokenize(cJNString("#City# #Mayor#"), text));
    EXPECT_EQ(text.str(), "City Mayor");
    EXPECT_EQ(VXDetokenizerGameSources().cityName, nullptr);
}

// A city object made and let go while a city is open (a UI script names the city's class for a
// window, which the object model makes and drops as it answers no window interface) leaves the open
// city the one the game reaches: it took the cached city, and going, cleared it and the texts' city
// tokens, so the open city's grids had no tracts, its tokens were not answered and every part that
// looks for the open city found none.
TEST_F(CityObjectTest, ACityMadeAndLetGoWhileAnotherIsOpenLeavesTheOpenOne) {
    cVXStringDetokenizerDefault detokenizer;
    detokenizer.AddRef();
    ASSERT_TRUE(detokenizer.Init());
    cJNAutoRefCount<cVX9City> city = MakeCity();
    ASSERT_TRUE(city);
    city->SetCityName(cJNString("Tarrow"));
    ASSERT_TRUE(city->SetSize(1024, 2048));
    constexpr uint32 kWindowIID = 0x22ba0121; // the interface a window tag's class is asked for
    void* out = nullptr;
    EXPECT_FALSE(KWCOM()->GetClassObject(kCityClassID, kWindowIID, &out)) << "a city is no window";
    { cJNAutoRefCount<cVX9City> other(new cVX9City); }
    EXPECT_EQ(QP::spCity, static_cast<cIVX9City*>(city.get()));
    cJNString text;
    EXPECT_TRUE(detokenizer.Detokenize(cJNString("#City#"), text));
    EXPECT_EQ(text.str(), "Tarrow");
    cVX9SimGrid<uint8> grid(kVX9SimGridUint8CLSID);
    grid.SetTractSize(2);
    EXPECT_EQ(grid.GetTractCountX(), 32);
    EXPECT_EQ(grid.GetTractCountZ(), 64);
}

// The sim grids size themselves from the open city once it has a size, and have no tracts again
// when it is gone.
TEST_F(CityObjectTest, SimGridsTakeTheirTractsFromTheOpenCity) {
    const auto tracts = [] {
        cVX9SimGrid<uint8> grid(kVX9SimGridUint8CLSID);
        grid.SetTractSize(2);
        return std::make_pair(grid.GetTractCountX(), grid.GetTractCountZ());
    };
    {
        cJNAutoRefCount<cVX9City> city(new cVX9City);
        EXPECT_EQ(tracts(), std::make_pair(0, 0)) << "a city without a size yet";
        ASSERT_TRUE(city->SetSize(1024, 2048));
        EXPECT_EQ(tracts(), std::make_pair(32, 64));
    }
    EXPECT_EQ(tracts(), std::make_pair(0, 0));
}

// A city saved at each point of its life loads and runs on: never initialised, initialised but not
// yet started and paused by the player, from inside a day agent's message, and after its shutdown.
TEST_F(CityObjectTest, ACitySavedAtAnyPointOfItsLifeLoadsAndRunsOn) {
    // Never initialised.
    {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city->SetSize(1024, 1024));
        city->SetCityName(cJNString("Fresh"));
        EXPECT_TRUE(Save(city));
        Deliver();
    }
    {
        cJNAutoRefCount<cVX9City> city = Load();
        ASSERT_TRUE(city);
        EXPECT_EQ(city->CellCountX(), 64);
        ASSERT_TRUE(city->Init());
        ASSERT_NE(city->GetSimulator(), nullptr);
        EXPECT_TRUE(Sim(city)->IsHiddenPaused());
        Start(city);
        const uint32 d = Sim(city)->GetSimDateNumber();
        Frames(city, 3);
        EXPECT_EQ(Sim(city)->GetSimDateNumber(), d + 3);
        city->Shutdown();
        Deliver();
    }
    // Initialised, not yet started (hidden pause), established, paused by the player, clock halted.
    {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city->Init());
        city->SetEstablished(true);
        Sim(city)->Pause();
        Hours(city)->Pause(true);
        EXPECT_TRUE(Save(city));
        city->Shutdown();
        Deliver();
    }
    {
        cJNAutoRefCount<cVX9City> city = Load();
        ASSERT_TRUE(city);
        ASSERT_TRUE(city->Init());
        EXPECT_TRUE(city->GetEstablished());
        EXPECT_TRUE(Sim(city)->IsPaused());
        EXPECT_TRUE(Hours(city)->IsPaused());
        cJNAutoRefCount<Recorder> after(new Recorder("after"));
        Sim(city)->AddAgent(after, kVX9IntervalDay, cJNString("after"), kVX9AgentWhenEstablished);
        EXPECT_TRUE(Sim(city)->GetAgentEnabled(cJNString("after")));
        Start(city);
        const uint32 d = Sim(city)->GetSimDateNumber();
        const uint32 t = Hours(city)->GetTimeOfDay();
        Frames(city, 20);
        EXPECT_EQ(Sim(city)->GetSimDateNumber(), d);
        EXPECT_EQ(Hours(city)->GetTimeOfDay(), t);
        Sim(city)->Resume();
        Hours(city)->Pause(false);
        Frames(city, 20);
        EXPECT_EQ(Sim(city)->GetSimDateNumber(), d + 20);
        EXPECT_NE(Hours(city)->GetTimeOfDay(), t);
        EXPECT_EQ(after->Count(kVX9MsgSimulatorDay), 20u);
        city->Shutdown();
        Deliver();
    }
    // Saved from inside a day agent's message.
    {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city->Init());
        Start(city);
        Frames(city, 5);
        bool saved = false;
        cJNAutoRefCount<Recorder> saver(new Recorder("saver"));
        saver->onMessage = [&](const Received&) {
            if (!saved) saved = Save(city);
            return true;
        };
        Sim(city)->AddAgent(saver, kVX9IntervalDay, cJNString("saver"), 3);
        Frames(city, 2);
        EXPECT_TRUE(saved);
        city->Shutdown();
        Deliver();
    }
    {
        cJNAutoRefCount<cVX9City> city = Load();
        ASSERT_TRUE(city);
        ASSERT_TRUE(city->Init());
        Start(city);
        const uint32 d = Sim(city)->GetSimDateNumber();
        Frames(city, 4);
        EXPECT_EQ(Sim(city)->GetSimDateNumber(), d + 4);
        city->Shutdown();
        Deliver();
    }
    // Shut down but kept, then saved.
    {
        cJNAutoRefCount<cVX9City> city = MakeCity();
        ASSERT_TRUE(city->Init());
        Start(city);
        Frames(city, 5);
        city->Shutdown();
        EXPECT_TRUE(Save(city));
        Deliver();
    }
    {
        cJNAutoRefCount<cVX9City> city = Load();
        ASSERT_TRUE(city);
        ASSERT_TRUE(city->Init());
        city->Shutdown();
        Deliver();
    }
}

// The scheduler runs the agents of an established city in a city that was established before its
// scheduler existed: set before Init, or kept across a shutdown and a new Init.
TEST_F(CityObjectTest, ACityEstablishedBeforeItsSchedulerRunsTheEstablishedAgents) {
    cJNAutoRefCount<cVX9City> city = MakeCity();
    city->SetEstablished(true);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(city->Init());
        cJNAutoRefCount<Recorder> after(new Recorder("after")), before(new Recorder("before"));
        Sim(city)->AddAgent(after, kVX9IntervalDay, cJNString("after"), kVX9AgentWhenEstablished);
        Sim(city)->AddAgent(before, kVX9IntervalDay, cJNString("before"), kVX9AgentBeforeEstablished);
        Start(city);
        Frames(city, 3);
        EXPECT_EQ(after->Count(kVX9MsgSimulatorDay), 3u);
        EXPECT_EQ(before->Count(kVX9MsgSimulatorDay), 0u);
        city->Shutdown();
    }
    Deliver();
}

namespace {

// What a component writes of itself.
std::vector<uint8> StoredForm(cIKWSerializable* component) {
    cJNMemOStream out;
    EXPECT_TRUE(component->Write(out));
    return {out.GetData(), out.GetData() + out.GetSize()};
}

} // namespace

// The scheduler, the clock and the history of a city saved in each state of its life come back from
// the file as they were written: just initialised, running, paused by the player, after a speed
// change, after a pause and resume at another speed, and from inside a day agent's message (whose
// stored tick guard a loaded city does not keep). Each city then runs on, or stays paused.
TEST_F(CityObjectTest, EachStateOfTheClocksReadsBackAsItWasSaved) {
    enum State { kInitialised, kRunning, kPaused, kSpeedChanged, kPausedAndResumed, kInsideADayAgent };
    for (State state : {kInitialised, kRunning, kPaused, kSpeedChanged, kPausedAndResumed, kInsideADayAgent}) {
        SCOPED_TRACE(state);
        std::vector<uint8> sim, hours, history;
        auto keep = [&](cVX9City* city) {
            sim = StoredForm(Sim(city));
            hours = StoredForm(Hours(city));
            history = StoredForm(History(city));
        };
        {
            cJNAutoRefCount<cVX9City> city = MakeCity();
            ASSERT_TRUE(city->SetSize(1024, 1024));
            ASSERT_TRUE(city->Init());
            if (state != kInitialised) {
                Start(city);
                Frames(city, 5);
            }
            if (state == kPaused)
                Sim(city)->Pause();
            if (state == kSpeedChanged) {
                Sim(city)->SetSimSpeed(1);
                Frames(city, 3);
            }
            if (state == kPausedAndResumed) {
                Sim(city)->SetSimSpeed(0);
                Sim(city)->Pause();
                Frames(city, 2);
                Sim(city)->Resume();
                Frames(city, 2);
            }
            if (state == kInsideADayAgent) {
                bool saved = false;
                cJNAutoRefCount<Recorder> saver(new Recorder("saver"));
                saver->onMessage = [&](const Received&) {
                    if (!saved) {
                        saved = Save(city);
                        keep(city);
                    }
                    return true;
                };
                Sim(city)->AddAgent(saver, kVX9IntervalDay, cJNString("saver"), 3);
                Frames(city, 3);
                ASSERT_TRUE(saved);
                ASSERT_EQ(sim.at(2), 1) << "written with the tick guard up";
                sim[2] = 0;
            } else {
                EXPECT_TRUE(Save(city));
                keep(city);
            }
            city->Shutdown();
            Deliver();
        }
        cJNAutoRefCount<cVX9City> city = Load();
        ASSERT_TRUE(city);
        EXPECT_EQ(StoredForm(Sim(city)), sim);
        EXPECT_EQ(StoredForm(Hours(city)), hours);
        EXPECT_EQ(StoredForm(History(city)), history);
        ASSERT_TRUE(city->Init());
        Start(city);
        const uint32 day = Sim(city)->GetSimDateNumber();
        Frames(city, 4);
        EXPECT_EQ(Sim(city)->GetSimDateNumber(), day + (state == kPaused ? 0 : 4));
        city->Shutdown();
        Deliver();
    }
}
