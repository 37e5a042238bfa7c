#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "occupants/props/prop_world.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "props/vx_property_help.h"
#include "util/io/jn_mem_stream.h"
#include "util/system/random/jn_random_clock.h"
#include "util/system/random/jn_random_super.h"
#include "util/system/time/kw_date.h"

using proptest::FakeAnimatedModel;
using proptest::FakePlaceable;
using proptest::FakeStillModel;
using proptest::PropWorld;

namespace {

using Mask = cIVX9PropOccupant::tPropTimerMask;

cJNAutoRefCount<cVX9PropOccupant> NewProp() {
    return cJNAutoRefCount<cVX9PropOccupant>(new cVX9PropOccupant);
}

std::vector<uint8> PropRecordBytes(const cIKWSerializable& object) {
    cJNMemOStream out;
    EXPECT_TRUE(object.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

uint32 Day(uint32 month, uint32 day, uint32 year) {
    return cJNDate::Jday(month, day, year);
}

} // namespace

class Prop : public PropWorld {
protected:
    // Brings the timer bits from `from` to `to` one bit at a time (setting first, then clearing).
    static void MoveBits(cVX9PropOccupant& prop, uint8 to) {
        for (uint32 bit = 1; bit <= 8; bit <<= 1)
            if (to & bit)
                prop.SetPropTimerState(static_cast<Mask>(bit), true);
        for (uint32 bit = 1; bit <= 8; bit <<= 1)
            if (!(to & bit))
                prop.SetPropTimerState(static_cast<Mask>(bit), false);
    }

    // Ticks the prop through every day from `first` to `last` (inclusive) and gives back the days on
    // which its date bit was set.
    std::vector<uint32> ActiveDays(cVX9PropOccupant& prop, uint32 first, uint32 last) {
        std::vector<uint32> days;
        for (uint32 d = first; d <= last; ++d) {
            simulator.day = d;
            prop.TickSimulatorDate(cKWDate(d));
            if (prop.GetPropTimerState(Mask::kPropTimerDate))
                days.push_back(d);
        }
        return days;
    }
};

TEST_F(Prop, TimerBitsTurnThePropOnOnlyWhenAllFourComeTrue) {
    struct Case {
        uint8 from, to;
        uint8 chance;
        uint8 stateBefore, stateAfter;
    } cases[] = {
        {0x7, 0xF, 100, 1, 0}, // all on: chance 100 always turns on
        {0xF, 0xB, 100, 0, 1}, // one condition drops: off
        {0x3, 0x7, 100, 1, 1}, // not all on: nothing
        {0x7, 0xF, 0, 1, 1},   // chance 0 never turns on
        {0xF, 0x0, 0, 0, 1},   // dropping turns off whatever the chance
    };
    for (const Case& c : cases) {
        auto prop = NewProp();
        MoveBits(*prop, c.from);
        prop->SetRandomChance(c.chance);
        prop->SetState(c.stateBefore);
        MoveBits(*prop, c.to);
        EXPECT_EQ(prop->GetPropTimerBitfield(), c.to);
        EXPECT_EQ(prop->GetState(), c.stateAfter) << int(c.from) << " -> " << int(c.to);
    }
}

TEST_F(Prop, AFailedRollLeavesThePropAsItWasUntilTheConditionsRiseAgain) {
    cVX9PropOccupant::Random().Seed(12345);
    auto prop = NewProp();
    prop->SetRandomChance(50);
    int on = 0, rises = 400;
    for (int i = 0; i < rises; ++i) {
        prop->SetState(1);
        prop->SetPropTimerState(Mask::kPropTimerAll, true);
        const uint8 rolled = prop->GetState();
        on += rolled == 0;
        prop->SetPropTimerState(Mask::kPropTimerAll, true); // still all on: no second roll
        EXPECT_EQ(prop->GetState(), rolled);
        prop->SetPropTimerState(Mask::kPropTimerPower, false);
        EXPECT_EQ(prop->GetState(), 1);
    }
    EXPECT_GT(on, rises / 4);
    EXPECT_LT(on, rises * 3 / 4);
}

namespace {

uint32 FixedSeconds() { return 800000000u; }

} // namespace

// The random-chance rolls are seeded from the clock seam, as the other generators that seed
// themselves from the time are: a test that fixes the clock gets the same rolls on every run. (The
// child runs the test program afresh, so its first roll is the program's first.)
TEST(PropRandomChanceDeathTest, TheRollsAreSeededFromTheClockSeam) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    cJNRandomSuper seeded(FixedSeconds());
    std::string expected;
    for (int i = 0; i < 48; ++i)
        expected += seeded.RandomUint32Uniform(100) < 50 ? '1' : '0';
    EXPECT_EXIT(
        {
            JNSetRandomClockSource(sJNRandomClockSource{&FixedSeconds, nullptr});
            auto prop = NewProp();
            prop->SetRandomChance(50);
            std::string rolled;
            for (int i = 0; i < 48; ++i) {
                prop->SetState(1);
                prop->SetPropTimerState(Mask::kPropTimerAll, true);
                rolled += prop->GetState() == 0 ? '1' : '0';
                prop->SetPropTimerState(Mask::kPropTimerPower, false);
            }
            std::fprintf(stderr, "rolls %s\n", rolled.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "rolls " + expected);
}

// The shared type table never shrinks, and indexes its types in 16 bits: once it is full, a prop of
// a new type takes type 0, the type of a prop never given one, and is saved and read as such, so
// that one prop's type is all a city with too many types loses (its save and its load still go
// through). The types listed before keep theirs. (The child fills the table of a fresh run of the
// test program, so the other tests keep theirs.)
TEST(PropTypeTableDeathTest, APropOfATypeTheFullTableCannotListIsSavedAndReadAsTypeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto listed = NewProp();
            listed->SetPropType(0x70000001);
            for (uint32 i = 2; i <= 0x10001; ++i)
                cVX9PropOccupant::GetPropTypeIndex(0x70000000 + i);
            const std::vector<uint8> record = PropRecordBytes(*listed);
            cJNMemOStream base;
            listed->cVX9Occupant::Write(base);
            // The same record naming a type the full table has not listed.
            std::vector<uint8> unlisted = record;
            const size_t at = 2 + base.GetSize();
            for (int b = 0; b < 4; ++b)
                unlisted[at + b] = uint8(0x7FFF0001u >> (8 * b));

            auto late = NewProp();
            late->SetPropType(0x7FFF0002);
            cJNMemOStream out;
            const bool written = late->Write(out);
            auto read = NewProp();
            cJNMemIStream in(unlisted.data(), static_cast<uint32>(unlisted.size()));
            const bool readUnlisted = read->Read(in);
            auto again = NewProp();
            cJNMemIStream listedIn(record.data(), static_cast<uint32>(record.size()));
            const bool readListed = again->Read(listedIn);
            std::fprintf(stderr,
                         "late written %d as %08X, unlisted read %d as %08X, listed read %d as %08X\n",
                         written, late->GetPropType(), readUnlisted, read->GetPropType(), readListed,
                         again->GetPropType());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "late written 1 as 00000000, unlisted read 1 as 00000000, listed read 1 as 70000001");
}

TEST_F(Prop, StateChangesAnnounceThemselvesAndDriveAnimationFrames) {
    auto prop = NewProp();
    prop->SetState(1); // not initialised: no message
    prop->Init();
    Delivered();
    prop->SetState(1);
    prop->SetState(2);
    Deliver();
    ASSERT_EQ(messages.seen.size(), 1u) << "the same state posts nothing";
    EXPECT_EQ(messages.seen[0].type, kVX9MsgPropStateChanged);
    EXPECT_EQ(messages.seen[0].occupant, static_cast<cIVX9PropOccupant*>(prop.get()));
    EXPECT_EQ(messages.seen[0].visible, 2u) << "data word 2 is the state";

    // Frames follow the state only when the exemplar says so.
    FakePlaceable placeable;
    FakeAnimatedModel animated;
    FakeStillModel still;
    placeable.models = {&still, &animated};
    prop->SetPlaceableObject(&placeable);
    prop->SetState(3);
    EXPECT_EQ(animated.frame, -1);
    cVXPropertyHelp::SetPropertyValue(prop.get(), kVX9PropertyStateIsAnimationFrame, true);
    prop->SetState(4);
    EXPECT_EQ(animated.frame, 4);
    prop->SetPlaceableObject(nullptr);
    prop->Shutdown();
}

TEST_F(Prop, TimeOfDayWindowsAreStoredInTenthsAndTestedAgainstTheClock) {
    auto prop = NewProp();
    float a, b;
    prop->SetTimeOfDayRange(0.35f, 6.0f);
    prop->GetTimeOfDayRange(a, b);
    EXPECT_FLOAT_EQ(a, 0.3f);
    EXPECT_FLOAT_EQ(b, 6.0f);

    // Equal or negative bounds store the bytes and leave the bit alone.
    SetTime(7, 0);
    for (bool bit : {false, true}) {
        prop->SetPropTimerState(Mask::kPropTimerTimeOfDay, bit);
        prop->SetTimeOfDayRange(7.0f, 7.0f);
        prop->GetTimeOfDayRange(a, b);
        EXPECT_FLOAT_EQ(a, 7.0f);
        EXPECT_FLOAT_EQ(b, 7.0f);
        EXPECT_EQ(prop->GetPropTimerState(Mask::kPropTimerTimeOfDay), bit);
        prop->SetTimeOfDayRange(-1.0f, 6.0f);
        prop->GetTimeOfDayRange(a, b);
        EXPECT_FLOAT_EQ(b, 6.0f);
        EXPECT_EQ(prop->GetPropTimerState(Mask::kPropTimerTimeOfDay), bit);
    }

    struct Case {
        float start, end;
        uint32 hour, minute;
        bool inside;
    } cases[] = {
        {20.0f, 6.0f, 23, 30, true}, {20.0f, 6.0f, 5, 0, true},   {20.0f, 6.0f, 12, 0, false},
        {20.0f, 6.0f, 20, 0, true},  {20.0f, 6.0f, 6, 0, true},   {20.0f, 6.0f, 6, 6, false},
        {8.0f, 17.5f, 17, 30, true}, {8.0f, 17.5f, 17, 31, false}, {8.0f, 17.5f, 7, 59, false},
    };
    for (const Case& c : cases) {
        SetTime(c.hour, c.minute);
        prop->SetPropTimerState(Mask::kPropTimerTimeOfDay, !c.inside);
        prop->SetTimeOfDayRange(c.start, c.end);
        EXPECT_EQ(prop->GetPropTimerState(Mask::kPropTimerTimeOfDay), c.inside)
            << c.start << "-" << c.end << " at " << c.hour << ":" << c.minute;
    }

    // Without a clock the window is kept but the bit is not touched.
    QP::sp24HourClock = nullptr;
    prop->SetPropTimerState(Mask::kPropTimerTimeOfDay, true);
    prop->SetTimeOfDayRange(1.0f, 2.0f);
    EXPECT_TRUE(prop->GetPropTimerState(Mask::kPropTimerTimeOfDay));
    QP::sp24HourClock = clock;
}

TEST_F(Prop, ADateWindowPlacedAfterItsDaysWaitsForNextYear) {
    auto prop = NewProp();
    simulator.SetDate(12, 15, 2001);
    prop->SetPropTimerState(Mask::kPropTimerDate, true);
    prop->SetSimulatorDateRange(365, 10, 12, 1);
    EXPECT_FALSE(prop->GetPropTimerState(Mask::kPropTimerDate));
    EXPECT_EQ(prop->GetDateWindowStart(), Day(12, 1, 2002));
    EXPECT_EQ(prop->GetDateWindowEnd(), Day(12, 11, 2002));

    // It then runs ten days a year: 1-10 December.
    std::vector<uint32> expected;
    for (uint32 d = 1; d <= 10; ++d)
        expected.push_back(Day(12, d, 2002));
    EXPECT_EQ(ActiveDays(*prop, Day(12, 16, 2001), Day(11, 30, 2003)), expected);
}

TEST_F(Prop, ADateWindowAlreadyRunningWhenPlacedIsActiveAtOnce) {
    struct Case {
        uint32 month, day, duration; // the window, every year
        uint32 placedMonth, placedDay;
        bool active;
        uint32 lastActiveMonth, lastActiveDay; // of the occurrence running when placed
    } cases[] = {
        {12, 1, 10, 12, 5, true, 12, 10},  // in the middle of it
        {12, 1, 10, 12, 1, true, 12, 10},  // on its first day
        {12, 1, 10, 12, 10, true, 12, 10}, // on its last day
        {12, 1, 10, 12, 11, false, 0, 0},  // the day after
        {12, 20, 20, 1, 5, true, 1, 8},    // last year's occurrence still running into January
        {1, 1, 1, 1, 1, true, 1, 1},       // a one-day window on 1 January, placed that day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << " placed " << c.placedMonth << "/"
                                        << c.placedDay);
        auto prop = NewProp();
        const uint32 placed = Day(c.placedMonth, c.placedDay, 2002);
        simulator.day = placed;
        prop->SetSimulatorDateRange(365, c.duration, static_cast<uint8>(c.month), static_cast<uint8>(c.day));
        EXPECT_EQ(prop->GetPropTimerState(Mask::kPropTimerDate), c.active);

        // Ticked on for three years: the occurrence running when placed ends on its own last day,
        // and every later one starts on its calendar day and runs `duration` days (a window never
        // reopens right after it ended).
        const std::vector<uint32> days = ActiveDays(*prop, placed, placed + 3 * 365);
        std::vector<std::pair<uint32, uint32>> runs; // first and last day of each run
        for (uint32 d : days) {
            if (!runs.empty() && runs.back().second + 1 == d)
                runs.back().second = d;
            else
                runs.push_back({d, d});
        }
        ASSERT_GE(runs.size(), 2u);
        size_t i = 0;
        if (c.active) {
            EXPECT_EQ(runs[0].first, placed);
            EXPECT_EQ(runs[0].second, Day(c.lastActiveMonth, c.lastActiveDay, 2002));
            i = 1;
        }
        for (; i < runs.size(); ++i) {
            const cJNDate first(runs[i].first);
            EXPECT_EQ(first.Month(), c.month);
            EXPECT_EQ(first.DayOfMonth(), c.day);
            if (runs[i].second < placed + 3 * 365)
                EXPECT_EQ(runs[i].second - runs[i].first + 1, c.duration);
        }
    }
}

TEST_F(Prop, DateWindowEdges) {
    // A duration of 0 is one day; a period of 0 removes the window but leaves the bit.
    auto prop = NewProp();
    simulator.SetDate(3, 1, 2002);
    prop->SetSimulatorDateRange(365, 0, 3, 1);
    EXPECT_TRUE(prop->GetPropTimerState(Mask::kPropTimerDate));
    EXPECT_EQ(prop->GetDateWindowEnd(), Day(3, 2, 2002));
    prop->SetSimulatorDateRange(0, 5, 3, 1);
    EXPECT_FALSE(prop->HasDateWindow());
    EXPECT_TRUE(prop->GetPropTimerState(Mask::kPropTimerDate));
    prop->TickSimulatorDate(cKWDate(Day(3, 10, 2002))); // no window: nothing happens
    EXPECT_TRUE(prop->GetPropTimerState(Mask::kPropTimerDate));

    // 29 February falls on 28 February in other years; month and day 0 mean 1 January.
    simulator.SetDate(1, 10, 2002);
    prop->SetSimulatorDateRange(365, 3, 2, 29);
    EXPECT_EQ(prop->GetDateWindowStart(), Day(2, 28, 2002));
    prop->SetSimulatorDateRange(365, 3, 0, 0);
    EXPECT_EQ(prop->GetDateWindowStart(), Day(1, 1, 2003));

    // Other periods repeat every `period` days from their first occurrence.
    simulator.SetDate(1, 1, 2002);
    prop->SetSimulatorDateRange(30, 2, 1, 5);
    const std::vector<uint32> days = ActiveDays(*prop, Day(1, 1, 2002), Day(3, 10, 2002));
    const uint32 first = Day(1, 5, 2002);
    EXPECT_EQ(days, (std::vector<uint32>{first, first + 1, first + 30, first + 31, first + 60, first + 61}));
    // Placed on the second day of a later occurrence, it is running.
    simulator.day = first + 31;
    prop->SetSimulatorDateRange(30, 2, 1, 5);
    EXPECT_TRUE(prop->GetPropTimerState(Mask::kPropTimerDate));
    EXPECT_EQ(ActiveDays(*prop, first + 31, first + 61), (std::vector<uint32>{first + 31, first + 60, first + 61}));

    // Placed before there is a simulation date, a window is placed on the first day it is ticked.
    auto later = NewProp();
    simulator.day = 0;
    later->SetSimulatorDateRange(365, 5, 6, 1);
    EXPECT_FALSE(later->GetPropTimerState(Mask::kPropTimerDate));
    later->TickSimulatorDate(cKWDate(Day(6, 3, 2002)));
    EXPECT_TRUE(later->GetPropTimerState(Mask::kPropTimerDate));
    EXPECT_EQ(later->GetDateWindowEnd(), Day(6, 6, 2002));
    later->Shutdown();
    EXPECT_FALSE(later->HasDateWindow()) << "shutdown drops the window";

    // Months and days out of range are held to the calendar.
    auto odd = NewProp();
    odd->SetSimulatorDateRange(365, 1, 255, 255);
    odd->TickSimulatorDate(cKWDate(Day(6, 3, 2002)));
    EXPECT_EQ(odd->GetDateWindowStart(), Day(12, 31, 2002));
}

// Periods and durations come from a prop's exemplar and can be as long as their words allow: a
// window longer than the game runs stays open, and one that comes back only after that comes back
// never, whichever day it was placed or ticked on.
TEST_F(Prop, DateWindowsOfHugePeriodsAndDurations) {
    const uint32 placed = Day(3, 1, 2002);
    const uint32 last = placed + 3 * 365;
    struct Case {
        uint32 period, duration;
        uint32 activeDays; // between placing and `last`, from 1 March 2002
    } cases[] = {
        {365, 0xFFFFFFFFu, last - placed + 1}, // open from its first day for good
        {30, 0xFFFFFFF0u, last - placed + 1},
        {0xFFFFFFFFu, 5, 5}, // once, and not again
        {0xFFFFFFF0u, 0xFFFFFFFFu, last - placed + 1},
    };
    for (const Case& c : cases) {
        for (bool placedBeforeADate : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.period << " " << c.duration << " " << placedBeforeADate);
            auto prop = NewProp();
            simulator.day = placedBeforeADate ? 0 : placed;
            prop->SetSimulatorDateRange(c.period, c.duration, 3, 1);
            const std::vector<uint32> days = ActiveDays(*prop, placed, last);
            EXPECT_EQ(days.size(), c.activeDays);
            if (!days.empty()) {
                EXPECT_EQ(days.front(), placed);
                EXPECT_EQ(days.back(), placed + c.activeDays - 1) << "the window closed and opened again";
            }
            // A city saved with such a window reads it back unchanged.
            cJNAutoRefCount<cVX9PropOccupant> read(new cVX9PropOccupant);
            const std::vector<uint8> bytes = PropRecordBytes(*prop);
            cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
            ASSERT_TRUE(read->Read(in));
            EXPECT_EQ(read->GetDateWindowEnd(), prop->GetDateWindowEnd());
            EXPECT_EQ(ActiveDays(*read, last + 1, last + 30).size(), c.activeDays > 5 ? 30u : 0u);
        }
    }
}

TEST_F(Prop, PlacementOrientationAndLotTag) {
    auto prop = NewProp();
    uint32 tag = 7;
    EXPECT_FALSE(prop->GetLotTag(tag));
    prop->SetLotTag(0x1234);
    EXPECT_TRUE(prop->GetLotTag(tag));
    EXPECT_EQ(tag, 0x1234u);

    for (auto [in, out] : {std::pair{7, 3}, {-2, 0}, {2, 2}, {3, 3}}) {
        EXPECT_TRUE(prop->SetOrientation(in));
        EXPECT_EQ(prop->GetOrientation(), out);
    }

    // A prop stands on its base; SetSize keeps the centre and the base.
    const float size[3] = {4, 10, 6};
    prop->SetSize(size);
    const float where[3] = {100, 5, 200};
    prop->SetPosition(where);
    float min[3], max[3], at[3];
    prop->GetBoundingBox(min, max);
    EXPECT_EQ(std::vector<float>(min, min + 3), (std::vector<float>{98, 5, 197}));
    EXPECT_EQ(std::vector<float>(max, max + 3), (std::vector<float>{102, 15, 203}));
    const float bigger[3] = {8, 2, 8};
    prop->SetSize(bigger);
    prop->GetPosition(at);
    EXPECT_EQ(std::vector<float>(at, at + 3), (std::vector<float>{100, 5, 200}));

    EXPECT_EQ(prop->GetPropType(), 0u) << "a prop never given a type";
    prop->SetPropType(0xABCD0001);
    EXPECT_EQ(prop->GetPropType(), 0xABCD0001u);
    // A listed type keeps its index; types not yet listed are appended, each at the next index.
    const uint16 listed = cVX9PropOccupant::GetPropTypeIndex(0xABCD0001);
    EXPECT_EQ(cVX9PropOccupant::GetPropTypeIndex(0xABCD0001), listed);
    const uint16 first = cVX9PropOccupant::GetPropTypeIndex(0x51A7E001);
    EXPECT_GT(first, listed);
    EXPECT_EQ(cVX9PropOccupant::GetPropTypeIndex(0x51A7E002), first + 1);
    EXPECT_EQ(cVX9PropOccupant::GetPropTypeIndex(0x51A7E001), first);
    EXPECT_EQ(cVX9PropOccupant::GetPropTypeIndex(0xABCD0001), listed);
    auto other = NewProp();
    other->SetPropType(0x51A7E002);
    EXPECT_EQ(other->GetPropType(), 0x51A7E002u);
    EXPECT_EQ(prop->GetPropType(), 0xABCD0001u);
    EXPECT_EQ(prop->GetPropPlacementProperties(), nullptr);
}

TEST_F(Prop, FilingAndShowingAnnounceThemselvesInOrder) {
    auto prop = NewProp();
    const float size[3] = {4, 4, 4};
    prop->SetSize(size);
    const float where[3] = {100, 0, 100};
    prop->SetPosition(where);
    Delivered();

    QP::spOccupantManager = nullptr;
    EXPECT_FALSE(prop->PlaceInOccupantManager(true)) << "no occupant manager";
    QP::spOccupantManager = manager;
    EXPECT_FALSE(prop->PlaceInRenderer(true)) << "no placeable object";
    EXPECT_FALSE(prop->IsFlagSet(kVX9OccupantFlagInManager));

    FakePlaceable placeable;
    prop->SetPlaceableObject(&placeable);
    EXPECT_TRUE(prop->PlaceInRenderer(true)); // files the prop first
    EXPECT_TRUE(prop->IsFlagSet(kVX9OccupantFlagInManager | kVX9OccupantFlagModelsInRenderer));
    EXPECT_TRUE(placeable.visible);
    EXPECT_TRUE(prop->PlaceInOccupantManager(true)) << "already filed";
    prop->SetVisibility(false, true);
    prop->SetState(1);
    EXPECT_TRUE(prop->PlaceInOccupantManager(false));
    EXPECT_FALSE(placeable.visible) << "hidden before it is taken out";
    EXPECT_FALSE(prop->IsFlagSet(kVX9OccupantFlagInManager));
    EXPECT_TRUE(prop->PlaceInOccupantManager(false)) << "already out";
    prop->Shutdown();
    EXPECT_EQ(Delivered(), (std::vector<uint32>{kVX9MsgOccupantCreated, kVX9MsgOccupantInserted,
                                                kVX9MsgOccupantChanged, kVX9MsgPropStateChanged,
                                                kVX9MsgOccupantRemoved, kVX9MsgOccupantDestroyed}));
    prop->SetPlaceableObject(nullptr);
}

TEST_F(Prop, TheManagersReferenceMayBeTheLastOne) {
    cVX9PropOccupant* prop = new cVX9PropOccupant;
    const float size[3] = {4, 4, 4};
    prop->SetSize(size);
    prop->AddRef();
    ASSERT_TRUE(prop->PlaceInOccupantManager(true));
    prop->Release(); // only the manager holds it now
    EXPECT_TRUE(prop->PlaceInOccupantManager(false));
}

TEST_F(Prop, AnimationTicksAdvanceAnimatedModelsByDilatedTime) {
    for (size_t count : {3u, 12u}) { // fewer than eight models, and more
        auto prop = NewProp();
        FakePlaceable placeable;
        std::vector<FakeAnimatedModel> models(count);
        FakeStillModel still;
        placeable.models.push_back(&still);
        for (FakeAnimatedModel& m : models)
            placeable.models.push_back(&m);
        prop->SetPlaceableObject(&placeable);
        simulator.dilation = 2.0f;
        ticks->AddTickableObject(prop.get(), 0);
        ticks->Tick(16.0f);
        ticks->Tick(4.0f);
        ticks->RemoveTickableObject(prop.get(), 0);
        for (const FakeAnimatedModel& m : models)
            EXPECT_FLOAT_EQ(m.elapsed, 40.0f);
        prop->SetPlaceableObject(nullptr);
    }
}

// A kind made from the prop without its own allocator is larger than the prop: the prop's operator
// new must still give it a block of its own size (the sanitizer sees any write past the block).
class LargerProp : public cVX9PropOccupant {
public:
    LargerProp() { std::fill(std::begin(extra), std::end(extra), uint8(0xA5)); }
    uint8 extra[512];
};

TEST_F(Prop, OperatorNewServesTheRequestedSize) {
    EXPECT_EQ(cVX9PropOccupant::sAllocator.ElementSize(), sizeof(cVX9PropOccupant));
    cJNAutoRefCount<LargerProp> larger(new LargerProp);
    EXPECT_EQ(larger->extra[511], 0xA5);
    larger->SetState(3);
}

TEST_F(Prop, RemovalLocksDoNotWrap) {
    auto prop = NewProp();
    for (int i = 0; i < 300; ++i)
        prop->SetRemovalFlags(1);
    EXPECT_FALSE(prop->CanRemove(1));
    for (int i = 0; i < 299; ++i)
        prop->UnsetRemovalFlags(1);
    EXPECT_FALSE(prop->CanRemove(1));
    prop->UnsetRemovalFlags(1);
    EXPECT_TRUE(prop->CanRemove(1));
}

TEST_F(Prop, SavedAndReadBackByteForByte) {
    auto prop = NewProp();
    prop->SetPropType(0x5555AAAA);
    const float min[3] = {1, 2, 3}, max[3] = {4, 5, 6};
    prop->SetBoundingBox(min, max);
    prop->SetOrientation(2);
    prop->SetState(7);
    prop->SetTimeOfDayRange(19.5f, 6.25f);
    simulator.SetDate(6, 5, 2002);
    prop->SetSimulatorDateRange(365, 4, 6, 3);
    prop->SetRandomChance(42);
    prop->SetPropUsage(4);
    prop->SetLotTag(99);
    prop->SetFlag(kVX9OccupantFlagRubble | kVX9OccupantFlagModelsInRenderer | kVX9OccupantFlagAnimated);
    const std::vector<uint8> bytes = PropRecordBytes(*prop);

    // The layout: u16 version 6, the occupant record, then the prop's own fields.
    cJNMemOStream base;
    ASSERT_TRUE(prop->cVX9Occupant::Write(base));
    ASSERT_EQ(bytes.size(), 2 + base.GetSize() + 56);
    EXPECT_EQ(bytes[0], 6);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(std::vector<uint8>(bytes.begin() + 2, bytes.begin() + 2 + base.GetSize()),
              std::vector<uint8>(base.GetData(), base.GetData() + base.GetSize()));
    cJNMemOStream own;
    own.SetUint32(0x5555AAAA);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        own.SetFloat32(v);
    for (uint8 b : {2, 7, 195, 62, 1}) // orientation, state, time of day 19.5 and 6.2 in tenths, window
        own.SetUint8(b);
    own.SetUint32(365);
    own.SetUint32(4);
    own.SetUint32(prop->GetDateWindowStart());
    own.SetUint32(prop->GetDateWindowEnd());
    own.SetUint8(42);
    own.SetUint8(4);
    own.SetUint32(99);
    own.SetUint8(prop->GetPropTimerBitfield());
    EXPECT_EQ(std::vector<uint8>(bytes.begin() + 2 + base.GetSize(), bytes.end()),
              std::vector<uint8>(own.GetData(), own.GetData() + own.GetSize()));
    // 5 June 2002 lies in the window of 3 to 7 June: active, the next one starts in 2003.
    EXPECT_TRUE(prop->GetPropTimerState(Mask::kPropTimerDate));
    EXPECT_EQ(prop->GetDateWindowStart(), Day(6, 3, 2003));
    EXPECT_EQ(prop->GetDateWindowEnd(), Day(6, 7, 2002));

    auto copy = NewProp();
    cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
    ASSERT_TRUE(copy->Read(in));
    EXPECT_EQ(PropRecordBytes(*copy), bytes);
    EXPECT_EQ(copy->GetPropType(), 0x5555AAAAu);
    EXPECT_EQ(copy->GetPropTimerBitfield(), prop->GetPropTimerBitfield());
    EXPECT_EQ(copy->GetDateWindowStart(), prop->GetDateWindowStart());
    EXPECT_EQ(copy->GetFlags(), kVX9OccupantFlagVisible | kVX9OccupantFlagRubble)
        << "run-time flags are not kept";

    // Every shorter record is refused, and leaves the prop's fields as they were.
    for (uint32 n = 0; n < bytes.size(); ++n) {
        auto cut = NewProp();
        cut->SetState(9);
        cJNMemIStream part(bytes.data(), n);
        EXPECT_FALSE(cut->Read(part)) << n;
        EXPECT_EQ(cut->GetState(), 9) << n;
    }

    // Version 5 has no timer bits: all four read as set. A version from the future is refused.
    std::vector<uint8> v5(bytes.begin(), bytes.end() - 1);
    v5[0] = 5;
    auto old = NewProp();
    cJNMemIStream in5(v5.data(), static_cast<uint32>(v5.size()));
    ASSERT_TRUE(old->Read(in5));
    EXPECT_EQ(old->GetPropTimerBitfield(), 0xF);
    std::vector<uint8> v7 = bytes;
    v7[0] = 7;
    cJNMemIStream in7(v7.data(), static_cast<uint32>(v7.size()));
    EXPECT_FALSE(NewProp()->Read(in7));
}
