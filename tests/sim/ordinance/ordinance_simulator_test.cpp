// The ordinance simulator: availability, enactment and the money they book, the monthly pass,
// the effect queries and the record.
#include <gtest/gtest.h>

#include "persist/savegame/reference_streams.h"
#include "sim/ordinance/ordinance_fixture.h"
#include "sim/ordinance/vx9_ordinance_simulator.h"
#include "sim/sim_messages.h"

namespace {

using simtest::FixtureOrdinance;

struct Ordinances {
    cJNAutoRefCount<cVX9OrdinanceSimulator> sim{new cVX9OrdinanceSimulator};
    FixtureOrdinance* Add(uint32 id, bool available, const char* name = "Fixture") {
        cJNAutoRefCount<FixtureOrdinance> o(new FixtureOrdinance(id, name));
        o->conditions = available;
        EXPECT_TRUE(sim->AddOrdinance(o.get()));
        return o.get();
    }
};

std::vector<simtest::Delivered> OfType(const std::vector<simtest::Delivered>& seen, uint32 type) {
    std::vector<simtest::Delivered> out;
    for (const auto& d : seen)
        if (d.type == type)
            out.push_back(d);
    return out;
}

TEST(Ordinances, EnactingAndRepealingBookOncePerChangeAndTheMonthSettlesTheBalance) {
    simtest::MessageWorld world;
    Ordinances o;
    FixtureOrdinance* law = o.Add(0xA100, true);
    law->enact = -500;
    law->repeal = -100;
    world.Deliver();
    EXPECT_TRUE(o.sim->SetOrdinanceOn(0xA100, true));
    EXPECT_TRUE(o.sim->SetOrdinanceOn(0xA100, true)) << "already on: nothing booked";
    EXPECT_TRUE(o.sim->SetOrdinanceOn(0xA100, false));
    EXPECT_EQ(o.sim->GetPendingBalance(), -600);
    const auto switched = OfType(world.Deliver(), kVX9MsgOrdinanceSwitched);
    ASSERT_EQ(switched.size(), 2u);
    EXPECT_EQ(switched[0].d2, 0xA100u);
    EXPECT_EQ(switched[0].d3, 1u);
    EXPECT_EQ(switched[1].d3, 0u);
    o.sim->DoMonthlyPass();
    EXPECT_EQ(o.sim->GetOrdinanceMonthlyExpense(), 600);
    EXPECT_EQ(o.sim->GetOrdinanceMonthlyIncome(), 0);
    EXPECT_EQ(o.sim->GetPendingBalance(), 0);
    EXPECT_FALSE(o.sim->SetOrdinanceOn(0xBEEF, true));
}

TEST(Ordinances, AnOrdinanceEnactedWhileUnavailablePaysItsFeeOnce) {
    simtest::MessageWorld world;
    Ordinances o;
    FixtureOrdinance* law = o.Add(0xA200, false);
    law->enact = -250;
    EXPECT_TRUE(o.sim->SetOrdinanceOn(0xA200, true));
    EXPECT_TRUE(o.sim->SetOrdinanceOn(0xA200, true));
    EXPECT_FALSE(o.sim->IsOrdinanceOn(0xA200));
    EXPECT_EQ(o.sim->GetPendingBalance(), -250);
    world.Deliver();
    EXPECT_TRUE(o.sim->SetOrdinanceAvailable(0xA200, true));
    EXPECT_TRUE(o.sim->IsOrdinanceOn(0xA200));
    EXPECT_EQ(o.sim->GetPendingBalance(), -250) << "no second fee when it becomes available";
    const auto seen = world.Deliver();
    ASSERT_EQ(OfType(seen, kVX9MsgOrdinanceSwitched).size(), 1u);
    EXPECT_EQ(OfType(seen, kVX9MsgOrdinanceSwitched)[0].d3, 1u);
}

TEST(Ordinances, TheMonthBooksInForceAmountsAndRepealsWhatNoLongerQualifies) {
    simtest::MessageWorld world;
    Ordinances o;
    FixtureOrdinance* income = o.Add(0xA301, true);
    FixtureOrdinance* cost = o.Add(0xA302, true);
    FixtureOrdinance* nothing = o.Add(0xA303, true);
    FixtureOrdinance* later = o.Add(0xA304, false);
    income->monthly = 300;
    cost->monthly = -120;
    cost->repeal = -40;
    for (uint32 id : {0xA301u, 0xA302u, 0xA303u})
        o.sim->SetOrdinanceOn(id, true);
    (void)nothing;
    cost->conditions = false;
    later->conditions = true;
    world.Deliver();
    o.sim->DoMonthlyPass();
    EXPECT_EQ(o.sim->GetOrdinanceMonthlyIncome(), 300);
    EXPECT_EQ(o.sim->GetOrdinanceMonthlyExpense(), 120);
    EXPECT_FALSE(o.sim->IsOrdinanceAvailable(0xA302));
    EXPECT_TRUE(o.sim->IsOrdinanceAvailableButOff(0xA304));
    EXPECT_EQ(o.sim->GetPendingBalance(), -40) << "the repeal goes to next month";
    const auto seen = world.Deliver();
    // The repeal is announced before the ordinance stops being available.
    size_t repealAt = seen.size(), unavailableAt = seen.size();
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].type == kVX9MsgOrdinanceSwitched && seen[i].d2 == 0xA302 && repealAt == seen.size())
            repealAt = i;
        if (seen[i].type == kVX9MsgOrdinanceAvailabilityChanged && seen[i].d2 == 0xA302)
            unavailableAt = i;
    }
    EXPECT_LT(repealAt, unavailableAt);
    EXPECT_EQ(OfType(seen, kVX9MsgOrdinanceMonthDone).size(), 1u);
}

TEST(Ordinances, CountsArraysAndNames) {
    Ordinances o;
    for (uint32 id : {0xA405u, 0xA401u, 0xA403u, 0xA402u, 0xA404u})
        o.Add(id, true, id == 0xA403 ? "Smoke Detectors" : "Other");
    uint32 ids[2] = {};
    uint32 count = 2;
    EXPECT_EQ(o.sim->GetOrdinanceAvailableArray(ids, count), 5u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[0], 0xA401u);
    EXPECT_EQ(ids[1], 0xA402u);
    EXPECT_EQ(o.sim->GetOrdinanceIDByName(cJNString("smoke DETECTORS")), 0xA403u);
    EXPECT_EQ(o.sim->GetOrdinanceIDByName(cJNString("Smoke")), 0u);
    EXPECT_EQ(o.sim->GetOrdinanceOnCount(), 0u);
}

TEST(Ordinances, EffectsSumAndMultiplyOverTheOrdinancesInForceOnly) {
    Ordinances o;
    EXPECT_EQ(o.sim->GetCumulativeFactor(0x0911E117, 0), 1.0f);
    EXPECT_EQ(o.sim->GetCumulativeOffset(0xAA5B8407, 0), 0);
    FixtureOrdinance* a = o.Add(0xA501, true);
    FixtureOrdinance* b = o.Add(0xA502, true);
    FixtureOrdinance* off = o.Add(0xA503, true);
    cVXPropertyHelp::SetPropertyValue(a->properties.get(), 0x0911E117, 0.5f);
    cVXPropertyHelp::SetPropertyValue(b->properties.get(), 0x0911E117, std::vector<float>{0.8f, 0.25f});
    cVXPropertyHelp::SetPropertyValue(off->properties.get(), 0x0911E117, 0.1f);
    cVXPropertyHelp::SetPropertyValue(a->properties.get(), 0xAA5B8407, int32(-7));
    cVXPropertyHelp::SetPropertyValue(b->properties.get(), 0xAA5B8407, std::vector<uint32>{4, 5, 6});
    cVXPropertyHelp::SetPropertyValue(off->properties.get(), 0xAA5B8407, int32(100));
    o.sim->SetOrdinanceOn(0xA501, true);
    o.sim->SetOrdinanceOn(0xA502, true);
    EXPECT_FLOAT_EQ(o.sim->GetCumulativeFactor(0x0911E117, 0), 0.4f);
    EXPECT_FLOAT_EQ(o.sim->GetCumulativeFactor(0x0911E117, 1), 0.125f);
    EXPECT_FLOAT_EQ(o.sim->GetCumulativeFactor(0x0911E117, 2), 0.5f) << "past an array's end counts as 1";
    EXPECT_EQ(o.sim->GetCumulativeOffset(0xAA5B8407, 1), -2);
    EXPECT_EQ(o.sim->GetCumulativeOffset(0xAA5B8407, 3), -7) << "past an array's end counts as 0";
}

TEST(Ordinances, TheRecordKeepsOrdinancesAndMoneyAndRefusesOtherVersions) {
    Ordinances o;
    FixtureOrdinance* law = o.Add(0xA601, true);
    law->enact = -90;
    o.sim->SetOrdinanceOn(0xA601, true);
    const std::vector<const void*> refs{static_cast<cIVX9Ordinance*>(law)};
    cMemReferenceOStream out(refs);
    ASSERT_TRUE(o.sim->Write(out));
    const std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());

    cJNAutoRefCount<FixtureOrdinance> copy(new FixtureOrdinance(0xA601));
    copy->available = copy->on = true;
    const std::vector<cIKWSerializable*> table{copy.get()};
    cJNAutoRefCount<cVX9OrdinanceSimulator> read(new cVX9OrdinanceSimulator);
    {
        cMemReferenceIStream in(bytes.data(), uint32(bytes.size()), table);
        ASSERT_TRUE(read->Read(in));
    }
    EXPECT_TRUE(read->IsOrdinanceOn(0xA601));
    EXPECT_EQ(read->GetPendingBalance(), -90);
    auto other = bytes;
    other[0] = 3;
    cJNAutoRefCount<cVX9OrdinanceSimulator> refused(new cVX9OrdinanceSimulator);
    cMemReferenceIStream in(other.data(), uint32(other.size()), table);
    EXPECT_FALSE(refused->Read(in));
    uint32 none = 0;
    EXPECT_EQ(refused->GetOrdinanceIDArray(nullptr, none), 0u);
}

} // namespace
