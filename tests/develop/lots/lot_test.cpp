#include <gtest/gtest.h>

#include <vector>

#include "develop/develop_world.h"
#include "develop/lots/vx9_lot.h"
#include "framework/messages/jn_message2_standard.h"
#include "persist/savegame/reference_streams.h"

namespace {

cJNAutoRefCount<cVX9Lot> NewLot(int32 x, int32 z, int32 w, int32 d, int32 facing) {
    return cJNAutoRefCount<cVX9Lot>(new cVX9Lot(x, z, w, d, facing));
}

TEST(Lot, TheFacingGivesTheAnchorCellAndTheLocalSize) {
    const struct {
        int32 facing;
        int32 locationX, locationZ, sizeX, sizeZ;
    } cases[] = {
        {0, 12, 20, 3, 2}, {1, 12, 21, 2, 3}, {2, 10, 21, 3, 2}, {3, 10, 20, 2, 3}, {7, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        auto lot = NewLot(10, 20, 3, 2, c.facing);
        VX9Rect<int32> cells;
        ASSERT_TRUE(lot->GetBoundingRect(cells));
        EXPECT_EQ(cells, VX9Rect<int32>(10, 20, 12, 21));
        int32 x = -1, z = -1, w = -1, d = -1;
        lot->GetLocation(x, z);
        lot->GetSize(w, d);
        EXPECT_EQ(x, c.locationX);
        EXPECT_EQ(z, c.locationZ);
        EXPECT_EQ(w, c.sizeX);
        EXPECT_EQ(d, c.sizeZ);
    }
    auto corner = NewLot(0, 0, 1, 1, 0);
    float center[3];
    corner->GetCenter(center);
    EXPECT_EQ(center[0], 8.0f);
    EXPECT_EQ(center[2], 8.0f);
}

TEST(Lot, AltitudeChangesOfAThousandthOrLessAreIgnored) {
    auto lot = NewLot(1, 1, 2, 2, 0);
    lot->SetAltitude(5.0f);
    EXPECT_EQ(lot->GetAltitude(), 5.0f);
    lot->SetAltitude(5.0009f);
    EXPECT_EQ(lot->GetAltitude(), 5.0f);
    lot->SetAltitude(5.01f);
    EXPECT_EQ(lot->GetAltitude(), 5.01f);
}

class LotWorld : public devtest::DevelopWorld {};

TEST_F(LotWorld, StateChangesAreAnnouncedWithASnapshotOnce) {
    struct Catch : cIKWMessageTarget2 {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 2; }
        uint32 Release() override { return 1; }
        bool DoMessage(cIKWMessage2* m) override {
            auto* s = static_cast<cIKWMessage2Standard*>(m);
            cJNAutoRefCount<cIVX9Lot> copy;
            EXPECT_TRUE(s->GetIKWUnknown()->QueryInterface(kIVX9LotIID, copy.AsPPVoidParam()));
            seen.push_back({s->GetType(), s->GetData1(), s->GetData2(), copy->GetState(), copy.get() != original});
            return true;
        }
        struct Seen {
            uint32 type, from, to, copyState;
            bool isCopy;
            bool operator==(const Seen&) const = default;
        };
        std::vector<Seen> seen;
        cIVX9Lot* original = nullptr;
    } catcher;
    server->AddNotification(&catcher, kVX9MsgLotStateChanged);
    server->AddNotification(&catcher, kVX9MsgLotConditionChanged);
    auto lot = NewLot(2, 2, 2, 2, 0);
    catcher.original = lot.get();
    lot->Init();
    lot->SetState(kVX9LotStateEmpty, 0, 0);
    lot->SetState(kVX9LotStateEmpty, 0, 0);
    lot->SetState(kVX9LotStateVacant, 0, 4);
    lot->SetCondition(3);
    lot->SetCondition(3);
    Deliver();
    using S = decltype(catcher.seen)::value_type;
    EXPECT_EQ(catcher.seen, (std::vector<S>{{kVX9MsgLotStateChanged, 0, 1, 1, true},
                                            {kVX9MsgLotStateChanged, 1, 4, 4, true},
                                            {kVX9MsgLotConditionChanged, 0, 3, 4, true}}));
    EXPECT_EQ(lot->GetVacateReason(), 4u);
    EXPECT_TRUE(lot->IsInDemolishableState());
    server->RemoveNotification(&catcher, kVX9MsgLotStateChanged);
    server->RemoveNotification(&catcher, kVX9MsgLotConditionChanged);
}

TEST(LotTrips, SplittingTravellersOverTheStrategies) {
    const struct {
        uint32 n;
        float q[3];
        uint8 random;
        uint16 out[3];
    } cases[] = {
        {30, {0.3f, 0.4f, 0.3f}, 99, {0, 0, 30}}, // thresholds 31, 71, 101
        {30, {0.3f, 0.4f, 0.3f}, 30, {30, 0, 0}},
        {30, {0.3f, 0.4f, 0.3f}, 31, {0, 30, 0}},
        {30, {0.2f, 0.2f, 0.2f}, 90, {0, 0, 0}},  // past the last threshold: no one
        {100, {0.25f, 0.5f, 0.25f}, 0, {25, 50, 25}},
    };
    for (const auto& c : cases) {
        uint16 out[3];
        cVX9Lot::SplitTrips(c.n, c.q, c.random, out);
        EXPECT_EQ(std::vector<uint16>(out, out + 3), std::vector<uint16>(c.out, c.out + 3)) << int(c.random);
    }
}

TEST(LotTrips, VolumesAddToTakingRecordsAndTakeFromTheRest) {
    auto lot = NewLot(0, 0, 2, 2, 0);
    auto& trips = lot->GetTripDataList();
    const uint16 none[3] = {0, 0, 0};
    lot->ApplyTripVolumes(none, 0);
    lot->ApplyTripVolumes(none, 0);
    ASSERT_EQ(trips.size(), 1u) << "one placeholder, kept";
    EXPECT_TRUE(trips[0].IsPlaceholder());
    const uint16 some[3] = {5, 0, 7};
    lot->ApplyTripVolumes(some, 0);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[0].count, 5u);
    EXPECT_EQ(trips[0].routeState, 0);
    EXPECT_EQ(trips[1].travelStrategy, 2);
    trips[0].routeState = 4;
    const uint16 more[3] = {9, 0, 3};
    lot->ApplyTripVolumes(more, 0);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[0].count, 9u) << "added to the record in route state 4";
    EXPECT_EQ(trips[1].count, 3u);
    const uint16 fewer[3] = {0, 0, 3};
    lot->ApplyTripVolumes(fewer, 0);
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(trips[0].travelStrategy, 2);
    const uint16 freight[3] = {0, 0, 4};
    lot->ApplyTripVolumes(freight, 3);
    ASSERT_EQ(trips.size(), 1u) << "records of another travel type go";
    EXPECT_EQ(trips[0].travelType, 3);
    EXPECT_EQ(trips[0].count, 4u);
}

std::vector<uint8> LotBytes(const cVX9Lot& lot) {
    cMemReferenceOStream out({});
    EXPECT_TRUE(lot.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

TEST_F(LotWorld, RecordsRoundTripAndOldFormsRead) {
    auto lot = NewLot(4, 5, 3, 2, 1);
    lot->Init();
    lot->SetState(kVX9LotStateEmpty, 0, 0);
    lot->SetHistorical(true);
    lot->SetRandomValue(42);
    const uint16 some[3] = {2, 3, 0};
    lot->ApplyTripVolumes(some, 1);
    const std::vector<uint8> bytes = LotBytes(*lot);
    cJNAutoRefCount<cVX9Lot> back(new cVX9Lot);
    cMemReferenceIStream in(bytes.data(), uint32(bytes.size()), {});
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(LotBytes(*back), bytes);
    EXPECT_EQ(back->GetRandomValue(), 42);
    EXPECT_EQ(back->GetTripDataList().size(), 2u);

    // Version 5: 32-bit rectangle, location and size; the power and history booleans.
    cMemReferenceOStream old({});
    old.SetUint16(5);
    old.SetUint32(0);
    old.SetUint8(0);
    for (int32 v : {4, 5, 6, 6, 6, 6})
        old.SetSint32(v);
    for (float f : {12.0f, 0.0f, 0.0f})
        old.SetFloat32(f);
    old.SetSint32(2);
    old.SetSint32(3);
    for (uint8 b : {1, 3, 0, 1, 1}) // facing, occupied, condition, zone, wealth
        old.SetUint8(b);
    old.SetUint8(1); // vertices locked
    old.SetUint32(0);
    old.SetUint32(0);
    for (uint8 b : {1, 0, 1}) // needs power, has power, historical
        old.SetUint8(b);
    old.SetUint8(0);
    old.SetUint32(0); // no unit
    old.SetUint32(0); // no designate
    old.SetUint8(0);
    old.SetUint8(0);
    for (int i = 0; i < 3; ++i)
        old.SetFloat32(0.0f);
    old.SetUint16(cVXPropertyHolder::kVersion);
    old.SetUint32(0);
    cJNAutoRefCount<cVX9Lot> five(new cVX9Lot);
    cMemReferenceIStream oldIn(old.GetData(), old.GetSize(), {});
    ASSERT_TRUE(five->Read(oldIn));
    VX9Rect<int32> cells;
    five->GetBoundingRect(cells);
    EXPECT_EQ(cells, VX9Rect<int32>(4, 5, 6, 6));
    EXPECT_TRUE(five->GetVerticesAreLocked());
    EXPECT_TRUE(five->GetNeedsPower());
    EXPECT_FALSE(five->GetHasPower());
    EXPECT_TRUE(five->IsHistorical());
    EXPECT_EQ(five->GetRandomValue(), 255) << "drawn by Init";
    five->Init();
    EXPECT_LT(five->GetRandomValue(), 100);

    // A rectangle outside the city, a future version.
    std::vector<uint8> outside = bytes;
    outside[2 + 4 + 1 + 2] = 200; // x2
    cJNAutoRefCount<cVX9Lot> bad(new cVX9Lot);
    cMemReferenceIStream badIn(outside.data(), uint32(outside.size()), {});
    EXPECT_FALSE(bad->Read(badIn));
    std::vector<uint8> future = bytes;
    future[0] = 9;
    cMemReferenceIStream futureIn(future.data(), uint32(future.size()), {});
    EXPECT_FALSE(bad->Read(futureIn));
}

} // namespace
