// The city's life goes by simulated time and its inputs alone: a city saved and loaded goes on as
// the one that kept running, a loaded city saved unchanged writes the file it came from, the same
// city made twice the same way ends the same, a save changes nothing in what follows, and days
// reached in frames of any length leave the same city.
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/saved_city_records.h"
#include "framework/core/qp_pointers.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "props/vx_property_help.h"
#include "render/lighting/vx9_lighting_tuning.h"
#include "sim/land_value/vx9_land_value_simulator.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/lnd_terrain_tuning.h"
#include "util/system/random/jn_random_clock.h"

using namespace citylife;

namespace {

class CityContinuity : public CityAppTest {
protected:
    // The renderer's light tuning is kept for the whole program, and this data folder has none:
    // the light of an earlier test's data would decide when night falls here.
    void SetUp() override {
        VX9ResetLightingTuning();
        CityAppTest::SetUp();
    }
    // Models load on the frame that needs them: a load on the loader's thread holds the simulation
    // for as long as it takes in real time, which no two runs share.
    const char* CommandLine() const override { return "-AllowMultipleInstances -backgroundLoader:off"; }

    cVX9PropOccupant* PlaceProp(float x, float z, const std::function<void(cIVXPropertyHolder*)>& setup = {}) {
        auto* prop = new cVX9PropOccupant;
        prop->AddRef();
        prop->SetPropType(0x5100);
        const float lo[3] = {x, 0, z}, hi[3] = {x + 32, 16, z + 32};
        prop->SetBoundingBox(lo, hi);
        EXPECT_TRUE(prop->Init());
        if (setup)
            setup(prop->AsPropertyHolder());
        EXPECT_TRUE(QP::spOccupantManager->InsertOccupant(prop, 0));
        prop->Release();
        return prop;
    }
    // Saves the city and keeps a copy of its file at `path`; the copy's records.
    SavedRecords SaveTo(const std::string& path) {
        EXPECT_TRUE(app->SaveCity(false));
        std::filesystem::copy_file(SavePathOfCity(), path, std::filesystem::copy_options::overwrite_existing);
        return SavedRecordsOf(path);
    }
    uint32 Date() const { return app->GetCity()->GetSimulator()->GetSimDateNumber(); }
    // Props the timers switch: a street lamp for the night, one lit by the hour, one for 6 days of
    // every 20 from 3 January.
    void PlaceTimedProps() {
        using H = cIVXPropertyHolder*;
        PlaceProp(100, 100, [](H h) { cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyNightChange, uint8(1)); });
        PlaceProp(300, 200, [](H h) {
            cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyTimeOfDayWindow, std::vector<float>{13.0f, 15.5f});
        });
        PlaceProp(500, 500, [](H h) {
            cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyDateWindow, std::vector<uint32>{20});
            cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyDateDuration, uint32(6));
            cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyDateStart, std::vector<uint8>{1, 3});
        });
    }
    // Runs until the time of day has just moved on (bounded): the real time its next step gathers
    // then starts from this moment, in the city that goes on as in one loaded now.
    void RunToClockStep() {
        cIVX924HourClock* hours = app->GetCity()->Get24HourClock();
        const uint32 before = static_cast<cVX924HourClock*>(hours)->GetTimeOfDay();
        for (int i = 0; i < 1000 && static_cast<cVX924HourClock*>(hours)->GetTimeOfDay() == before; ++i)
            Run(1);
        ASSERT_NE(static_cast<cVX924HourClock*>(hours)->GetTimeOfDay(), before);
    }
};

// The same records with the same bytes; each that differs is shown with the places it differs.
void ExpectRecordsAlike(const SavedRecords& a, const SavedRecords& b) {
    for (const auto& [key, bytes] : a) {
        auto it = b.find(key);
        if (it == b.end()) {
            ADD_FAILURE() << std::hex << "only first " << std::get<0>(key) << "/" << std::get<1>(key) << "/"
                          << std::get<2>(key);
            continue;
        }
        if (it->second == bytes)
            continue;
        std::ostringstream s;
        s << std::hex << "record " << std::get<0>(key) << "/" << std::get<1>(key) << "/" << std::get<2>(key)
          << std::dec << " sizes " << bytes.size() << " " << it->second.size() << " first diffs:";
        int shown = 0;
        for (size_t i = 0; i < std::min(bytes.size(), it->second.size()) && shown < 12; ++i)
            if (bytes[i] != it->second[i]) {
                s << " @" << i << ":" << int(bytes[i]) << "/" << int(it->second[i]);
                ++shown;
            }
        if (bytes.size() < 200) {
            s << "\n first:";
            for (uint8 v : bytes)
                s << " " << int(v);
            s << "\n second:";
            for (uint8 v : it->second)
                s << " " << int(v);
        }
        ADD_FAILURE() << s.str();
    }
    for (const auto& [key, bytes] : b)
        if (!a.count(key))
            ADD_FAILURE() << std::hex << "only second " << std::get<0>(key) << "/" << std::get<1>(key) << "/"
                          << std::get<2>(key);
}

std::vector<char> WholeFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The two files hold the same bytes but for the header's creation and modification times (bytes
// 24 to 31, the clock's seconds when each was written); the first place they part is named.
void ExpectSameFile(const std::string& a, const std::string& b) {
    std::vector<char> x = WholeFileBytes(a), y = WholeFileBytes(b);
    ASSERT_GE(x.size(), 96u);
    ASSERT_GE(y.size(), 96u);
    std::fill(x.begin() + 24, x.begin() + 32, 0);
    std::fill(y.begin() + 24, y.begin() + 32, 0);
    const auto [i, j] = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    EXPECT_TRUE(i == x.end() && j == y.end())
        << a << " and " << b << " (" << x.size() << " and " << y.size() << " bytes) part at byte " << (i - x.begin());
}

struct LifePoint {
    const char* name;
    bool build;      // props placed and ground raised before the save
    bool established;
    uint32 days;     // days run before the save
    int32 speed;     // the speed from the save on
    bool paused;     // saved paused, resumed after the load
    // Frames run after the save: a multiple of four, as the framework runs its idle services (the
    // clock among them) on every fourth frame, and the loaded city goes on in the same framework.
    int frames;
};

class CityContinuityAt : public CityContinuity, public ::testing::WithParamInterface<LifePoint> {};

TEST_P(CityContinuityAt, ALoadedCityGoesOnAsTheCityThatKeptRunning) {
    const LifePoint& point = GetParam();
    app->GetNewCitySpecification()->citySize = 1024.0f;
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    // Hours go by fast enough that lamps go on and off within the run.
    city->Get24HourClock()->SetTimeMagnification(1000.0f);
    if (point.build) {
        PlaceTimedProps();
        for (int32 v : {3, 10, 20})
            city->GetTerrain()->SetAltitude(LNDRect{v, v + 1, v, v + 1}, 100.0f + float(v), true, 0);
    }
    if (point.established)
        city->SetEstablished(true);
    if (point.days > 0)
        RunDays(point.days);
    city->GetSimulator()->SetSimSpeed(point.speed);
    if (point.paused)
        city->GetSimulator()->Pause();
    // The time of day runs on real time, and what its next step has gathered is not saved: the
    // save comes right after a step.
    RunToClockStep();
    const std::string branch = regionsFolder + "branch.vx9";
    const SavedRecords atBranch = SaveTo(branch);
    const uint32 saved = Date();

    auto play = [&] {
        if (point.paused) {
            Run(4);
            EXPECT_EQ(Date(), saved) << "a paused city stands still";
            app->GetCity()->GetSimulator()->Resume();
        }
        Run(point.frames);
    };
    play();
    const uint32 straightDate = Date();
    EXPECT_GT(straightDate, saved);
    const SavedRecords straight = SaveTo(regionsFolder + "straight.vx9");
    if (point.build) {
        const SavedRecordKey occupants{0x2977AA47, 0x299B2D1B, 0};
        ASSERT_TRUE(straight.count(occupants) && atBranch.count(occupants));
        EXPECT_NE(straight.at(occupants), atBranch.at(occupants)) << "the props switched as the city went on";
    }

    ASSERT_TRUE(app->LoadCity(cJNString(branch.c_str()), nullptr));
    ASSERT_NE(app->GetCity(), nullptr);
    EXPECT_EQ(Date(), saved);
    EXPECT_EQ(app->GetCity()->GetSimulator()->IsPaused(), point.paused);
    EXPECT_EQ(app->GetCity()->GetSimulator()->GetSimSpeed(), point.speed);
    play();
    EXPECT_EQ(Date(), straightDate);
    const SavedRecords resumed = SaveTo(regionsFolder + "resumed.vx9");
    ExpectRecordsAlike(straight, resumed);

    // Loaded and saved again unchanged: the same file.
    ASSERT_TRUE(app->LoadCity(cJNString((regionsFolder + "resumed.vx9").c_str()), nullptr));

    ExpectRecordsAlike(resumed, SaveTo(regionsFolder + "again.vx9"));
    ExpectSameFile(regionsFolder + "resumed.vx9", regionsFolder + "again.vx9");
}

INSTANTIATE_TEST_SUITE_P(Points, CityContinuityAt,
                         ::testing::Values(LifePoint{"New", false, false, 0, 2, false, 20},
                                           LifePoint{"Built", true, false, 12, 1, false, 44},
                                           LifePoint{"BuiltPaused", true, false, 12, 2, true, 32},
                                           LifePoint{"SlowestSpeed", true, false, 3, 0, false, 120},
                                           LifePoint{"Established", true, true, 40, 2, false, 92},
                                           LifePoint{"FiveYears", true, true, 5 * 365 + 2, 2, false, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

uint32 FixedSeconds() { return 800000000u; }
uint32 FixedTicks() { return 12345u; }

// The generators that seed themselves from the clock, and the ground's, seeded alike for the test.
struct SameSeeds {
    SameSeeds() { JNSetRandomClockSource(sJNRandomClockSource{&FixedSeconds, &FixedTicks}); }
    ~SameSeeds() {
        LNDClearTerrainSeed();
        JNResetRandomClockSource();
    }
};

TEST_F(CityContinuity, TheSameCityMadeTwiceTheSameWayEndsTheSame) {
    const SameSeeds seeds;
    std::vector<SavedRecords> made;
    uint32 serial = 0;
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            StartGameAgain();
        LNDSetTerrainSeed(42);
        app->GetNewCitySpecification()->citySize = 1024.0f;
        cIVX9City* city = MakeCity();
        ASSERT_NE(city, nullptr);
        city->Get24HourClock()->SetTimeMagnification(1000.0f);
        // Enough props that an order taken from addresses or hashes would show.
        for (int i = 0; i < 60; ++i)
            PlaceProp(float(40 + (i * 37) % 900), float(40 + (i * 53) % 900));
        PlaceTimedProps();
        city->GetTerrain()->SetAltitude(LNDRect{10, 11, 10, 11}, 120.0f, true, 0);
        city->SetEstablished(true);
        RunDays(40);
        city->GetSimulator()->Pause();
        // The serial number tells cities apart by the second they were founded in.
        if (round == 0)
            serial = city->GetCitySerialNumber();
        else
            city->SetCitySerialNumber(serial);
        made.push_back(SaveTo(regionsFolder + "made" + std::to_string(round) + ".vx9"));
        ASSERT_TRUE(app->CloseCity());
    }
    ExpectRecordsAlike(made[0], made[1]);
    ExpectSameFile(regionsFolder + "made0.vx9", regionsFolder + "made1.vx9");
}

} // namespace

namespace {

struct Pace {
    int32 speed;
    uint64 frameMs;
};

// Records with the bytes of the given ranges zeroed, and with them each entry's CRC. A component's
// record is one entry: u32 size, u32 CRC (bytes 4-7), u32 object id, then the component's bytes
// from byte 12 on.
struct ByteRange {
    SavedRecordKey key;
    size_t from, to;
};
SavedRecords Masked(SavedRecords records, const std::vector<ByteRange>& ranges) {
    for (const ByteRange& r : ranges) {
        auto it = records.find(r.key);
        if (it == records.end() || it->second.size() < r.to)
            continue;
        std::fill(it->second.begin() + 4, it->second.begin() + 8, 0);
        std::fill(it->second.begin() + r.from, it->second.begin() + r.to, 0);
    }
    return records;
}

// The history record with the day of each node of one series zeroed, and the entry's CRC with it:
// after the 12 bytes of the entry's head, the version (u16) and the series count, then each series'
// key, length and node count and its nodes, a day and a value each (all u32).
SavedRecords WithSeriesDaysMasked(SavedRecords records, uint32 seriesKey) {
    auto it = records.find({0x89EFA536, 0x299B2D1B, 0});
    if (it == records.end() || it->second.size() < 18)
        return records;
    std::vector<uint8>& bytes = it->second;
    std::fill(bytes.begin() + 4, bytes.begin() + 8, 0);
    const uint32 count = load_le32(bytes.data() + 14);
    size_t at = 18;
    for (uint32 s = 0; s < count && at + 12 <= bytes.size(); ++s) {
        const uint32 key = load_le32(bytes.data() + at), nodes = load_le32(bytes.data() + at + 8);
        at += 12;
        for (uint32 n = 0; n < nodes && at + 8 <= bytes.size(); ++n, at += 8)
            if (key == seriesKey)
                std::fill(bytes.begin() + at, bytes.begin() + at + 4, 0);
    }
    return records;
}

// Days are whole steps: a month reached in frames of any length, at any of the three speeds, leaves
// the city as any other way of reaching it. Three saved values go by real time and are left out:
// the scheduler's budget for the tick under way (the frame's length decides it, and the next tick
// works it out again), where the prop developer's sweep of the city stands, and the day the land
// value's pass last ended, both of which move on in the idle time each frame leaves over. The
// generators that seed themselves from the clock are seeded alike for every city.
TEST_F(CityContinuity, FramesOfAnyLengthReachTheSameDayInTheSameState) {
    const SameSeeds seeds;
    // The scheduler's tick budget follows its version, two flags and three words; the prop
    // developer's sweep (two states and seven words) follows its version; the land value's series of
    // the history (a node long) has its node's day.
    const std::vector<ByteRange> byRealTime = {{{0x2990C1E5, 0x299B2D1B, 0}, 28, 32},
                                               {{0x89C48F47, 0x299B2D1B, 0}, 14, 44}};
    std::vector<SavedRecords> ended;
    for (const Pace pace : {Pace{2, 100}, Pace{2, 40}, Pace{2, 7}, Pace{1, 100}, Pace{1, 333}, Pace{2, 250}, Pace{0, 500}}) {
        SCOPED_TRACE(testing::Message() << "speed " << pace.speed << ", frames of " << pace.frameMs << " ms");
        app->GetNewCitySpecification()->citySize = 1024.0f;
        cIVX9City* city = MakeCity();
        ASSERT_NE(city, nullptr);
        // The time of day steps on the frames that run the idle services, by the real time they
        // gathered: the frame's length decides it, so it is halted.
        city->Get24HourClock()->Pause(true);
        city->GetSimulator()->SetSimSpeed(pace.speed);
        city->SetCitySerialNumber(77);
        PlaceProp(100, 100);
        PlaceTimedProps();
        city->SetEstablished(true);
        const uint32 end = Date() + 30;
        for (int i = 0; i < 100000 && Date() < end; ++i) {
            clock.AdvanceMs(pace.frameMs);
            fw->OnIdle();
        }
        ASSERT_EQ(Date(), end);
        city->GetSimulator()->Pause();
        city->GetSimulator()->SetSimSpeed(2);
        ended.push_back(
            WithSeriesDaysMasked(Masked(SaveTo(regionsFolder + "paced.vx9"), byRealTime), kVX9LandValueHistoryKey));
        ASSERT_TRUE(app->CloseCity());
        ExpectRecordsAlike(ended.front(), ended.back());
    }
}

} // namespace

namespace {

// Saving is no event in the city's life: a city saved halfway ends as its twin that was not, the
// time of day included.
TEST_F(CityContinuity, ASaveInTheMiddleChangesNothingLater) {
    const SameSeeds seeds;
    std::vector<SavedRecords> ended;
    for (const bool saveHalfway : {false, true}) {
        if (saveHalfway)
            StartGameAgain();
        LNDSetTerrainSeed(42);
        app->GetNewCitySpecification()->citySize = 1024.0f;
        cIVX9City* city = MakeCity();
        ASSERT_NE(city, nullptr);
        city->Get24HourClock()->SetTimeMagnification(1000.0f);
        city->SetCitySerialNumber(77);
        PlaceProp(100, 100);
        PlaceTimedProps();
        city->SetEstablished(true);
        Run(37);
        if (saveHalfway)
            SaveTo(regionsFolder + "halfway.vx9");
        Run(41);
        city->GetSimulator()->Pause();
        ended.push_back(SaveTo(regionsFolder + (saveHalfway ? "saved.vx9" : "unsaved.vx9")));
        ASSERT_TRUE(app->CloseCity());
    }
    ExpectRecordsAlike(ended[0], ended[1]);
}

} // namespace

