#include <gtest/gtest.h>

#include <vector>

#include "develop/lots/vx9_business_unit.h"
#include "develop/lots/vx9_lot.h"
#include "develop/lots/vx9_lot_occupant_filters.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "persist/savegame/reference_streams.h"

namespace {

TEST(BusinessUnit, MembersJoinOnceAndAShutDownLotLeaves) {
    cJNAutoRefCount<cVX9BusinessUnit> unit(new cVX9BusinessUnit);
    cJNAutoRefCount<cVX9Lot> shop(new cVX9Lot(1, 1, 2, 2, 0)), depot(new cVX9Lot(4, 1, 2, 2, 0));
    shop->Init();
    depot->Init();
    unit->Add(shop.get());
    unit->Add(shop.get());
    unit->Add(depot.get());
    shop->SetTravelDesignate(depot.get());
    ASSERT_EQ(unit->GetMembers().size(), 2u);
    EXPECT_EQ(shop->GetUnit(), unit.get());
    shop->Shutdown();
    EXPECT_EQ(shop->GetUnit(), nullptr);
    EXPECT_EQ(shop->GetTravelDesignate(), nullptr);
    ASSERT_EQ(unit->GetMembers().size(), 1u);
    EXPECT_EQ(unit->GetMembers()[0].get(), depot.get());
    depot->Shutdown();
    EXPECT_TRUE(unit->GetMembers().empty());
}

TEST(BusinessUnit, RecordsRoundTripAndOtherVersionsFail) {
    cJNAutoRefCount<cVX9BusinessUnit> unit(new cVX9BusinessUnit);
    cJNAutoRefCount<cVX9Lot> lot(new cVX9Lot(1, 1, 2, 2, 0));
    unit->Add(lot.get());
    cMemReferenceOStream out({static_cast<const cIKWUnknown*>(static_cast<cIVX9Lot*>(lot.get()))});
    ASSERT_TRUE(unit->Write(out));
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    const std::vector<cIKWSerializable*> objects{static_cast<cIKWSerializable*>(lot.get())};
    cJNAutoRefCount<cVX9BusinessUnit> back(new cVX9BusinessUnit);
    cMemReferenceIStream in(bytes.data(), uint32(bytes.size()), objects);
    ASSERT_TRUE(back->Read(in));
    ASSERT_EQ(back->GetMembers().size(), 1u);
    EXPECT_EQ(back->GetMembers()[0].get(), static_cast<cIVX9Lot*>(lot.get()));
    bytes[0] = 2;
    cMemReferenceIStream two(bytes.data(), uint32(bytes.size()), objects);
    cJNAutoRefCount<cVX9BusinessUnit> refused(new cVX9BusinessUnit);
    EXPECT_FALSE(refused->Read(two));
    back->Remove(lot.get());
    unit->Remove(lot.get());
}

TEST(LotOccupantFilters, PlacingALotSparesPolesAndLines) {
    cJNAutoRefCount<cVX9PlaceLotOccupantFilter> place(new cVX9PlaceLotOccupantFilter);
    EXPECT_FALSE(place->IsOccupantTypeIncluded(kVX9OccupantTypePowerPole));
    EXPECT_FALSE(place->IsOccupantTypeIncluded(kVX9OccupantTypePowerLine));
    EXPECT_TRUE(place->IsOccupantTypeIncluded(kVX9OccupantTypeBuilding));
    cJNAutoRefCount<cVX9InsideLotOccupantFilter> inside(new cVX9InsideLotOccupantFilter(16, 16, 48, 48));
    // Pieces stand at the middle of their corners: (48, 16) on the edge, (48.5, 20) past it.
    cJNAutoRefCount<cVX9NetworkOccupant> on(new cVX9NetworkOccupant), off(new cVX9NetworkOccupant);
    const float edge[4][3] = {{40, 0, 8}, {40, 0, 24}, {56, 0, 24}, {56, 0, 8}};
    const float beyond[4][3] = {{40.5f, 0, 12}, {40.5f, 0, 28}, {56.5f, 0, 28}, {56.5f, 0, 12}};
    ASSERT_TRUE(on->Init(edge));
    ASSERT_TRUE(off->Init(beyond));
    EXPECT_TRUE(inside->IsOccupantIncluded(on.get())) << "bounds included";
    EXPECT_FALSE(inside->IsOccupantIncluded(off.get()));
}

} // namespace
