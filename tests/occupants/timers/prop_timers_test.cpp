#include <gtest/gtest.h>

#include <algorithm>

#include "city/simulator/vx9_simulator_interface.h"
#include "occupants/timers/timers_world.h"
#include "sim/services/vx9_power_simulator_interface.h"

using namespace devtest;

namespace {

using Mask = cIVX9PropOccupant::tPropTimerMask;

class PropTimersTest : public TimersWorld {
protected:
    PropTimersTest() { developer->Init(); }

    static uint32 Refs(cIVX9Occupant* object) {
        const uint32 count = object->AddRef();
        object->Release();
        return count - 1;
    }
    // How many of the props show the night state.
    static uint32 AtNight(const std::vector<cVX9PropOccupant*>& props) {
        uint32 n = 0;
        for (cVX9PropOccupant* prop : props)
            n += prop->GetState() == kVX9PropStateOff ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(PropTimersTest, PropsAreSortedIntoTheirListsAsTheyEnterAndLeaveTheCity) {
    cVX9PropOccupant* lamp = Place(40, 40, NightChange());
    cVX9PropOccupant* clock = Place(60, 40, TimeOfDay(20.0f, 6.0f));
    cVX9PropOccupant* flare = Place(80, 40, Trigger(0x77));
    cVX9PropOccupant* pump = Place(100, 40, Power());
    cVX9PropOccupant* fair = Place(120, 40, DateWindow(365, 5, 7, 4));
    cVX9PropOccupant* preview = Place(140, 40, [](cIVXPropertyHolder* h) {
        cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyPreviewMarker, true);
        cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyNightChange, uint8(1));
    });
    const cVX9PropTimers& timers = developer->Timers();
    EXPECT_EQ(timers.NightChangeProps(), std::vector<cIVX9PropOccupant*>{lamp});
    EXPECT_EQ(timers.TimeOfDayProps(), std::vector<cIVX9PropOccupant*>{clock});
    ASSERT_EQ(timers.TriggerTable().count(0x77), 1u);
    EXPECT_EQ(timers.TriggerTable().at(0x77), std::vector<cIVX9PropOccupant*>{flare});
    EXPECT_EQ(timers.PowerProps(), std::vector<cIVX9PropOccupant*>{pump});
    EXPECT_EQ(timers.DateProps(), std::vector<cIVX9PropOccupant*>{fair});
    (void)preview;

    // A timed prop with only a time-of-day window starts with the other three bits set.
    EXPECT_EQ(clock->GetPropTimerBitfield() & 0xE, 0xE);
    EXPECT_EQ(clock->GetState(), kVX9PropStateOff); // outside its window (the clock is absent: no bit 0x1)

    for (cVX9PropOccupant* prop : {lamp, clock, flare, pump, fair})
        Unplace(prop);
    EXPECT_TRUE(timers.NightChangeProps().empty());
    EXPECT_TRUE(timers.TimeOfDayProps().empty());
    EXPECT_TRUE(timers.TriggerTable().empty()); // the id's last prop went, so did the id
    EXPECT_TRUE(timers.PowerProps().empty());
    EXPECT_TRUE(timers.DateProps().empty());
}

TEST_F(PropTimersTest, TimeOfDayWindowsPassMidnightAndWaitForTheClockToMove) {
    cVX924HourClock hours;
    hours.AddRef();
    QP::sp24HourClock = &hours;
    cVX9PropOccupant* lamp = Place(40, 40, TimeOfDay(20.0f, 6.0f));
    const struct {
        uint32 hour, minute;
        bool active;
    } steps[] = {{23, 0, true}, {5, 0, true}, {12, 0, false}, {12, 15, false}, {20, 0, true}};
    for (const auto& step : steps) {
        hours.SetHour(step.hour);
        hours.SetMinute(step.minute);
        Send(kVX9MsgClockFiveMinutes);
        EXPECT_EQ(lamp->GetPropTimerState(Mask::kPropTimerTimeOfDay), step.active)
            << step.hour << ":" << step.minute;
    }
    // The first update always runs (last hour -100); one 0.25 hours later does not.
    hours.SetHour(21);
    hours.SetMinute(0);
    Send(kVX9MsgClockFiveMinutes);
    EXPECT_FLOAT_EQ(developer->Timers().LastHour(), 21.0f);
    lamp->SetPropTimerState(Mask::kPropTimerTimeOfDay, false);
    hours.SetMinute(15);
    Send(kVX9MsgClockFiveMinutes);
    EXPECT_FLOAT_EQ(developer->Timers().LastHour(), 21.0f);
    EXPECT_FALSE(lamp->GetPropTimerState(Mask::kPropTimerTimeOfDay));
    QP::sp24HourClock = nullptr;
}

TEST_F(PropTimersTest, NightSwitchingGoesInBatchesOfAnEighth) {
    for (const uint32 count : {17u, 16u}) {
        std::vector<cVX9PropOccupant*> lamps;
        for (uint32 i = 0; i < count; ++i)
            lamps.push_back(Place(16.0f * i + 8, 8.0f + count, NightChange()));
        EXPECT_FALSE(Tick(500)); // nothing pending
        Send(kVX9MsgLightingNightBegan);
        const uint32 batch = count == 17 ? 3 : 2;
        EXPECT_EQ(developer->Timers().BatchSize(), batch);
        EXPECT_TRUE(Tick(150)); // 150 ms: no step yet
        EXPECT_EQ(AtNight(lamps), 0u);
        EXPECT_TRUE(Tick(51)); // past 200 ms: one step
        EXPECT_EQ(AtNight(lamps), batch);
        uint32 steps = 1;
        while (developer->Timers().PendingSwitch() != cVX9PropTimers::kSwitchNone) {
            EXPECT_TRUE(Tick(201));
            ++steps;
            ASSERT_LE(steps, 9u);
        }
        EXPECT_EQ(AtNight(lamps), count);
        // 17: the sixth step switches the last two and ends; 16: a ninth step ends the switch.
        EXPECT_EQ(steps, count == 17 ? 6u : 9u);
        Send(kVX9MsgLightingDayBegan);
        while (developer->Timers().PendingSwitch() != cVX9PropTimers::kSwitchNone)
            Tick(300);
        EXPECT_EQ(AtNight(lamps), 0u);
        for (cVX9PropOccupant* lamp : lamps)
            Unplace(lamp);
    }
    // No lamps: a switch ends at its first step instead of staying pending.
    Send(kVX9MsgLightingNightBegan);
    EXPECT_TRUE(Tick(201));
    EXPECT_FALSE(Tick(201));

    // A lamp placed while a switch begun over no lamps is pending: the switch still comes to an end.
    Send(kVX9MsgLightingDayBegan);
    EXPECT_EQ(developer->Timers().BatchSize(), 0u);
    cVX9PropOccupant* late = Place(8.0f, 8.0f, NightChange());
    EXPECT_TRUE(Tick(201));
    EXPECT_TRUE(Tick(201));
    EXPECT_EQ(developer->Timers().PendingSwitch(), cVX9PropTimers::kSwitchNone);
    EXPECT_FALSE(Tick(201));
    Unplace(late);
}

// Lamps taken away while a switch is under way, one already switched and one still waiting: every
// lamp that stays is switched all the same.
TEST_F(PropTimersTest, LampsRemovedDuringASwitchLeaveNoOtherLampBehind) {
    std::vector<cVX9PropOccupant*> lamps;
    for (uint32 i = 0; i < 16; ++i)
        lamps.push_back(Place(16.0f * i + 8, 8.0f, NightChange()));
    Send(kVX9MsgLightingNightBegan);
    EXPECT_TRUE(Tick(201));
    EXPECT_TRUE(Tick(201));
    ASSERT_EQ(AtNight(lamps), 4u);
    const auto done = std::find_if(lamps.begin(), lamps.end(),
                                   [](cVX9PropOccupant* p) { return p->GetState() == kVX9PropStateOff; });
    const auto waiting = std::find_if(lamps.begin(), lamps.end(),
                                      [](cVX9PropOccupant* p) { return p->GetState() != kVX9PropStateOff; });
    cVX9PropOccupant* gone[2] = {*done, *waiting};
    for (cVX9PropOccupant* lamp : gone) {
        Unplace(lamp);
        lamps.erase(std::find(lamps.begin(), lamps.end(), lamp));
    }
    for (int steps = 0; developer->Timers().PendingSwitch() != cVX9PropTimers::kSwitchNone; ++steps) {
        ASSERT_LT(steps, 9);
        EXPECT_TRUE(Tick(201));
    }
    EXPECT_EQ(AtNight(lamps), 14u);
    for (cVX9PropOccupant* lamp : lamps)
        Unplace(lamp);
}

TEST_F(PropTimersTest, UnpoweredLampsStayDarkAtNightAndPowerChangesFollow) {
    power.unpowered.insert({2, 2});
    cVX9PropOccupant* dark = Place(2 * 16 + 8, 2 * 16 + 8, NightChange());
    cVX9PropOccupant* lit = Place(3 * 16 + 8, 2 * 16 + 8, NightChange());
    cVX9PropOccupant* pump = Place(2 * 16 + 4, 2 * 16 + 4, Power());
    EXPECT_FALSE(pump->GetPropTimerState(Mask::kPropTimerPower));
    developer->Timers().SwitchNightChangeProps(true);
    EXPECT_EQ(dark->GetState(), kVX9PropStateOn);
    EXPECT_EQ(lit->GetState(), kVX9PropStateOff);
    // A lamp placed at night on a powered cell comes on at once.
    Send(kVX9MsgLightingNightBegan);
    cVX9PropOccupant* late = Place(4 * 16 + 8, 2 * 16 + 8, NightChange());
    EXPECT_EQ(late->GetState(), kVX9PropStateOff);
    power.unpowered.clear();
    Send(kVX9MsgPowerChanged, 0, 0, 5, 5);
    EXPECT_TRUE(pump->GetPropTimerState(Mask::kPropTimerPower));
    power.unpowered.insert({2, 2});
    Send(kVX9MsgPowerChanged, 3, 3, 5, 5); // a rectangle without the pump's cell changes nothing
    EXPECT_TRUE(pump->GetPropTimerState(Mask::kPropTimerPower));
    Send(kVX9MsgPowerChanged, 2, 2, 2, 2);
    EXPECT_FALSE(pump->GetPropTimerState(Mask::kPropTimerPower));
}

// Street night-change props in the changed rectangle follow their cell's power: dark without it,
// lit with it at night; props of other kinds and outside the rectangle are left.
TEST_F(PropTimersTest, PowerChangesSwitchTheStreetLampsOfTheRectangle) {
    auto street = [&](int32 x, int32 z, uint8 nightChange, uint8 state) {
        TestProp* prop = MakePlacedProp(propManager, 0x5000, 0, x, z);
        cVXPropertyHelp::SetPropertyValue(prop->AsPropertyHolder(), kVX9PropertyNightChange, nightChange);
        prop->SetState(state);
        propManager.AddStreetProp(x, z, prop);
        prop->cVX9Occupant::Release(); // the prop manager holds it
        return prop;
    };
    TestProp* lamp = street(2, 2, 1, kVX9PropStateOff);
    TestProp* sign = street(2, 2, 0, kVX9PropStateOff);
    TestProp* far = street(7, 7, 1, kVX9PropStateOff);
    power.unpowered.insert({2, 2});
    power.unpowered.insert({7, 7});
    Send(kVX9MsgPowerChanged, 1, 1, 3, 3);
    EXPECT_EQ(lamp->GetState(), kVX9PropStateOn) << "no power: dark";
    EXPECT_EQ(sign->GetState(), kVX9PropStateOff) << "not a night-change prop";
    EXPECT_EQ(far->GetState(), kVX9PropStateOff) << "outside the rectangle";

    power.unpowered.clear();
    Send(kVX9MsgPowerChanged, 1, 1, 3, 3);
    EXPECT_EQ(lamp->GetState(), kVX9PropStateOn) << "powered by day: stays dark";
    Send(kVX9MsgLightingNightBegan);
    lamp->SetState(kVX9PropStateOn);
    Send(kVX9MsgPowerChanged, 2, 2, 2, 2);
    EXPECT_EQ(lamp->GetState(), kVX9PropStateOff) << "powered at night: lit";
}

TEST_F(PropTimersTest, TriggersSetTheirPropsAndWaitWithoutAView) {
    view.triggers[0x10] = true;
    cVX9PropOccupant* on = Place(40, 40, Trigger(0x10));
    cVX9PropOccupant* off = Place(60, 40, Trigger(0x11));
    EXPECT_TRUE(on->GetPropTimerState(Mask::kPropTimerTrigger));
    EXPECT_FALSE(off->GetPropTimerState(Mask::kPropTimerTrigger));
    Send(kVX9MsgEffectTrigger, 0x11, 1);
    EXPECT_TRUE(off->GetPropTimerState(Mask::kPropTimerTrigger));
    EXPECT_TRUE(on->GetPropTimerState(Mask::kPropTimerTrigger));
    Send(kVX9MsgEffectTrigger, 0x10, 0);
    EXPECT_FALSE(on->GetPropTimerState(Mask::kPropTimerTrigger));
    EXPECT_EQ(on->GetState(), kVX9PropStateOff);
    // Without a city view the trigger bit is not touched and the prop waits in no list.
    QP::spView3D = nullptr;
    cVX9PropOccupant* orphan = Place(80, 40, Trigger(0x12));
    EXPECT_FALSE(orphan->GetPropTimerState(Mask::kPropTimerTrigger));
    EXPECT_EQ(developer->Timers().TriggerTable().count(0x12), 0u);
}

TEST_F(PropTimersTest, PropsFollowTheStateOfTheirLot) {
    TestLot& lot = AddLot(3, 3, 0, 1.0f);
    lot.state = kVX9LotStateConstructing;
    TestProp* crane = MakePlacedProp(propManager, 0x6000, 1, 3, 3);
    cVXPropertyHelp::SetPropertyValue(crane->AsPropertyHolder(), kVX9PropertyLotStateShown, uint8(2));
    TestProp* plain = MakePlacedProp(propManager, 0x6001, 2, 3, 3);
    plain->SetState(7);
    propManager.AddLotProp(&lot, crane);
    propManager.AddLotProp(&lot, plain);
    crane->Release();
    plain->Release();
    Send(kVX9MsgPropDeveloperLotUpdate, 3, 3);
    EXPECT_EQ(crane->GetState(), kVX9PropStateOn);
    EXPECT_EQ(plain->GetState(), 7);
    lot.state = kVX9LotStateOccupied;
    Send(kVX9MsgPropDeveloperLotUpdate, 4, 3); // any cell of a 1 x 1 lot elsewhere: nothing
    EXPECT_EQ(crane->GetState(), kVX9PropStateOn);
    Send(kVX9MsgPropDeveloperLotUpdate, 3, 3);
    EXPECT_EQ(crane->GetState(), kVX9PropStateOff);
}

TEST_F(PropTimersTest, SignsAreHeldShownHiddenReseatedAndLetGoAtShutdown) {
    cVX9PropOccupant* near = Place(40, 40, {}, kVX9PropTypeSignpost, terrain.altitude + 0.005f);
    cVX9PropOccupant* far = Place(70, 40, {}, kVX9PropTypeSignpost, terrain.altitude + 0.5f);
    cVX9PropOccupant* label = Place(100, 40, {}, kVX9PropTypeTextDecal, 3.0f);
    ASSERT_EQ(developer->Timers().SignsAndLabels().size(), 3u);
    const uint32 held = Refs(near);

    near->SetFlag(kVX9OccupantFlagModelsInRenderer);
    developer->ShowSignsAndLabels(true); // already visible: no flag changes
    EXPECT_TRUE(near->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    EXPECT_FALSE(far->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    developer->ToggleSignsAndLabels();
    EXPECT_FALSE(developer->AreSignsAndLabelsVisible());
    EXPECT_FALSE(near->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    developer->ShowSignsAndLabels(true);
    EXPECT_TRUE(far->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    EXPECT_TRUE(label->IsFlagSet(kVX9OccupantFlagModelsInRenderer));

    Send(kVX9MsgTerrainChanged);
    float p[3];
    near->GetPosition(p);
    EXPECT_FLOAT_EQ(p[1], terrain.altitude + 0.005f);
    far->GetPosition(p);
    EXPECT_FLOAT_EQ(p[1], terrain.altitude);
    label->GetPosition(p);
    EXPECT_FLOAT_EQ(p[1], 3.0f); // labels are not re-seated
    terrain.water = 20.0f;
    Send(kVX9MsgTerrainModified);
    near->GetPosition(p);
    EXPECT_FLOAT_EQ(p[1], 20.0f);

    // The list holds a reference per sign and lets go of all of them at shutdown.
    Deliver(); // the posted moves hold references too
    developer->Shutdown();
    EXPECT_TRUE(developer->Timers().SignsAndLabels().empty());
    EXPECT_EQ(Refs(near), held - 1);
}

TEST_F(PropTimersTest, ARemovedStreetPieceTakesTheLabelsOfItsFirstCellAlong) {
    cVX9PropOccupant* label = Place(2 * 16 + 8, 3 * 16 + 8, {}, kVX9PropTypeTextDecal);
    cVX9PropOccupant* elsewhere = Place(5 * 16 + 8, 3 * 16 + 8, {}, kVX9PropTypeTextDecal);
    cVX9PropOccupant* post = Place(2 * 16 + 4, 3 * 16 + 4, {}, kVX9PropTypeSignpost);
    // A street piece over cells (2, 3) to (3, 3), announced as a removed network occupant.
    cJNAutoRefCount<cVX9PropOccupant> piece(new cVX9PropOccupant);
    const float lo[3] = {2 * 16 + 1, 0, 3 * 16 + 1}, hi[3] = {4 * 16 - 1, 1, 3 * 16 + 15};
    piece->SetBoundingBox(lo, hi);
    developer->DoMessage(MakeMessage(kVX9MsgOccupantRemoved, 0, 1, kVX9OccupantTypeNetwork, 0,
                                     static_cast<cIVX9Occupant*>(piece.get()),
                                     static_cast<cIVX9Occupant*>(piece.get())));
    Deliver();
    EXPECT_EQ(propManager.removedOccupants, std::vector<cIVX9Occupant*>{label});
    EXPECT_FALSE(label->IsFlagSet(kVX9OccupantFlagInManager));
    EXPECT_TRUE(elsewhere->IsFlagSet(kVX9OccupantFlagInManager));
    EXPECT_TRUE(post->IsFlagSet(kVX9OccupantFlagInManager));
    EXPECT_EQ(developer->Timers().SignsAndLabels().size(), 2u);
}

TEST_F(PropTimersTest, TheNightShuffleComesFromTheDevelopersOwnSeededGenerator) {
    cJNAutoRefCount<cVX9PropDeveloper> twin(new cVX9PropDeveloper), other(new cVX9PropDeveloper);
    twin->SetSeed(12345);
    other->SetSeed(54321);
    twin->Init();
    other->Init();
    std::vector<cIVX9PropOccupant*> placedOrder;
    for (int i = 0; i < 12; ++i)
        placedOrder.push_back(Place(16.0f * i + 8, 24, NightChange()));
    for (cVX9PropDeveloper* d : {developer.get(), twin.get(), other.get()}) {
        ASSERT_EQ(d->Timers().NightChangeProps(), placedOrder);
        d->DoMessage(MakeMessage(kVX9MsgLightingNightBegan));
    }
    EXPECT_EQ(developer->Timers().NightChangeProps(), twin->Timers().NightChangeProps());
    EXPECT_NE(developer->Timers().NightChangeProps(), placedOrder);
    EXPECT_NE(developer->Timers().NightChangeProps(), other->Timers().NightChangeProps());
    twin->Shutdown();
    other->Shutdown();
}

TEST_F(PropTimersTest, FixedVisualTimesAndTheFinishedCitySwitchAtOnce) {
    cVX924HourClock hours;
    hours.AddRef();
    QP::sp24HourClock = &hours;
    cVX9PropOccupant* lamp = Place(40, 40, NightChange());
    // Following the clock, the clock's own day/night message leaves the switching to the light.
    Send(kVX9MsgClockDayNight, 0, 0);
    EXPECT_EQ(lamp->GetState(), kVX9PropStateOn);
    hours.SetVisualTimeMode(cIVX924HourClock::kFixedMidnight);
    Send(kVX9MsgClockDayNight, 0, 1); // day in fixed midnight: nothing
    EXPECT_EQ(lamp->GetState(), kVX9PropStateOn);
    Send(kVX9MsgClockDayNight, 0, 0);
    EXPECT_EQ(lamp->GetState(), kVX9PropStateOff);
    EXPECT_FALSE(developer->Timers().IsNight()) << "the night flag stays the light's";
    hours.SetVisualTimeMode(cIVX924HourClock::kFixedNoon);
    Send(kVX9MsgClockDayNight, 0, 1);
    EXPECT_EQ(lamp->GetState(), kVX9PropStateOn);

    // The finished city takes night from the light and switches to it at once.
    lighting.night = [] { return true; };
    Send(kVX9MsgCityInitComplete);
    EXPECT_TRUE(developer->Timers().IsNight());
    EXPECT_EQ(lamp->GetState(), kVX9PropStateOff);
    QP::sp24HourClock = nullptr;
}

TEST_F(PropTimersTest, APropFiledAndTakenOutAgainBeforeTheNewsArrivesIsLetGoOnce) {
    // The manager posts its news: the developer hears of insertions and removals late, in order.
    const PropSetup all = Both(Both(NightChange(), TimeOfDay(20.0f, 6.0f)),
                               Both(Both(Trigger(0x91), Power()), DateWindow(365, 5, 7, 4)));
    cVX9PropOccupant* lamp = Place(40, 40, all);
    const uint32 filed = Refs(lamp);
    for (int round = 0; round < 2; ++round) {
        lamp->PlaceInOccupantManager(false);
        lamp->PlaceInOccupantManager(true);
    }
    Deliver();
    const cVX9PropTimers& timers = developer->Timers();
    EXPECT_EQ(timers.NightChangeProps(), std::vector<cIVX9PropOccupant*>{lamp});
    EXPECT_EQ(timers.TimeOfDayProps(), std::vector<cIVX9PropOccupant*>{lamp});
    EXPECT_EQ(timers.PowerProps(), std::vector<cIVX9PropOccupant*>{lamp});
    EXPECT_EQ(timers.DateProps(), std::vector<cIVX9PropOccupant*>{lamp});
    EXPECT_EQ(Refs(lamp), filed);

    // Taken out for good, and news of a prop the developer never heard of changes nothing.
    Unplace(lamp);
    cJNAutoRefCount<cVX9PropOccupant> stranger(new cVX9PropOccupant);
    all(stranger->AsPropertyHolder());
    developer->DoMessage(MakeMessage(kVX9MsgOccupantRemoved, 0, 0, kVX9OccupantTypeProp, 0, nullptr,
                                     stranger->AsOccupant()));
    EXPECT_TRUE(timers.NightChangeProps().empty());
    EXPECT_TRUE(timers.TimeOfDayProps().empty());
    EXPECT_TRUE(timers.TriggerTable().empty());
    EXPECT_TRUE(timers.PowerProps().empty());
    EXPECT_TRUE(timers.DateProps().empty());
    EXPECT_EQ(Refs(lamp), 1u) << "only the test's own reference is left";
}
