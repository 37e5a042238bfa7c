// cVX9NeighborDeal (class 0x2A134F42): one utility deal of the open city with a city beside it,
// through the outside cell of a connection toward that city. It keeps the serial number of the
// city it was struck with, so that a deal whose city is gone or was replaced is known as stale.
// A cancelled deal is no longer in force; its simulator drops it.
//
// Stored in the neighbours simulator's record: u32 type (0x4773FFE0 to 0x4773FFE5), i32 x, i32 z
// (the outside cell), u32 city serial, i32 amount (0 or more), i32 amount used (0 or more),
// i64 cost (0 or more), u32 flags (of 0x2, 0x8 and 0x20).
#pragma once

#include "sim/services/vx9_neighbor_deal_interface.h"
#include "util/io/kw_stream.h"

inline constexpr uint32 kVX9DealKnownFlags = kVX9DealFlagActive | kVX9DealFlagNoWaterNetwork | kVX9DealFlagShortfall;
// The status the deal's message (0xEA418D8F) carries in data 1 when a deal changed.
inline constexpr uint32 kVX9MsgNeighborDealStatus = 0xEA418D8F;
inline constexpr uint32 kVX9DealStatusChanged = 0;

struct sVX9NeighborDealTerms {
    uint32 type = kVX9DealBuyPower;
    int32 x = 0;
    int32 z = 0;
    uint32 citySerial = 0;
    int32 amount = 0;
    int32 amountUsed = 0;
    int64 cost = 0;
    uint32 flags = kVX9DealFlagActive;
    bool operator==(const sVX9NeighborDealTerms&) const = default;
};

bool VX9WriteNeighborDeal(cIKWOStream& stream, const sVX9NeighborDealTerms& terms);
// False, with `terms` unchanged, when the stream ends early or a field breaks its rule.
bool VX9ReadNeighborDeal(cIKWIStream& stream, sVX9NeighborDealTerms& terms);

class cVX9NeighborDeal final : public cIVX9NeighborDeal {
public:
    explicit cVX9NeighborDeal(const sVX9NeighborDealTerms& terms) : mTerms(terms) {}
    cVX9NeighborDeal(const cVX9NeighborDeal&) = delete;
    cVX9NeighborDeal& operator=(const cVX9NeighborDeal&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    uint32 GetType() const override { return mTerms.type; }
    // The city on the deal's cell, when it is still the one the deal was struck with.
    cIVX9RegionalCity* GetCityOnOtherSideOfConnection() const override;
    int32 GetAmount() const override { return mTerms.amount; }
    int32 GetAmountUsed() const override { return mTerms.amountUsed; }
    // Kept from 0 to the amount.
    void SetAmountUsed(int32 used) override;
    int64 GetCost() const override { return mTerms.cost; }
    // Only the deal's own flags are kept.
    void SetFlags(uint32 flags, bool on) override;
    bool CheckFlagsAnd(uint32 flags) const override { return (mTerms.flags & flags) == flags; }
    // Takes the deal out of force and tells its status on message server 2 (0xEA418D8F, data 1 0,
    // the deal as the object), so that the utility simulators weigh their figures again.
    void Cancel() override;

    bool IsCancelled() const { return mCancelled; }
    const sVX9NeighborDealTerms& Terms() const { return mTerms; }

private:
    ~cVX9NeighborDeal() = default;

    uint32 mRefCount = 0;
    sVX9NeighborDealTerms mTerms;
    bool mCancelled = false;
};

// Tells a deal's status on message server 2: 0xEA418D8F with data 1 = `status` and the deal as
// the message's object. Nothing without a message server.
void VX9TellNeighborDealStatus(cIVX9NeighborDeal* deal, uint32 status);
