// A utility deal of the open city with a city beside it: power or water bought or sold, garbage
// sent out or taken in, an amount a month (and the part of it used so far this month) for a cost a
// month in Quillons. The utility simulators draw on the deals; the budget books their money.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9RegionalCity;

inline constexpr uint32 kIVX9NeighborDealIID = 0x0773FEF1;

// The deal types: the city buys power or water or sends its garbage out (it pays), or sells power
// or water or takes a neighbour's garbage in (it is paid).
inline constexpr uint32 kVX9DealBuyPower = 0x4773FFE0;
inline constexpr uint32 kVX9DealSellPower = 0x4773FFE1;
inline constexpr uint32 kVX9DealBuyWater = 0x4773FFE2;
inline constexpr uint32 kVX9DealSellWater = 0x4773FFE3;
inline constexpr uint32 kVX9DealExportGarbage = 0x4773FFE4;
inline constexpr uint32 kVX9DealImportGarbage = 0x4773FFE5;

// The deal flags: 2 the deal is in force, 8 the deal's city is not joined to the water network,
// 0x20 the city fell short of the deal in the last pass.
inline constexpr uint32 kVX9DealFlagActive = 0x2;
inline constexpr uint32 kVX9DealFlagNoWaterNetwork = 0x8;
inline constexpr uint32 kVX9DealFlagShortfall = 0x20;

inline bool VX9IsDealType(uint32 type) {
    return type >= kVX9DealBuyPower && type <= kVX9DealImportGarbage;
}
// Whether the city is paid under a deal of the type (it sells, or takes garbage in).
inline bool VX9IsIncomeDeal(uint32 type) {
    return type == kVX9DealSellPower || type == kVX9DealSellWater || type == kVX9DealImportGarbage;
}

class cIVX9NeighborDeal : public cIKWUnknown {
public:
    virtual uint32 GetType() const = 0;
    // The regional city the deal is with (no reference added); null when it is no longer in the
    // region.
    virtual cIVX9RegionalCity* GetCityOnOtherSideOfConnection() const = 0;
    virtual int32 GetAmount() const = 0;
    virtual int32 GetAmountUsed() const = 0;
    virtual void SetAmountUsed(int32 used) = 0;
    // Quillons a month.
    virtual int64 GetCost() const = 0;
    virtual void SetFlags(uint32 flags, bool on) = 0;
    // True when every flag of `flags` is set.
    virtual bool CheckFlagsAnd(uint32 flags) const = 0;
    // Ends the deal: it is no longer in force and its simulator drops it.
    virtual void Cancel() = 0;

protected:
    ~cIVX9NeighborDeal() = default;
};
