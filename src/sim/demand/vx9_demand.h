// cVX9Demand (class 0x8990C12D): one channel of the city's demand model: supply and demand, what
// was added to them since the last end of cycle, the limits, the economy and tax modifiers, the cap
// and the active demand worked out from them. Made, linked and saved by the demand simulator.
//
// Stored: u16 version (2), u32 id, f32 supply, demand, new supply, new demand, two reserved f32,
// f32 minimum, maximum, active demand, u8 reserved, f32 economy and tax modifiers, then the cap as
// f32 (versions 0 and 2) or u8 percent (version 1). Versions 0 to 2 are read.
#pragma once

#include "sim/services/vx9_demand_interface.h"
#include "util/io/kw_stream.h"

inline constexpr uint16 kVX9DemandRecordVersion = 2;

class cVX9Demand final : public cIVX9Demand, public cIKWSerializable {
public:
    cVX9Demand();
    cVX9Demand(const cVX9Demand&) = delete;
    cVX9Demand& operator=(const cVX9Demand&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool SimulationBegin() override;
    uint32 GetId() const override { return mId; }
    bool SetId(uint32 id) override {
        mId = id;
        return true;
    }
    float QuerySupplyValue() const override { return mSupply; }
    float QueryDemandValue() const override { return mDemand; }
    float QueryNewSupply() const override { return mNewSupply; }
    float QueryNewDemand() const override { return mNewDemand; }
    float QueryActiveDemandValue() const override { return mActive; }
    float QueryEconomyModifier() const override { return mEconomy; }
    float QueryActiveDemandMax() const override { return mMaximum; }
    float QueryActiveDemandMin() const override { return mMinimum; }
    bool AddToSupplyValue(float value) override {
        mNewSupply += value;
        return true;
    }
    bool AddToDemandValue(float value) override {
        mNewDemand += value;
        return true;
    }
    bool SetSupplyValue(float value) override {
        mSupply = value;
        return true;
    }
    bool SetDemandValue(float value) override {
        mDemand = value;
        return true;
    }
    void SetActiveDemandMax(float value) override;
    void SetActiveDemandMin(float value) override;
    float GetEconomyModifier() const override { return mEconomy; }
    void SetEconomyModifier(float value) override { mEconomy = value; }
    float GetTaxModifier() const override { return mTax; }
    void SetTaxModifier(float value) override { mTax = value; }
    const VX9Percentage& GetDemandCap() const override { return mCap; }
    void SetDemandCap(const VX9Percentage& cap) override { mCap = cap; }
    RegionUse GetRegionUse() const override { return mRegionUse; }
    void SetRegionUse(RegionUse use) override { mRegionUse = use; }
    bool EndOfCycle() override;

    void CalculateActiveDemand(bool);
    // The active demand in thousandths of its limit, rounded or truncated.
    int32 PerMille(bool round) const;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    ~cVX9Demand() = default;
    void ResetValues();
    void Post(int32 perMille) const;

    uint32 mRefCount = 0;
    bool mLoaded = false;
    bool mInitialised = false;
    uint32 mId = 0;
    float mSupply = 0, mDemand = 0, mNewSupply = 0, mNewDemand = 0;
    float mReserved[2] = {0, 0};
    float mMaximum, mMinimum;
    float mActive = 0;
    uint8 mReservedFlag = 1;
    float mEconomy = 0, mTax = 0;
    VX9Percentage mCap = kVX9PercentageZero;
    RegionUse mRegionUse = kRegionUseNone;
};

cIKWUnknown* KWCOM_CreatecVX9Demand();
