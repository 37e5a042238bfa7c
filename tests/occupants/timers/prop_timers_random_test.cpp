// Props of every timed kind, signs among them, filed, taken out, shut down and filed again at random
// (seeded) while the news of it reaches the developer late and night switches, clock, trigger,
// power and sign messages come between. Whenever the news is in, each list holds exactly the filed
// props of its kind, once each; at the end every reference the developer took is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "occupants/timers/timers_world.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "sim/services/vx9_power_simulator_interface.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

using namespace devtest;

namespace timersrandomtest {

constexpr uint32 kSignpost = 0xAB72FBB3;
constexpr uint32 kTextDecal = 0xCB79919B;
constexpr uint32 kTriggers[] = {0x71, 0x72};

class PropTimersRandom : public TimersWorld {
protected:
    PropTimersRandom() : clock(new cVX924HourClock) {
        QP::sp24HourClock = clock.get();
        developer->Init();
    }
    ~PropTimersRandom() override { QP::sp24HourClock = nullptr; }

    struct Lamp {
        cJNAutoRefCount<cVX9PropOccupant> prop;
        bool night = false, timeOfDay = false, power = false, date = false, sign = false;
        uint32 trigger = 0;
        bool filed = false;
    };

    static uint32 Refs(cIVX9Occupant* object) {
        const uint32 count = object->AddRef();
        object->Release();
        return count - 1;
    }
    // The props of the list, as a sorted list with repeats kept.
    static std::vector<cIVX9PropOccupant*> Sorted(std::vector<cIVX9PropOccupant*> list) {
        std::sort(list.begin(), list.end());
        return list;
    }
    std::vector<cIVX9PropOccupant*> Expected(bool Lamp::*kind) const {
        std::vector<cIVX9PropOccupant*> out;
        for (const Lamp& l : lamps)
            if (l.filed && l.*kind)
                out.push_back(l.prop.get());
        return Sorted(out);
    }

    void CheckLists() {
        const cVX9PropTimers& t = developer->Timers();
        EXPECT_EQ(Sorted(t.NightChangeProps()), Expected(&Lamp::night));
        EXPECT_EQ(Sorted(t.TimeOfDayProps()), Expected(&Lamp::timeOfDay));
        EXPECT_EQ(Sorted(t.PowerProps()), Expected(&Lamp::power));
        EXPECT_EQ(Sorted(t.DateProps()), Expected(&Lamp::date));
        EXPECT_EQ(Sorted(t.SignsAndLabels()), Expected(&Lamp::sign));
        for (uint32 id : kTriggers) {
            std::vector<cIVX9PropOccupant*> expected;
            for (const Lamp& l : lamps)
                if (l.filed && l.trigger == id)
                    expected.push_back(l.prop.get());
            const auto it = t.TriggerTable().find(id);
            if (expected.empty())
                EXPECT_EQ(it, t.TriggerTable().end()) << "an emptied trigger stays in the table";
            else if (it != t.TriggerTable().end())
                EXPECT_EQ(Sorted(it->second), Sorted(expected));
            else
                ADD_FAILURE() << "trigger " << id << " missing";
        }
    }

    cJNAutoRefCount<cVX924HourClock> clock;
    std::mt19937 rng{4711};
    std::vector<Lamp> lamps;
};

TEST_F(PropTimersRandom, ListsFollowTheCityThroughLateNewsAndEveryKindOfMessage) {
    for (int i = 0; i < 40; ++i) {
        Lamp l;
        l.night = rng() % 2;
        l.timeOfDay = rng() % 3 == 0;
        l.power = rng() % 3 == 0;
        l.date = rng() % 4 == 0;
        l.trigger = rng() % 3 == 0 ? kTriggers[rng() % 2] : 0;
        const uint32 type = rng() % 5 == 0 ? (rng() % 2 ? kSignpost : kTextDecal) : 0x5000 + i;
        l.sign = type == kSignpost || type == kTextDecal;
        l.prop = new cVX9PropOccupant;
        l.prop->SetPropType(type);
        const float x = 8.0f + float(rng() % 500), z = 8.0f + float(rng() % 500);
        const float lo[3] = {x - 1.0f, 0.0f, z - 1.0f}, hi[3] = {x + 1.0f, 2.0f, z + 1.0f};
        l.prop->SetBoundingBox(lo, hi);
        cIVXPropertyHolder* h = l.prop->AsPropertyHolder();
        if (l.night)
            NightChange()(h);
        if (l.timeOfDay)
            TimeOfDay(float(rng() % 24), float(rng() % 24) + 0.5f)(h);
        if (l.power)
            Power()(h);
        if (l.date)
            DateWindow(rng() % 2 ? 365 : 30, 1 + rng() % 10, uint8(1 + rng() % 12), uint8(1 + rng() % 28))(h);
        if (l.trigger)
            Trigger(l.trigger)(h);
        lamps.push_back(std::move(l));
    }
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        Lamp& l = lamps[rng() % lamps.size()];
        switch (rng() % 12) {
        case 0:
        case 1:
        case 2:
            EXPECT_EQ(l.prop->PlaceInOccupantManager(true), true);
            l.filed = true;
            break;
        case 3:
        case 4:
            EXPECT_TRUE(l.prop->PlaceInOccupantManager(false));
            l.filed = false;
            break;
        case 5: // taken out and shut down, as a bulldozer does
            EXPECT_EQ(manager->RemoveOccupant(l.prop->AsOccupant(), true, 0), l.filed);
            l.filed = false;
            break;
        case 6:
            Send(rng() % 2 ? kVX9MsgLightingNightBegan : kVX9MsgLightingDayBegan);
            break;
        case 7:
            for (int i = rng() % 4; i > 0; --i)
                Tick(250);
            break;
        case 8:
            clock->SetHour(rng() % 24);
            clock->SetMinute(rng() % 60);
            Send(kVX9MsgClockFiveMinutes);
            break;
        case 9:
            Send(kVX9MsgEffectTrigger, kTriggers[rng() % 2], rng() % 2);
            break;
        case 10:
            if (rng() % 2)
                power.unpowered.insert({int32(rng() % 32), int32(rng() % 32)});
            else
                power.unpowered.clear();
            Send(kVX9MsgPowerChanged, 0, 0, 31, 31);
            break;
        default:
            developer->ShowSignsAndLabels(rng() % 2);
            break;
        }
        if (rng() % 4 == 0) {
            Deliver();
            ASSERT_NO_FATAL_FAILURE(CheckLists());
        }
    }
    Deliver();
    CheckLists();
    for (Lamp& l : lamps)
        if (l.filed)
            EXPECT_TRUE(l.prop->PlaceInOccupantManager(false));
    Deliver();
    for (Lamp& l : lamps)
        l.filed = false;
    CheckLists();
    for (Lamp& l : lamps)
        EXPECT_EQ(Refs(l.prop->AsOccupant()), 1u) << "only the test's own reference is left";
}

} // namespace timersrandomtest
