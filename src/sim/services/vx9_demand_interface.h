// A demand channel and the demand simulator as growth, windows and the other simulators read
// them. The region-wide channel of a developer type (its id + 0x20000) carries the active demand
// that drives growth. Absent (QP::spDemandSim null) until the simulator exists; callers then find
// no channel and no demand.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "props/vx_property_help.h"

inline constexpr uint32 kIVX9DemandIID = 0x0797A4E8;
inline constexpr uint32 kIVX9DemandSimulatorIID = 0x47967E16;
inline constexpr uint32 kVX9DemandRegionScope = 0x20000;
inline constexpr uint32 kVX9DemandNeighbourScope = 0x10000;

// Posted when a channel's active demand was worked out: data 1 the channel, data 2 the active
// demand in thousandths of its limit (-1000 to 1000).
inline constexpr uint32 kVX9MsgDemandChanged = 0x426840A0;

class cIVX9Demand : public cIKWUnknown {
public:
    enum RegionUse : uint32 { kRegionUseNone = 0, kRegionUseSupply = 1, kRegionUseDemand = 2 };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool SimulationBegin() = 0;
    virtual uint32 GetId() const = 0;
    virtual bool SetId(uint32 id) = 0;
    virtual float QuerySupplyValue() const = 0;
    virtual float QueryDemandValue() const = 0;
    virtual float QueryNewSupply() const = 0;
    virtual float QueryNewDemand() const = 0;
    virtual float QueryActiveDemandValue() const = 0;
    virtual float QueryEconomyModifier() const = 0;
    virtual float QueryActiveDemandMax() const = 0;
    virtual float QueryActiveDemandMin() const = 0;
    virtual bool AddToSupplyValue(float value) = 0;
    virtual bool AddToDemandValue(float value) = 0;
    virtual bool SetSupplyValue(float value) = 0;
    virtual bool SetDemandValue(float value) = 0;
    virtual void SetActiveDemandMax(float value) = 0;
    virtual void SetActiveDemandMin(float value) = 0;
    virtual float GetEconomyModifier() const = 0;
    virtual void SetEconomyModifier(float value) = 0;
    virtual float GetTaxModifier() const = 0;
    virtual void SetTaxModifier(float value) = 0;
    virtual const VX9Percentage& GetDemandCap() const = 0;
    virtual void SetDemandCap(const VX9Percentage& cap) = 0;
    virtual RegionUse GetRegionUse() const = 0;
    virtual void SetRegionUse(RegionUse use) = 0;
    // Moves what was added since the last end of cycle into the totals and works out the active
    // demand; true when anything had been added.
    virtual bool EndOfCycle() = 0;
    virtual void DebugLockValue(float value) {}
    virtual void DebugUnlockValue() {}
    virtual bool DebugIsValueLocked() const { return false; }

protected:
    ~cIVX9Demand() = default;
};

class cIVX9DemandSimulator : public cIKWUnknown {
public:
    // The channel id + offset (no reference added); null when there is none.
    virtual cIVX9Demand* GetDemand(uint32 id, uint32 offset) = 0;
    // A building type's supply and demand moved from one occupancy to another.
    virtual void UpdateOccupantEffects(uint32 buildingType, const VX9Percentage& before, const VX9Percentage& after) = 0;

protected:
    ~cIVX9DemandSimulator() = default;
};
