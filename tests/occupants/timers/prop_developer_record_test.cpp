#include <gtest/gtest.h>

#include "city/simulator/vx9_simulator_interface.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "occupants/developer/prop_developer_classes.h"
#include "occupants/filters/occupant_filter_classes.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/props/prop_occupant_classes.h"
#include "occupants/timers/timers_world.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"

using namespace devtest;

namespace {

constexpr uint32 kRecordType = 0x7E57D0E1;

// Little-endian record bytes, written by hand.
struct Bytes {
    std::vector<uint8> data;
    Bytes& u8(uint8 v) {
        data.push_back(v);
        return *this;
    }
    Bytes& u16(uint16 v) { return u8(uint8(v)).u8(uint8(v >> 8)); }
    Bytes& u32(uint32 v) { return u16(uint16(v)).u16(uint16(v >> 16)); }
};

// A developer record without object references: every list empty, the managers null.
Bytes PlainRecord(uint16 version, uint32 scanStep = 1) {
    Bytes b;
    b.u16(version).u8(2);                                            // version, scan state
    b.u8(1).u32(3).u32(1).u32(scanStep).u32(0).u32(0).u32(3).u32(3); // the tract scan
    b.u8(1).u32(0);                                                  // wealth requester made, no requesters
    b.u32(0).u32(0).u32(0);                                          // three null managers
    b.u32(2).u32(1).u32(3).u32(40).u8(1); // switch progress, pending, batch, tick, night
    b.u32(0).u32(0).u32(0).u32(0).u32(0); // night props, triggers, three lists
    if (version >= 5)
        b.u8(0).u32(0); // signs hidden, no signs
    return b;
}

class PropDeveloperRecordTest : public TimersWorld {
protected:
    PropDeveloperRecordTest() {
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        EXPECT_TRUE(VX9RegisterOccupantClasses());
        EXPECT_TRUE(VX9RegisterPropOccupantClasses());
        EXPECT_TRUE(VX9RegisterPropDeveloperClasses());
    }
    cJNString Path() const { return cJNString((folder.Path() + "City - Props.vx9").c_str()); }

    // Saves what `write` writes into record (kRecordType, 0, instance) of a new saved city.
    template <typename Fn> void Save(Fn write) {
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path(), temporary);
        ASSERT_NE(segment, nullptr);
        write(segment);
        ASSERT_TRUE(VX9CommitSaveGame(segment, temporary, Path()));
    }
    // Opens the saved city and hands `read` the segment, its class objects loaded.
    template <typename Fn> void Load(Fn read) {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(Path(), false, true);
        ASSERT_NE(segment, nullptr);
        {
            cJNAutoRefCount<cIVX9DBSegment> city;
            EXPECT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()));
            if (city && city->LoadClassObjects())
                read(segment);
            else
                ADD_FAILURE() << "the saved city's objects do not load";
        }
        EXPECT_TRUE(VX9CloseSaveGame(segment));
    }
    static void WriteRaw(cIKWPersistDBSegment* segment, uint32 instance, const std::vector<uint8>& bytes) {
        cVX9AutoSaveStream record(segment, kRecordType, 0, instance, 1);
        ASSERT_TRUE(record.IsOpen());
        if (!bytes.empty())
            record.GetStream()->SetVoid(bytes.data(), uint32(bytes.size()));
    }

    PersistTestFolder folder;
};

std::vector<uint32> TypesOf(const std::vector<cIVX9PropOccupant*>& props) {
    std::vector<uint32> types;
    for (cIVX9PropOccupant* prop : props)
        types.push_back(prop->GetPropType());
    std::sort(types.begin(), types.end());
    return types;
}

} // namespace

TEST_F(PropDeveloperRecordTest, ADeveloperWithPropsOfEveryKindComesBackFromASavedCity) {
    developer->Init();
    Place(40, 40, NightChange(), 0x5001);
    Place(56, 40, NightChange(), 0x5002);
    Place(72, 40, TimeOfDay(20.0f, 6.0f), 0x5003);
    Place(88, 40, Trigger(0x44), 0x5004);
    Place(104, 40, Trigger(0x44), 0x5005);
    Place(120, 40, Power(), 0x5006);
    Place(136, 40, DateWindow(365, 3, 12, 30), 0x5007);
    Place(152, 40, {}, kVX9PropTypeSignpost);
    Place(168, 40, {}, kVX9PropTypeTextDecal);
    Send(kVX9MsgSimulatorIdle);
    Send(kVX9MsgSimulatorIdle);
    Send(kVX9MsgSimulatorIdle);
    Send(kVX9MsgLightingNightBegan);
    Tick(250);
    Tick(120);
    developer->ShowSignsAndLabels(false);

    Save([&](cIKWPersistDBSegment* segment) {
        cVX9AutoSaveStream record(segment, kRecordType, 0, 1, 1);
        ASSERT_TRUE(record.IsOpen());
        EXPECT_TRUE(
            VX9WriteKWSerializable(*record.GetStream(), static_cast<cIVX9PropDeveloper*>(developer.get())));
    });
    Load([&](cIKWPersistDBSegment* segment) {
        cVX9AutoLoadStream record(segment, kRecordType, 0, 1);
        ASSERT_TRUE(record.IsOpen());
        cJNAutoRefCount<cIVX9PropDeveloper> face;
        ASSERT_TRUE(
            VX9ReadKWSerializable(*record.GetStream(), kIVX9PropDeveloperIID, face.AsPPVoidParam(), false));
        ASSERT_TRUE(face);
        auto* loaded = static_cast<cVX9PropDeveloper*>(face.get());
        EXPECT_EQ(loaded->ScanState(), developer->ScanState());
        EXPECT_EQ(loaded->TractScan().x, developer->TractScan().x);
        EXPECT_EQ(loaded->TractScan().z, developer->TractScan().z);
        EXPECT_EQ(loaded->TractScan().x2, developer->TractScan().x2);
        EXPECT_TRUE(loaded->WealthRequesterMade());
        ASSERT_EQ(loaded->Requesters().size(), 1u);
        EXPECT_NE(loaded->Requesters()[0], developer->Requesters()[0]); // made again by its class id

        const cVX9PropTimers& was = developer->Timers();
        const cVX9PropTimers& is = loaded->Timers();
        EXPECT_EQ(is.PendingSwitch(), cVX9PropTimers::kSwitchToNight);
        EXPECT_EQ(is.SwitchProgress(), was.SwitchProgress());
        EXPECT_EQ(is.BatchSize(), was.BatchSize());
        EXPECT_EQ(is.TickTime(), 120u);
        EXPECT_TRUE(is.IsNight());
        EXPECT_FALSE(loaded->AreSignsAndLabelsVisible());
        EXPECT_EQ(TypesOf(is.NightChangeProps()), (std::vector<uint32>{0x5001, 0x5002}));
        EXPECT_EQ(TypesOf(is.TimeOfDayProps()), std::vector<uint32>{0x5003});
        ASSERT_EQ(is.TriggerTable().count(0x44), 1u);
        EXPECT_EQ(TypesOf(is.TriggerTable().at(0x44)), (std::vector<uint32>{0x5004, 0x5005}));
        EXPECT_EQ(TypesOf(is.PowerProps()), std::vector<uint32>{0x5006});
        EXPECT_EQ(TypesOf(is.DateProps()), std::vector<uint32>{0x5007});
        EXPECT_EQ(TypesOf(is.SignsAndLabels()),
                  (std::vector<uint32>{kVX9PropTypeSignpost, kVX9PropTypeTextDecal}));
        // The loaded props are new objects with their own properties.
        EXPECT_NE(is.NightChangeProps()[0], was.NightChangeProps()[0]);
        loaded->Shutdown();
    });
}

TEST_F(PropDeveloperRecordTest, UnresolvedPropsAreLeftOutRequestersKeepTheirPlaceAndWealthIsMadeAgain) {
    cJNAutoRefCount<cIKWUnknown> filter(KWCOM_CreatecVX9OccupantFilter());
    cJNAutoRefCount<cVX9PropOccupant> lamp(new cVX9PropOccupant);
    lamp->SetPropType(0x5100);
    Save([&](cIKWPersistDBSegment* segment) {
        cVX9AutoSaveStream record(segment, kRecordType, 0, 1, 1);
        cIVX9DBSegmentOStream& out = *record.GetStream();
        out.SetUint16(5);
        out.SetSint8(0);
        out.SetSint8(0);
        for (uint32 v : {0u, 0u, 1u, 0u, 0u, 0u, 0u})
            out.SetUint32(v);
        out.SetUint8(1);
        out.SetUint32(3); // requesters: a filter, a null reference, the filter again
        VX9WriteKWSerializable(out, filter);
        out.SetUint32(0);
        VX9WriteKWSerializable(out, filter);
        for (int m = 0; m < 3; ++m)
            out.SetUint32(0);
        for (uint32 v : {0u, 0u, 0u, 0u})
            out.SetUint32(v);
        out.SetUint8(0);
        out.SetUint32(3); // night-change props: the filter, null, a prop
        VX9WriteKWSerializable(out, filter);
        out.SetUint32(0);
        VX9WriteKWSerializable(out, static_cast<cIVX9PropOccupant*>(lamp.get()));
        out.SetUint32(1); // one trigger entry whose only reference is no prop
        out.SetUint32(0x99);
        out.SetUint32(1);
        VX9WriteKWSerializable(out, filter);
        out.SetUint32(0);
        out.SetUint32(0);
        out.SetUint32(0);
        out.SetUint8(1);
        out.SetUint32(0);

        // A second record whose wealth requester follows a requester that does not resolve.
        cVX9AutoSaveStream second(segment, kRecordType, 0, 2, 1);
        const std::vector<uint8> plain = PlainRecord(5).data;
        second.GetStream()->SetVoid(plain.data(), 33); // up to the requester count
        second.GetStream()->SetUint32(2);
        second.GetStream()->SetUint32(0);
        cJNAutoRefCount<cIKWUnknown> wealth(KWCOM_CreatecVX9WealthRequester());
        VX9WriteKWSerializable(*second.GetStream(), wealth);
        second.GetStream()->SetVoid(plain.data() + 37, uint32(plain.size() - 37));
    });
    Load([&](cIKWPersistDBSegment* segment) {
        cVX9AutoLoadStream record(segment, kRecordType, 0, 1);
        cJNAutoRefCount<cVX9PropDeveloper> fresh(new cVX9PropDeveloper);
        ASSERT_TRUE(fresh->Read(*record.GetStream()));
        // Props store their requester's index: a requester that does not resolve keeps its place
        // (as an empty entry, which asks for nothing and owns nothing).
        EXPECT_EQ(fresh->Requesters(), (std::vector<cIVX9PropRequester*>{nullptr, nullptr, nullptr}));
        EXPECT_FALSE(fresh->WealthRequesterMade());
        ASSERT_EQ(fresh->Timers().NightChangeProps().size(), 1u);
        EXPECT_EQ(fresh->Timers().NightChangeProps()[0]->GetPropType(), 0x5100u);
        EXPECT_TRUE(fresh->Timers().TriggerTable().empty());
        // Development passes over the empty entries, and Init makes the wealth requester after them.
        fresh->Init();
        ASSERT_EQ(fresh->Requesters().size(), 4u);
        EXPECT_NE(fresh->Requesters()[3], nullptr);
        fresh->DevelopTract(0, 0);
        fresh->RemovePropRequester(nullptr);
        EXPECT_EQ(fresh->Requesters().size(), 4u) << "an empty entry is no requester to remove";
        fresh->Shutdown();

        cVX9AutoLoadStream other(segment, kRecordType, 0, 2);
        cJNAutoRefCount<cVX9PropDeveloper> indexed(new cVX9PropDeveloper);
        ASSERT_TRUE(indexed->Read(*other.GetStream()));
        ASSERT_EQ(indexed->Requesters().size(), 2u);
        EXPECT_EQ(indexed->Requesters()[0], nullptr);
        EXPECT_NE(indexed->Requesters()[1], nullptr) << "the wealth requester stays at index 1";
        EXPECT_TRUE(indexed->WealthRequesterMade());
    });
}

TEST_F(PropDeveloperRecordTest, DamagedRecordsAreRefusedWholeAndGoodOnesRead) {
    const std::vector<uint8> good = PlainRecord(5).data;
    const std::vector<uint8> old = PlainRecord(4).data;
    struct Case {
        uint32 instance;
        std::vector<uint8> bytes;
        bool reads;
    };
    std::vector<Case> cases{{1, good, true}, {2, old, true}};
    for (uint32 cut = 0; cut < good.size(); ++cut)
        cases.push_back({100 + cut, std::vector<uint8>(good.begin(), good.begin() + cut), false});
    cases.push_back({10, PlainRecord(3).data, false});    // too old
    cases.push_back({11, PlainRecord(6).data, false});    // unknown
    cases.push_back({12, PlainRecord(5, 2).data, false}); // a scan step other than 1
    std::vector<uint8> huge = good;
    huge[33] = 0xFF; // the requester count: far more references than the record holds
    huge[36] = 0x7F;
    cases.push_back({13, huge, false});
    Save([&](cIKWPersistDBSegment* segment) {
        for (const Case& c : cases)
            WriteRaw(segment, c.instance, c.bytes);
        // One object, so the saved city has objects to load.
        cVX9AutoSaveStream other(segment, kRecordType, 0, 999, 1);
        cJNAutoRefCount<cIKWUnknown> wealth(KWCOM_CreatecVX9WealthRequester());
        EXPECT_TRUE(VX9WriteKWSerializable(*other.GetStream(), wealth));
    });
    Load([&](cIKWPersistDBSegment* segment) {
        for (const Case& c : cases) {
            cVX9AutoLoadStream record(segment, kRecordType, 0, c.instance);
            ASSERT_TRUE(record.IsOpen()) << c.instance;
            cJNAutoRefCount<cVX9PropDeveloper> fresh(new cVX9PropDeveloper);
            ASSERT_EQ(fresh->Read(*record.GetStream()), c.reads) << "record " << c.instance;
            if (c.reads) {
                EXPECT_EQ(fresh->ScanState(), 2);
                EXPECT_EQ(fresh->TractScan().x, 3);
                EXPECT_EQ(fresh->Timers().PendingSwitch(), 1u);
                EXPECT_EQ(fresh->Timers().TickTime(), 40u);
                // Version 4 ends before the sign setting, which keeps its value.
                EXPECT_EQ(fresh->AreSignsAndLabelsVisible(), c.instance == 2);
            } else {
                // Nothing of a refused record is taken.
                EXPECT_EQ(fresh->ScanState(), 0);
                EXPECT_EQ(fresh->TractScan().x, 0);
                EXPECT_EQ(fresh->Timers().PendingSwitch(), 0u);
                EXPECT_TRUE(fresh->AreSignsAndLabelsVisible());
            }
        }
    });
}

// A city saved while a day switch was part-way, whose first night-change entry no longer reads as a
// prop: the switch goes on from the lamp it had reached, none of the lamps after it is skipped.
TEST_F(PropDeveloperRecordTest, ASwitchPartWayGoesOnFromTheLampItReachedPastAnUnreadEntry) {
    cJNAutoRefCount<cIKWUnknown> filter(KWCOM_CreatecVX9OccupantFilter());
    std::vector<cJNAutoRefCount<cVX9PropOccupant>> lamps;
    for (uint32 i = 0; i < 4; ++i) {
        lamps.emplace_back(new cVX9PropOccupant);
        lamps.back()->SetPropType(0x5200 + i);
        lamps.back()->SetState(kVX9PropStateOff);
    }
    Save([&](cIKWPersistDBSegment* segment) {
        cVX9AutoSaveStream record(segment, kRecordType, 0, 1, 1);
        cIVX9DBSegmentOStream& out = *record.GetStream();
        out.SetUint16(5);
        out.SetSint8(2);
        out.SetSint8(2);
        for (uint32 v : {0u, 0u, 1u, 0u, 0u, 0u, 0u})
            out.SetUint32(v);
        out.SetUint8(0);
        out.SetUint32(0); // no requesters
        for (int m = 0; m < 3; ++m)
            out.SetUint32(0);
        // Progress 2 of a switch towards day, one lamp a step: the entries 0 and 1 are done.
        for (uint32 v : {2u, 2u, 1u, 0u})
            out.SetUint32(v);
        out.SetUint8(0);
        out.SetUint32(5); // night-change entries: no prop, then the four lamps
        VX9WriteKWSerializable(out, filter);
        for (auto& lamp : lamps)
            VX9WriteKWSerializable(out, static_cast<cIVX9PropOccupant*>(lamp.get()));
        for (int list = 0; list < 4; ++list)
            out.SetUint32(0);
        out.SetUint8(1);
        out.SetUint32(0);
    });
    Load([&](cIKWPersistDBSegment* segment) {
        cVX9AutoLoadStream record(segment, kRecordType, 0, 1);
        cJNAutoRefCount<cVX9PropDeveloper> fresh(new cVX9PropDeveloper);
        ASSERT_TRUE(fresh->Read(*record.GetStream()));
        const auto& read = fresh->Timers().NightChangeProps();
        ASSERT_EQ(read.size(), 4u);
        for (int steps = 0; fresh->Timers().PendingSwitch() != cVX9PropTimers::kSwitchNone; ++steps) {
            ASSERT_LT(steps, 8);
            fresh->Timers().OnAnimationTick(201000);
        }
        // The stored entry 1 (the first lamp) was switched before the save; every lamp after it now.
        std::vector<uint32> states;
        for (cIVX9PropOccupant* lamp : read)
            states.push_back(lamp->GetState());
        EXPECT_EQ(states, (std::vector<uint32>{kVX9PropStateOff, kVX9PropStateOn, kVX9PropStateOn,
                                               kVX9PropStateOn}));
        fresh->Shutdown();
    });
}
